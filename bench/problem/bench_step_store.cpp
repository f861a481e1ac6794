// The step store's edits at 10^7 steps against the same edits at 10 steps, and a save straight
// from the store's blocks against the writer on one array of the same records.
//   edits: each figure is one command on a store made for it alone, so that the command meets
//          memory nothing has touched yet, as the first edit after an open does. Two layouts:
//          as a read leaves the store (the reader's array adopted whole) and as Next builds
//          it (full blocks, the last one full too). Rounds alternate the sizes. Beside them,
//          the peak resident memory over the commands against the records' own bytes.
//   save:  WriteStepRecords from the pieces of a store built by Next, against WriteStepRecords
//          from one array of the same records, interleaved, into the folder given.
// Records drawn by the maker's own generator, seeded.
//   bench_step_store [folder, default /dev/shm]
#include "bench/bench_stats.h"
#include "maker/generator.h"
#include "maker/random_source.h"
#include "problem/problem_file.h"
#include "problem/step_store.h"

#include <QFile>
#include <QString>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace morva;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 11;
constexpr int kSaves = 5;
constexpr std::int32_t kSmall = 10;
// About 10^7, and whole blocks, so that Next's last block is full.
constexpr std::int32_t kLarge = 2442 * StepStore::kBlockRecords;

double MicrosecondsSince(Clock::time_point since) {
    return std::chrono::duration<double, std::micro>(Clock::now() - since).count();
}

long StatusKiB(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(static_cast<qsizetype>(std::strlen(field)))
                .trimmed()
                .split(' ')
                .front()
                .toLong();
        }
    }
    return -1;
}

// Starts the peak resident memory afresh from what is resident now.
void ResetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) {
        clear.write("5");
    }
}

std::vector<StepRecord> Drawn(std::int32_t steps) {
    SeededRandomSource random(20270104u);
    std::optional<std::vector<StepRecord>> records = MakeSteps(steps, random);
    return records ? std::move(*records) : std::vector<StepRecord>(static_cast<std::size_t>(steps));
}

// As a read leaves it: the reader's own array, in memory no one has touched since.
void AsRead(StepStore& store, const std::vector<StepRecord>& records) {
    store.ReplaceSteps(std::vector<StepRecord>(records.begin(), records.end()));
}

// As Next builds it: a new problem, one step added after the last at a time.
void AsBuiltByNext(StepStore& store, const std::vector<StepRecord>& records) {
    store.ResetStore();
    store.SetRecord(1, records[0]);
    for (std::size_t i = 1; i < records.size(); ++i) {
        store.AppendStep();
        store.SetRecord(static_cast<std::int32_t>(i + 1), records[i]);
    }
}

struct Edit {
    const char* name;
    std::function<void(StepStore&)> run;
};

const std::vector<Edit>& Edits() {
    static const std::vector<Edit> edits{
        {"Append after the last", [](StepStore& s) { s.AppendStep(); }},
        {"InsertStep(1)",
         [](StepStore& s) {
             s.InsertStep(1, StepRecord{1, 500, 500, 0, 0});
         }},
        {"RemoveStep at 1",
         [](StepStore& s) {
             s.SetCurrentStep(1);
             s.RemoveStep();
         }},
        {"InsertStep in the middle",
         [](StepStore& s) {
             s.InsertStep(s.StepCount() / 2, StepRecord{1, 500, 500, 0, 0});
         }},
    };
    return edits;
}

using Layout = void (*)(StepStore&, const std::vector<StepRecord>&);

// One command on a fresh store of each size, the sizes taking turns going first.
void EditRows(const char* layoutName, Layout layout, const std::vector<StepRecord>& small,
              const std::vector<StepRecord>& large) {
    std::printf("edits, %s: one command on a fresh store, microseconds\n", layoutName);
    for (const Edit& edit : Edits()) {
        std::vector<double> smallUs;
        std::vector<double> largeUs;
        for (int round = 0; round < kRounds; ++round) {
            for (int k = 0; k < 2; ++k) {
                const bool isLarge = (round + k) % 2 == 0;
                StepStore store;
                layout(store, isLarge ? large : small);
                const Clock::time_point t = Clock::now();
                edit.run(store);
                (isLarge ? largeUs : smallUs).push_back(MicrosecondsSince(t));
            }
        }
        const bench::Summary s = bench::Summarise(smallUs);
        const bench::Summary l = bench::Summarise(largeUs);
        std::printf("  %s\n", edit.name);
        bench::PrintRow("10 steps (baseline)", s, "us");
        bench::PrintRow("10^7 steps", l, "us");
        const bool met = l.median <= 1.5 * s.median + 1.0;
        std::printf("    ratio %.2fx, %+.3f us; goal <= 1.5x + 1 us: %s\n", l.median / s.median,
                    l.median - s.median, met ? "met" : "NOT MET");
    }
    // Every command once on one store, as an editing session would run them.
    StepStore store;
    layout(store, large);
    const long before = StatusKiB("VmRSS:");
    ResetPeak();
    for (const Edit& edit : Edits()) {
        edit.run(store);
    }
    const long peak = StatusKiB("VmHWM:");
    const double recordsKiB = static_cast<double>(large.size() * sizeof(StepRecord)) / 1024.0;
    const double grew = static_cast<double>(peak - before) / recordsKiB;
    std::printf("  resident %ld KiB before the commands, peak %ld KiB over them: %+.4fx the "
                "records' %.0f KiB; goal <= +0.25x: %s\n",
                before, peak, grew, recordsKiB, grew <= 0.25 ? "met" : "NOT MET");
}

void SaveRows(const QString& folder, const std::vector<StepRecord>& records) {
    StepStore store;
    AsBuiltByNext(store, records);
    const std::vector<std::span<const StepRecord>> pieces = store.Pieces();
    const QString path = folder + QStringLiteral("/bench_step_store.csv");
    std::vector<double> fromBlocks;
    std::vector<double> fromArray;
    bool good = true;
    for (int i = 0; i < kSaves && good; ++i) {
        for (int k = 0; k < 2 && good; ++k) {
            const bool blocks = (i + k) % 2 == 0;
            const Clock::time_point t = Clock::now();
            good = blocks ? static_cast<bool>(WriteStepRecords(path, pieces))
                          : static_cast<bool>(WriteStepRecords(path, records));
            (blocks ? fromBlocks : fromArray).push_back(MicrosecondsSince(t) / 1000.0);
        }
    }
    QFile::remove(path);
    if (!good) {
        std::printf("save: could not write %s\n", qPrintable(path));
        return;
    }
    const bench::Summary b = bench::Summarise(fromBlocks);
    const bench::Summary a = bench::Summarise(fromArray);
    std::printf("save of %zu steps into %s, milliseconds\n", records.size(), qPrintable(folder));
    bench::PrintRow("one array (baseline)", a, "ms");
    char label[64];
    std::snprintf(label, sizeof label, "the store's %zu blocks", pieces.size());
    bench::PrintRow(label, b, "ms");
    std::printf("    ratio %.3fx; goal <= 1.05x: %s\n", b.median / a.median,
                b.median <= 1.05 * a.median ? "met" : "NOT MET");
}

} // namespace

int main(int argc, char* argv[]) {
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/dev/shm");
    bench::PrintCores();
    const std::vector<StepRecord> small = Drawn(kSmall);
    const std::vector<StepRecord> large = Drawn(kLarge);
    EditRows("as a read leaves it", AsRead, small, large);
    EditRows("as Next builds it", AsBuiltByNext, small, large);
    SaveRows(folder, large);
    return 0;
}
