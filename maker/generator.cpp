/*
 * Draws the steps of a problem at random, or returns nothing when memory is short or a sum leaves
 * 32 bits. MakeSteps goes over the whole list three times: DrawStep fills each step, RepairSpan
 * redraws spans that end too far out, and square kinds then take their height as width. Merging
 * the first two passes would change the order in which numbers are taken from the random source.
 */
#include "maker/generator.h"

#include "maker/memory_guard.h"
#include "problem/rounding.h"

#include <limits>
#include <new>
#include <stdexcept>

namespace morva {

namespace {

// Signed overflow is undefined in C++, so the builtin detects it: 2147483647 + 1 gives nullopt,
// not a wrapped value.
std::optional<std::int32_t> Sum(std::int32_t a, std::int32_t b) {
    std::int32_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        return std::nullopt;
    }
    return sum;
}

bool DrawStep(RandomSource& random, StepRecord& step) {
    random.Reseed();
    // Rounding u * 5 gives 0..5 with the ends half as likely; 2 (Oval) is taken as Square,
    // which leaves 10/40/0/20/20/10 %.
    std::int32_t kind = *RoundHalfEvenToInt32(random.Next() * 5.0);
    if (kind == static_cast<std::int32_t>(ShapeKind::Oval)) {
        kind = static_cast<std::int32_t>(ShapeKind::Square);
    }
    step.Kind = kind;
    random.Reseed();
    const auto height = MakeShape(random, kRndMax, kSizeMin);
    random.Reseed();
    const auto width = MakeShape(random, kRndMax, kSizeMin);
    random.Reseed();
    const auto left = MakeShape(random, kRndMax, kLeftMin);
    random.Reseed();
    const auto top = MakeShape(random, kRndMax, kTopMin);
    // Checked only after all four draws, so a failed step has still taken every number; its Kind
    // is set but its sizes and position are not.
    if (!height || !width || !left || !top) {
        return false;
    }
    step.Height = *height;
    step.Width = *width;
    step.Left = *left;
    step.Top = *top;
    return true;
}

// Draws size and position again, as a pair, until their sum ends before the fit bound.
bool RepairSpan(RandomSource& random, std::int32_t& size, std::int32_t& position,
                std::int32_t positionMin) {
    for (;;) {
        const std::optional<std::int32_t> end = Sum(size, position);
        if (!end) {
            return false;
        }
        // A pair that already fits is left as it is and takes no random numbers; a sum equal to
        // the bound is drawn again.
        if (*end < kFitBound) {
            return true;
        }
        const auto newSize = MakeShape(random, kRndMax, kSizeMin);
        if (!newSize) {
            return false;
        }
        size = *newSize;
        const auto newPosition = MakeShape(random, kRndMax, positionMin);
        if (!newPosition) {
            return false;
        }
        position = *newPosition;
    }
}

} // namespace

// Scales a draw to 0..RndMax, rounds it and adds the offset. With u 0.5, RndMax 5 and RndMin 100,
// 2.5 rounds to the even 2 and the result is 102.
std::optional<std::int32_t> MakeShape(RandomSource& random, std::int32_t RndMax,
                                      std::int32_t RndMin) {
    random.Reseed();
    const double u = random.Next();
    // |u * RndMax| < 2^31, so the rounded value always fits; only the offset can overflow.
    const auto drawn = *RoundHalfEvenToInt32(u * static_cast<double>(RndMax));
    return Sum(drawn, RndMin);
}

bool CanHoldSteps(std::int32_t count, std::uint64_t availableBytes) {
    // Must come before the cast below, which would turn a negative count into a huge unsigned one.
    if (count < 1) {
        return false;
    }
    // Leave a quarter of what is free to the rest of the system and to the file writer.
    const std::uint64_t needed = static_cast<std::uint64_t>(count) * sizeof(StepRecord);
    // With 1000 bytes available, up to 750 may be used. Subtracting a quarter cannot overflow, as
    // multiplying by three first could.
    return needed <= availableBytes - availableBytes / 4;
}

std::optional<std::vector<StepRecord>> MakeSteps(std::int32_t count, RandomSource& random) {
    if (!CanHoldSteps(count, AvailableMemoryBytes())) {
        return std::nullopt;
    }
    std::vector<StepRecord> steps;
    // The memory check is only an estimate, so the allocation itself can still fail.
    try {
        steps.resize(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    } catch (const std::length_error&) {
        return std::nullopt;
    }

    for (StepRecord& step : steps) {
        if (!DrawStep(random, step)) {
            return std::nullopt;
        }
    }
    for (StepRecord& step : steps) {
        if (!RepairSpan(random, step.Width, step.Left, kLeftMin) ||
            !RepairSpan(random, step.Height, step.Top, kTopMin)) {
            return std::nullopt;
        }
    }
    // Comes after the repairs because they may replace Height; a width copied earlier could then
    // differ from it.
    for (StepRecord& step : steps) {
        if (IsSquareKind(step.Kind)) {
            step.Width = step.Height;
        }
    }
    return steps;
}

} // namespace morva
