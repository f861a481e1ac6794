// The generator against the same passes drawn from a source that never reads the clock, on
// 10^5, 10^6 and 10^7 steps; then the whole run of the maker's button, generation and write,
// both ways. Runs alternate (program, baseline, program, ...) so that a change in the
// machine's load falls on both; each figure is the median with the min-max of its runs, in
// wall time and in processor time, which a busy machine's waits do not inflate.
//   bench_maker [runs] [folder]
#include "bench/bench_stats.h"
#include "maker/generator.h"
#include "maker/random_source.h"
#include "problem/problem_file.h"

#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

using namespace morva;

namespace {

[[noreturn]] void Die(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

double ProcessorSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Times {
    double wall = 0;
    double processor = 0;
};

// One run: generate steps with source, and write them to path when it is given.
Times Run(RandomSource& source, std::int32_t steps, const QString* path) {
    const double processorStart = ProcessorSeconds();
    const auto start = std::chrono::steady_clock::now();
    const auto records = MakeSteps(steps, source);
    if (!records || records->size() != static_cast<std::size_t>(steps)) {
        Die("generation failed");
    }
    if (path && !WriteStepRecords(*path, *records)) {
        Die("write failed");
    }
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            ProcessorSeconds() - processorStart};
}

struct Series {
    std::vector<double> program;
    std::vector<double> baseline;
    std::vector<double> ratios;
    void Add(double p, double b) {
        program.push_back(p);
        baseline.push_back(b);
        ratios.push_back(p / b);
    }
};

void Print(const char* what, std::int32_t steps, const char* clock, const Series& s, bool perStep) {
    const bench::Summary p = bench::Summarise(s.program);
    const bench::Summary b = bench::Summarise(s.baseline);
    const bench::Summary r = bench::Summarise(s.ratios);
    // Per step in ns for the generation alone, whole seconds with the write.
    const double scale = perStep ? 1e9 / steps : 1.0;
    const char* unit = perStep ? "ns/step" : "s";
    std::printf("%-9s %8d %-9s program %8.3f %s (%.3f-%.3f)  baseline %8.3f %s (%.3f-%.3f)"
                "  ratio %.2f (pairs %.2f-%.2f)\n",
                what, steps, clock, p.median * scale, unit, p.min * scale, p.max * scale,
                b.median * scale, unit, b.min * scale, b.max * scale, p.median / b.median, r.min,
                r.max);
}

void Compare(const char* what, std::int32_t steps, int runs, const QString* path) {
    {
        // Untimed: warms the allocator and makes the file, so that every timed write
        // replaces one, as a second press of the button does.
        SeededRandomSource warmUp(0);
        Run(warmUp, steps, path);
    }
    Series wall;
    Series processor;
    for (int i = 0; i < runs; ++i) {
        ClockRandomSource clock;
        SeededRandomSource clockless(static_cast<std::uint64_t>(i) + 1);
        const Times p = Run(clock, steps, path);
        const Times b = Run(clockless, steps, path);
        wall.Add(p.wall, b.wall);
        processor.Add(p.processor, b.processor);
    }
    Print(what, steps, "wall", wall, path == nullptr);
    Print("", steps, "processor", processor, path == nullptr);
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const std::string folder = argc > 2 ? argv[2] : "/tmp";
    const QString path = QString::fromLocal8Bit((folder + "/morva-maker-bench.csv").c_str());

    bench::PrintCores();
    double load[3] = {};
    if (getloadavg(load, 3) == 3) {
        std::printf("load average: %.2f, %.2f, %.2f\n", load[0], load[1], load[2]);
    }
    std::printf("%d interleaved runs each (%d for 10^6 steps, %d for 10^5), median (min-max)\n",
                runs, 3 * runs, 9 * runs);
    std::printf(
        "program: the source reseeded from the system clock; baseline: the same "
        "passes, clockless (goal: generation ratio <= 1.6); ratio: of the medians, pairs: the "
        "range of run-by-run ratios\n");
    // Fewer steps take less time: more runs steady their medians.
    Compare("generate", 100'000, 9 * runs, nullptr);
    Compare("generate", 1'000'000, 3 * runs, nullptr);
    Compare("generate", 10'000'000, runs, nullptr);
    Compare("and write", 1'000'000, 3 * runs, &path);
    Compare("and write", 10'000'000, runs, &path);
    std::remove(path.toLocal8Bit().constData());
    return 0;
}
