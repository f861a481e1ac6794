#pragma once

// What the editor's in-process benchmarks share: the editor made as its main makes it, a
// problem file written straight as CSV, and the end of a window's next frame.

#include "editor/editor_windows.h"
#include "editor/module1.h"
#include "platform/launcher.h"
#include "platform/qt_dialogs.h"
#include "platform/system_key_values.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <string>

struct _XDisplay;

namespace morva::bench {

using Clock = std::chrono::steady_clock;

inline double MsSince(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// The editor's parts as main makes them, after SetUpEditorApplication and the font.
struct EditorAsBuilt {
    QtDialogs dialogs{kApplicationTitle};
    Module1 document{dialogs};
    SystemKeyValues keys;
    SystemLauncher launcher;
    EditorWindows windows{document, keys, launcher};
};

// A problem of the given steps, each line a valid step with numbers of a few digits; the
// last step is "1,500,500,120,240", a small square in the play area's top left corner.
inline bool WriteProblemCsv(const std::string& path, long steps) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    std::fputs("Shape,ShapeHeight,ShapeWidth,ShapeLeft,ShapeTop\r\n", file);
    for (long i = 1; i < steps; ++i) {
        std::fprintf(file, "%ld,%ld,%ld,%ld,%ld\r\n", 1 + i % 5, 100 + i % 900, 100 + (i * 7) % 900,
                     i % 6000, (i * 3) % 6000);
    }
    std::fputs("1,500,500,120,240\r\n", file);
    return std::fclose(file) == 0;
}

// Lets the event loop run for the given time: the frames and events that an action left
// behind are over before the next one is timed.
inline void Settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The end of a top-level window's next frame. On X, the X server's damage report for the
// window, on a connection of this process's own: the pixels have reached the screen. On
// other platforms (offscreen), the in-process equivalent: a paint event of the window or a
// child, then a posted event, which runs once the paint and the backing store's flush have
// returned.
class FrameWatch final : public QObject {
public:
    explicit FrameWatch(QWidget& window);
    ~FrameWatch() override;
    FrameWatch(const FrameWatch&) = delete;
    FrameWatch& operator=(const FrameWatch&) = delete;

    bool OnX() const { return display_ != nullptr; }
    // The X connection the damage comes on, for input sent through the X server as well.
    _XDisplay* XDisplay() const { return display_; }
    const char* How() const;

    // Forgets every frame so far: Wait sees a frame that starts after this.
    void Arm();
    // Runs the event loop until the window's next frame has ended; false after 10 s.
    bool Wait();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    QWidget& window_;
    _XDisplay* display_ = nullptr;
    unsigned long damage_ = 0;
    int damageEvent_ = 0;
    bool painted_ = false;
    bool flushed_ = false;
};

} // namespace morva::bench
