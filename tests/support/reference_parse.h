#pragma once

// The step-line rule written the slow, literal way: each field is the text before the
// separating comma that DropFirstField finds. The fast parser must agree with it.
#include "problem/problem_file.h"

#include <charconv>

namespace morva {

inline std::optional<std::int32_t> ReferenceField(std::string_view field) {
    if (field.empty() || field.front() == '+') {
        return std::nullopt;
    }
    std::int32_t value = 0;
    const auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (ec != std::errc() || ptr != field.data() + field.size()) {
        return std::nullopt;
    }
    return value;
}

inline std::optional<StepRecord> ReferenceParseStepLine(std::string_view line) {
    std::int32_t fields[5];
    std::string_view rest = line;
    for (int i = 0; i < 4; ++i) {
        const std::optional<std::string_view> after = DropFirstField(rest);
        if (!after) {
            return std::nullopt;
        }
        const auto value = ReferenceField(rest.substr(0, rest.size() - after->size() - 1));
        if (!value) {
            return std::nullopt;
        }
        fields[i] = *value;
        rest = *after;
    }
    const auto top = ReferenceField(rest);
    if (!top) {
        return std::nullopt;
    }
    return StepRecord{fields[0], fields[1], fields[2], *top, fields[3]};
}

} // namespace morva
