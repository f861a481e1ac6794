#include "platform/kept_frame_group_box.h"

#include <QPainter>
#include <QStyle>
#include <QStylePainter>
#include <utility>

namespace morva {

KeptFrameGroupBox::KeptFrameGroupBox(const QString& title, QWidget* parent)
    : QGroupBox(title, parent) {}

QString KeptFrameGroupBox::FrameKey(const QStyleOptionGroupBox& option) const {
    // Everything the style reads from the option and the widget to draw the box.
    return QStringLiteral("%1x%2@%3|%4|%5|%6|%7|%8|%9")
        .arg(width())
        .arg(height())
        .arg(devicePixelRatioF())
        .arg(static_cast<int>(option.state))
        .arg(option.text)
        .arg(font().key())
        .arg(option.palette.cacheKey())
        .arg(style()->name())
        .arg(static_cast<int>(option.subControls) ^ (static_cast<int>(option.textAlignment) << 8));
}

QPixmap KeptFrameGroupBox::Draw(const QStyleOptionGroupBox& option) {
    const qreal ratio = devicePixelRatioF();
    QPixmap frame(size() * ratio);
    frame.setDevicePixelRatio(ratio);
    frame.fill(Qt::transparent);
    QStylePainter painter(&frame, this);
    // What a painter on the widget itself starts with.
    painter.setFont(QFont(font(), this));
    painter.setPen(palette().color(foregroundRole()));
    painter.setBackground(palette().brush(backgroundRole()));
    painter.drawComplexControl(QStyle::CC_GroupBox, option);
    painter.end();
    return frame;
}

void KeptFrameGroupBox::paintEvent(QPaintEvent* event) {
    if (!paintedOnce_) {
        paintedOnce_ = true;
        QGroupBox::paintEvent(event);
        return;
    }
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const QString key = FrameKey(option);
    if (kept_[1].key == key) {
        std::swap(kept_[0], kept_[1]);
    } else if (kept_[0].key != key) {
        kept_[1] = std::move(kept_[0]);
        kept_[0] = Kept{key, Draw(option)};
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, kept_[0].frame);
}

} // namespace morva
