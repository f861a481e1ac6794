// The generator against the same passes drawn from a source that never reads the clock, on
// 10^6 and 10^7 steps; then the whole run of the maker's button, generation and write, both
// ways. Runs alternate (program, baseline, program, ...) so that a change in the machine's
// load falls on both; each figure is the median with the min-max of its runs.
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
#include <sched.h>
#include <string>
#include <thread>
#include <vector>

using namespace morva;

namespace {

[[noreturn]] void Die(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

// One run in seconds: generate steps with source, and write them to path when it is given.
double Run(RandomSource& source, std::int32_t steps, const QString* path) {
    const auto start = std::chrono::steady_clock::now();
    const auto records = MakeSteps(steps, source);
    if (!records || records->size() != static_cast<std::size_t>(steps)) {
        Die("generation failed");
    }
    if (path && !WriteStepRecords(*path, *records)) {
        Die("write failed");
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Compare(const char* what, std::int32_t steps, int runs, const QString* path) {
    std::vector<double> program;
    std::vector<double> baseline;
    std::vector<double> ratios;
    {
        // Untimed: warms the allocator and makes the file, so that every timed write
        // replaces one, as a second press of the button does.
        SeededRandomSource warmUp(0);
        Run(warmUp, steps, path);
    }
    for (int i = 0; i < runs; ++i) {
        ClockRandomSource clock;
        SeededRandomSource clockless(static_cast<std::uint64_t>(i) + 1);
        program.push_back(Run(clock, steps, path));
        baseline.push_back(Run(clockless, steps, path));
        ratios.push_back(program.back() / baseline.back());
    }
    const bench::Summary p = bench::Summarise(program);
    const bench::Summary b = bench::Summarise(baseline);
    const bench::Summary r = bench::Summarise(ratios);
    if (path) {
        std::printf("%-10s %9d  program %7.3f s (%.3f-%.3f)  baseline %7.3f s (%.3f-%.3f)"
                    "  ratio %.2f (pairs %.2f-%.2f)\n",
                    what, steps, p.median, p.min, p.max, b.median, b.min, b.max,
                    p.median / b.median, r.min, r.max);
    } else {
        const double ns = 1e9 / steps;
        std::printf("%-10s %9d  program %6.1f ns/step (%.1f-%.1f)  baseline %6.1f ns/step "
                    "(%.1f-%.1f)  ratio %.2f (pairs %.2f-%.2f)\n",
                    what, steps, p.median * ns, p.min * ns, p.max * ns, b.median * ns, b.min * ns,
                    b.max * ns, p.median / b.median, r.min, r.max);
    }
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const std::string folder = argc > 2 ? argv[2] : "/tmp";
    const QString path = QString::fromLocal8Bit((folder + "/morva-maker-bench.csv").c_str());

    std::printf("cores %d, %d interleaved runs each (%d for 10^6 steps), median (min-max)\n",
                bench::UsableCores(), runs, 3 * runs);
    std::printf(
        "program: the clock-stirred source; baseline: the same passes, clockless "
        "(goal: generation ratio <= 1.6); ratio: of the medians, pairs: the range of run-by-run "
        "ratios\n");
    std::printf("clock: %s\n", ProcessClockPage(DirectClockGettime()).sequence
                                   ? "read through the vDSO when the kernel's clock page moved"
                                   : "read through the vDSO at every reseed (no clock page)");
    // A tenth of the steps takes a tenth of the time: three times the runs steady its median.
    Compare("generate", 1'000'000, 3 * runs, nullptr);
    Compare("generate", 10'000'000, runs, nullptr);
    Compare("and write", 1'000'000, 3 * runs, &path);
    Compare("and write", 10'000'000, runs, &path);
    std::remove(path.toLocal8Bit().constData());
    return 0;
}
