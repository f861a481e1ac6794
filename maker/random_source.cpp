#include "maker/random_source.h"

#include <chrono>
#include <ctime>

namespace morva {

std::uint64_t CoarseClockNanoseconds() {
    // Should the read ever fail, the reading is 0: the counter still moves, so the draws stay
    // fresh.
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u +
           static_cast<std::uint64_t>(now.tv_nsec);
}

ClockRandomSource::ClockRandomSource()
    : ClockRandomSource(
          static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()),
          &CoarseClockNanoseconds) {}

} // namespace morva
