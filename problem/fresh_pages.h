#pragma once

// The reader's result is large and written once: how its memory is backed and first touched.
#include <cstddef>

namespace morva::file_internal {

// Asks for huge pages under the part of [data, data + bytes) they fit in whole: far fewer
// faults, and the kernel zeroes them faster. Only a hint.
void AdviseHugePages(const void* data, std::size_t bytes);

// Takes the first-touch faults of the pages of [data, data + bytes) that are not in memory
// yet, on the calling thread and up to threads - 1 helpers, writing a zero byte a page and
// nothing outside the range; pages already in memory keep their bytes. For memory whose
// contents do not matter yet, such as a vector's capacity before its elements are made.
void TouchFreshPages(unsigned threads, void* data, std::size_t bytes);

} // namespace morva::file_internal
