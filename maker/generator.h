#pragma once

#include "maker/random_source.h"
#include "problem/step_record.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace morva {

// The draw limits: every size and position is MakeShape(kRndMax, minimum), so sizes run
// from 500 to 5500, past what the editor's own commands give.
inline constexpr std::int32_t kRndMax = 5000;
inline constexpr std::int32_t kLeftMin = 120;
inline constexpr std::int32_t kTopMin = 240;
// A step must end strictly before this, across and down, once repaired.
inline constexpr std::int32_t kFitBound = 6000;

// Reseeds, draws u, rounds u * RndMax halves to even and adds RndMin. nullopt: the sum
// leaves the 32-bit range.
std::optional<std::int32_t> MakeShape(RandomSource& random, std::int32_t RndMax,
                                      std::int32_t RndMin);

// Whether count records fit in what the machine has left, with room to spare.
bool CanHoldSteps(std::int32_t count, std::uint64_t availableBytes);

// The steps of one problem: the draw pass, the repair pass and the square pass, each over
// every step in order. nullopt: a count below 1, too many steps for the memory left, or
// a sum that leaves the 32-bit range.
std::optional<std::vector<StepRecord>> MakeSteps(std::int32_t count, RandomSource& random);

} // namespace morva
