#pragma once

#include <QStringView>
#include <cstdint>
#include <optional>

namespace morva {

// The numeric value a typed text begins with: blanks are skipped anywhere in the number,
// then an optional sign, digits, a "." fraction and an E or D exponent. A text that does
// not begin with a number gives 0. Too large a number gives an infinity of its sign, too
// small a one a zero of its sign, told by the value and not by the exponent's sign.
double LeadingNumber(QStringView text);

// The whole text as a 32-bit integer, a fraction rounded halves to even (1.5 and 2.5 give
// 2). Blanks may surround the number but not split it. nullopt: not wholly a number, or
// outside the 32-bit range after rounding.
std::optional<std::int32_t> WholeNumberToInt32(QStringView text);

// A value as the shortest plain decimal text (no exponent) that reads back to the same
// single-precision value.
QString ShortestDecimal(float value);

} // namespace morva
