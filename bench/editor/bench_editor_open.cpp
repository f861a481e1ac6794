// The editor's open and save of a large problem, against the reader and the writer alone on the
// same file, in this one process, in turn: the read and the open, then the save and the
// write, the one that goes first in each pair swapped every run.
// - The open as a person meets it once the file dialog has closed: from the title window with
//   a fresh problem, Module1::OpenFile (read, replace the steps, stand on the last step, the
//   main window shown) until the main window's first frame with the shape has ended. Its
//   baseline is ReadStepRecords of the same file, the editor holding a fresh problem as it
//   does before each open, the large one just freed.
// - The save: Module1::Save of the open problem to its own file, against WriteStepRecords of
//   the same records to a file beside it. Both replace a file of the same size.
// The file is written straight as CSV, in the folder given (tmpfs by default, so that the
// disk's flush is not what is timed).
//   bench_editor_open [steps] [runs] [folder]
// The platform is QT_QPA_PLATFORM's, offscreen when that is not set.
#include "bench/bench_stats.h"
#include "bench/editor/editor_bench.h"
#include "platform/interface_font.h"
#include "problem/problem_file.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using namespace morva;
using namespace morva::bench;

namespace {

void PrintPair(const char* editorLabel, const std::vector<double>& editor,
               const char* baselineLabel, const std::vector<double>& baseline) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < editor.size(); ++i) {
        ratios.push_back(editor[i] / baseline[i]);
    }
    const Summary e = Summarise(editor);
    const Summary b = Summarise(baseline);
    const Summary r = Summarise(ratios);
    PrintRow(editorLabel, e, "ms");
    PrintRow(baselineLabel, b, "ms");
    std::printf("  ratio of medians %.3fx (target <= 1.2x); run by run median %.3f, "
                "min-max %.3f - %.3f\n",
                e.median / b.median, r.median, r.min, r.max);
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const long steps = argc > 1 ? std::atol(argv[1]) : 10'000'000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 6;
    const std::string folder = argc > 3 ? argv[3] : "/dev/shm";
    if (steps < 1 || runs < 1) {
        std::fprintf(stderr, "usage: %s [steps] [runs] [folder]\n", argv[0]);
        return 2;
    }
    const std::string stem = folder + "/morva-bench-open-" + std::to_string(steps);
    const QString path = QString::fromStdString(stem + ".csv");
    const QString beside = QString::fromStdString(stem + "-written.csv");
    if (!WriteProblemCsv(path.toStdString(), steps) ||
        !WriteProblemCsv(beside.toStdString(), steps)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    const qint64 fileBytes = QFileInfo(path).size();

    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    SetUpEditorApplication(app);
    PreferJapaneseInterfaceFont();
    EditorAsBuilt editor;
    Module1& document = editor.document;
    editor.windows.Start();
    Settle(300);

    auto toTitle = [&] {
        document.NewProblem();
        emit document.TitleWindowWanted();
        Settle(100);
    };
    // The first open also makes the main window's native window, which the watch needs:
    // not counted.
    bool good = document.OpenFile(path);
    Settle(300);
    FrameWatch frames(editor.windows.frmMain);

    std::vector<double> openMs, returnedMs, readMs, saveMs, writeMs;
    auto read = [&] {
        toTitle();
        const Clock::time_point t = Clock::now();
        std::optional<std::vector<StepRecord>> records = ReadStepRecords(path);
        readMs.push_back(MsSince(t));
        return records && static_cast<long>(records->size()) == steps;
    };
    auto open = [&] {
        toTitle();
        frames.Arm();
        const Clock::time_point t = Clock::now();
        bool opened = document.OpenFile(path);
        returnedMs.push_back(MsSince(t));
        opened = opened && frames.Wait();
        openMs.push_back(MsSince(t));
        Settle(100);
        return opened && document.Store().StepCount() == steps &&
               editor.windows.frmMain.isVisible();
    };
    for (int i = 0; i < runs && good; ++i) {
        if (i % 2 == 0) {
            good = read() && open();
        } else {
            // The read frees the problem the open left: opened again, untimed, for the save.
            good = open() && read() && document.OpenFile(path);
            Settle(100);
        }
        for (int k = 0; k < 2 && good; ++k) {
            const Clock::time_point t = Clock::now();
            if ((i + k) % 2 == 0) {
                document.Save();
                saveMs.push_back(MsSince(t));
                good = QFileInfo(path).size() == fileBytes;
            } else {
                good = static_cast<bool>(WriteStepRecords(beside, document.Store().Pieces()));
                writeMs.push_back(MsSince(t));
            }
            Settle(50);
        }
    }
    QFile::remove(path);
    QFile::remove(beside);
    if (!good) {
        std::fprintf(stderr, "an open or a save failed\n");
        return 1;
    }

    std::printf("editor open and save: %ld steps (%.1f MB) in %s, platform %s, %d runs of each, "
                "in turn, one process\n",
                steps, static_cast<double>(fileBytes) / 1e6, folder.c_str(),
                qPrintable(QGuiApplication::platformName()), runs);
    PrintCores();
    std::printf(" open: OpenFile from the title window to the end of the main window's frame "
                "(%s)\n",
                frames.How());
    PrintPair("editor", openMs, "ReadStepRecords alone (baseline)", readMs);
    PrintRow("  editor, until OpenFile returned", Summarise(returnedMs), "ms");
    std::printf(" save: Module1::Save of the open problem\n");
    PrintPair("editor", saveMs, "WriteStepRecords alone (baseline)", writeMs);
    return 0;
}
