#include "editor/svg_picture.h"

#include <QFocusEvent>
#include <QPainter>

namespace morva {

SvgPicture::SvgPicture(QIcon picture, bool clickable, QWidget* parent)
    : QAbstractButton(parent), picture_(std::move(picture)) {
    setMouseTracking(true);
    setFocusPolicy(clickable ? Qt::TabFocus : Qt::NoFocus);
    setEnabled(true);
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // The window behind reacts to the pointer over its background only.
    setAttribute(Qt::WA_NoMousePropagation);
}

void SvgPicture::focusInEvent(QFocusEvent* event) {
    keyboardFocus_ =
        event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

void SvgPicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    picture_.paint(&painter, rect());
    if (hasFocus() && keyboardFocus_) {
        // Keyboard users see where Space would press.
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

} // namespace morva
