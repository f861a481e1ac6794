#pragma once

#include <QGroupBox>
#include <QPixmap>
#include <QString>
#include <QStyleOptionGroupBox>

namespace morva {

// A group box that keeps its drawn frame and title and blits them thereafter. Windows here
// are hidden and shown again rather than made anew, and each showing repaints everything:
// the style draws a large frame by stretching a picture over every row, which costs more
// than the rest of the window together. A box is drawn straight the first time, so that no
// window's first frame waits for the keeping, and kept from its second painting on. A
// picture is kept for each look the box has shown lately (a window that is shown paints
// once inactive, then active): it is drawn anew whenever anything it shows may have
// changed: size, pixel ratio, title, font, palette, style or state.
class KeptFrameGroupBox final : public QGroupBox {
    Q_OBJECT

public:
    KeptFrameGroupBox(const QString& title, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Kept {
        QString key;
        QPixmap frame;
    };

    QString FrameKey(const QStyleOptionGroupBox& option) const;
    QPixmap Draw(const QStyleOptionGroupBox& option);

    // The latest first.
    Kept kept_[2];
    bool paintedOnce_ = false;
};

} // namespace morva
