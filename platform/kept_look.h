#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPushButton>
#include <QRect>
#include <QSize>
#include <QString>
#include <QToolButton>
#include <array>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>

class QPainter;
class QStylePainter;
class QStyleOption;

namespace morva {

// Everything a style-drawn look of a widget shows: size, pixel ratio, the option's state,
// direction and palette, the font and the style, and what the caller's own option carries
// besides: up to eight numbers in more, and its text. Compared field by field: no text is
// built for it at each painting.
class LookKey {
public:
    LookKey(const QWidget& widget, const QStyleOption& option, std::initializer_list<qint64> more,
            const QString& text);

    friend bool operator==(const LookKey&, const LookKey&) = default;

private:
    QSize size_;
    qreal ratio_ = 0;
    qint64 state_ = 0;
    qint64 direction_ = 0;
    qint64 palette_ = 0;
    std::array<qint64, 8> more_{};
    std::size_t moreCount_ = 0;
    QFont font_;
    QString style_;
    QString text_;
};

// A kept picture and how to put it back. A large opaque picture with a plain middle, as a
// frame has, is put back as a fill of that middle and a blit of the rest: a fill only writes,
// where a blit also reads the whole picture, from memory a large file has just gone through.
class KeptPicture {
public:
    explicit KeptPicture(QImage look);

    // Where the plain middle is, in the picture's pixels; empty when it is blitted whole.
    QRect Plain() const { return plain_; }
    // Onto painter at (0, 0), as drawImage would.
    void Draw(QPainter& painter) const;

private:
    QImage look_;
    QRect plain_;
    QColor plainColour_;
};

// The last two pictures kept, each under a key of everything it shows.
template <typename Key> class KeptPictures {
public:
    // The picture kept under key, made the latest; nullptr when none is.
    const KeptPicture* Find(const Key& key) {
        if (kept_[1].key == key) {
            std::swap(kept_[0], kept_[1]);
        }
        return kept_[0].key == key ? &*kept_[0].look : nullptr;
    }
    // Keeps look under key as the latest, in place of the older of the two.
    void Keep(Key key, QImage look) {
        kept_[1] = std::move(kept_[0]);
        kept_[0] = Kept{std::move(key), KeptPicture(std::move(look))};
    }

private:
    struct Kept {
        std::optional<Key> key;
        std::optional<KeptPicture> look;
    };
    Kept kept_[2];
};

// A clear picture of the widget's size at its pixel ratio, to draw a look into; with a
// backdrop, an opaque one filled with it.
QImage ClearPicture(const QWidget& widget, const std::optional<QColor>& backdrop = std::nullopt);

// The last two looks a widget drew of itself, each under a key that names everything the look
// shows. Windows here are hidden and shown again rather than made anew, and each showing
// repaints every widget: a kept look is one blit where the style would lay out and shape its
// text and draw its gradients again. Two, as a window that is shown paints once inactive,
// then active.
class KeptLooks {
public:
    // True at the first painting only: that one is drawn straight, so that no window's first
    // frame waits for the keeping.
    bool FirstPainting() { return !std::exchange(paintedOnce_, true); }

    // Paints onto widget, from its paint event, its look kept under key; when that is not
    // kept, draw first draws it into a clear picture of the widget's size and pixel ratio
    // (over backdrop when there is one), with a painter set up as one on the widget would be.
    // The key must name the backdrop too.
    void Paint(QWidget& widget, const LookKey& key, const std::function<void(QStylePainter&)>& draw,
               const std::optional<QColor>& backdrop = std::nullopt);

    // Draws and keeps, outside any painting, the two looks the paintings to come will ask for
    // once the widget's window is shown: inactive, then active (with the focus when focused).
    // option is as the widget sets it up now; for each look its state and colour group are set
    // as a painting in such a window sets them, and key and draw then read it. From then on
    // the first painting too looks for a kept look first.
    void KeepShownLooksAhead(QWidget& widget, QStyleOption& option, bool focused,
                             const std::function<LookKey()>& key,
                             const std::function<void(QStylePainter&)>& draw,
                             const std::optional<QColor>& backdrop = std::nullopt);

private:
    const KeptPicture& Kept(QWidget& widget, const LookKey& key,
                            const std::function<void(QStylePainter&)>& draw,
                            const std::optional<QColor>& backdrop);

    KeptPictures<LookKey> kept_;
    bool paintedOnce_ = false;
};

// A push button that paints from kept looks after its first painting, or from its first one
// when its look was kept ahead.
class KeptPushButton final : public QPushButton {
    Q_OBJECT

public:
    KeptPushButton(const QString& text, QWidget* parent);

    // Keeps now the two looks the button will paint, as it stands, once its window is shown:
    // inactive, then active, with the focus when focused says it will take it.
    void KeepLooksAhead(bool focused = false);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    KeptLooks looks_;
};

// A tool button that paints from kept looks after its first painting, or from its first one
// when its look was kept ahead.
class KeptToolButton final : public QToolButton {
    Q_OBJECT

public:
    explicit KeptToolButton(QWidget* parent);

    // Keeps now the two looks the button will paint, as it stands, once its window is shown:
    // inactive, then active, with the focus when focused says it will take it.
    void KeepLooksAhead(bool focused = false);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    KeptLooks looks_;
};

} // namespace morva
