#include "problem/problem_file.h"

#include "problem/file_internal.h"

#include <array>
#include <charconv>
#include <cstring>
#include <limits>

namespace morva {

namespace file_internal {

namespace {

// The digits of every value below 10000, left-aligned in four bytes, so that a value the
// maker writes costs one load and one store.
struct FourDigits {
    char c[4];
};

constexpr std::array<FourDigits, 10000> MakeDigitTable() {
    std::array<FourDigits, 10000> table{};
    for (int v = 0; v < 10000; ++v) {
        char digits[4] = {};
        int n = 0;
        int rest = v;
        do {
            digits[n++] = static_cast<char>('0' + rest % 10);
            rest /= 10;
        } while (rest != 0);
        for (int i = 0; i < n; ++i) {
            table[static_cast<std::size_t>(v)].c[i] = digits[n - 1 - i];
        }
    }
    return table;
}

constexpr std::array<FourDigits, 10000> kDigits = MakeDigitTable();

inline char* AppendNumber(char* out, std::int32_t value) {
    const auto u = static_cast<std::uint32_t>(value);
    if (u < 10000) {
        std::memcpy(out, kDigits[u].c, 4);
        return out + 1 + (u >= 10) + (u >= 100) + (u >= 1000);
    }
    // 11 characters hold any 32-bit value with its sign.
    return std::to_chars(out, out + 11, value).ptr;
}

} // namespace

char* AppendLine(char* out, const StepRecord& r) {
    out = AppendNumber(out, r.Kind);
    *out++ = ',';
    out = AppendNumber(out, r.Height);
    *out++ = ',';
    out = AppendNumber(out, r.Width);
    *out++ = ',';
    out = AppendNumber(out, r.Left);
    *out++ = ',';
    return AppendNumber(out, r.Top);
}

} // namespace file_internal

std::string FormatStepLine(const StepRecord& record) {
    char line[file_internal::kMaxLineChars + file_internal::kLineSlack];
    char* end = file_internal::AppendLine(line, record);
    return std::string(line, end);
}

std::optional<std::string_view> DropFirstField(std::string_view text) {
    if (text.size() < 2) {
        return std::nullopt;
    }
    const std::size_t comma = text.find(',', 1);
    if (comma == std::string_view::npos) {
        return std::nullopt;
    }
    return text.substr(comma + 1);
}

std::optional<StepRecord> ParseStepLine(std::string_view line) {
    // One pass over the line. A field runs up to the first comma after its first character,
    // as DropFirstField splits it, so each field must be an optional minus sign and digits
    // followed by its separating comma (the last one by the end of the line).
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int32_t fields[5];
    const char* p = line.data();
    const char* const end = p + line.size();
    for (int i = 0; i < 5; ++i) {
        const bool negative = p != end && *p == '-';
        if (negative) {
            ++p;
        }
        const char* const digits = p;
        std::int64_t value = 0;
        while (p != end && static_cast<unsigned>(*p - '0') <= 9) {
            value = value * 10 + (*p - '0');
            if (value > limit) {
                return std::nullopt;
            }
            ++p;
        }
        if (p == digits) {
            return std::nullopt;
        }
        value = negative ? -value : value;
        if (value > std::numeric_limits<std::int32_t>::max()) {
            return std::nullopt;
        }
        fields[i] = static_cast<std::int32_t>(value);
        if (i < 4) {
            if (p == end || *p != ',') {
                return std::nullopt;
            }
            ++p;
        } else if (p != end) {
            return std::nullopt;
        }
    }
    StepRecord r;
    r.Kind = fields[0];
    r.Height = fields[1];
    r.Width = fields[2];
    r.Left = fields[3];
    r.Top = fields[4];
    return r;
}

} // namespace morva
