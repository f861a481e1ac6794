#pragma once

#include <cstddef>

// operator new as malloc gives it, or failing once as a system out of memory makes it fail.
// Linked into a test executable, it takes the place of the library's for the whole process.
// The address sanitizer keeps operator new to itself: there the failure never comes.
namespace morva::test {

// From now on, the allocation of at least minimum bytes that comes after skip such allocations
// fails, once.
void FailAllocation(long skip, std::size_t minimum = 1);
// Whether the failure came; no further allocation fails either way.
bool AllocationFailed();

} // namespace morva::test
