/*
 * Keeps the last two pictures a widget drew of itself and puts one back while everything it
 * depends on is unchanged. A button's paintEvent fills a style option and makes a LookKey from it;
 * KeptLooks looks the key up and, when it is absent, draws into a picture from ClearPicture and
 * keeps that. KeptPicture puts the picture back, filling a large plain middle instead of copying
 * it. KeepLooksAhead does the same work before any painting, so both routes must build their keys
 * alike.
 */
#include "platform/kept_look.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QStylePainter>
#include <algorithm>
#include <utility>

namespace morva {

namespace {

// Below this many pixels a plain middle saves less than the extra blits cost.
constexpr qint64 kLeastPlainPixels = 16 * 1024;

// The plain middle of an opaque picture at pixel ratio 1: the longest run of the centre's
// colour through the centre row, grown up and down while whole rows of that run keep it.
// Empty when there is none worth filling.
QRect FindPlainMiddle(const QImage& look) {
    // Draw uses one rectangle both as picture pixels and as painter units, which agree only at
    // ratio 1. RGB32 is what ClearPicture makes for a backdrop, so looks without one are always
    // blitted whole.
    if (look.format() != QImage::Format_RGB32 || look.devicePixelRatio() != 1.0 ||
        static_cast<qint64>(look.width()) * look.height() < 2 * kLeastPlainPixels) {
        return {};
    }
    const int w = look.width();
    const int cy = look.height() / 2;
    const auto row = [&look](int y) {
        return reinterpret_cast<const QRgb*>(look.constScanLine(y));
    };
    const QRgb colour = row(cy)[w / 2];
    // left and right bound a half-open run of columns. In a picture 400 wide with a 2 pixel border
    // they start at 200 and 201 and end at 2 and 398.
    int left = w / 2;
    int right = w / 2 + 1;
    while (left > 0 && row(cy)[left - 1] == colour) {
        --left;
    }
    while (right < w && row(cy)[right] == colour) {
        ++right;
    }
    // Columns outside the run are not looked at, since Draw blits them anyway.
    const auto plainRow = [&](int y) {
        const QRgb* line = row(y);
        return std::all_of(line + left, line + right, [colour](QRgb p) { return p == colour; });
    };
    int top = cy;
    int bottom = cy + 1;
    // Growth stops at the first row that differs inside the run, even if plain rows follow beyond
    // it.
    while (top > 0 && plainRow(top - 1)) {
        --top;
    }
    while (bottom < look.height() && plainRow(bottom)) {
        ++bottom;
    }
    const QRect plain(left, top, right - left, bottom - top);
    // A middle of 396 by 278 has 110088 pixels and is filled; one of 100 by 100 has 10000, under
    // the limit of 16384, and gives an empty rectangle.
    return static_cast<qint64>(plain.width()) * plain.height() >= kLeastPlainPixels ? plain
                                                                                    : QRect();
}

} // namespace

// The middle is sought in look_, as the parameter has been moved from by then; look_ must
// therefore stay declared before plain_.
KeptPicture::KeptPicture(QImage look) : look_(std::move(look)), plain_(FindPlainMiddle(look_)) {
    if (!plain_.isEmpty()) {
        plainColour_ = QColor::fromRgb(look_.pixel(plain_.topLeft()));
    }
}

void KeptPicture::Draw(QPainter& painter) const {
    if (plain_.isEmpty()) {
        painter.drawImage(QPointF(0, 0), look_);
        return;
    }
    // The middle filled; above it, below it, and beside it blitted.
    const int w = look_.width();
    // The four parts and the middle cover the picture without overlap. For a 400 by 300 picture
    // with its middle at (2, 20), 396 by 278, they are 20 rows above, 2 rows below from row 298,
    // and 2 columns on either side. QRect's right() and bottom() are the last pixel inside, hence
    // the + 1 and - 1.
    const QRect around[] = {
        QRect(0, 0, w, plain_.top()),
        QRect(0, plain_.bottom() + 1, w, look_.height() - plain_.bottom() - 1),
        QRect(0, plain_.top(), plain_.left(), plain_.height()),
        QRect(plain_.right() + 1, plain_.top(), w - plain_.right() - 1, plain_.height()),
    };
    painter.fillRect(plain_, plainColour_);
    for (const QRect& part : around) {
        // A middle that reaches an edge of the picture leaves an empty part there.
        if (!part.isEmpty()) {
            painter.drawImage(part.topLeft(), look_, part);
        }
    }
}

QImage ClearPicture(const QWidget& widget, const std::optional<QColor>& backdrop) {
    const qreal ratio = widget.devicePixelRatioF();
    // Sized in device pixels: a 100 by 30 widget at ratio 1.5 gets 150 by 45. With the ratio set
    // on the picture, painters on it still work in widget units.
    QImage picture(widget.size() * ratio,
                   backdrop ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(backdrop ? *backdrop : QColor(Qt::transparent));
    return picture;
}

// The reference points into one of the two slots, so it holds only until the next lookup or
// keeping, which may move or replace what is there.
const KeptPicture& KeptLooks::Kept(QWidget& widget, const LookKey& key,
                                   const std::function<void(QStylePainter&)>& draw,
                                   const std::optional<QColor>& backdrop) {
    if (const KeptPicture* look = kept_.Find(key)) {
        return *look;
    }
    QImage drawn = ClearPicture(widget, backdrop);
    {
        // The painter lives in a block of its own so that it has ended before the picture is moved
        // away.
        QStylePainter onLook(&drawn, &widget);
        // What a painter on the widget itself starts with.
        onLook.setFont(QFont(widget.font(), &widget));
        onLook.setPen(widget.palette().color(widget.foregroundRole()));
        onLook.setBackground(widget.palette().brush(widget.backgroundRole()));
        draw(onLook);
    }
    kept_.Keep(key, std::move(drawn));
    // Keep has just stored this key as the latest, so Find cannot give nullptr.
    return *kept_.Find(key);
}

void KeptLooks::Paint(QWidget& widget, const LookKey& key,
                      const std::function<void(QStylePainter&)>& draw,
                      const std::optional<QColor>& backdrop) {
    const KeptPicture& look = Kept(widget, key, draw, backdrop);
    QPainter painter(&widget);
    look.Draw(painter);
}

void KeptLooks::KeepShownLooksAhead(QWidget& widget, QStyleOption& option, bool focused,
                                    const std::function<LookKey()>& key,
                                    const std::function<void(QStylePainter&)>& draw,
                                    const std::optional<QColor>& backdrop) {
    // The two states give different keys as long as key reads option, so the looks take both slots
    // and whatever was kept before is dropped.
    for (const bool active : {false, true}) {
        option.state.setFlag(QStyle::State_Active, active);
        option.state.setFlag(QStyle::State_HasFocus, active && focused);
        // The colour group QWidget::palette() gives a shown widget.
        option.palette.setCurrentColorGroup(!widget.isEnabled() ? QPalette::Disabled
                                            : active            ? QPalette::Active
                                                                : QPalette::Inactive);
        // key() is called anew in each pass, after option was changed; one key made before the
        // loop would file both looks under the same name.
        Kept(widget, key(), draw, backdrop);
    }
    paintedOnce_ = true;
}

LookKey::LookKey(const QWidget& widget, const QStyleOption& option,
                 std::initializer_list<qint64> more, const QString& text)
    : size_(widget.size()), ratio_(widget.devicePixelRatioF()),
      state_(static_cast<qint64>(option.state)), direction_(static_cast<qint64>(option.direction)),
      palette_(option.palette.cacheKey()), moreCount_(more.size()), font_(widget.font()),
      style_(widget.style()->name()), text_(text) {
    Q_ASSERT(more.size() <= more_.size());
    // Unused places stay zero, and moreCount_ keeps {5} and {5, 0} apart although both leave the
    // same array. Numbers beyond the eighth are not copied.
    std::copy_n(more.begin(), std::min(more.size(), more_.size()), more_.begin());
}

KeptPushButton::KeptPushButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

namespace {

// The icon counts by its cache key, so no pixels are compared.
LookKey KeyOf(const QWidget& button, const QStyleOptionButton& option) {
    return LookKey(button, option,
                   {static_cast<qint64>(option.features), option.icon.cacheKey(),
                    option.iconSize.width(), option.iconSize.height()},
                   option.text);
}

LookKey KeyOf(const QWidget& button, const QStyleOptionToolButton& option) {
    // Uses all eight places of LookKey; another number needs a larger array there.
    return LookKey(button, option,
                   {static_cast<qint64>(option.features), option.icon.cacheKey(),
                    option.iconSize.width(), option.iconSize.height(),
                    static_cast<qint64>(option.toolButtonStyle),
                    static_cast<qint64>(option.arrowType), static_cast<qint64>(option.subControls),
                    static_cast<qint64>(option.activeSubControls)},
                   option.text);
}

// What a look is drawn from, kept ahead or at a painting alike.
void Draw(QStylePainter& onLook, const QStyleOptionButton& option) {
    onLook.drawControl(QStyle::CE_PushButton, option);
}

void Draw(QStylePainter& onLook, const QStyleOptionToolButton& option) {
    onLook.drawComplexControl(QStyle::CC_ToolButton, option);
}

} // namespace

// A change of state changes the key. With normal, hovered and pressed painted in turn, the normal
// look is dropped at the press; going back to hovered finds its look, and leaving the button draws
// the normal one again.
void KeptPushButton::paintEvent(QPaintEvent* event) {
    if (looks_.FirstPainting()) {
        QPushButton::paintEvent(event);
        return;
    }
    QStyleOptionButton option;
    initStyleOption(&option);
    looks_.Paint(*this, KeyOf(*this, option),
                 [&option](QStylePainter& onLook) { Draw(onLook, option); });
}

void KeptPushButton::KeepLooksAhead(bool focused) {
    QStyleOptionButton option;
    initStyleOption(&option);
    // Both callbacks hold option by reference and run before this call returns, so a local option
    // is enough.
    looks_.KeepShownLooksAhead(
        *this, option, focused, [&] { return KeyOf(*this, option); },
        [&option](QStylePainter& onLook) { Draw(onLook, option); });
}

KeptToolButton::KeptToolButton(QWidget* parent) : QToolButton(parent) {}

void KeptToolButton::paintEvent(QPaintEvent* event) {
    if (looks_.FirstPainting()) {
        QToolButton::paintEvent(event);
        return;
    }
    QStyleOptionToolButton option;
    // Reads the button's present state at each painting, so the key follows text, icon and arrow
    // without being told of changes.
    initStyleOption(&option);
    looks_.Paint(*this, KeyOf(*this, option),
                 [&option](QStylePainter& onLook) { Draw(onLook, option); });
}

void KeptToolButton::KeepLooksAhead(bool focused) {
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // Must use the same KeyOf and Draw as paintEvent, or the looks kept here would not be found.
    looks_.KeepShownLooksAhead(
        *this, option, focused, [&] { return KeyOf(*this, option); },
        [&option](QStylePainter& onLook) { Draw(onLook, option); });
}

} // namespace morva
