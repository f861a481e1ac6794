// Preloaded (LD_PRELOAD) into a Qt Widgets program, so that the program timed is the one
// users run, unchanged. As the QApplication is made it installs an application-wide event
// filter; at the first paint event of a top-level window it notes the time, lets the whole
// frame (every child's paint and the flush) finish, notes the time again, writes both
// (CLOCK_MONOTONIC nanoseconds) to the file descriptor named by MORVA_PAINT_PROBE_FD and ends
// the process at once, so that no teardown is timed.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace {

long long NowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

class PaintProbe final : public QObject {
public:
    explicit PaintProbe(int fd) : fd_(fd) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (firstPaint_ == 0 && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            firstPaint_ = NowNs();
            // Delivered once the event that paints this frame has returned.
            QCoreApplication::postEvent(this, new QEvent(QEvent::User));
        }
        return false;
    }

    bool event(QEvent* event) override {
        if (event->type() == QEvent::User && firstPaint_ != 0) {
            const long long frameDone = NowNs();
            char line[64];
            const int n = std::snprintf(line, sizeof line, "%lld %lld\n", firstPaint_, frameDone);
            if (n > 0 && ::write(fd_, line, static_cast<std::size_t>(n)) != n) {
                _exit(3);
            }
            _exit(0);
        }
        return QObject::event(event);
    }

private:
    int fd_;
    long long firstPaint_ = 0;
};

void InstallProbe() {
    const char* fd = std::getenv("MORVA_PAINT_PROBE_FD");
    if (fd == nullptr || *fd == '\0') {
        return;
    }
    auto* probe = new PaintProbe(std::atoi(fd));
    QCoreApplication::instance()->installEventFilter(probe);
}

// Runs as the library loads, before the program's main; the routine itself runs in the
// QCoreApplication constructor.
[[maybe_unused]] const int kRegistered = (qAddPreRoutine(&InstallProbe), 0);

} // namespace
