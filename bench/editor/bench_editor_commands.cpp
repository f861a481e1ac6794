// The editor's commands, each timed from its input to the end of the frame that shows its
// result, with a problem of 10 steps and one of many steps open side by side in this process,
// each editor made as its main makes it. On X only: the input goes through the X server
// (XTest: the pointer, the keys), and the frame ends with the X server's DAMAGE report for the
// main window (for the step list's keys, the list's window).
// - A dialog's command runs from the input that answers it (its Return, its OK button's
//   release) to the frame: what the dialog waits for is a person's time. The answer is made
//   ready before the clock starts (the number typed, the list item or the sizes set).
// - Insert, Clear and Delete have no key: their menu actions are triggered in this process
//   (the insert timed from the trigger; the clear and the delete from their confirmation).
// - Copy shows nothing: it runs to the end of the command (its menu action's handlers done).
// Each run takes every command in one editor, then in the other, and leaves each problem as it
// found it: at its last step, the first and last steps' records unchanged. The peak memory
// during the runs is VmHWM, reset after the opens where the system lets it.
//   bench_editor_commands [large steps] [runs] [folder]
#include "bench/bench_stats.h"
#include "bench/editor/editor_bench.h"
#include "platform/interface_font.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QToolButton>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Last: Xlib's macros would clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// Xlib's event type by that name; Qt's is the one meant here.
#undef KeyPress

using namespace morva;
using namespace morva::bench;

namespace {

// Long enough for the hover, the pressed look and any frame an input left behind to be over.
constexpr int kSettleMs = 40;
constexpr int kRecordBytes = 20;

// The tools' ids in the main window's button group.
constexpr int kChangeKind = 0;
constexpr int kEnlarge = 2;
constexpr int kShrink = 3;
constexpr int kSpecifySize = 4;

// Counts the key presses a widget is given, before it handles them.
class KeyCounter final : public QObject {
public:
    int presses = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        presses += event->type() == QEvent::KeyPress ? 1 : 0;
        return QObject::eventFilter(watched, event);
    }
};

struct Editor {
    long steps = 0;
    QString path;
    std::unique_ptr<EditorAsBuilt> parts;
    std::unique_ptr<FrameWatch> frames;
    std::unique_ptr<FrameWatch> listFrames;
    // What the document has told the windows: a frame counts only once the command ran.
    int told = 0;
    // The keys the step list has been given.
    KeyCounter listKeys;
    // Copy's end: its menu action's handlers have all returned.
    int copies = 0;
    Clock::time_point copied;
    StepRecord first;
    StepRecord last;

    FrmMain& Window() { return parts->windows.frmMain; }
    FrmStepList& List() { return parts->windows.frmStepList; }
    Module1& Document() { return parts->document; }
    Display* X() { return frames->XDisplay(); }
    QWidget* Play() { return Window().findChild<QWidget*>(QStringLiteral("Frame1")); }
    QPoint Centre(const char* name) {
        auto* widget = Window().findChild<QWidget*>(QString::fromLatin1(name));
        return widget->mapToGlobal(widget->rect().center());
    }
    // A point of the play area, in fractions of its size, away from the shape.
    QPoint InPlay(double x, double y) {
        QWidget* play = Play();
        return play->mapToGlobal(
            QPoint(static_cast<int>(play->width() * x), static_cast<int>(play->height() * y)));
    }
    void Remember() {
        const StepStore& store = Document().Store();
        first = store.Record(1);
        last = store.Record(store.StepCount());
    }
    bool AsFound() {
        const StepStore& store = Document().Store();
        return store.StepCount() == steps && store.CurrentStep() == steps &&
               store.Record(1) == first && store.Record(store.StepCount()) == last;
    }
    void ChooseTool(int id) {
        for (auto* tool : Window().findChildren<QToolButton*>(QStringLiteral("optControl"))) {
            if (tool->property("index").toInt() == id && !tool->isChecked()) {
                tool->click();
            }
        }
    }
};

void MovePointer(Display* x, QPoint global) {
    XTestFakeMotionEvent(x, -1, global.x(), global.y(), CurrentTime);
    XFlush(x);
}

void Button(Display* x, unsigned int button, bool press) {
    XTestFakeButtonEvent(x, button, press ? True : False, CurrentTime);
    XFlush(x);
}

void Key(Display* x, KeySym key, bool press) {
    XTestFakeKeyEvent(x, XKeysymToKeycode(x, key), press ? True : False, CurrentTime);
    XFlush(x);
}

void Type(Display* x, const std::string& digits) {
    for (const char c : digits) {
        const KeySym key = XK_0 + static_cast<KeySym>(c - '0');
        Key(x, key, true);
        Key(x, key, false);
    }
}

// From act to the end of the next frame, in ms; negative when no frame came after a change.
double Timed(FrameWatch& frames, const int& changes, const std::function<void()>& act) {
    frames.Arm();
    const int before = changes;
    const Clock::time_point t = Clock::now();
    act();
    const bool framed = frames.Wait() && changes != before;
    const double ms = MsSince(t);
    Settle(kSettleMs);
    return framed ? ms : -1.0;
}

double Timed(Editor& e, const std::function<void()>& act) {
    return Timed(*e.frames, e.told, act);
}

// A button's click: the press and its pressed look untimed, then from the release.
double Click(Editor& e, const char* button) {
    MovePointer(e.X(), e.Centre(button));
    Settle(kSettleMs);
    Button(e.X(), 1, true);
    Settle(kSettleMs);
    return Timed(e, [&] { Button(e.X(), 1, false); });
}

// The play area's tool runs on the press: from the press, away from the shape.
double PressPlayArea(Editor& e) {
    MovePointer(e.X(), e.InPlay(0.8, 0.8));
    Settle(kSettleMs);
    const double ms = Timed(e, [&] { Button(e.X(), 1, true); });
    Button(e.X(), 1, false);
    Settle(kSettleMs);
    return ms;
}

// A key alone, from its press.
double PlainKey(Editor& e, KeySym key) {
    const double ms = Timed(e, [&] { Key(e.X(), key, true); });
    Key(e.X(), key, false);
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

QAction* Action(Editor& e, const char* name) {
    return e.Window().findChild<QAction*>(QString::fromLatin1(name));
}

double Trigger(Editor& e, const char* action) {
    QAction* item = Action(e, action);
    return Timed(e, [item] { item->trigger(); });
}

// A command that asks through a modal dialog: open shows it (returning at once, or running
// the dialog's loop itself); once the dialog is active, ready fills it in, untimed, and answer
// gives the answer. The dialog's loop runs beneath the poll, so the answer is given from the
// poll, and the frame after the document's change is awaited once that loop has ended.
double ThroughDialog(Editor& e, const std::function<void()>& open,
                     const std::function<void(QWidget&)>& ready,
                     const std::function<void(QWidget&)>& answer) {
    bool answered = false;
    int before = 0;
    Clock::time_point t;
    QTimer poll;
    poll.setInterval(2);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (answered || box == nullptr || !box->isActiveWindow()) {
            return;
        }
        poll.stop();
        Settle(kSettleMs);
        ready(*box);
        Settle(kSettleMs);
        e.frames->Arm();
        before = e.told;
        answered = true;
        t = Clock::now();
        answer(*box);
    });
    poll.start();
    open();
    const Clock::time_point start = Clock::now();
    while (!answered && MsSince(start) < 10'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    const bool framed = answered && e.frames->Wait() && e.told != before;
    const double ms = MsSince(t);
    Settle(kSettleMs);
    return framed ? ms : -1.0;
}

// The dialog's default button by Return, released once the frame is over.
void ReturnKey(Editor& e, QWidget&) {
    Key(e.X(), XK_Return, true);
}

// A confirmation answered with OK: the pointer on it and pressed, untimed; its release timed.
double Confirmed(Editor& e, const char* action) {
    return ThroughDialog(
        e, [&] { Action(e, action)->trigger(); },
        [&](QWidget& box) {
            QAbstractButton* ok = static_cast<QMessageBox&>(box).button(QMessageBox::Ok);
            MovePointer(e.X(), ok->mapToGlobal(ok->rect().center()));
            Settle(kSettleMs);
            Button(e.X(), 1, true);
        },
        [&](QWidget&) { Button(e.X(), 1, false); });
}

double GoTo(Editor& e) {
    const double ms = ThroughDialog(
        e,
        [&] {
            Key(e.X(), XK_Control_L, true);
            Key(e.X(), XK_g, true);
            Key(e.X(), XK_g, false);
            Key(e.X(), XK_Control_L, false);
        },
        [&](QWidget&) { Type(e.X(), std::to_string(e.steps / 2)); },
        [&](QWidget& box) { ReturnKey(e, box); });
    Key(e.X(), XK_Return, false);
    return ms;
}

// A tool's dialog opens on the play area's press.
double ThroughToolDialog(Editor& e, const std::function<void(QWidget&)>& ready) {
    MovePointer(e.X(), e.InPlay(0.8, 0.8));
    Settle(kSettleMs);
    const double ms = ThroughDialog(
        e, [&] { Button(e.X(), 1, true); },
        [&](QWidget& box) {
            Button(e.X(), 1, false);
            ready(box);
        },
        [&](QWidget& box) { ReturnKey(e, box); });
    Key(e.X(), XK_Return, false);
    Settle(kSettleMs);
    return ms;
}

double ChangeKind(Editor& e) {
    e.ChooseTool(kChangeKind);
    return ThroughToolDialog(e, [](QWidget& box) {
        // The third item: another kind than the last step's.
        box.findChild<QListWidget*>(QStringLiteral("lstShape"))->setCurrentRow(2);
    });
}

double SpecifySize(Editor& e) {
    e.ChooseTool(kSpecifySize);
    return ThroughToolDialog(e, [](QWidget& box) {
        box.findChild<QLineEdit*>(QStringLiteral("txtHeight"))->setText(QStringLiteral("2000"));
        box.findChild<QLineEdit*>(QStringLiteral("txtWidth"))->setText(QStringLiteral("1000"));
    });
}

double UseTool(Editor& e, int tool) {
    e.ChooseTool(tool);
    return PressPlayArea(e);
}

// Right click toggles drag mode; a move of the pointer over the play area moves the shape.
double Drag(Editor& e) {
    const auto rightClick = [&] {
        Button(e.X(), 3, true);
        Button(e.X(), 3, false);
        Settle(kSettleMs);
    };
    MovePointer(e.X(), e.InPlay(0.7, 0.7));
    Settle(kSettleMs);
    rightClick();
    const double ms = Timed(e, [&] { MovePointer(e.X(), e.InPlay(0.6, 0.5)); });
    // The drag ends: one edit to undo.
    rightClick();
    return ms;
}

// Copy tells no window: from the key's press to the end of the command.
double Copy(Editor& e) {
    Key(e.X(), XK_Control_L, true);
    Settle(kSettleMs);
    const int before = e.copies;
    const Clock::time_point t = Clock::now();
    Key(e.X(), XK_c, true);
    while (e.copies == before && MsSince(t) < 10'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    const double ms = std::chrono::duration<double, std::milli>(e.copied - t).count();
    Key(e.X(), XK_c, false);
    Key(e.X(), XK_Control_L, false);
    Settle(kSettleMs);
    return e.copies != before ? ms : -1.0;
}

// The step list's keys move its cursor, shown in the list's window.
double ListKey(Editor& e, KeySym key) {
    const double ms = Timed(*e.listFrames, e.listKeys.presses, [&] { Key(e.X(), key, true); });
    Key(e.X(), key, false);
    Settle(kSettleMs);
    return ms;
}

struct Command {
    // nullptr: untimed, it only brings the editor back to where the next command starts.
    const char* label;
    std::function<double(Editor&)> run;
    std::vector<double> ms[2];
};

long StatusKb(const char* field) {
    std::FILE* file = std::fopen("/proc/self/status", "r");
    if (file == nullptr) {
        return -1;
    }
    char line[256];
    long kb = -1;
    const std::size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, file) != nullptr) {
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
            kb = std::atol(line + length + 1);
        }
    }
    std::fclose(file);
    return kb;
}

// Resets VmHWM to the present resident size, where the system lets this process.
bool ResetPeak() {
    std::FILE* file = std::fopen("/proc/self/clear_refs", "w");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fputs("5", file) >= 0;
    return std::fclose(file) == 0 && written;
}

std::string Cell(const Summary& s) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f (%.2f-%.2f)", s.median, s.min, s.max);
    return text;
}

} // namespace

int main(int argc, char* argv[]) {
    const long largeSteps = argc > 1 ? std::atol(argv[1]) : 10'000'000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 10;
    const std::string folder = argc > 3 ? argv[3] : "/dev/shm";
    if (largeSteps < 4 || runs < 1) {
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
    long beforeLargeKb = 0;
    long afterLargeKb = 0;
    bool good = true;
    for (int i = 0; i < 2 && good; ++i) {
        Editor& e = editors[i];
        e.path = QString::fromStdString(folder + "/morva-bench-commands-" +
                                        std::to_string(e.steps) + ".csv");
        good = WriteProblemCsv(e.path.toStdString(), e.steps);
        if (i == 1) {
            Settle(300);
            beforeLargeKb = StatusKb("VmRSS");
        }
        e.parts = std::make_unique<EditorAsBuilt>();
        e.parts->windows.Start({e.path});
        Settle(300);
        // Side by side, so that neither covers the other.
        e.Window().move(e.Window().pos() + QPoint(i * 500, 0));
        Settle(300);
        if (i == 1) {
            afterLargeKb = StatusKb("VmRSS");
        }
        e.frames = std::make_unique<FrameWatch>(e.Window());
        Module1& document = e.Document();
        QObject::connect(&document, &Module1::ShapeChanged, [&e] { ++e.told; });
        QObject::connect(&document, &Module1::StatusChanged, [&e] { ++e.told; });
        // After the window's own handler: the copy has been made.
        QObject::connect(Action(e, "mnuStepCopy"), &QAction::triggered, [&e] {
            e.copied = Clock::now();
            ++e.copies;
        });
        // The list, opened once to be placed and made, then hidden until its keys are timed.
        e.List().Open();
        Settle(300);
        e.listFrames = std::make_unique<FrameWatch>(e.List());
        // The list's own key handling counts: the key reached it, then its frame came.
        auto* list = e.List().findChild<QWidget*>(QStringLiteral("lstSteps"));
        list->installEventFilter(&e.listKeys);
        e.List().hide();
        Settle(100);
        e.Remember();
        good = good && e.frames->OnX() && e.AsFound();
    }
    if (!good) {
        std::fprintf(stderr, "the editors did not start with their problems on X\n");
        return 1;
    }
    const bool peakReset = ResetPeak();
    const long startKb = StatusKb("VmRSS");

    const auto undo = [](Editor& e) { return CtrlKey(e, XK_z); };
    const auto redo = [](Editor& e) { return CtrlKey(e, XK_y); };
    const auto untimedUndo = [](Editor& e) { return Trigger(e, "mnuUndo"); };
    const auto to = [](const char* action) {
        return [action](Editor& e) { return Trigger(e, action); };
    };
    // In this order each run ends where it began. An undoable command is followed by its
    // undo, its redo and an untimed undo.
    std::vector<Command> commands;
    const auto undoable = [&](const char* label, const char* undoLabel, const char* redoLabel,
                              std::function<double(Editor&)> run) {
        commands.push_back({label, std::move(run), {}});
        commands.push_back({undoLabel, undo, {}});
        commands.push_back({redoLabel, redo, {}});
        commands.push_back({nullptr, untimedUndo, {}});
    };
    undoable("Next past the last step (button)", "  its undo (Ctrl+Z)", "  its redo (Ctrl+Y)",
             [](Editor& e) { return Click(e, "cmdNextStep"); });
    commands.push_back({"Back (button)", [](Editor& e) { return Click(e, "cmdBackStep"); }, {}});
    commands.push_back({"Go to the middle (Ctrl+G, from its Return)", GoTo, {}});
    commands.push_back({"First (Home)", [](Editor& e) { return PlainKey(e, XK_Home); }, {}});
    commands.push_back({"Last (End)", [](Editor& e) { return PlainKey(e, XK_End); }, {}});
    undoable("Change kind (picker, from its Return)", "  its undo (Ctrl+Z)", "  its redo (Ctrl+Y)",
             ChangeKind);
    // Size, enlarge and shrink in turn, each redone: the shrink starts above the smallest size.
    commands.push_back({"Specify size (size dialog, from its Return)", SpecifySize, {}});
    commands.push_back({"  its undo (Ctrl+Z)", undo, {}});
    commands.push_back({"  its redo (Ctrl+Y)", redo, {}});
    commands.push_back(
        {"Enlarge (play area press)", [](Editor& e) { return UseTool(e, kEnlarge); }, {}});
    commands.push_back({"  its undo (Ctrl+Z)", undo, {}});
    commands.push_back({"  its redo (Ctrl+Y)", redo, {}});
    commands.push_back(
        {"Shrink (play area press)", [](Editor& e) { return UseTool(e, kShrink); }, {}});
    commands.push_back({"  its undo (Ctrl+Z)", undo, {}});
    commands.push_back({"  its redo (Ctrl+Y)", redo, {}});
    for (int i = 0; i < 3; ++i) {
        commands.push_back({nullptr, untimedUndo, {}});
    }
    undoable("Drag move (pointer move in drag mode)", "  its undo (Ctrl+Z)", "  its redo (Ctrl+Y)",
             Drag);
    commands.push_back({nullptr, to("mnuBackStep"), {}});
    commands.push_back({"Copy (Ctrl+C; to the command's end)", Copy, {}});
    commands.push_back({nullptr, to("mnuEndStep"), {}});
    undoable("Paste (Ctrl+V)", "  its undo (Ctrl+Z)", "  its redo (Ctrl+Y)",
             [](Editor& e) { return CtrlKey(e, XK_v); });
    undoable("Clear (menu action; from OK)", "  its undo (Ctrl+Z)", "  its redo (Ctrl+Y)",
             [](Editor& e) { return Confirmed(e, "mnuStepClear"); });
    undoable("Insert (menu action, in-process)", "  its undo (Ctrl+Z)", "  its redo (Ctrl+Y)",
             to("mnuStepInsert"));
    commands.push_back({nullptr, to("mnuFirstStep"), {}});
    undoable("Delete at step 1 (menu action; from OK)", "  its undo (Ctrl+Z)",
             "  its redo (Ctrl+Y)", [](Editor& e) { return Confirmed(e, "mnuStepDelete"); });
    commands.push_back({nullptr, to("mnuEndStep"), {}});

    // The step list's keys, in its own window, from the first row.
    std::vector<Command> listKeys;
    listKeys.push_back({nullptr, [](Editor& e) { return ListKey(e, XK_Home); }, {}});
    listKeys.push_back(
        {"Step list: first row to last (End)", [](Editor& e) { return ListKey(e, XK_End); }, {}});
    listKeys.push_back({nullptr, [](Editor& e) { return ListKey(e, XK_Home); }, {}});
    listKeys.push_back({"Step list: Page Down", [](Editor& e) { return ListKey(e, XK_Next); }, {}});

    const char* failed = nullptr;
    for (int run = 0; run < runs && failed == nullptr; ++run) {
        for (int i = 0; i < 2 && failed == nullptr; ++i) {
            Editor& e = editors[i];
            e.Window().raise();
            e.Window().activateWindow();
            Settle(150);
            if (!e.Window().isActiveWindow()) {
                failed = "main window not active";
            }
            for (Command& c : commands) {
                const double ms = failed == nullptr ? c.run(e) : -1.0;
                if (ms < 0 && failed == nullptr) {
                    failed = c.label != nullptr ? c.label : "an untimed command";
                }
                c.ms[i].push_back(ms);
            }
            if (failed == nullptr && !e.AsFound()) {
                failed = "the problem was left changed";
            }
            e.List().Open();
            Settle(150);
            for (Command& c : listKeys) {
                const double ms = failed == nullptr ? c.run(e) : -1.0;
                if (ms < 0 && failed == nullptr) {
                    failed = c.label != nullptr ? c.label : "the step list's Home";
                }
                c.ms[i].push_back(ms);
            }
            e.List().hide();
            Settle(kSettleMs);
        }
    }
    const long peakKb = StatusKb("VmHWM");
    for (Editor& e : editors) {
        QFile::remove(e.path);
    }
    if (failed != nullptr) {
        std::fprintf(stderr, "failed: %s (no frame after a change, or the problem changed)\n",
                     failed);
        return 1;
    }

    std::printf("editor commands: input to the end of the frame (%s), on X display %s, "
                "%d runs, the two problems in turn, one process\n",
                editors[0].frames->How(), qgetenv("DISPLAY").constData(), runs);
    PrintCores();
    std::printf("targets: at %ld steps <= 16 ms and <= 1.5x the same command with 10 steps "
                "+ 1 ms\n\n",
                largeSteps);
    std::printf("| command | %ld steps: median (min-max) | 10 steps: median (min-max) | ratio | "
                "verdict |\n|---|---|---|---|---|\n",
                largeSteps);
    int missed = 0;
    const auto row = [&](const Command& c) {
        if (c.label == nullptr) {
            return;
        }
        const Summary l = Summarise(c.ms[1]);
        const Summary s = Summarise(c.ms[0]);
        const bool frame = l.median <= 16.0;
        const bool scale = l.median <= 1.5 * s.median + 1.0;
        const char* verdict = "met";
        if (!frame || !scale) {
            verdict = frame ? "MISSED: 1.5x + 1 ms" : scale ? "MISSED: 16 ms" : "MISSED: both";
        }
        missed += frame && scale ? 0 : 1;
        std::printf("| %s | %s | %s | %.2fx | %s |\n", c.label, Cell(l).c_str(), Cell(s).c_str(),
                    l.median / s.median, verdict);
    };
    for (const Command& c : commands) {
        row(c);
    }
    for (const Command& c : listKeys) {
        row(c);
    }
    const double records = static_cast<double>(largeSteps) * kRecordBytes / 1024.0;
    std::printf("\nmemory: the process %ld KiB before the %ld-step open, %ld after it, %ld at "
                "the runs' start; peak during the runs (VmHWM, %s) %ld KiB\n",
                beforeLargeKb, largeSteps, afterLargeKb, startKb,
                peakReset ? "reset after the opens" : "not resettable here: since the start",
                peakKb);
    // The process's whole peak holds Qt and the 10-step editor as well; the large editor's part
    // counts from before it was made, its windows included.
    const double whole = static_cast<double>(peakKb) / records;
    std::printf("peak over the %ld-step problem's records (%ld x %d bytes = %.0f KiB): the "
                "process %.3fx (target <= 1.25x: %s); the large editor's part (peak - before it "
                "was made) %.3fx; the growth during the runs (peak - their start) %.3fx\n",
                largeSteps, largeSteps, kRecordBytes, records, whole,
                whole <= 1.25 ? "met" : "MISSED",
                static_cast<double>(peakKb - beforeLargeKb) / records,
                static_cast<double>(peakKb - startKb) / records);
    std::printf("%d of the commands missed a target\n", missed);
    return 0;
}
