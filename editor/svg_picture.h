#pragma once

#include <QAbstractButton>
#include <QIcon>

namespace morva {

// A picture control painted from its icon at the size and pixel ratio it is painted at, so
// an SVG icon is sharp at any scale. Clickable when asked (the mouse, Space or Return), with
// a plain frame where it has the focus; it tracks the pointer over it.
class SvgPicture final : public QAbstractButton {
    Q_OBJECT

public:
    SvgPicture(QIcon picture, bool clickable, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QIcon picture_;
};

} // namespace morva
