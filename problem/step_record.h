#pragma once

#include <cstdint>

namespace morva {

// The kind codes stored in a step and in the problem file.
enum class ShapeKind : std::int16_t {
    Rectangle = 0,
    Square = 1,
    Oval = 2,
    Circle = 3,
    RoundedRectangle = 4,
    RoundedSquare = 5,
};

inline constexpr std::int32_t kFirstShapeKind = 0;
inline constexpr std::int32_t kLastShapeKind = 5;

// One step: sizes and positions in twips from the play area's top-left corner.
struct StepRecord {
    std::int32_t Kind = 0;
    std::int32_t Height = 0;
    std::int32_t Width = 0;
    std::int32_t Top = 0;
    std::int32_t Left = 0;

    friend bool operator==(const StepRecord&, const StepRecord&) = default;
};

static_assert(sizeof(StepRecord) == 20, "a step costs five 32-bit values, no more");

} // namespace morva
