#include "random_source.h"

#include <chrono>

namespace morva {

namespace {

std::uint64_t ClockNanoseconds() {
    return static_cast<std::uint64_t>(
        std::chrono::steady_clock::now().time_since_epoch().count());
}

std::uint64_t WallNanoseconds() {
    return static_cast<std::uint64_t>(
        std::chrono::system_clock::now().time_since_epoch().count());
}

} // namespace

static_assert(std::chrono::steady_clock::period::num == 1 &&
                  std::chrono::steady_clock::period::den == 1'000'000'000,
              "the steady clock counts nanoseconds");

// Two runs started in the same boot-relative nanosecond are still told apart by the wall clock.
ClockRandomSource::ClockRandomSource() : generator_(WallNanoseconds()) {}

void ClockRandomSource::Reseed() { generator_.Add(ClockNanoseconds()); }

} // namespace morva
