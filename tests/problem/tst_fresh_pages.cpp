/*
 * Checks that TouchFreshPages brings a whole byte range into memory without changing a byte in it
 * or beside it. A row gives the range's offset, its length and which of its pages are present
 * beforehand. The test fills those pages and a guard page on either side with known bytes, leaves
 * the other pages untouched, and calls AdviseHugePages and then TouchFreshPages. It asks the
 * system which pages are resident before it reads the bytes back, because reading a page could
 * itself bring it in.
 */
#include "problem/fresh_pages.h"

#include <QtTest>
#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

using morva::file_internal::AdviseHugePages;
using morva::file_internal::TouchFreshPages;

namespace {

// Has to equal the system's page size, since mincore reports one byte for each system page.
constexpr std::size_t kPage = 4096;
constexpr std::size_t kHuge = std::size_t{2} << 20;
constexpr unsigned char kInside = 0x5a;  // bytes of the range already in memory
constexpr unsigned char kOutside = 0xa5; // bytes around the range

// An anonymous mapping, fresh from the system, with a start on a huge-page boundary.
class FreshMapping {
public:
    // The extra huge page leaves room for base() to move the start up to the next boundary and
    // still have the asked bytes behind it.
    explicit FreshMapping(std::size_t bytes) : size_(bytes + kHuge) {
        void* p =
            ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // MAP_FAILED is not a null pointer, so it is turned into one for ok() and the destructor
        // to test.
        map_ = p == MAP_FAILED ? nullptr : static_cast<unsigned char*>(p);
    }
    // A copy would unmap the same memory a second time.
    FreshMapping(const FreshMapping&) = delete;
    FreshMapping& operator=(const FreshMapping&) = delete;
    ~FreshMapping() {
        if (map_ != nullptr) {
            ::munmap(map_, size_);
        }
    }
    unsigned char* base() const {
        const auto at = reinterpret_cast<std::uintptr_t>(map_);
        // Rounds up to a multiple of 2 MiB: a mapping at 0x201000 gives 0x400000, which is
        // 0x1ff000 bytes in. An address already on the boundary stays put.
        return map_ + (((at + kHuge - 1) & ~(kHuge - 1)) - at);
    }
    bool ok() const { return map_ != nullptr; }

private:
    std::size_t size_;
    unsigned char* map_;
};

// Whether each page of [from, to) is in memory.
std::vector<bool> Resident(const unsigned char* from, const unsigned char* to) {
    // mincore takes only a start on a page boundary, though the length may end inside a page.
    const auto start = reinterpret_cast<std::uintptr_t>(from) & ~(kPage - 1);
    const auto stop = reinterpret_cast<std::uintptr_t>(to);
    std::vector<unsigned char> there((stop - start + kPage - 1) / kPage);
    if (::mincore(reinterpret_cast<void*>(start), stop - start, there.data()) != 0) {
        // An empty result fails the caller's comparison with the page count.
        return {};
    }
    std::vector<bool> resident;
    for (const unsigned char c : there) {
        // Only the lowest bit of each byte has a defined meaning in mincore's answer.
        resident.push_back((c & 1u) != 0);
    }
    return resident;
}

} // namespace

class TestFreshPages : public QObject {
    Q_OBJECT

private slots:
    void touchesEachFreshPageAndNoByteOutside_data() {
        QTest::addColumn<qulonglong>("offset"); // of the range, from a huge-page boundary
        QTest::addColumn<qulonglong>("bytes");
        QTest::addColumn<QString>("there"); // which of its pages are in memory before
        const auto row = [](const char* name, std::size_t offset, std::size_t bytes,
                            const char* there) {
            QTest::newRow(name) << qulonglong{offset} << qulonglong{bytes}
                                << QString::fromLatin1(there);
        };
        row("within one page", 100, 200, "none");
        row("huge pages whole, fresh", 0, 4 * kHuge, "none");
        row("huge pages and small ones at both ends, fresh", kPage + 24,
            2 * kHuge + 5 * kPage + 100, "none");
        row("all there, both ends inside pages", 4000, kHuge + 9000, "all");
        row("the first half there", 24, 3 * kHuge, "first half");
        row("every other page there", 24, kHuge + 40 * kPage, "alternate");
    }
    void touchesEachFreshPageAndNoByteOutside() {
        QFETCH(qulonglong, offset);
        QFETCH(qulonglong, bytes);
        QFETCH(QString, there);
        const FreshMapping mapping(offset + bytes + 2 * kPage);
        QVERIFY(mapping.ok());
        // A page of outside bytes before the range's first page; the range; a page after.
        unsigned char* const first = mapping.base() + kPage + offset;
        unsigned char* const stop = first + bytes;
        const auto pageOf = [](unsigned char* p) {
            return reinterpret_cast<unsigned char*>(reinterpret_cast<std::uintptr_t>(p) &
                                                    ~(kPage - 1));
        };
        unsigned char* const firstPage = pageOf(first);
        std::memset(firstPage - kPage, kOutside, kPage);
        // Counting from the last byte, stop - 1, keeps a range that ends exactly on a page
        // boundary from claiming the page after it.
        unsigned char* const afterPages = pageOf(stop - 1) + kPage;
        std::memset(afterPages, kOutside, kPage);
        const std::size_t pages = static_cast<std::size_t>(afterPages - firstPage) / kPage;
        std::vector<bool> wasThere(pages);
        for (std::size_t k = 0; k < pages; ++k) {
            wasThere[k] = there == QLatin1String("all") ||
                          (there == QLatin1String("first half") && k < pages / 2) ||
                          (there == QLatin1String("alternate") && k % 2 == 0);
            // A page that is to be fresh must not be written or read here, or it would already be
            // mapped when TouchFreshPages runs.
            if (wasThere[k]) {
                unsigned char* const page = firstPage + k * kPage;
                // The first and last page can hold bytes of both kinds, so the choice is made byte
                // by byte.
                for (unsigned char* p = page; p < page + kPage; ++p) {
                    *p = p >= first && p < stop ? kInside : kOutside;
                }
            }
        }

        AdviseHugePages(first, bytes);
        TouchFreshPages(4, first, bytes);

        // Has to come before the byte checks below, whose reads could map a missed page and hide
        // the miss.
        const std::vector<bool> resident = Resident(first, stop);
        QCOMPARE(resident.size(), pages);
        for (std::size_t k = 0; k < pages; ++k) {
            QVERIFY2(resident[k], qPrintable(QStringLiteral("page %1 of %2").arg(k).arg(pages)));
            const unsigned char* const page = firstPage + k * kPage;
            for (const unsigned char* p = page; p < page + kPage; ++p) {
                const bool inside = p >= first && p < stop;
                // A page that was there keeps its bytes; a fresh one reads as the system's zeroes.
                const unsigned char want = !wasThere[k] ? 0 : inside ? kInside : kOutside;
                if (*p != want) {
                    QFAIL(qPrintable(QStringLiteral("page %1, byte %2: %3, not %4")
                                         .arg(k)
                                         .arg(p - page)
                                         .arg(*p)
                                         .arg(want)));
                }
            }
        }
        // The guard pages were filled whole, so a write just outside the range's pages shows here.
        for (const unsigned char* p = firstPage - kPage; p < firstPage; ++p) {
            QCOMPARE(*p, kOutside);
        }
        for (const unsigned char* p = afterPages; p < afterPages + kPage; ++p) {
            QCOMPARE(*p, kOutside);
        }
    }
};

QTEST_APPLESS_MAIN(TestFreshPages)
#include "tst_fresh_pages.moc"
