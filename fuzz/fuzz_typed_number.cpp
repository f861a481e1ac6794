// Any text typed into a number box. LeadingNumber must agree with the C library's strtod on
// the same text once the blanks it skips are taken out, and WholeNumberToInt32 with a slow
// reading of its own rule; neither may crash.
#include "fuzz/fuzz_entry.h"
#include "platform/typed_number.h"

#include <QString>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

namespace {

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\u3000';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The text as the C library can read it: an exponent's letter becomes e (D included), and
// every character that is not plain ASCII (and NUL, which would end the C string) becomes
// one that ends a number.
std::string Ascii(const QString& text, bool dropBlanks) {
    std::string out;
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (dropBlanks && IsBlank(c)) {
            continue;
        }
        if (c == 0 || c >= 0x80) {
            out += '#';
        } else if (c == u'd' || c == u'D' || c == u'E') {
            out += 'e';
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// strtod on the text with every blank taken out, which is what skipping blanks anywhere in
// the number amounts to. Where strtod reads more than a typed number may, the answer is
// what the typed number stops at: leading \v or \f, "inf", "nan" and other words are no
// number (0); a hexadecimal "0x..." is its "0".
double ReferenceLeading(const QString& text) {
    std::string s = Ascii(text, true);
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        ++i;
    }
    if (i >= s.size() || !(IsDigit(s[i]) || s[i] == '.')) {
        return 0.0;
    }
    if (s[i] == '0' && i + 1 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        s.resize(i + 1);
    }
    return std::strtod(s.c_str(), nullptr);
}

// The whole-text rule, literally: blanks around, then all of the rest one number (sign,
// digits with at most one point and at least one digit, an exponent only with digits),
// read as a double, rounded to the nearest integer with halves to even, kept if it fits.
std::optional<std::int32_t> ReferenceWhole(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text[begin].unicode())) {
        ++begin;
    }
    while (end > begin && IsBlank(text[end - 1].unicode())) {
        --end;
    }
    const std::string s = Ascii(text.mid(begin, end - begin), false);

    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        ++i;
    }
    std::size_t digits = 0;
    while (i < s.size() && IsDigit(s[i])) {
        ++i;
        ++digits;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsDigit(s[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0) {
        return std::nullopt;
    }
    if (i < s.size() && s[i] == 'e') {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            ++i;
        }
        std::size_t exponentDigits = 0;
        while (i < s.size() && IsDigit(s[i])) {
            ++i;
            ++exponentDigits;
        }
        if (exponentDigits == 0) {
            return std::nullopt;
        }
    }
    if (i != s.size()) {
        return std::nullopt;
    }

    const double value = std::strtod(s.c_str(), nullptr);
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    double rounded = std::floor(value);
    const double fraction = value - rounded;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(rounded, 2.0) != 0.0)) {
        rounded += 1.0;
    }
    if (rounded < -2147483648.0 || rounded > 2147483647.0) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(rounded);
}

[[noreturn]] void Fail(const char* what, const QString& text, double got, double expected) {
    std::fprintf(stderr, "%s: \"%s\": got %.17g, expected %.17g\n", what, text.toUtf8().constData(),
                 got, expected);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    const double leading = morva::LeadingNumber(text);
    const double expectedLeading = ReferenceLeading(text);
    // Equal as values and in the sign of a zero.
    if (!(leading == expectedLeading) || std::signbit(leading) != std::signbit(expectedLeading)) {
        Fail("LeadingNumber", text, leading, expectedLeading);
    }

    const auto whole = morva::WholeNumberToInt32(text);
    const auto expectedWhole = ReferenceWhole(text);
    if (whole != expectedWhole) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        Fail("WholeNumberToInt32", text, whole ? *whole : nan,
             expectedWhole ? *expectedWhole : nan);
    }
    // A text that converts whole is a number from its first character, so its leading value
    // rounds to the same integer.
    if (whole && std::nearbyint(leading) != static_cast<double>(*whole)) {
        Fail("leading and whole", text, leading, *whole);
    }
    return 0;
}
