#pragma once

#include "platform/kept_look.h"

#include <QColor>
#include <QGroupBox>
#include <QPointer>
#include <QString>
#include <QStyleOptionGroupBox>
#include <QWidget>
#include <QWindow>
#include <optional>

namespace morva {

// A group box that paints from kept looks (KeptLooks) after its first painting. The style
// draws a large frame by stretching a picture over every row, which costs more than the rest
// of a window together.
//
// A box set to stand on its window's background (through plain containers, with nothing
// else beneath it) is drawn opaque over that background while it is one solid colour: the
// window then leaves the box's place unfilled, and the box's look is copied rather than
// blended.
class KeptFrameGroupBox final : public QGroupBox {
    Q_OBJECT

public:
    KeptFrameGroupBox(const QString& title, QWidget* parent);

    // Promises that nothing but the window's (or a filled widget's) background is beneath the
    // box, as the caller lays it out; without the promise the box is always blended.
    void SetStandsOnBackground(bool stands);

    // Keeps now the two looks the box will paint, as it stands, once its window is shown:
    // inactive, then active.
    void KeepLooksAhead();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The window or filled widget whose background alone shows through the box; nullptr when
    // the box makes no such promise, or a container between them draws something of its own.
    QWidget* BackdropOwner() const;
    // The solid colour that shows through the box where it draws nothing; none when what is
    // beneath it is not one plain colour.
    std::optional<QColor> PlainBackdrop() const;
    // Opaque for the paintings to come or not; true when it was opaque.
    bool SetOpaque(bool opaque);
    // Watches the window and the widget the box stands on, and sets it opaque or not.
    void FollowBackground();
    // What its look is drawn from, and the key it is kept under.
    LookKey KeyOf(const QStyleOptionGroupBox& option, const std::optional<QColor>& backdrop) const;
    static void Draw(QStylePainter& onLook, const QStyleOptionGroupBox& option);

    KeptLooks looks_;
    bool standsOnBackground_ = false;
    // The window whose repaints are watched, so that the box is set opaque or not before the
    // window works out what to fill, and the widget whose background it stands on, whose new
    // colours it must draw itself over: the window does not repaint beneath an opaque box.
    QPointer<QWindow> watchedWindow_;
    QPointer<QWidget> watchedOwner_;
};

} // namespace morva
