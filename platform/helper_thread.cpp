#include "platform/helper_thread.h"

namespace morva {

void LeaveProcessor(int cpu) {
    if (cpu < 0 || sched_getcpu() != cpu) {
        return;
    }
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
        return;
    }
    cpu_set_t others = allowed;
    CPU_CLR(static_cast<unsigned>(cpu), &others);
    // Taking the processor away moves the thread at once; giving it back moves nothing.
    if (CPU_COUNT(&others) > 0 && sched_setaffinity(0, sizeof others, &others) == 0) {
        sched_setaffinity(0, sizeof allowed, &allowed);
    }
}

} // namespace morva
