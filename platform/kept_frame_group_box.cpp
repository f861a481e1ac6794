#include "platform/kept_frame_group_box.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QStylePainter>

namespace morva {

KeptFrameGroupBox::KeptFrameGroupBox(const QString& title, QWidget* parent)
    : QGroupBox(title, parent) {}

void KeptFrameGroupBox::paintEvent(QPaintEvent*) {
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const qreal ratio = devicePixelRatioF();
    // Everything the style reads from the option and the widget to draw the box.
    const QString key = QStringLiteral("%1x%2@%3|%4|%5|%6|%7|%8|%9")
                            .arg(width())
                            .arg(height())
                            .arg(ratio)
                            .arg(static_cast<int>(option.state))
                            .arg(option.text)
                            .arg(font().key())
                            .arg(palette().cacheKey())
                            .arg(style()->name())
                            .arg(static_cast<int>(option.subControls) ^
                                 (static_cast<int>(option.textAlignment) << 8));
    if (frame_.isNull() || key != frameKey_) {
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
        frame_ = frame;
        frameKey_ = key;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, frame_);
}

} // namespace morva
