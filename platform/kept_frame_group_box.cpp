#include "platform/kept_frame_group_box.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QStylePainter>

namespace morva {

KeptFrameGroupBox::KeptFrameGroupBox(const QString& title, QWidget* parent)
    : QGroupBox(title, parent) {}

void KeptFrameGroupBox::paintEvent(QPaintEvent* event) {
    if (looks_.FirstPainting()) {
        QGroupBox::paintEvent(event);
        return;
    }
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const LookKey key(
        *this, option,
        {static_cast<qint64>(option.features), static_cast<qint64>(option.subControls),
         static_cast<qint64>(option.activeSubControls), static_cast<qint64>(option.textAlignment),
         static_cast<qint64>(option.textColor.rgba64()), option.lineWidth, option.midLineWidth},
        option.text);
    looks_.Paint(*this, key, [&option](QStylePainter& onLook) {
        onLook.drawComplexControl(QStyle::CC_GroupBox, option);
    });
}

} // namespace morva
