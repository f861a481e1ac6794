#include "platform/kept_look.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QStylePainter>
#include <algorithm>
#include <utility>

namespace morva {

void KeptLooks::Paint(QWidget& widget, const LookKey& key,
                      const std::function<void(QStylePainter&)>& draw) {
    if (kept_[1].key == key) {
        std::swap(kept_[0], kept_[1]);
    } else if (kept_[0].key != key) {
        const qreal ratio = widget.devicePixelRatioF();
        QImage look(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        look.setDevicePixelRatio(ratio);
        look.fill(Qt::transparent);
        {
            QStylePainter onLook(&look, &widget);
            // What a painter on the widget itself starts with.
            onLook.setFont(QFont(widget.font(), &widget));
            onLook.setPen(widget.palette().color(widget.foregroundRole()));
            onLook.setBackground(widget.palette().brush(widget.backgroundRole()));
            draw(onLook);
        }
        kept_[1] = std::move(kept_[0]);
        kept_[0] = Kept{key, std::move(look)};
    }
    QPainter painter(&widget);
    painter.drawImage(QPointF(0, 0), kept_[0].look);
}

LookKey::LookKey(const QWidget& widget, const QStyleOption& option,
                 std::initializer_list<qint64> more, const QString& text)
    : size_(widget.size()), ratio_(widget.devicePixelRatioF()),
      state_(static_cast<qint64>(option.state)), direction_(static_cast<qint64>(option.direction)),
      palette_(option.palette.cacheKey()), moreCount_(more.size()), font_(widget.font()),
      style_(widget.style()->name()), text_(text) {
    Q_ASSERT(more.size() <= more_.size());
    std::copy_n(more.begin(), std::min(more.size(), more_.size()), more_.begin());
}

KeptPushButton::KeptPushButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

void KeptPushButton::paintEvent(QPaintEvent* event) {
    if (looks_.FirstPainting()) {
        QPushButton::paintEvent(event);
        return;
    }
    QStyleOptionButton option;
    initStyleOption(&option);
    const LookKey key(*this, option,
                      {static_cast<qint64>(option.features), option.icon.cacheKey(),
                       option.iconSize.width(), option.iconSize.height()},
                      option.text);
    looks_.Paint(*this, key, [&option](QStylePainter& onLook) {
        onLook.drawControl(QStyle::CE_PushButton, option);
    });
}

KeptToolButton::KeptToolButton(QWidget* parent) : QToolButton(parent) {}

void KeptToolButton::paintEvent(QPaintEvent* event) {
    if (looks_.FirstPainting()) {
        QToolButton::paintEvent(event);
        return;
    }
    QStyleOptionToolButton option;
    initStyleOption(&option);
    const LookKey key(
        *this, option,
        {static_cast<qint64>(option.features), option.icon.cacheKey(), option.iconSize.width(),
         option.iconSize.height(), static_cast<qint64>(option.toolButtonStyle),
         static_cast<qint64>(option.arrowType), static_cast<qint64>(option.subControls),
         static_cast<qint64>(option.activeSubControls)},
        option.text);
    looks_.Paint(*this, key, [&option](QStylePainter& onLook) {
        onLook.drawComplexControl(QStyle::CC_ToolButton, option);
    });
}

} // namespace morva
