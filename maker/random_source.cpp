/*
 * Supplies ClockRandomSource with its clock readings: the fine clock once as the seed, whole
 * seconds at each reseed.
 */
#include "maker/random_source.h"

#include <chrono>
#include <ctime>

namespace morva {

std::uint64_t SystemClockSeconds() {
    return static_cast<std::uint64_t>(time(nullptr));
}

ClockRandomSource::ClockRandomSource()
    : ClockRandomSource(
          static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()),
          &SystemClockSeconds) {}

} // namespace morva
