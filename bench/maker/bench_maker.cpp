// Generates a problem of ten million steps with the program's clock-stirred source and
// prints the time a step beside a baseline of the same passes in the same run, drawn from
// a source that never reads the clock; then the wall time of a whole run, generation and
// write, as the maker's button does it.
//   bench_maker [steps] [folder]
#include "maker/generator.h"
#include "maker/random_source.h"
#include "problem/problem_file.h"

#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace morva;

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The best of a few runs, in seconds; nullopt if a run fails.
template <typename MakeSource> double BestOf(int runs, std::int32_t steps, MakeSource makeSource) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        auto source = makeSource();
        const auto t = std::chrono::steady_clock::now();
        const auto records = MakeSteps(steps, source);
        const double s = Seconds(t);
        if (!records || records->size() != static_cast<std::size_t>(steps)) {
            std::fprintf(stderr, "generation failed\n");
            std::exit(1);
        }
        best = std::min(best, s);
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    const auto steps = static_cast<std::int32_t>(argc > 1 ? std::atol(argv[1]) : 10'000'000);
    const std::string folder = argc > 2 ? argv[2] : "/tmp";
    const QString path = QString::fromLocal8Bit((folder + "/morva-maker-bench.csv").c_str());
    constexpr int kRuns = 3;

    const double baseline = BestOf(kRuns, steps, [] { return SeededRandomSource(1); });
    const double clock = BestOf(kRuns, steps, [] { return ClockRandomSource(); });
    const double perStep = 1e9 / steps;
    std::printf("steps                      %d\n", steps);
    std::printf("clock-stirred source       %.1f ns a step\n", clock * perStep);
    std::printf("clock-free baseline        %.1f ns a step\n", baseline * perStep);
    std::printf("ratio                      %.2f\n", clock / baseline);

    ClockRandomSource random;
    const auto t = std::chrono::steady_clock::now();
    const auto records = MakeSteps(steps, random);
    const bool written = records && WriteStepRecords(path, *records);
    const double whole = Seconds(t);
    if (!written) {
        std::fprintf(stderr, "write failed\n");
        return 1;
    }
    std::printf("generate and write         %.2f s\n", whole);
    std::remove(path.toLocal8Bit().constData());
    return 0;
}
