#pragma once

// The store's records in one array, for comparing whole problems.

#include "problem/step_store.h"

#include <vector>

namespace morva {

inline std::vector<StepRecord> AllRecords(const StepStore& store) {
    std::vector<StepRecord> records;
    records.reserve(static_cast<std::size_t>(store.StepCount()));
    for (const std::span<const StepRecord> piece : store.Pieces()) {
        records.insert(records.end(), piece.begin(), piece.end());
    }
    return records;
}

} // namespace morva
