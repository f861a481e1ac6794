#pragma once

#include <QGroupBox>
#include <QPixmap>
#include <QString>

namespace morva {

// A group box that draws its frame and title once and blits them thereafter. Windows here
// are hidden and shown again rather than made anew, and each showing repaints everything:
// the style draws a large frame by stretching a picture over every row, which costs more
// than the rest of the window together. The kept picture is drawn again whenever anything
// it shows may have changed: size, pixel ratio, title, font, palette, style or state.
class KeptFrameGroupBox final : public QGroupBox {
    Q_OBJECT

public:
    KeptFrameGroupBox(const QString& title, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap frame_;
    QString frameKey_;
};

} // namespace morva
