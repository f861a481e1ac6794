#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace morva {

// Nearest integer, halves to even (662.5 -> 662, 663.5 -> 664, -0.5 -> 0). nullopt: NaN,
// or outside the 32-bit range after rounding. The one rounding rule of both programs.
inline std::optional<std::int32_t> RoundHalfEvenToInt32(double value) {
    // nearbyint follows the default rounding mode, which is to nearest, ties to even.
    const double rounded = std::nearbyint(value);
    if (!(rounded >= std::numeric_limits<std::int32_t>::min() &&
          rounded <= std::numeric_limits<std::int32_t>::max())) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(rounded);
}

// The same rule, saturating: NaN gives 0 and values beyond the range give its ends, so a
// commit of any shape never misbehaves.
inline std::int32_t RoundHalfEven(double value) {
    if (const auto exact = RoundHalfEvenToInt32(value)) {
        return *exact;
    }
    if (std::isnan(value)) {
        return 0;
    }
    return value < 0 ? std::numeric_limits<std::int32_t>::min()
                     : std::numeric_limits<std::int32_t>::max();
}

} // namespace morva
