#include "problem/fresh_pages.h"

#include "problem/part_pool.h"

#include <algorithm>
#include <cstdint>
#include <sys/mman.h>
#include <vector>

namespace morva::file_internal {

namespace {

// The smallest page size: a larger page is touched more often than it needs, never missed.
constexpr std::uintptr_t kPage = 4096;
constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
// Small pages are touched in runs of this much: short enough to share out evenly.
constexpr std::uintptr_t kRun = std::uintptr_t{256} << 10;

struct Range {
    std::uintptr_t from;
    std::uintptr_t to;
};

// The huge pages that fit whole in [start, stop); empty, at stop, when none does.
Range HugeSpan(std::uintptr_t start, std::uintptr_t stop) {
    const std::uintptr_t from = std::min((start + kHuge - 1) & ~(kHuge - 1), stop);
    return {from, std::max(stop & ~(kHuge - 1), from)};
}

} // namespace

void AdviseHugePages(const void* data, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const Range huge = HugeSpan(start, start + bytes);
    if (huge.to > huge.from) {
        ::madvise(reinterpret_cast<void*>(huge.from), huge.to - huge.from, MADV_HUGEPAGE);
    }
#else
    (void)data;
    (void)bytes;
#endif
}

// The first touch of a page fresh from the system (a fault, the kernel zeroing the page)
// costs more than the reader's parse, and the vector's own zeroing runs on one thread: the
// threads take the faults first, together. Pages already in memory (what the heap kept from
// a result freed before) are left alone: touching them gains nothing. A huge page wholly
// fresh is one item, its zeroing the longest; the other fresh pages go in short runs.
void TouchFreshPages(unsigned threads, void* data, std::size_t bytes) {
    if (bytes == 0) {
        return;
    }
    const auto first = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t start = first & ~(kPage - 1);
    const std::uintptr_t stop = first + bytes;
    std::vector<unsigned char> there((stop - start + kPage - 1) / kPage);
    if (::mincore(reinterpret_cast<void*>(start), stop - start, there.data()) != 0) {
        std::fill(there.begin(), there.end(), static_cast<unsigned char>(0));
    }
    const auto isFresh = [&](std::uintptr_t page) {
        return (there[(page - start) / kPage] & 1u) == 0;
    };
    const auto freshPages = [&](std::uintptr_t from, std::uintptr_t to) {
        std::uintptr_t count = 0;
        for (std::uintptr_t p = from; p < to; p += kPage) {
            count += isFresh(p) ? 1u : 0u;
        }
        return count;
    };
    std::vector<Range> items; // the huge pages first, so that no thread ends on one
    std::vector<Range> runs;
    const auto addRuns = [&](std::uintptr_t from, std::uintptr_t to) {
        for (std::uintptr_t p = from; p < to; p += kRun) {
            const std::uintptr_t end = std::min(p + kRun, to);
            if (freshPages(p, end) != 0) {
                runs.push_back({p, end});
            }
        }
    };
    const Range huge = HugeSpan(start, stop);
    addRuns(start, huge.from);
    for (std::uintptr_t p = huge.from; p < huge.to; p += kHuge) {
        if (freshPages(p, p + kHuge) == kHuge / kPage) {
            items.push_back({p, p + kHuge});
        } else {
            addRuns(p, p + kHuge); // small pages already there: no huge page can come
        }
    }
    addRuns(huge.to, stop);
    items.insert(items.end(), runs.begin(), runs.end());
    RunParts(threads, static_cast<unsigned>(items.size()), [&](unsigned k) {
        for (std::uintptr_t p = items[k].from; p < items[k].to; p += kPage) {
            if (isFresh(p)) {
                // The first page may begin before the range: its byte is the range's first.
                *reinterpret_cast<volatile char*>(std::max(p, first)) = 0;
            }
        }
    });
}

} // namespace morva::file_internal
