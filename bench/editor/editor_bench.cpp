/*
 * Detects the end of a window's next frame, from X damage reports or from Qt's own events. The
 * constructor picks the route: Wait either reads reports off a separate X connection, or relies on
 * the application-wide filter, which posts an event after a paint. Both routes end by setting
 * flushed_, which Arm clears, so call Arm before the timed action and Wait after it.
 */
#include "bench/editor/editor_bench.h"

#include <QGuiApplication>
#include <cstdio>

// Last: Xlib's macros would clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

namespace morva::bench {

FrameWatch::FrameWatch(QWidget& window) : window_(window) {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
        QCoreApplication::instance()->installEventFilter(this);
        return;
    }
    Display* display = XOpenDisplay(nullptr);
    int error = 0;
    if (display == nullptr || !XDamageQueryExtension(display, &damageEvent_, &error)) {
        std::fprintf(stderr, "no X display with the DAMAGE extension\n");
        if (display != nullptr) {
            XCloseDisplay(display);
        }
        // With neither filter nor connection, Wait runs out its 10 s and returns false.
        return;
    }
    display_ = display;
    // This level reports only when the damage turns from empty to non-empty, so without the
    // subtraction in Arm no later frame would be reported.
    damage_ = XDamageCreate(display, static_cast<Drawable>(window.winId()), XDamageReportNonEmpty);
}

FrameWatch::~FrameWatch() {
    if (display_ != nullptr) {
        XDamageDestroy(display_, damage_);
        XCloseDisplay(display_);
    }
}

const char* FrameWatch::How() const {
    return OnX() ? "to the X server's DAMAGE report for the window"
                 : "in-process equivalent: to the window's paint event and its flush returned";
}

void FrameWatch::Arm() {
    painted_ = false;
    flushed_ = false;
    if (OnX()) {
        // Every report before the subtraction is in the queue once the server has answered.
        XDamageSubtract(display_, damage_, None, None);
        XSync(display_, False);
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
        }
    }
}

bool FrameWatch::Wait() {
    const Clock::time_point start = Clock::now();
    while (!flushed_) {
        // Returns without waiting for events, so the X connection is polled in turn.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        while (OnX() && XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            flushed_ = flushed_ || event.type == damageEvent_ + XDamageNotify;
        }
        if (MsSince(start) > 10'000) {
            return false;
        }
    }
    return true;
}

bool FrameWatch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && !painted_ && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == &window_) {
        painted_ = true;
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    }
    return false;
}

bool FrameWatch::event(QEvent* event) {
    if (event->type() == QEvent::User) {
        // An event posted before Arm finds painted_ cleared and cannot end the new wait.
        flushed_ = painted_;
        return true;
    }
    return QObject::event(event);
}

} // namespace morva::bench
