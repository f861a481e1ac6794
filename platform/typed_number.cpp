#include "platform/typed_number.h"

#include "problem/rounding.h"

#include <QString>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace morva {

namespace {

bool IsBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\r') || c == QChar(0x3000);
}

bool IsDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Scans a number from the start of text into plain ASCII for from_chars. skipInnerBlanks
// lets blanks stand anywhere inside, as typed numbers allow. Returns the count of
// characters used (0: no number).
qsizetype ScanNumber(QStringView text, bool skipInnerBlanks, std::string& out) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skip = [&] {
        while (i < n && IsBlank(text[i])) {
            ++i;
        }
    };
    skip();
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        if (text[i] == QLatin1Char('-')) {
            out += '-';
        }
        ++i;
        if (skipInnerBlanks) {
            skip();
        }
    }
    bool digits = false;
    auto takeDigits = [&] {
        while (i < n) {
            if (IsDigit(text[i])) {
                out += static_cast<char>(text[i].unicode());
                digits = true;
                ++i;
            } else if (skipInnerBlanks && IsBlank(text[i])) {
                ++i;
            } else {
                break;
            }
        }
    };
    takeDigits();
    if (i < n && text[i] == QLatin1Char('.')) {
        out += '.';
        ++i;
        takeDigits();
    }
    if (!digits) {
        return 0;
    }
    // An exponent counts only when digits follow it.
    if (i < n && (text[i].toUpper() == QLatin1Char('E') || text[i].toUpper() == QLatin1Char('D'))) {
        qsizetype j = i + 1;
        std::string exponent = "e";
        while (skipInnerBlanks && j < n && IsBlank(text[j])) {
            ++j;
        }
        if (j < n && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-'))) {
            exponent += static_cast<char>(text[j].unicode());
            ++j;
        }
        bool expDigits = false;
        while (j < n && (IsDigit(text[j]) || (skipInnerBlanks && IsBlank(text[j])))) {
            if (IsDigit(text[j])) {
                exponent += static_cast<char>(text[j].unicode());
                expDigits = true;
            }
            ++j;
        }
        if (expDigits) {
            out += exponent;
            i = j;
        }
    }
    return i;
}

// Whether the number's first nonzero digit stands left of the decimal point, once the
// exponent is applied: an out-of-range result is then an overflow, otherwise an underflow.
// The exponent's sign alone cannot tell: 1000e-1 is large, 0.001e1 small.
bool AtLeastOne(const std::string& ascii) {
    std::int64_t integerDigits = 0;
    std::int64_t firstNonzero = -1; // digits before the first nonzero one
    std::int64_t digitCount = 0;
    std::size_t i = ascii.empty() || ascii[0] != '-' ? 0 : 1;
    for (; i < ascii.size() && ascii[i] != 'e'; ++i) {
        if (ascii[i] == '.') {
            integerDigits = digitCount;
            continue;
        }
        if (firstNonzero < 0 && ascii[i] != '0') {
            firstNonzero = digitCount;
        }
        ++digitCount;
    }
    if (ascii.find('.') == std::string::npos) {
        integerDigits = digitCount;
    }
    // Saturated far past any count of digits, where only the exponent's sign still matters.
    constexpr std::int64_t kCap = 1'000'000'000'000;
    std::int64_t exponent = 0;
    bool negativeExponent = false;
    if (i < ascii.size()) {
        ++i;
        if (i < ascii.size() && (ascii[i] == '-' || ascii[i] == '+')) {
            negativeExponent = ascii[i] == '-';
            ++i;
        }
        for (; i < ascii.size(); ++i) {
            exponent = std::min(kCap, exponent * 10 + (ascii[i] - '0'));
        }
    }
    if (firstNonzero < 0) {
        return false;
    }
    // The power of ten of the first nonzero digit.
    const std::int64_t power =
        integerDigits - 1 - firstNonzero + (negativeExponent ? -exponent : exponent);
    return power >= 0;
}

double ToDouble(const std::string& ascii) {
    double value = 0;
    const auto [ptr, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // from_chars leaves value alone on overflow and underflow; tell them apart.
        const bool negative = !ascii.empty() && ascii[0] == '-';
        if (!AtLeastOne(ascii)) {
            return negative ? -0.0 : 0.0;
        }
        return negative ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();
    }
    (void)ptr;
    return value;
}

} // namespace

double LeadingNumber(QStringView text) {
    std::string ascii;
    if (ScanNumber(text, true, ascii) == 0) {
        return 0;
    }
    return ToDouble(ascii);
}

std::optional<std::int32_t> WholeNumberToInt32(QStringView text) {
    std::string ascii;
    qsizetype used = ScanNumber(text, false, ascii);
    if (used == 0) {
        return std::nullopt;
    }
    while (used < text.size() && IsBlank(text[used])) {
        ++used;
    }
    if (used != text.size()) {
        return std::nullopt;
    }
    return RoundHalfEvenToInt32(ToDouble(ascii));
}

QString ShortestDecimal(float value) {
    char buffer[64];
    // Plain digits, never an exponent: a box or a screen reader shows 100000000, not 1e+08.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

} // namespace morva
