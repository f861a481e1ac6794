// The step list shown beside a problem of 10 steps and one of many, each editor made as its
// main makes it in this process: the commands that change the step count (Next past the
// last, Insert, Delete at step 1 and their undos) and the list's own jumps (End from the first
// row, Home, Page Down), each timed from the call to the end of the list window's next frame.
// The cost of the list must not grow with the problem: each figure beside the same at 10
// steps, plus 1 ms, and beside one frame (16 ms). The commands run once more with the list
// hidden, timed to the main window's next frame: what the command costs without the list.
//   bench_step_list [large steps] [runs] [folder]
#include "bench/bench_stats.h"
#include "bench/editor/editor_bench.h"
#include "editor/frm_step_list.h"
#include "editor/step_list_view.h"
#include "platform/interface_font.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace morva;
using namespace morva::bench;

namespace {

constexpr int kSettleMs = 40;
constexpr double kFrameMs = 16;
constexpr double kRatioLimit = 1.5;

// Every box answered OK at once: the delete's confirmation costs no dialog.
class OkDialogs final : public Dialogs {
public:
    OkDialogs() : Dialogs(kApplicationTitle) {}

protected:
    MessageAnswer ShowMessage(const MessageBoxRequest&) override { return MessageAnswer::Ok; }
    QString ShowInputBox(const QString&, const QString&) override { return {}; }
    std::optional<QString> ShowFileDialog(const FileDialogRequest&) override {
        return std::nullopt;
    }
};

struct Parts {
    OkDialogs dialogs;
    Module1 document{dialogs};
    SystemKeyValues keys;
    SystemLauncher launcher;
    EditorWindows windows{document, keys, launcher};
};

struct Editor {
    long steps = 0;
    QString path;
    std::unique_ptr<Parts> parts;
    std::unique_ptr<FrameWatch> frames;
    std::unique_ptr<FrameWatch> mainFrames;

    Module1& Document() { return parts->document; }
    FrmStepList& List() { return parts->windows.frmStepList; }
    StepListView& View() { return *List().List(); }
    QWidget& Window() { return parts->windows.frmMain; }
};

double Timed(FrameWatch& frames, const std::function<void()>& act) {
    Settle(kSettleMs);
    frames.Arm();
    const Clock::time_point t = Clock::now();
    act();
    const bool framed = frames.Wait();
    const double ms = MsSince(t);
    Settle(kSettleMs);
    return framed ? ms : -1.0;
}

void Press(StepListView& view, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&view, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(&view, &release);
}

struct Command {
    const char* label;
    // Untimed: brings the editor to where the command starts.
    std::function<void(Editor&)> before;
    std::function<void(Editor&)> run;
    // The list's own keys: nothing to time with the list hidden.
    bool listKey = false;
    // 10 steps and the large problem with the list shown, the large one with it hidden.
    std::vector<double> ms[3];
};

// One pass of the commands, each timed to the frame of the window watched.
bool RunCommands(Editor& e, std::vector<Command>& commands, bool shown, int slot) {
    for (Command& c : commands) {
        if (c.listKey && !shown) {
            continue;
        }
        c.before(e);
        const double ms = Timed(shown ? *e.frames : *e.mainFrames, [&] { c.run(e); });
        if (ms < 0) {
            std::fprintf(stderr, "%s at %ld steps: no frame\n", c.label, e.steps);
            return false;
        }
        c.ms[slot].push_back(ms);
    }
    return e.Document().Store().StepCount() == e.steps;
}

} // namespace

int main(int argc, char* argv[]) {
    const long largeSteps = argc > 1 ? std::atol(argv[1]) : 10'000'000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 10;
    const std::string folder = argc > 3 ? argv[3] : "/dev/shm";
    if (largeSteps < 20 || runs < 1) {
        std::fprintf(stderr, "usage: %s [large steps, at least 20] [runs] [folder]\n", argv[0]);
        return 2;
    }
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
        e.path = QString::fromStdString(folder + "/morva-bench-step-list-" +
                                        std::to_string(e.steps) + ".csv");
        good = WriteProblemCsv(e.path.toStdString(), e.steps);
        e.parts = std::make_unique<Parts>();
        e.parts->windows.Start({e.path});
        e.List().Open();
        Settle(300);
        e.List().move(e.List().pos() + QPoint(i * 500, 0));
        Settle(300);
        e.frames = std::make_unique<FrameWatch>(e.List());
        e.mainFrames = std::make_unique<FrameWatch>(e.Window());
        good = good && e.Document().Store().StepCount() == e.steps && e.List().isVisible();
    }
    if (!good) {
        std::fprintf(stderr, "the editors did not start with their problems and lists shown\n");
        return 1;
    }

    const auto last = [](Editor& e) { e.Document().LastStep(); };
    const auto first = [](Editor& e) { e.Document().FirstStep(); };
    const auto nothing = [](Editor&) {};
    // In this order each run ends where it began: the problem as read, on its first step.
    std::vector<Command> commands;
    commands.push_back(
        {"Next past the last step", last, [](Editor& e) { e.Document().Next(); }, false, {}});
    commands.push_back(
        {"Undo (of Next)", nothing, [](Editor& e) { e.Document().Undo(); }, false, {}});
    commands.push_back({"Insert", first, [](Editor& e) { e.Document().StepInsert(); }, false, {}});
    commands.push_back(
        {"Undo (of Insert)", nothing, [](Editor& e) { e.Document().Undo(); }, false, {}});
    commands.push_back(
        {"Redo (of Insert)", nothing, [](Editor& e) { e.Document().Redo(); }, false, {}});
    commands.push_back(
        {"Undo (again)", nothing, [](Editor& e) { e.Document().Undo(); }, false, {}});
    commands.push_back(
        {"Delete at step 1", first, [](Editor& e) { e.Document().StepDelete(); }, false, {}});
    commands.push_back(
        {"Undo (of Delete)", nothing, [](Editor& e) { e.Document().Undo(); }, false, {}});
    commands.push_back({"list End, first row to last",
                        [](Editor& e) {
                            e.Document().FirstStep();
                            e.View().SetCursorRow(0);
                            e.View().setFocus();
                        },
                        [](Editor& e) { Press(e.View(), Qt::Key_End); },
                        true,
                        {}});
    commands.push_back(
        {"list Home", nothing, [](Editor& e) { Press(e.View(), Qt::Key_Home); }, true, {}});
    commands.push_back({"list Page Down",
                        nothing,
                        [](Editor& e) { Press(e.View(), Qt::Key_PageDown); },
                        true,
                        {}});

    for (int run = 0; run < runs && good; ++run) {
        for (int i = 0; i < 2 && good; ++i) {
            editors[i].List().raise();
            good = RunCommands(editors[i], commands, true, i);
        }
        Editor& large = editors[1];
        large.List().hide();
        large.Window().raise();
        good = good && RunCommands(large, commands, false, 2);
        large.List().Open();
    }
    for (Editor& e : editors) {
        QFile::remove(e.path);
    }
    if (!good) {
        return 1;
    }

    std::printf("step list: from the call to the end of the list window's next frame (%s)\n",
                editors[0].frames->How());
    std::printf("%d runs, interleaved; median [min, max] in ms\n", runs);
    PrintCores();
    const std::string large = std::to_string(largeSteps) + " steps";
    std::printf("%-30s %22s %22s %8s %22s\n", "command", "10 steps", large.c_str(), "ratio",
                "list hidden");
    bool within = true;
    for (const Command& c : commands) {
        const Summary small = Summarise(c.ms[0]);
        const Summary shown = Summarise(c.ms[1]);
        const double ratio = shown.median / (small.median + 1.0);
        const bool ok = shown.median <= kFrameMs && ratio <= kRatioLimit;
        within = within && ok;
        std::printf("%-30s %6.2f [%6.2f, %6.2f] %6.2f [%6.2f, %6.2f] %8.2f", c.label, small.median,
                    small.min, small.max, shown.median, shown.min, shown.max, ratio);
        if (!c.ms[2].empty()) {
            const Summary hidden = Summarise(c.ms[2]);
            std::printf(" %6.2f [%6.2f, %6.2f]", hidden.median, hidden.min, hidden.max);
        } else {
            std::printf(" %22s", "");
        }
        std::printf("%s\n", ok ? "" : "  over");
    }
    std::printf("ratio: the large problem's median over the 10 steps' median + 1 ms; limits %.0f "
                "ms and %.1f: %s\n",
                kFrameMs, kRatioLimit, within ? "within" : "OVER");
    std::printf("list hidden: the large problem, to the main window's next frame\n");
    return 0;
}
