#pragma once

#include <QAbstractButton>

class QSvgRenderer;

namespace morva {

// A picture control drawn from its SVG at the size and pixel ratio it is painted at, so it
// is sharp at any scale. Clickable when asked; it reports the pointer moving over it.
class SvgPicture final : public QAbstractButton {
    Q_OBJECT

public:
    SvgPicture(const QString& file, bool clickable, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    QSvgRenderer* renderer_;
    // The focus mark is for keyboard users only.
    bool keyboardFocus_ = false;
};

} // namespace morva
