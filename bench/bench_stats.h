#pragma once

// Medians and ranges of interleaved runs, and the cores they ran on: every benchmark's figures.

#include <algorithm>
#include <cstdio>
#include <sched.h>
#include <unistd.h>
#include <vector>

namespace morva::bench {

struct Summary {
    double median = 0;
    double min = 0;
    double max = 0;
};

inline Summary Summarise(std::vector<double> values) {
    Summary s;
    if (values.empty()) {
        return s;
    }
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    s.median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    s.min = values.front();
    s.max = values.back();
    return s;
}

// The processors this process may run on (taskset narrows them).
inline int UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : -1;
}

// The processors usable, and those online.
inline void PrintCores() {
    std::printf("cores: %d usable of %ld online\n", UsableCores(), sysconf(_SC_NPROCESSORS_ONLN));
}

inline void PrintRow(const char* label, const Summary& s, const char* unit) {
    std::printf("  %-34s median %8.2f %s   min-max %8.2f - %8.2f\n", label, s.median, unit, s.min,
                s.max);
}

} // namespace morva::bench
