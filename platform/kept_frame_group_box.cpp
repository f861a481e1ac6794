/*
 * Paints a group box from kept pictures and settles, ahead of the window's repaints, whether the
 * box counts as opaque. BackdropOwner finds the widget whose background shows through,
 * PlainBackdrop reduces that background to one colour or none, and SetOpaque records the outcome.
 * FollowBackground does this at showing, the event filter at each window update. paintEvent asks
 * again, makes up for an outdated answer, and then draws either straight or through looks_.
 */
#include "platform/kept_frame_group_box.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QStylePainter>

namespace morva {

KeptFrameGroupBox::KeptFrameGroupBox(const QString& title, QWidget* parent)
    : QGroupBox(title, parent) {}

void KeptFrameGroupBox::SetStandsOnBackground(bool stands) {
    standsOnBackground_ = stands;
    FollowBackground();
    update();
}

// Climbs from the parent to the first ancestor that is a window or fills its own background. A box
// in a plain QWidget in a dialog gets the dialog; a QFrame in between that does not fill its
// background gives nullptr, as its metaobject is not QWidget's own.
QWidget* KeptFrameGroupBox::BackdropOwner() const {
    if (!standsOnBackground_) {
        return nullptr;
    }
    for (QWidget* up = parentWidget(); up != nullptr; up = up->parentWidget()) {
        if (up->isWindow() || up->autoFillBackground()) {
            return up;
        }
        // Only a plain container draws nothing of its own beneath its children.
        if (up->metaObject() != &QWidget::staticMetaObject ||
            up->testAttribute(Qt::WA_StyledBackground)) {
            return nullptr;
        }
    }
    return nullptr;
}

std::optional<QColor> KeptFrameGroupBox::PlainBackdrop() const {
    const QWidget* owner = BackdropOwner();
    // With one of these attributes the owner's palette brush does not tell reliably what lies
    // beneath the box.
    if (owner == nullptr || owner->testAttribute(Qt::WA_TranslucentBackground) ||
        owner->testAttribute(Qt::WA_NoSystemBackground) ||
        owner->testAttribute(Qt::WA_OpaquePaintEvent) ||
        owner->testAttribute(Qt::WA_StyledBackground)) {
        return std::nullopt;
    }
    const QBrush& brush = owner->palette().brush(owner->backgroundRole());
    // An opaque box must cover each of its pixels itself, which a gradient, a texture or a colour
    // with alpha 254 would not allow with one plain fill.
    if (brush.style() != Qt::SolidPattern || brush.color().alpha() != 255) {
        return std::nullopt;
    }
    return brush.color();
}

// The earlier state is returned because paintEvent needs it: it tells whether the window left the
// place beneath the box unfilled.
bool KeptFrameGroupBox::SetOpaque(bool opaque) {
    const bool was = testAttribute(Qt::WA_OpaquePaintEvent);
    if (was != opaque) {
        setAttribute(Qt::WA_OpaquePaintEvent, opaque);
    }
    return was;
}

namespace {

// Moves the event filter from the old object to the new one. A QPointer turns null when its object
// is destroyed, so the filter is not removed from a dead object.
template <typename T> void Watch(QPointer<T>& watched, T* now, QObject* filter) {
    if (watched == now) {
        return;
    }
    if (watched != nullptr) {
        watched->removeEventFilter(filter);
    }
    watched = now;
    if (now != nullptr) {
        now->installEventFilter(filter);
    }
}

} // namespace

void KeptFrameGroupBox::FollowBackground() {
    // Before the native window exists this is nullptr and nothing is watched; showEvent comes back
    // here later.
    Watch(watchedWindow_, window()->windowHandle(), this);
    Watch(watchedOwner_, BackdropOwner(), this);
    SetOpaque(PlainBackdrop().has_value());
}

void KeptFrameGroupBox::showEvent(QShowEvent* event) {
    // The window and the widget beneath may be others since the last showing.
    FollowBackground();
    QGroupBox::showEvent(event);
}

bool KeptFrameGroupBox::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == watchedWindow_ && (type == QEvent::UpdateRequest || type == QEvent::Expose)) {
        SetOpaque(PlainBackdrop().has_value());
    } else if (watched == watchedOwner_ && type == QEvent::PaletteChange) {
        update();
    }
    return QGroupBox::eventFilter(watched, event);
}

void KeptFrameGroupBox::paintEvent(QPaintEvent* event) {
    const std::optional<QColor> backdrop = PlainBackdrop();
    // A painting the window did not ask for (a grab, a repaint) may find what is beneath
    // changed since the window last looked.
    if (SetOpaque(backdrop.has_value()) && !backdrop) {
        // Nothing was filled beneath the box this time: the background that would have been is
        // filled here, and the place is drawn again whole next time.
        if (const QWidget* owner = BackdropOwner()) {
            QPainter painter(this);
            // The box's corner in the owner's coordinates. With the painter shifted back by it, a
            // box at (10, 20) fills from (10, 20) in owner units, which lands on its own (0, 0)
            // and keeps a gradient or texture in line with its surroundings.
            const QPoint at = mapTo(owner, QPoint());
            painter.translate(-at);
            painter.fillRect(QRect(at, size()), owner->palette().brush(owner->backgroundRole()));
        }
        parentWidget()->update(geometry());
    }
    if (looks_.FirstPainting()) {
        // The box is opaque here, so nothing was filled beneath it, and the style's drawing may
        // leave gaps.
        if (backdrop) {
            QPainter(this).fillRect(rect(), *backdrop);
        }
        QGroupBox::paintEvent(event);
        return;
    }
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    looks_.Paint(
        *this, KeyOf(option, backdrop), [&option](QStylePainter& onLook) { Draw(onLook, option); },
        backdrop);
}

void KeptFrameGroupBox::KeepLooksAhead() {
    const std::optional<QColor> backdrop = PlainBackdrop();
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    // The key is a callback because option changes between the two looks.
    looks_.KeepShownLooksAhead(
        *this, option, false, [&] { return KeyOf(option, backdrop); },
        [&option](QStylePainter& onLook) { Draw(onLook, option); }, backdrop);
}

LookKey KeptFrameGroupBox::KeyOf(const QStyleOptionGroupBox& option,
                                 const std::optional<QColor>& backdrop) const {
    // These eight numbers are all that LookKey has room for.
    return LookKey(*this, option,
                   {static_cast<qint64>(option.features), static_cast<qint64>(option.subControls),
                    static_cast<qint64>(option.activeSubControls),
                    static_cast<qint64>(option.textAlignment),
                    static_cast<qint64>(option.textColor.rgba64()), option.lineWidth,
                    option.midLineWidth, backdrop ? static_cast<qint64>(backdrop->rgba64()) : -1},
                   option.text);
}

void KeptFrameGroupBox::Draw(QStylePainter& onLook, const QStyleOptionGroupBox& option) {
    onLook.drawComplexControl(QStyle::CC_GroupBox, option);
}

} // namespace morva
