// The editor's open of a large problem, from the title window as the Edit picture does after
// its dialog: Module1::OpenFile (read, replace the steps, load the last step into the live
// shape, status line, caption, the main window shown) until the main window's shape has
// painted once, against ReadStepRecords alone on the same file; and the same open from the
// main window, as File > Open does, where no window changes. All run in turn in this one
// process, title open, reader, main-window open, reader, ..., on a file in the page cache.
// The editor is made as its program makes it, through EditorSession; before each open from
// the title it goes back to the title window with a fresh problem, as the title menu item
// leaves it, and before each open from the main window it starts a fresh problem there.
//   bench_editor_open [steps] [runs] [folder]
// The platform is QT_QPA_PLATFORM's, offscreen when that is not set.
#include "bench/bench_stats.h"
#include "editor/editor_session.h"
#include "maker/generator.h"
#include "platform/font_start.h"
#include "problem/problem_file.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <vector>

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

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const long steps = argc > 1 ? std::atol(argv[1]) : 1'000'000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 15;
    const std::string folder = argc > 3 ? argv[3] : "/tmp";
    if (steps < 1 || runs < 1) {
        std::fprintf(stderr, "usage: %s [steps] [runs] [folder]\n", argv[0]);
        return 2;
    }
    // As the program makes the editor.
    FontStart fonts;
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    EditorSession editor(app, fonts);
    Module1& module = editor.module;
    EditorWindows& windows = editor.windows;
    auto* shape = windows.frmMain.findChild<QWidget*>(QStringLiteral("shpMain"));
    if (shape == nullptr) {
        std::fprintf(stderr, "no shpMain in the main window\n");
        return 1;
    }
    const PaintCounter shapePaints(shape);
    const PaintCounter titlePaints(&windows.frmTitle);
    windows.Start();
    if (!WaitForPaint(titlePaints, 0)) {
        std::fprintf(stderr, "the title window never painted\n");
        return 1;
    }

    const QString path =
        QString::fromLocal8Bit((folder + "/morva-bench-open-" + std::to_string(steps) + ".csv"));
    // The maker's own draw, seeded.
    SeededRandomSource random(20261222);
    const std::optional<std::vector<StepRecord>> drawn =
        MakeSteps(static_cast<std::int32_t>(steps), random);
    if (!drawn || !WriteStepRecords(path, *drawn)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    const auto fileBytes = static_cast<double>(QFile(path).size());

    // Back at the title window with a fresh problem, painted: where the Edit picture starts.
    auto backToTitle = [&] {
        module.NewProblem();
        if (windows.frmTitle.isVisible()) {
            return true;
        }
        windows.frmMain.hide();
        const int before = titlePaints.count;
        windows.frmTitle.show();
        return WaitForPaint(titlePaints, before);
    };
    // A fresh problem in the shown main window, painted: where File > Open starts.
    auto freshInMain = [&] {
        const int before = shapePaints.count;
        module.NewProblem();
        return windows.frmMain.isVisible() && WaitForPaint(shapePaints, before);
    };
    // Returns the milliseconds, or a negative value when the open failed; returnedMs is the
    // part until OpenFile returned.
    double returnedMs = 0;
    long faults = 0; // of the last timed open or read
    auto editorOpen = [&](bool fromTitle) {
        if (!(fromTitle ? backToTitle() : freshInMain())) {
            return -1.0;
        }
        const int before = shapePaints.count;
        const long faultsBefore = PageFaults();
        const Clock::time_point t = Clock::now();
        if (!module.OpenFile(path)) {
            return -1.0;
        }
        returnedMs = MsSince(t);
        if (!WaitForPaint(shapePaints, before)) {
            return -1.0;
        }
        const double ms = MsSince(t);
        faults = PageFaults() - faultsBefore;
        if (module.Store().StepCount() != steps || module.Store().CurrentStep() != steps) {
            return -1.0;
        }
        return ms;
    };
    auto readerAlone = [&] {
        const long faultsBefore = PageFaults();
        const Clock::time_point t = Clock::now();
        const std::optional<std::vector<StepRecord>> records = ReadStepRecords(path);
        const double ms = MsSince(t);
        faults = PageFaults() - faultsBefore;
        // Freed after the clock stops, as the editor's records live on past its open.
        return records && static_cast<long>(records->size()) == steps ? ms : -1.0;
    };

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
