/*
 * Outside an address sanitizer build, serves the process's allocations from malloc and free, with
 * a shared countdown that FailAllocation arms, operator new takes down and AllocationFailed reads
 * and disarms.
 */
#include "support/failing_new.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Allocations to let through before the failure; below zero, none fails.
std::atomic<long> gSkip{-1};
std::atomic<std::size_t> gMinimum{1};

} // namespace

namespace morva::test {

void FailAllocation(long skip, std::size_t minimum) {
    // The size goes in first, because setting gSkip arms the failure.
    gMinimum = minimum;
    gSkip = skip;
}

bool AllocationFailed() {
    return gSkip.exchange(-1) < 0;
}

} // namespace morva::test

#if !defined(__SANITIZE_ADDRESS__)
void* operator new(std::size_t size) {
    // With skip 2, the third match finds 0, throws and leaves -1, which disarms it.
    if (gSkip.load() >= 0 && size >= gMinimum.load() && gSkip.fetch_sub(1) == 0) {
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
#endif
