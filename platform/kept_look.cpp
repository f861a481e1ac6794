#include "platform/kept_look.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QStylePainter>
#include <algorithm>
#include <utility>

namespace morva {

QImage ClearPicture(const QWidget& widget) {
    const qreal ratio = widget.devicePixelRatioF();
    QImage picture(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    return picture;
}

void KeptLooks::Paint(QWidget& widget, const LookKey& key,
                      const std::function<void(QStylePainter&)>& draw) {
    const QImage* look = kept_.Find(key);
    if (look == nullptr) {
        QImage drawn = ClearPicture(widget);
        {
            QStylePainter onLook(&drawn, &widget);
            // What a painter on the widget itself starts with.
            onLook.setFont(QFont(widget.font(), &widget));
            onLook.setPen(widget.palette().color(widget.foregroundRole()));
            onLook.setBackground(widget.palette().brush(widget.backgroundRole()));
            draw(onLook);
        }
        kept_.Keep(key, std::move(drawn));
        look = kept_.Find(key);
    }
    QPainter painter(&widget);
    painter.drawImage(QPointF(0, 0), *look);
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
