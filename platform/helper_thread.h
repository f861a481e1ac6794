#pragma once

#include <sched.h>
#include <thread>
#include <utility>

namespace morva {

// Moves the calling thread off processor cpu when it was placed there, and leaves it free to
// go anywhere afterwards. The kernel may put a new thread on the processor of the thread that
// made it and let the two take turns for several milliseconds before it moves either to an
// idle one.
void LeaveProcessor(int cpu);

// A thread that runs body once it has left the processor of the thread that starts it, so
// that neither waits for the other. Throws std::system_error as std::thread does.
template <typename Body> std::thread StartHelperThread(Body body) {
    const int maker = sched_getcpu();
    return std::thread([maker, body = std::move(body)]() mutable {
        LeaveProcessor(maker);
        body();
    });
}

} // namespace morva
