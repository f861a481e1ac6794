// The editor's open of a large problem, from the title window as the Edit picture does after
// its dialog: Module1::OpenFile (read, replace the steps, load the last step into the live
// shape, status line, caption, the main window shown) until the main window's shape has
// painted once, against ReadStepRecords alone on the same file; and the same open from the
// main window, as File > Open does, where no window changes. All run in turn in this one
// process, title open, reader, main-window open, reader, ..., on a file in the page cache,
// each read made with the editor holding a fresh problem, the last large one just freed.
// The editor is made as its program makes it, through EditorSession; before each open from
// the title it goes back to the title window with a fresh problem, as the title menu item
// leaves it, and before each open from the main window it starts a fresh problem there.
//   bench_editor_open [steps] [runs] [folder]
// With --first, the first open of a process instead, as a person meets it: the editor started
// as its program starts it, the title window shown, a pause while the file is chosen, then
// the open, with the process's first read (its result in memory fresh from the system, the
// reader's threads made then) and the main window's first showing; against a process that
// does the same up to the pause and then ReadStepRecords alone. Each in a fresh process, the
// two in turn, the one that goes first swapped every pair.
//   bench_editor_open --first [steps] [runs] [folder]
// With --switch, what the open costs beyond any read: a problem of a few steps opened from the
// title window and from the main window, as the caches stand and right after a large read;
// against the same switch between plain Qt copies of the two windows, in turn.
//   bench_editor_open --switch [runs] [folder]
// The platform is QT_QPA_PLATFORM's, offscreen when that is not set.
#include "bench/bench_stats.h"
#include "editor/editor_session.h"
#include "maker/generator.h"
#include "platform/font_start.h"
#include "problem/problem_file.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace morva;
using morva::bench::PrintCores;
using morva::bench::PrintRow;
using morva::bench::Summarise;
using morva::bench::Summary;

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// Counts the paint events a widget receives.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++count;
        }
        return false;
    }
};

// The process's page faults so far, all threads: a read whose result lands in memory fresh
// from the system faults on it, one that reuses freed memory does not, and takes less time.
long PageFaults() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Until the widget has painted once more than before; false when it does not within 10 s.
bool WaitForPaint(const PaintCounter& counter, int before) {
    const Clock::time_point start = Clock::now();
    while (counter.count == before) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (MsSince(start) > 10'000) {
            return false;
        }
    }
    return true;
}

// The maker's own draw, seeded, written where the opens read it.
bool WriteDrawnProblem(const QString& path, long steps) {
    SeededRandomSource random(20261222);
    const std::optional<std::vector<StepRecord>> drawn =
        MakeSteps(static_cast<std::int32_t>(steps), random);
    return drawn && WriteStepRecords(path, *drawn);
}

QString ProblemPath(const std::string& folder, long steps) {
    return QString::fromLocal8Bit(folder + "/morva-bench-open-" + std::to_string(steps) + ".csv");
}

// ---- The first open of a process ----

// A person takes longer than this to pick Edit and a file.
constexpr int kPauseMs = 300;

// One fresh process: the editor made and started as its program does, the title window
// painted, the pause in the event loop, then the open until the main window's shape has
// painted, or the read alone. Prints the milliseconds and the page faults of that part.
int FirstChild(int argc, char* argv[], bool open, const QString& path, long steps) {
    FontStart fonts;
    QApplication app(argc, argv);
    EditorSession editor(app, fonts);
    auto* shape = editor.windows.frmMain.findChild<QWidget*>(QStringLiteral("shpMain"));
    if (shape == nullptr) {
        return 1;
    }
    const PaintCounter shapePaints(shape);
    const PaintCounter titlePaints(&editor.windows.frmTitle);
    editor.windows.Start();
    if (!WaitForPaint(titlePaints, 0)) {
        return 1;
    }
    QEventLoop pause;
    QTimer::singleShot(kPauseMs, &pause, &QEventLoop::quit);
    pause.exec();

    const long faultsBefore = PageFaults();
    const Clock::time_point t = Clock::now();
    bool good = false;
    if (open) {
        good = editor.module.OpenFile(path) && WaitForPaint(shapePaints, 0) &&
               editor.module.Store().StepCount() == steps;
    } else {
        const std::optional<std::vector<StepRecord>> records = ReadStepRecords(path);
        good = records && static_cast<long>(records->size()) == steps;
    }
    const double ms = MsSince(t);
    const long faults = PageFaults() - faultsBefore;
    if (!good) {
        return 1;
    }
    std::printf("%.4f %ld\n", ms, faults);
    return 0;
}

struct ChildFigures {
    double ms = 0;
    double faults = 0;
};

// Runs this program again as one first-open child and reads its figures.
std::optional<ChildFigures> RunFirstChild(const std::string& self, bool open,
                                          const std::string& path, long steps) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string stepsText = std::to_string(steps);
    std::vector<std::string> args = {self, "--first-child", open ? "open" : "read", path,
                                     stepsText};
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return std::nullopt;
    }
    std::string text;
    char buffer[256];
    for (;;) {
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ChildFigures figures;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::sscanf(text.c_str(), "%lf %lf", &figures.ms, &figures.faults) != 2) {
        return std::nullopt;
    }
    return figures;
}

int FirstOpens(long steps, int runs, const std::string& folder) {
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        std::fprintf(stderr, "cannot find this program\n");
        return 1;
    }
    self[length] = '\0';
    const QString path = ProblemPath(folder, steps);
    if (!WriteDrawnProblem(path, steps)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    const std::string pathText = path.toStdString();
    std::vector<double> openMs, readMs, ratio, beyond, openFaults, readFaults;
    for (int i = 0; i < runs; ++i) {
        std::optional<ChildFigures> open, read;
        if (i % 2 == 0) {
            open = RunFirstChild(self, true, pathText, steps);
            read = RunFirstChild(self, false, pathText, steps);
        } else {
            read = RunFirstChild(self, false, pathText, steps);
            open = RunFirstChild(self, true, pathText, steps);
        }
        if (!open || !read) {
            std::fprintf(stderr, "a first open failed\n");
            QFile::remove(path);
            return 1;
        }
        openMs.push_back(open->ms);
        readMs.push_back(read->ms);
        ratio.push_back(open->ms / read->ms);
        beyond.push_back(open->ms - read->ms);
        openFaults.push_back(open->faults);
        readFaults.push_back(read->faults);
    }
    QFile::remove(path);
    const Summary o = Summarise(openMs);
    const Summary r = Summarise(readMs);
    const Summary pr = Summarise(ratio);
    std::printf("editor first open: %ld steps, platform %s, %d fresh processes of each, in turn, "
                "each after a pause of %d ms at the title window\n",
                steps, qgetenv("QT_QPA_PLATFORM").constData(), runs, kPauseMs);
    PrintCores();
    PrintRow("editor: OpenFile to the shape shown", o, "ms");
    PrintRow("ReadStepRecords alone (baseline)", r, "ms");
    std::printf(
        "  ratio of medians %.3fx (goal <= 1.1x); pair by pair median %.3f, min-max %.3f - %.3f\n",
        o.median / r.median, pr.median, pr.min, pr.max);
    PrintRow("  beyond the read, pair by pair", Summarise(beyond), "ms");
    std::printf("  page faults, median: editor %.0f, reader alone %.0f\n",
                Summarise(openFaults).median, Summarise(readFaults).median);
    return 0;
}

// ---- Opens in one process ----

// The editor as its program makes it, its title window shown, and the opens timed in it.
class TimedOpens {
public:
    static std::unique_ptr<TimedOpens> Start(EditorSession& editor) {
        auto* shape = editor.windows.frmMain.findChild<QWidget*>(QStringLiteral("shpMain"));
        if (shape == nullptr) {
            std::fprintf(stderr, "no shpMain in the main window\n");
            return nullptr;
        }
        auto opens = std::make_unique<TimedOpens>(editor, shape);
        editor.windows.Start();
        if (!WaitForPaint(opens->titlePaints_, 0)) {
            std::fprintf(stderr, "the title window never painted\n");
            return nullptr;
        }
        return opens;
    }

    TimedOpens(EditorSession& editor, QWidget* shape)
        : module_(editor.module), windows_(editor.windows), shapePaints_(shape),
          titlePaints_(&editor.windows.frmTitle) {}

    // Where the open starts: back at the title window with a fresh problem, painted, as the
    // Edit picture starts; or a fresh problem in the shown main window, painted, as File >
    // Open starts.
    bool Ready(bool fromTitle) {
        if (fromTitle) {
            module_.NewProblem();
            if (windows_.frmTitle.isVisible()) {
                return true;
            }
            windows_.frmMain.hide();
            const int before = titlePaints_.count;
            windows_.frmTitle.show();
            return WaitForPaint(titlePaints_, before);
        }
        const int before = shapePaints_.count;
        module_.NewProblem();
        return windows_.frmMain.isVisible() && WaitForPaint(shapePaints_, before);
    }

    // OpenFile until the shape has painted, from where Ready left the editor; the
    // milliseconds, or a negative value when the open failed. returnedMs is the part until
    // OpenFile returned. before, when given, runs after Ready and before the clock starts.
    double Open(const QString& path, bool fromTitle, long* faults,
                const std::function<void()>& before = {}) {
        if (!Ready(fromTitle)) {
            return -1.0;
        }
        if (before) {
            before();
        }
        const int paints = shapePaints_.count;
        const long faultsBefore = PageFaults();
        const Clock::time_point t = Clock::now();
        if (!module_.OpenFile(path)) {
            return -1.0;
        }
        returnedMs = MsSince(t);
        if (!WaitForPaint(shapePaints_, paints)) {
            return -1.0;
        }
        const double ms = MsSince(t);
        *faults = PageFaults() - faultsBefore;
        return ms;
    }

    // ReadStepRecords alone, as each open reads: the editor holding a fresh problem, the large
    // one before it just freed. Read beside the problem the open left, it would land elsewhere,
    // in memory fresh or not as the allocator happens to place it, and the two reads would
    // differ by that alone. The milliseconds, or a negative value when the read failed.
    double ReadAlone(const QString& path, long steps, long* faults) {
        module_.NewProblem();
        for (int k = 0; k < 3; ++k) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        const long faultsBefore = PageFaults();
        const Clock::time_point t = Clock::now();
        const std::optional<std::vector<StepRecord>> records = ReadStepRecords(path);
        const double ms = MsSince(t);
        *faults = PageFaults() - faultsBefore;
        // Freed after the clock stops, as the editor's records live on past its open.
        return records && static_cast<long>(records->size()) == steps ? ms : -1.0;
    }

    double returnedMs = 0;

private:
    Module1& module_;
    EditorWindows& windows_;
    const PaintCounter shapePaints_;
    const PaintCounter titlePaints_;
};

// ---- The same window switch in plain Qt widgets ----

// A widget that draws a rectangle outline, for the live shape.
class PlainShape final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// Makes in plain Qt widgets what a window of the editor holds: each group box, push button,
// tool button, label and the live shape again, at the same place, with the same text and
// icon; the menu bar's menus with their items' texts; the window's size and title.
void CopyChildren(const QWidget& from, QWidget* to) {
    for (QObject* object : from.children()) {
        auto* widget = qobject_cast<QWidget*>(object);
        if (widget == nullptr || widget->isWindow() || qobject_cast<QMenuBar*>(widget)) {
            continue;
        }
        QWidget* made = nullptr;
        if (auto* box = qobject_cast<QGroupBox*>(widget)) {
            made = new QGroupBox(box->title(), to);
        } else if (auto* tool = qobject_cast<QToolButton*>(widget)) {
            auto* plain = new QToolButton(to);
            plain->setText(tool->text());
            plain->setIcon(tool->icon());
            plain->setIconSize(tool->iconSize());
            plain->setToolButtonStyle(tool->toolButtonStyle());
            plain->setCheckable(tool->isCheckable());
            plain->setChecked(tool->isChecked());
            made = plain;
        } else if (auto* push = qobject_cast<QPushButton*>(widget)) {
            made = new QPushButton(push->text(), to);
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            made = new QLabel(label->text(), to);
        } else if (auto* bar = qobject_cast<QStatusBar*>(widget)) {
            auto* plain = new QStatusBar(to);
            plain->setSizeGripEnabled(false);
            if (auto* text = bar->findChild<QLabel*>()) {
                plain->addPermanentWidget(new QLabel(text->text(), plain), 1);
            }
            plain->setGeometry(bar->geometry());
            continue;
        } else if (widget->objectName() == QLatin1String("shpMain")) {
            made = new PlainShape(to);
        } else if (qobject_cast<QAbstractButton*>(widget) == nullptr) {
            made = new QWidget(to);
        } else {
            // The title's pictures: buttons that paint their picture.
            auto* plain = new QToolButton(to);
            plain->setIcon(QIcon(widget->grab()));
            plain->setIconSize(widget->size());
            plain->setAutoRaise(true);
            made = plain;
        }
        made->setObjectName(widget->objectName());
        made->setGeometry(widget->geometry());
        CopyChildren(*widget, made);
    }
}

std::unique_ptr<QWidget> PlainCopy(const QWidget& window) {
    const auto* main = qobject_cast<const QMainWindow*>(&window);
    if (main == nullptr) {
        auto copy = std::make_unique<QWidget>();
        CopyChildren(window, copy.get());
        copy->setWindowTitle(window.windowTitle());
        copy->setFixedSize(window.size());
        return copy;
    }
    auto copy = std::make_unique<QMainWindow>();
    copy->setWindowTitle(window.windowTitle());
    if (auto* bar = qobject_cast<QMenuBar*>(main->menuWidget())) {
        for (QAction* action : bar->actions()) {
            QMenu* menu = copy->menuBar()->addMenu(action->text());
            if (action->menu() != nullptr) {
                for (QAction* item : action->menu()->actions()) {
                    menu->addAction(item->text());
                }
            }
        }
    }
    auto* client = new QWidget;
    client->setFixedSize(main->centralWidget()->size());
    CopyChildren(*main->centralWidget(), client);
    copy->setCentralWidget(client);
    copy->setFixedSize(window.size());
    return copy;
}

// The editor's title and main windows made again in plain Qt widgets, and the switch from the
// one to the other timed as the open's: the title hidden, the main window's caption and
// status text set, the main window shown, until its shape has painted.
class PlainSwitch {
public:
    // nullptr when the copy of the main window lacks its shape or its status text.
    static std::unique_ptr<PlainSwitch> Make(const QWidget& title, const QWidget& main) {
        std::unique_ptr<QWidget> mainCopy = PlainCopy(main);
        auto* shape = mainCopy->findChild<QWidget*>(QStringLiteral("shpMain"));
        auto* bar = mainCopy->findChild<QStatusBar*>();
        auto* status = bar != nullptr ? bar->findChild<QLabel*>() : nullptr;
        if (shape == nullptr || status == nullptr) {
            return nullptr;
        }
        return std::make_unique<PlainSwitch>(PlainCopy(title), std::move(mainCopy), shape, status);
    }

    PlainSwitch(std::unique_ptr<QWidget> title, std::unique_ptr<QWidget> main, QWidget* shape,
                QLabel* status)
        : title_(std::move(title)), main_(std::move(main)), status_(status), shapePaints_(shape),
          titlePaints_(title_.get()) {}

    // The milliseconds, or a negative value when a window never painted.
    double Switch(int run) {
        main_->hide();
        const int before = titlePaints_.count;
        title_->show();
        if (!WaitForPaint(titlePaints_, before)) {
            return -1.0;
        }
        const int paints = shapePaints_.count;
        const Clock::time_point t = Clock::now();
        title_->hide();
        main_->setWindowTitle(QStringLiteral("morva-bench-open-%1.csv - MORVA Editor").arg(run));
        status_->setText(QStringLiteral("現在のステップ：%1 / 最大ステップ：%1").arg(run));
        main_->show();
        return WaitForPaint(shapePaints_, paints) ? MsSince(t) : -1.0;
    }

private:
    std::unique_ptr<QWidget> title_;
    std::unique_ptr<QWidget> main_;
    QLabel* status_;
    const PaintCounter shapePaints_;
    const PaintCounter titlePaints_;
};

// What the open costs beyond any read: a problem of a few steps opened from the title window
// and from the main window, each with the caches as the last open left them, and each right
// after a 10^6-step read, whose 42 MB of traffic leave little of the program in the caches, as
// the large open's own read does. In turn, in one process.
int WindowSwitch(TimedOpens& opens, EditorSession& editor, int runs, const std::string& folder) {
    constexpr long kSmall = 10;
    constexpr long kLarge = 1'000'000;
    const QString small = ProblemPath(folder, kSmall);
    const QString large = ProblemPath(folder, kLarge);
    if (!WriteDrawnProblem(small, kSmall) || !WriteDrawnProblem(large, kLarge)) {
        std::fprintf(stderr, "cannot write the problems in %s\n", folder.c_str());
        return 1;
    }
    // Kept until the open is timed, as a large open keeps what it read: freed before it, the
    // result would have the open meet the allocator's trim and unmapping too.
    std::optional<std::vector<StepRecord>> held;
    bool largeRead = true;
    const auto readLarge = [&] {
        held = ReadStepRecords(large);
        largeRead = largeRead && held && static_cast<long>(held->size()) == kLarge;
    };
    struct Case {
        const char* label;
        bool fromTitle;
        bool afterRead;
        std::vector<double> ms, returned;
    };
    std::vector<Case> cases = {{"from the title", true, false, {}, {}},
                               {"from the title, after a large read", true, true, {}, {}},
                               {"from the main window", false, false, {}, {}},
                               {"from the main window, after a read", false, true, {}, {}}};
    std::vector<double> readSmall, plain;
    long faults = 0;
    // The first open also shows the main window for the first time: not counted; the plain
    // copies are made from the windows as it leaves them.
    bool good = opens.Open(small, true, &faults) >= 0;
    const std::unique_ptr<PlainSwitch> plainSwitch =
        PlainSwitch::Make(editor.windows.frmTitle, editor.windows.frmMain);
    good = good && plainSwitch && plainSwitch->Switch(0) >= 0;
    for (int i = 0; i < runs && good; ++i) {
        for (Case& c : cases) {
            const double ms = opens.Open(small, c.fromTitle, &faults,
                                         c.afterRead ? std::function<void()>(readLarge) : nullptr);
            good = good && ms >= 0 && largeRead && editor.module.Store().StepCount() == kSmall;
            held.reset();
            c.ms.push_back(ms);
            c.returned.push_back(opens.returnedMs);
        }
        const double r = opens.ReadAlone(small, kSmall, &faults);
        good = good && r >= 0;
        readSmall.push_back(r);
        const double p = plainSwitch->Switch(i + 1);
        good = good && p >= 0;
        plain.push_back(p);
        // Untimed: the editor's windows and caches as the opens before left them, not as the
        // plain copies did.
        good = good && opens.Open(small, true, &faults) >= 0;
    }
    QFile::remove(small);
    QFile::remove(large);
    if (!good) {
        std::fprintf(stderr, "an open failed\n");
        return 1;
    }
    std::printf("editor open of a %ld-step problem: what the open costs beyond the read, "
                "platform %s, %d runs of each, in turn, one process\n",
                kSmall, qPrintable(QApplication::platformName()), runs);
    PrintCores();
    for (const Case& c : cases) {
        std::printf(" %s:\n", c.label);
        PrintRow("OpenFile to the shape shown", Summarise(c.ms), "ms");
        PrintRow("  of which until OpenFile returned", Summarise(c.returned), "ms");
    }
    PrintRow("ReadStepRecords alone", Summarise(readSmall), "ms");
    std::printf(" the same switch between plain Qt copies of the two windows (the same widgets, "
                "places, texts and icons; no open):\n");
    PrintRow("title hidden to the shape shown", Summarise(plain), "ms");
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (argc == 5 && std::strcmp(argv[1], "--first-child") == 0) {
        int qtArgc = 1;
        return FirstChild(qtArgc, argv, std::strcmp(argv[2], "open") == 0,
                          QString::fromLocal8Bit(argv[3]), std::atol(argv[4]));
    }
    if (argc > 1 && std::strcmp(argv[1], "--first") == 0) {
        const long steps = argc > 2 ? std::atol(argv[2]) : 1'000'000;
        const int runs = argc > 3 ? std::atoi(argv[3]) : 15;
        const std::string folder = argc > 4 ? argv[4] : "/tmp";
        if (steps < 1 || runs < 1) {
            std::fprintf(stderr, "usage: %s --first [steps] [runs] [folder]\n", argv[0]);
            return 2;
        }
        return FirstOpens(steps, runs, folder);
    }
    // [steps] [runs] [folder], or --switch [runs] [folder]
    const bool windowSwitch = argc > 1 && std::strcmp(argv[1], "--switch") == 0;
    long steps = 1'000'000;
    int runs = 15;
    std::string folder = "/tmp";
    int next = 1;
    if (windowSwitch) {
        ++next;
        runs = 40;
    } else if (argc > next) {
        steps = std::atol(argv[next++]);
    }
    if (argc > next) {
        runs = std::atoi(argv[next++]);
    }
    if (argc > next) {
        folder = argv[next];
    }
    if (steps < 1 || runs < 1) {
        std::fprintf(stderr, "usage: %s [steps] [runs] [folder] | --switch [runs] [folder]\n",
                     argv[0]);
        return 2;
    }
    // As the program makes the editor.
    FontStart fonts;
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    EditorSession editor(app, fonts);
    const std::unique_ptr<TimedOpens> made = TimedOpens::Start(editor);
    if (!made) {
        return 1;
    }
    TimedOpens& opens = *made;
    Module1& module = editor.module;
    if (windowSwitch) {
        return WindowSwitch(opens, editor, runs, folder);
    }

    const QString path = ProblemPath(folder, steps);
    if (!WriteDrawnProblem(path, steps)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    const auto fileBytes = static_cast<double>(QFile(path).size());
    long faults = 0; // of the last timed open or read
    auto editorOpen = [&](bool fromTitle) {
        const double ms = opens.Open(path, fromTitle, &faults);
        if (module.Store().StepCount() != steps || module.Store().CurrentStep() != steps) {
            return -1.0;
        }
        return ms;
    };
    auto readerAlone = [&] { return opens.ReadAlone(path, steps, &faults); };
    const double& returnedMs = opens.returnedMs;

    // The first open also shows the main window for the first time: printed, not counted.
    const double firstReader = readerAlone();
    const double firstOpen = editorOpen(true);
    if (firstOpen < 0 || firstReader < 0) {
        std::fprintf(stderr, "the open failed\n");
        return 1;
    }
    std::vector<double> editorMs, untilReturn, readerMs, pairRatio, pairBeyond;
    std::vector<double> mainMs, mainReaderMs, mainPairRatio, mainPairBeyond;
    std::vector<double> editorFaults, readerFaults, mainFaults, mainReaderFaults;
    for (int i = 0; i < runs; ++i) {
        const double e = editorOpen(true);
        editorFaults.push_back(static_cast<double>(faults));
        const double returned = returnedMs;
        const double r = readerAlone();
        readerFaults.push_back(static_cast<double>(faults));
        const double m = editorOpen(false);
        mainFaults.push_back(static_cast<double>(faults));
        const double r2 = readerAlone();
        mainReaderFaults.push_back(static_cast<double>(faults));
        if (e < 0 || r < 0 || m < 0 || r2 < 0) {
            std::fprintf(stderr, "the open failed\n");
            return 1;
        }
        editorMs.push_back(e);
        untilReturn.push_back(returned);
        readerMs.push_back(r);
        pairRatio.push_back(e / r);
        pairBeyond.push_back(e - r);
        mainMs.push_back(m);
        mainReaderMs.push_back(r2);
        mainPairRatio.push_back(m / r2);
        mainPairBeyond.push_back(m - r2);
    }
    QFile::remove(path);

    const Summary e = Summarise(editorMs);
    const Summary r = Summarise(readerMs);
    const Summary pr = Summarise(pairRatio);
    std::printf("editor open: %ld steps (%.1f MB), platform %s, %d runs of each, alternating, "
                "one process\n",
                steps, fileBytes / 1e6, qPrintable(QApplication::platformName()), runs);
    PrintCores();
    PrintRow("editor: OpenFile to the shape shown", e, "ms");
    PrintRow("  of which until OpenFile returned", Summarise(untilReturn), "ms");
    PrintRow("ReadStepRecords alone (baseline)", r, "ms");
    std::printf("  ratio of medians %.3fx (goal <= 1.1x); run-by-run ratio median %.3f, "
                "min-max %.3f - %.3f\n",
                e.median / r.median, pr.median, pr.min, pr.max);
    // What the open costs beyond the read, run by run: the window work, which a ratio weighs
    // the more the faster the read gets.
    PrintRow("  beyond the read, run by run", Summarise(pairBeyond), "ms");
    std::printf("  page faults, median: editor %.0f, reader alone %.0f (a result in fresh "
                "memory faults and reads slower)\n",
                Summarise(editorFaults).median, Summarise(readerFaults).median);
    std::printf("  not counted: the first open, which first shows the main window, %.2f ms; "
                "the first read %.2f ms\n",
                firstOpen, firstReader);
    const Summary m = Summarise(mainMs);
    const Summary r2 = Summarise(mainReaderMs);
    const Summary mr = Summarise(mainPairRatio);
    std::printf(" the same open from the main window (File > Open), no window changing:\n");
    PrintRow("editor: OpenFile to the shape shown", m, "ms");
    PrintRow("ReadStepRecords alone (baseline)", r2, "ms");
    std::printf("  ratio of medians %.3fx (goal <= 1.1x); run-by-run ratio median %.3f, "
                "min-max %.3f - %.3f\n",
                m.median / r2.median, mr.median, mr.min, mr.max);
    PrintRow("  beyond the read, run by run", Summarise(mainPairBeyond), "ms");
    std::printf("  page faults, median: editor %.0f, reader alone %.0f\n",
                Summarise(mainFaults).median, Summarise(mainReaderFaults).median);
    return 0;
}
