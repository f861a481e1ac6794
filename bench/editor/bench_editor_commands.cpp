// The editor's commands, each timed from its input to the end of the frame that shows its
// result, with a problem of 10 steps and one of many steps open side by side in this process,
// each editor made as its main makes it. On X only: the input goes through the X server
// (XTest: the pointer's button, the keys), and the frame ends with the X server's DAMAGE
// report for the main window. First and Last have no key and no button: their menu actions
// are triggered in this process, and the clock runs from the trigger to the damage report.
// Each run takes every command in both editors in turn, and leaves each problem as it found
// it: the last step of the file, unchanged.
//   bench_editor_commands [large steps] [runs] [folder]
#include "bench/bench_stats.h"
#include "bench/editor/editor_bench.h"
#include "platform/interface_font.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QToolButton>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Last: Xlib's macros would clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace morva;
using namespace morva::bench;

namespace {

// Long enough for the hover, the pressed look and any frame an input left behind to be over.
constexpr int kSettleMs = 40;

struct Editor {
    long steps = 0;
    QString path;
    std::unique_ptr<EditorAsBuilt> parts;
    std::unique_ptr<FrameWatch> frames;
    // What the document has told the windows: a frame counts only once the command ran.
    int told = 0;

    FrmMain& Window() { return parts->windows.frmMain; }
    Display* X() { return frames->XDisplay(); }
    QPoint Centre(const char* name) {
        auto* widget = Window().findChild<QWidget*>(QString::fromLatin1(name));
        return widget->mapToGlobal(widget->rect().center());
    }
    bool AtLastStep() {
        const StepStore& store = parts->document.Store();
        return store.StepCount() == steps && store.CurrentStep() == steps;
    }
};

void MovePointer(Display* x, QPoint global) {
    XTestFakeMotionEvent(x, -1, global.x(), global.y(), CurrentTime);
    XFlush(x);
}

void Button(Display* x, bool press) {
    XTestFakeButtonEvent(x, 1, press ? True : False, CurrentTime);
    XFlush(x);
}

void Key(Display* x, KeySym key, bool press) {
    XTestFakeKeyEvent(x, XKeysymToKeycode(x, key), press ? True : False, CurrentTime);
    XFlush(x);
}

// From act to the end of the window's next frame, in ms; negative when no frame came.
double Timed(Editor& e, const std::function<void()>& act) {
    e.frames->Arm();
    const int told = e.told;
    const Clock::time_point t = Clock::now();
    act();
    const bool framed = e.frames->Wait() && e.told != told;
    const double ms = MsSince(t);
    Settle(kSettleMs);
    return framed ? ms : -1.0;
}

// A button's click: the press and its pressed look untimed, then from the release.
double Click(Editor& e, const char* button) {
    MovePointer(e.X(), e.Centre(button));
    Settle(kSettleMs);
    Button(e.X(), true);
    Settle(kSettleMs);
    return Timed(e, [&] { Button(e.X(), false); });
}

// The play area's tool runs on the press: from the press, away from the shape.
double PressPlayArea(Editor& e) {
    auto* frame = e.Window().findChild<QWidget*>(QStringLiteral("Frame1"));
    MovePointer(e.X(), frame->mapToGlobal(QPoint(frame->width() * 4 / 5, frame->height() * 4 / 5)));
    Settle(kSettleMs);
    const double ms = Timed(e, [&] { Button(e.X(), true); });
    Button(e.X(), false);
    Settle(kSettleMs);
    return ms;
}

// Ctrl and a key: Ctrl down untimed, then from the key's press.
double CtrlKey(Editor& e, KeySym key) {
    Key(e.X(), XK_Control_L, true);
    Settle(kSettleMs);
    const double ms = Timed(e, [&] { Key(e.X(), key, true); });
    Key(e.X(), key, false);
    Key(e.X(), XK_Control_L, false);
    Settle(kSettleMs);
    return ms;
}

double Trigger(Editor& e, const char* action) {
    auto* item = e.Window().findChild<QAction*>(QString::fromLatin1(action));
    return Timed(e, [item] { item->trigger(); });
}

struct Command {
    const char* label;
    std::function<double(Editor&)> run;
    std::vector<double> ms[2];
};

} // namespace

int main(int argc, char* argv[]) {
    const long largeSteps = argc > 1 ? std::atol(argv[1]) : 10'000'000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 10;
    const std::string folder = argc > 3 ? argv[3] : "/dev/shm";
    if (largeSteps < 2 || runs < 1) {
        std::fprintf(stderr, "usage: %s [large steps] [runs] [folder]\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    SetUpEditorApplication(app);
    PreferJapaneseInterfaceFont();

    Editor editors[2];
    editors[0].steps = 10;
    editors[1].steps = largeSteps;
    bool good = true;
    for (int i = 0; i < 2 && good; ++i) {
        Editor& e = editors[i];
        e.path = QString::fromStdString(folder + "/morva-bench-commands-" +
                                        std::to_string(e.steps) + ".csv");
        good = WriteProblemCsv(e.path.toStdString(), e.steps);
        e.parts = std::make_unique<EditorAsBuilt>();
        e.parts->windows.Start({e.path});
        Settle(300);
        // Side by side, so that neither covers the other.
        e.Window().move(e.Window().pos() + QPoint(i * 500, 0));
        Settle(300);
        e.frames = std::make_unique<FrameWatch>(e.Window());
        Module1& document = e.parts->document;
        QObject::connect(&document, &Module1::ShapeChanged, [&e] { ++e.told; });
        QObject::connect(&document, &Module1::StatusChanged, [&e] { ++e.told; });
        good = good && e.frames->OnX() && e.AtLastStep();
        // The play area's tool: Enlarge.
        for (auto* tool : e.Window().findChildren<QToolButton*>(QStringLiteral("optControl"))) {
            if (tool->property("index").toInt() == 2) {
                tool->click();
            }
        }
    }
    if (!good) {
        std::fprintf(stderr, "the editors did not start with their problems on X\n");
        return 1;
    }

    // In this order each run ends where it began: the last step, unchanged.
    std::vector<Command> commands;
    commands.push_back({"tool (Enlarge, play area press)", PressPlayArea, {}});
    commands.push_back({"Undo (Ctrl+Z)", [](Editor& e) { return CtrlKey(e, XK_z); }, {}});
    commands.push_back({"Redo (Ctrl+Y)", [](Editor& e) { return CtrlKey(e, XK_y); }, {}});
    commands.push_back({nullptr, [](Editor& e) { return Trigger(e, "mnuUndo"); }, {}});
    commands.push_back({"Back (button)", [](Editor& e) { return Click(e, "cmdBackStep"); }, {}});
    commands.push_back(
        {"Last (menu action)", [](Editor& e) { return Trigger(e, "mnuEndStep"); }, {}});
    commands.push_back(
        {"First (menu action)", [](Editor& e) { return Trigger(e, "mnuFirstStep"); }, {}});
    commands.push_back({nullptr, [](Editor& e) { return Trigger(e, "mnuEndStep"); }, {}});
    commands.push_back({"Next past the last step (button)",
                        [](Editor& e) { return Click(e, "cmdNextStep"); },
                        {}});
    commands.push_back({nullptr, [](Editor& e) { return Trigger(e, "mnuUndo"); }, {}});

    for (int run = 0; run < runs && good; ++run) {
        for (int i = 0; i < 2 && good; ++i) {
            Editor& e = editors[i];
            e.Window().raise();
            e.Window().activateWindow();
            Settle(150);
            good = e.Window().isActiveWindow();
            for (Command& c : commands) {
                const double ms = good ? c.run(e) : -1.0;
                good = ms >= 0;
                c.ms[i].push_back(ms);
            }
            good = good && e.AtLastStep();
        }
    }
    for (Editor& e : editors) {
        QFile::remove(e.path);
    }
    if (!good) {
        std::fprintf(stderr, "a command showed no frame, or left the problem changed\n");
        return 1;
    }

    std::printf("editor commands: input to the end of the frame (%s), on X display %s, "
                "%d runs, the two problems in turn, one process\n",
                editors[0].frames->How(), qgetenv("DISPLAY").constData(), runs);
    PrintCores();
    std::printf("  %-34s %27s   %27s   %s\n", "", "10 steps: median (min-max)",
                (std::to_string(largeSteps) + " steps: median (min-max)").c_str(),
                "ratio of medians");
    for (const Command& c : commands) {
        if (c.label == nullptr) {
            continue;
        }
        const Summary s = Summarise(c.ms[0]);
        const Summary l = Summarise(c.ms[1]);
        std::printf("  %-34s %7.2f ms (%6.2f - %6.2f)   %7.2f ms (%6.2f - %6.2f)   %.2fx\n",
                    c.label, s.median, s.min, s.max, l.median, l.min, l.max, l.median / s.median);
    }
    return 0;
}
