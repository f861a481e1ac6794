#pragma once

// The problem file's reading rule written the slow, literal way over bytes in memory: split
// into lines at CR LF, LF or CR; the first line is dropped whatever it holds; empty lines are
// skipped; every other line must parse and name a drawable shape; at least one record. The
// real reader must agree with it on every input.
#include "problem/problem_file.h"
#include "support/reference_parse.h"

#include <optional>
#include <string_view>
#include <vector>

namespace morva {

inline std::vector<std::string_view> ReferenceLines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (bytes[i] == '\r' || bytes[i] == '\n') {
            lines.push_back(bytes.substr(start, i - start));
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                ++i;
            }
            ++i;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < bytes.size()) {
        lines.push_back(bytes.substr(start));
    }
    return lines;
}

inline std::optional<std::vector<StepRecord>> ReferenceReadStepRecords(std::string_view bytes) {
    const std::vector<std::string_view> lines = ReferenceLines(bytes);
    if (lines.empty()) {
        return std::nullopt;
    }
    std::vector<StepRecord> records;
    for (std::size_t n = 1; n < lines.size(); ++n) {
        if (lines[n].empty()) {
            continue;
        }
        const std::optional<StepRecord> r = ReferenceParseStepLine(lines[n]);
        if (!r || r->Kind < 0 || r->Kind > 5 || r->Height < 0 || r->Width < 0) {
            return std::nullopt;
        }
        records.push_back(*r);
    }
    if (records.empty()) {
        return std::nullopt;
    }
    return records;
}

} // namespace morva
