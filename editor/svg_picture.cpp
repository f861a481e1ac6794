#include "editor/svg_picture.h"

#include <QKeyEvent>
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

void SvgPicture::keyPressEvent(QKeyEvent* event) {
    // A button takes Space; a picture that stands for one takes Return too.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !event->isAutoRepeat()) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void SvgPicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    picture_.paint(&painter, rect());
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

} // namespace morva
