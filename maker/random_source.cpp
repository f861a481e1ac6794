#include "maker/random_source.h"

#include <chrono>
#include <cstdio>
#include <dlfcn.h>
#include <fstream>
#include <string>
#include <string_view>

namespace morva {

ClockGettime DirectClockGettime() {
    // Only where the vDSO's timespec is the C library's own: 64-bit time on both sides.
#if defined(__x86_64__) || defined(__aarch64__)
#if defined(__x86_64__)
    const char* const name = "__vdso_clock_gettime";
#else
    const char* const name = "__kernel_clock_gettime";
#endif
    // The vDSO is always loaded where it exists; RTLD_NOLOAD only finds it.
    if (void* vdso = dlopen("linux-vdso.so.1", RTLD_LAZY | RTLD_NOLOAD)) {
        void* entry = dlsym(vdso, name);
        dlclose(vdso);
        if (entry) {
            return reinterpret_cast<ClockGettime>(entry);
        }
    }
#endif
    return &clock_gettime;
}

ClockPage CheckClockPage(const void* page, ClockGettime read) {
    // Linux's struct vdso_clock at the start of the page, as recent kernels lay it out: seq,
    // clock_mode, cycle_last, max_cycles, mask, mult, shift, then seconds and nanoseconds for
    // each clock id. Checked here, never assumed: other layouts keep to the vDSO call.
    constexpr std::size_t kCoarseOffset = 0x28 + 16 * CLOCK_MONOTONIC_COARSE;
    const auto* bytes = static_cast<const unsigned char*>(page);
    const ClockPage candidate{reinterpret_cast<const std::uint32_t*>(bytes),
                              reinterpret_cast<const std::int64_t*>(bytes + kCoarseOffset)};
    // A few tries, for a kernel update between the two looks at the word.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::uint32_t before = __atomic_load_n(candidate.sequence, __ATOMIC_ACQUIRE);
        if (before % 2 != 0) {
            continue;
        }
        timespec now{};
        if (read(CLOCK_MONOTONIC_COARSE, &now) != 0) {
            return {};
        }
        const std::int64_t seconds = __atomic_load_n(candidate.coarseSeconds, __ATOMIC_RELAXED);
        const std::int64_t nanoseconds =
            __atomic_load_n(candidate.coarseSeconds + 1, __ATOMIC_RELAXED);
        __atomic_thread_fence(__ATOMIC_ACQUIRE);
        if (__atomic_load_n(candidate.sequence, __ATOMIC_RELAXED) != before) {
            continue;
        }
        if (seconds == now.tv_sec && nanoseconds == now.tv_nsec) {
            return candidate;
        }
        return {};
    }
    return {};
}

ClockPage ProcessClockPage(ClockGettime read) {
    static const ClockPage page = [read]() -> ClockPage {
#if defined(__x86_64__)
        std::ifstream maps("/proc/self/maps");
        std::string line;
        while (std::getline(maps, line)) {
            constexpr std::string_view kName = " [vvar]";
            if (!std::string_view(line).ends_with(kName)) {
                continue;
            }
            unsigned long start = 0;
            unsigned long end = 0;
            if (std::sscanf(line.c_str(), "%lx-%lx", &start, &end) != 2 || end < start + 4096) {
                return {};
            }
            return CheckClockPage(reinterpret_cast<const void*>(start), read);
        }
        return {};
#else
        (void)read;
        return {};
#endif
    }();
    return page;
}

std::uint64_t CoarseClock::ReadAndKeep() {
    timespec now{};
    if (read(CLOCK_MONOTONIC_COARSE, &now) != 0) {
        // The stand-in moves without the page: never keep it.
        lastSequence = 1;
        return static_cast<std::uint64_t>(
            std::chrono::steady_clock::now().time_since_epoch().count());
    }
    lastReading = static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u +
                  static_cast<std::uint64_t>(now.tv_nsec);
    return lastReading;
}

ClockRandomSource::ClockRandomSource()
    : source_(
          static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()),
          CoarseClock{}) {}

} // namespace morva
