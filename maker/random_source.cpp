#include "maker/random_source.h"

#include <chrono>
#include <ctime>

namespace morva {

namespace {

// The coarse monotonic clock reads in a third of the time of the fine one, which matters
// at a dozen reseeds a step; freshness never rested on the clock moving, only on the
// counter, so a reading that repeats is harmless.
std::uint64_t ClockNanoseconds() {
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &now) != 0) {
        return static_cast<std::uint64_t>(
            std::chrono::steady_clock::now().time_since_epoch().count());
    }
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u +
           static_cast<std::uint64_t>(now.tv_nsec);
}

std::uint64_t WallNanoseconds() {
    return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

// A reading spread over all 64 bits, so the counter's stride never degenerates into the
// small, slowly changing numbers that raw nanoseconds are.
std::uint64_t Spread(std::uint64_t x) {
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

} // namespace

// Two runs started in the same boot-relative nanosecond are still told apart by the wall clock.
ClockRandomSource::ClockRandomSource() : generator_(WallNanoseconds()) {}

void ClockRandomSource::Reseed() {
    generator_.Add(Spread(ClockNanoseconds()));
}

} // namespace morva
