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

// The kinds drawn with equal sides, whatever the stored width.
inline constexpr bool IsSquareKind(std::int32_t kind) {
    return kind == static_cast<std::int32_t>(ShapeKind::Square) ||
           kind == static_cast<std::int32_t>(ShapeKind::Circle) ||
           kind == static_cast<std::int32_t>(ShapeKind::RoundedSquare);
}

// The sizes a user may give a shape, in twips.
inline constexpr std::int32_t kSizeMin = 500;
inline constexpr std::int32_t kSizeMax = 5000;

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
