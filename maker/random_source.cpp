#include "maker/random_source.h"

#include <chrono>
#include <dlfcn.h>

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

ClockRandomSource::ClockRandomSource()
    : source_(
          static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()),
          CoarseClock{}) {}

} // namespace morva
