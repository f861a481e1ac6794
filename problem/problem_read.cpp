// The reader: one pass over the bytes into a vector sized from the file, or, for a large
// file, the file cut at line ends into a few parts a thread, each part's lines counted and then
// parsed straight into its place in the result.
#include "problem/file_internal.h"
#include "problem/fresh_pages.h"
#include "problem/part_pool.h"
#include "problem/problem_file.h"

#include <QFile>
#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <new>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define MORVA_WIDE_LINES 1
#endif

namespace morva {

namespace {

using file_internal::AdviseHugePages;
using file_internal::Fd;
using file_internal::IsDrawable;
using file_internal::RunParts;
using file_internal::TouchFreshPages;

#ifdef MORVA_READ_CHUNK_BYTES
// A small build-time chunk puts the seams between reads and between threads' parts where a
// fuzzer's short inputs reach them.
constexpr std::size_t kReadChunk = MORVA_READ_CHUNK_BYTES;
constexpr std::size_t kPartChunk = MORVA_READ_CHUNK_BYTES;
constexpr std::uint64_t kMinBytesPerThread = 4 * MORVA_READ_CHUNK_BYTES;
constexpr unsigned kMaxThreads = 3; // three parts have every kind of seam; more only cost time
#else
constexpr std::size_t kReadChunk = std::size_t{1} << 20;
constexpr std::size_t kPartChunk = std::size_t{256} << 10;
// Below this a thread costs more to start than it saves.
constexpr std::uint64_t kMinBytesPerThread = std::uint64_t{2} << 20;
constexpr unsigned kMaxThreads = 64;
#endif
constexpr unsigned kPartsPerThread = 4;
// How far a cut between parts first looks for a line end.
constexpr std::uint64_t kCutLook = 4096;
constexpr std::uint64_t kMaxRecords = std::numeric_limits<std::int32_t>::max();

// The fast line parser looks at most this far ahead of a line's start.
constexpr std::ptrdiff_t kFastSpan = 64;

inline bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

inline unsigned DigitOf(char c) {
    return static_cast<unsigned>(static_cast<unsigned char>(c)) - unsigned{'0'};
}

// read(2) into a page-aligned buffer runs several times faster than into one that starts
// inside a page.
class PageBuffer {
public:
    explicit PageBuffer(std::size_t size)
        : size_(size), data_(static_cast<char*>(::operator new (size, std::align_val_t{kAlign}))) {}
    PageBuffer(const PageBuffer&) = delete;
    PageBuffer& operator=(const PageBuffer&) = delete;
    ~PageBuffer() { ::operator delete (data_, std::align_val_t{kAlign}); }
    char* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    static constexpr std::size_t kAlign = 4096;
    std::size_t size_;
    char* data_;
};

// Up to size bytes at offset (or at the file position when offset < 0); 0 at the end.
ssize_t ReadSome(int fd, char* buffer, std::size_t size, std::int64_t offset) {
    for (;;) {
        const ssize_t n = offset < 0 ? ::read(fd, buffer, size)
                                     : ::pread(fd, buffer, size, static_cast<off_t>(offset));
        if (n >= 0 || errno != EINTR) {
            return n;
        }
    }
}

// Calls piece(data, size) for the bytes [from, to) in buffer-sized pieces. False when a read
// fails, the file ends early, or piece returns false.
template <typename Piece>
bool ForEachPiece(int fd, std::uint64_t from, std::uint64_t to, const PageBuffer& buffer,
                  Piece&& piece) {
    while (from < to) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), to - from));
        const ssize_t n = ReadSome(fd, buffer.data(), want, static_cast<std::int64_t>(from));
        if (n <= 0 || !piece(buffer.data(), static_cast<std::size_t>(n))) {
            return false;
        }
        from += static_cast<std::uint64_t>(n);
    }
    return true;
}

// The leading digits of the eight bytes at p: how many (0 to 8) and, when fewer than eight,
// their value. Eight bytes at a time, without a branch per digit: field lengths vary from
// line to line, and a loop per digit mispredicts on every line.
[[gnu::always_inline, maybe_unused]] inline unsigned LeadingDigits(const char* p,
                                                                   std::uint32_t& value) {
    std::uint64_t bytes;
    std::memcpy(&bytes, p, 8);
    const std::uint64_t t = bytes ^ 0x3030303030303030u; // digits become 0..9
    // A byte's high bit marks a non-digit; a carry out of a non-digit byte only disturbs
    // bytes after it, and only the first non-digit counts.
    const std::uint64_t marks = ((t + 0x7676767676767676u) | t) & 0x8080808080808080u;
    if (marks == 0) {
        return 8;
    }
    const auto n = static_cast<unsigned>(std::countr_zero(marks)) / 8;
    if (n == 0) {
        return 0;
    }
    // The n digits moved to the top, first digit highest, then combined in pairs, fours
    // and the eight at once.
    std::uint64_t d = t << (64 - 8 * n);
    d = (d * 10 + (d >> 8)) & 0x00FF00FF00FF00FFu;
    d = (d * 100 + (d >> 16)) & 0x0000FFFF0000FFFFu;
    d = (d * 10000 + (d >> 32)) & 0xFFFFFFFFu;
    value = static_cast<std::uint32_t>(d);
    return n;
}

// One whole data line starting at p, with kFastSpan bytes readable from p; the usual line
// of five fields of fewer than eight digits. Returns the line end it stops at, or nullptr
// when the line is anything else (long fields, a fault, no line end near): the careful
// parser then decides.
#if defined(__SSE2__)
// len bytes at p: an optional minus sign, then one to seven digits. The length is known
// from the separators, so the digits are checked and combined eight bytes at a time, and
// the values of up to four digits that the writers produce skip the last step.
[[gnu::always_inline]] inline bool ShortField(const char* p, unsigned len, std::int32_t& out) {
    const bool negative = *p == '-';
    p += negative;
    len -= negative;
    std::uint64_t bytes;
    std::memcpy(&bytes, p, 8);
    const std::uint64_t t = bytes ^ 0x3030303030303030u; // digits become 0..9
    // A byte's high bit marks a non-digit; a carry out of a non-digit byte only disturbs
    // the bytes after it.
    const std::uint64_t marks = ((t + 0x7676767676767676u) | t) & 0x8080808080808080u;
    // The field's bytes moved to the top, first digit highest, then combined in pairs and
    // fours (and the eight at once for a longer field).
    const unsigned shift = (64 - 8 * len) & 63;
    std::uint64_t d = t << shift;
    d = (d * 10 + (d >> 8)) & 0x00FF00FF00FF00FFu;
    d = (d * 100 + (d >> 16)) & 0x0000FFFF0000FFFFu;
    std::uint32_t v;
    if (len <= 4) {
        v = static_cast<std::uint32_t>(d >> 32);
    } else {
        v = static_cast<std::uint32_t>((d * 10000 + (d >> 32)) & 0xFFFFFFFFu);
    }
    out = negative ? -static_cast<std::int32_t>(v) : static_cast<std::int32_t>(v);
    return ((marks << shift) == 0) & (len - 1 < 7u);
}

inline std::uint32_t ByteMask(__m128i v) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(v));
}

// The separators of the first 32 bytes are found at once, so that the five fields are read
// side by side rather than each waiting for the length of the one before.
[[gnu::always_inline]] inline const char* FastLine(const char* p, StepRecord& out) {
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const std::uint32_t ends =
        ByteMask(_mm_or_si128(_mm_cmpeq_epi8(lo, cr), _mm_cmpeq_epi8(lo, lf))) |
        ByteMask(_mm_or_si128(_mm_cmpeq_epi8(hi, cr), _mm_cmpeq_epi8(hi, lf))) << 16;
    if (ends == 0) {
        return nullptr;
    }
    const auto lineEnd = static_cast<unsigned>(std::countr_zero(ends));
    // The commas before the line end; c1 to c3 drop the first, second and third.
    const std::uint32_t c0 =
        (ByteMask(_mm_cmpeq_epi8(lo, comma)) | ByteMask(_mm_cmpeq_epi8(hi, comma)) << 16) &
        ((std::uint32_t{1} << lineEnd) - 1);
    const std::uint32_t c1 = c0 & (c0 - 1);
    const std::uint32_t c2 = c1 & (c1 - 1);
    const std::uint32_t c3 = c2 & (c2 - 1);
    if (c3 == 0 || (c3 & (c3 - 1)) != 0) {
        return nullptr; // not exactly four
    }
    const auto a0 = static_cast<unsigned>(std::countr_zero(c0));
    const auto a1 = static_cast<unsigned>(std::countr_zero(c1));
    const auto a2 = static_cast<unsigned>(std::countr_zero(c2));
    const auto a3 = static_cast<unsigned>(std::countr_zero(c3));
    std::int32_t f[5] = {};
    // All five are parsed, with no branch between them: & rather than &&.
    const auto parsed = [&](const char* at, unsigned length, std::int32_t& value) {
        return static_cast<unsigned>(ShortField(at, length, value));
    };
    const unsigned ok = parsed(p, a0, f[0]) & parsed(p + a0 + 1, a1 - a0 - 1, f[1]) &
                        parsed(p + a1 + 1, a2 - a1 - 1, f[2]) &
                        parsed(p + a2 + 1, a3 - a2 - 1, f[3]) &
                        parsed(p + a3 + 1, lineEnd - a3 - 1, f[4]);
    if (ok == 0) {
        return nullptr;
    }
    out = StepRecord{f[0], f[1], f[2], f[4], f[3]};
    return p + lineEnd;
}
#else
inline const char* FastLine(const char* p, StepRecord& out) {
    std::int32_t f[5] = {};
    for (int i = 0; i < 5; ++i) {
        const bool negative = *p == '-';
        p += negative;
        std::uint32_t v = 0;
        const unsigned n = LeadingDigits(p, v);
        if (n == 0 || n == 8) {
            return nullptr;
        }
        p += n;
        f[i] = negative ? -static_cast<std::int32_t>(v) : static_cast<std::int32_t>(v);
        if (i < 4) {
            if (*p != ',') {
                return nullptr;
            }
            ++p;
        } else if (!IsLineEnd(*p)) {
            return nullptr;
        }
    }
    out = StepRecord{f[0], f[1], f[2], f[4], f[3]};
    return p;
}
#endif

#if defined(MORVA_WIDE_LINES)
#define MORVA_WIDE_TARGET __attribute__((target("avx2,bmi,bmi2,popcnt")))

static_assert(offsetof(StepRecord, Kind) == 0 && offsetof(StepRecord, Height) == 4 &&
                  offsetof(StepRecord, Width) == 8 && offsetof(StepRecord, Top) == 12 &&
                  offsetof(StepRecord, Left) == 16,
              "a record is stored as a vector of its first four values and the fifth");

// The line the maker writes, taken whole with AVX2: a one-digit kind, then four fields of one
// to four digits. Each field's digits are moved right-aligned into four bytes of their own
// and all four are combined at once. Anything else (a sign, a longer field) returns nullptr
// for FastLine to try.
[[gnu::always_inline]] MORVA_WIDE_TARGET inline const char* WideLine(const char* p,
                                                                     StepRecord& out) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const std::uint32_t ends = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\r')),
                                             _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\n')))));
    const unsigned lineEnd = _tzcnt_u32(ends); // 32 without one: the lengths then fail
    const std::uint32_t line = _bzhi_u32(~0u, lineEnd);
    const __m256i t = _mm256_sub_epi8(v, _mm256_set1_epi8('0'));
    const auto digits = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(t, _mm256_set1_epi8(9)), t)));
    const std::uint32_t commas = static_cast<std::uint32_t>(_mm256_movemask_epi8(
                                     _mm256_cmpeq_epi8(v, _mm256_set1_epi8(',')))) &
                                 line;
    // Only digits and commas, four commas, the first after the one-digit kind.
    if ((((digits | commas) & line) != line) | (_mm_popcnt_u32(commas) != 4u) |
        ((commas & 3u) != 2u)) {
        return nullptr;
    }
    const std::uint32_t c1 = _blsr_u32(commas);
    const std::uint32_t c2 = _blsr_u32(c1);
    const unsigned a1 = _tzcnt_u32(c1);
    const unsigned a2 = _tzcnt_u32(c2);
    const unsigned a3 = _tzcnt_u32(_blsr_u32(c2));
    if (((a1 - 3) | (a2 - a1 - 2) | (a3 - a2 - 2) | (lineEnd - a3 - 2)) >= 4u) {
        return nullptr; // a field of no digits or of more than four
    }
    // The fields in record order (height, width, top, left): the bytes of each one's end,
    // then of each one's start.
    const std::uint64_t bounds = (a1 | a2 << 8 | lineEnd << 16 | a3 << 24) |
                                 std::uint64_t{2u | (a1 + 1) << 8 | (a3 + 1) << 16 | (a2 + 1) << 24}
                                     << 32;
    const __m128i b = _mm_cvtsi64_si128(static_cast<long long>(bounds));
    const __m128i lastAt =
        _mm_shuffle_epi8(b, _mm_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3));
    const __m128i firstAt =
        _mm_shuffle_epi8(b, _mm_setr_epi8(4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7));
    const __m128i at = _mm_add_epi8(
        lastAt, _mm_setr_epi8(-4, -3, -2, -1, -4, -3, -2, -1, -4, -3, -2, -1, -4, -3, -2, -1));
    // A set high bit makes the shuffle give 0: bytes before the field, and bytes of the
    // other 16-byte half (the shuffle takes from within each half only).
    const __m128i outside = _mm_cmpgt_epi8(firstAt, at);
    const __m128i fromLow = _mm_or_si128(_mm_adds_epu8(at, _mm_set1_epi8(0x70)), outside);
    const __m128i fromHigh = _mm_or_si128(_mm_subs_epi8(at, _mm_set1_epi8(16)), outside);
    const __m256i picked = _mm256_shuffle_epi8(
        v, _mm256_inserti128_si256(_mm256_castsi128_si256(fromLow), fromHigh, 1));
    const __m128i fields = _mm_subs_epu8(
        _mm_or_si128(_mm256_castsi256_si128(picked), _mm256_extracti128_si256(picked, 1)),
        _mm_set1_epi8('0'));
    const __m128i pairs = _mm_maddubs_epi16(fields, _mm_set1_epi16(0x010a));  // 10a + b
    const __m128i values = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00010064)); // 100ab + cd
    // Stored in the pieces it is copied in: a copy that spans two stores waits for both.
    const __m128i head =
        _mm_or_si128(_mm_slli_si128(values, 4), _mm_cvtsi32_si128(static_cast<int>(DigitOf(p[0]))));
    std::memcpy(static_cast<void*>(&out), &head, 16);
    out.Left = _mm_extract_epi32(values, 3);
    return p + lineEnd;
}
#endif

// Past the line end at lineEnd and the blank lines after it, within the piece.
[[gnu::always_inline]] inline const char* NextLine(const char* lineEnd, const char* end) {
    const char* p = lineEnd + 1 + (lineEnd[0] == '\r' && lineEnd[1] == '\n');
    while (p != end && IsLineEnd(*p)) {
        ++p;
    }
    return p;
}

// The whole lines from p that the fast parser takes while kFastSpan bytes are left: where
// the careful parser goes on, or nullptr when a record is refused.
template <typename Sink> const char* FastLines(const char* p, const char* end, Sink& sink) {
    while (end - p >= kFastSpan) {
        StepRecord r;
        const char* const lineEnd = FastLine(p, r);
        if (lineEnd == nullptr) {
            break;
        }
        if (!IsDrawable(r) || !sink.Push(r)) {
            return nullptr;
        }
        p = NextLine(lineEnd, end);
    }
    return p;
}

#if defined(MORVA_WIDE_LINES)
// FastLines with WideLine first.
template <typename Sink>
MORVA_WIDE_TARGET const char* WideLines(const char* p, const char* end, Sink& sink) {
    while (end - p >= kFastSpan) {
        StepRecord r;
        const char* lineEnd = WideLine(p, r);
        if (lineEnd == nullptr) {
            lineEnd = FastLine(p, r);
            if (lineEnd == nullptr) {
                break;
            }
        }
        if (!IsDrawable(r) || !sink.Push(r)) {
            return nullptr;
        }
        p = NextLine(lineEnd, end);
    }
    return p;
}
#endif

// FastLines, or WideLines where the processor has AVX2 and wide is set.
template <typename Sink>
const char* WholeLines(const char* p, const char* end, Sink& sink, bool wide) {
#if defined(MORVA_WIDE_LINES)
    if (wide) {
        return WideLines(p, end, sink);
    }
#endif
    (void)wide;
    return FastLines(p, end, sink);
}

// The data lines of a problem file, from bytes given in pieces of any size. After the header
// the lines are the runs of bytes between CR and LF bytes (an empty line, or the gap inside
// CR LF, makes no record). No line is held: each field is converted as its bytes arrive, so
// memory stays the same whatever a line's length, and a field of a million leading zeros is
// still read.
template <typename Sink> class LineParser {
public:
    LineParser(Sink& sink, bool wide) : sink_(sink), wide_(wide) {}

    // False: a malformed line, an undrawable record, or the sink refused one.
    bool Feed(const char* p, const char* const end) {
        while (p != end) {
            if (!inLine_) {
                while (p != end && IsLineEnd(*p)) {
                    ++p;
                }
                p = WholeLines(p, end, sink_, wide_);
                if (p == nullptr) {
                    return false;
                }
                if (p == end) {
                    break;
                }
            }
            if (!Careful(p, end)) {
                return false;
            }
        }
        return true;
    }

    // The end of the input ends a line that has no line end.
    bool Finish() { return !inLine_ || EndLine(); }

private:
    // Byte by byte up to the next line end (left unread) or the end of the piece.
    bool Careful(const char*& p, const char* const end) {
        while (p != end) {
            const char c = *p;
            if (IsLineEnd(c)) {
                return EndLine();
            }
            inLine_ = true;
            ++p;
            const unsigned d = DigitOf(c);
            if (d <= 9) {
                digits_ = true;
                value_ = value_ * 10 + d;
                if (value_ > std::uint64_t{0x80000000}) {
                    return false;
                }
            } else if (c == ',') {
                if (field_ == 4 || !StoreField()) {
                    return false;
                }
            } else if (c == '-' && !negative_ && !digits_) {
                negative_ = true;
            } else {
                return false;
            }
        }
        return true;
    }

    bool StoreField() {
        if (!digits_ || (!negative_ && value_ > std::uint64_t{0x7fffffff})) {
            return false;
        }
        const auto v = static_cast<std::int64_t>(value_);
        fields_[field_++] = static_cast<std::int32_t>(negative_ ? -v : v);
        negative_ = false;
        digits_ = false;
        value_ = 0;
        return true;
    }

    bool EndLine() {
        if (field_ != 4 || !StoreField()) {
            return false;
        }
        field_ = 0;
        inLine_ = false;
        const StepRecord r{fields_[0], fields_[1], fields_[2], fields_[4], fields_[3]};
        return IsDrawable(r) && sink_.Push(r);
    }

    Sink& sink_;
    bool wide_;
    bool inLine_ = false;
    bool negative_ = false;
    bool digits_ = false;
    int field_ = 0;
    std::uint64_t value_ = 0;
    std::int32_t fields_[5] = {};
};

struct VectorSink {
    std::vector<StepRecord>& out;
    bool Push(const StepRecord& r) {
        if (out.size() == kMaxRecords) {
            return false;
        }
        out.push_back(r);
        return true;
    }
};

// A part's place in the result, sized by its line count.
struct PlaceSink {
    StepRecord* next;
    StepRecord* end;
    bool Push(const StepRecord& r) {
        if (next == end) {
            return false; // more lines than counted: the file changed under us
        }
        *next++ = r;
        return true;
    }
};

// The number of lines in bytes that follow a line end: the bytes that are no line end
// and stand first or after one.
class LineCounter {
public:
    void Add(const char* p, std::size_t n) {
        std::size_t i = 0;
#if defined(__SSE2__)
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i lf = _mm_set1_epi8('\n');
        const __m128i zero = _mm_setzero_si128();
        // Byte counters that take one line start each per block, summed before they wrap.
        __m128i counts = zero;
        int blocks = 0;
        __m128i before = afterEnd_ ? _mm_set1_epi8(-1) : zero; // byte 15: the last byte's end
        for (; i + 16 <= n; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf));
            const __m128i previous =
                _mm_or_si128(_mm_slli_si128(ends, 1), _mm_srli_si128(before, 15));
            counts = _mm_sub_epi8(counts, _mm_andnot_si128(ends, previous));
            before = ends;
            if (++blocks == 255) {
                lines_ += Sum(counts);
                counts = zero;
                blocks = 0;
            }
        }
        lines_ += Sum(counts);
        afterEnd_ = (static_cast<unsigned>(_mm_movemask_epi8(before)) >> 15) & 1u;
#endif
        for (; i < n; ++i) {
            const unsigned end = IsLineEnd(p[i]) ? 1u : 0u;
            lines_ += (end ^ 1u) & afterEnd_;
            afterEnd_ = end;
        }
    }
    std::uint64_t lines() const {
        return lines_;
    }

private:
#if defined(__SSE2__)
    static std::uint64_t Sum(__m128i counts) {
        const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
        return static_cast<std::uint64_t>(_mm_cvtsi128_si32(sums)) +
               static_cast<std::uint64_t>(_mm_extract_epi16(sums, 4));
    }
#endif
    std::uint64_t lines_ = 0;
    unsigned afterEnd_ = 1;
};

std::optional<std::vector<StepRecord>> ReadOnOneThread(int fd, std::uint64_t size, bool wide) {
    std::vector<StepRecord> out;
    // Every data line takes at least ten bytes with its line end, so this never grows;
    // capacity that is never touched costs no memory.
    try {
        out.reserve(static_cast<std::size_t>(std::min(size / 10 + 1, kMaxRecords)));
        AdviseHugePages(out.data(), out.capacity() * sizeof(StepRecord));
    } catch (const std::bad_alloc&) {
        // No room to reserve the most a file this size can hold: grow as the lines come.
    }
    const PageBuffer buffer(kReadChunk);
    VectorSink sink{out};
    LineParser<VectorSink> parser(sink, wide);
    bool inHeader = true;
    for (;;) {
        const ssize_t n = ReadSome(fd, buffer.data(), buffer.size(), -1);
        if (n < 0) {
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        const char* p = buffer.data();
        const char* const end = p + n;
        if (inHeader) {
            p = std::find_if(p, end, IsLineEnd);
            if (p == end) {
                continue;
            }
            inHeader = false;
            ++p;
        }
        if (!parser.Feed(p, end)) {
            return std::nullopt;
        }
    }
    if (inHeader || !parser.Finish() || out.empty()) {
        return std::nullopt;
    }
    return out;
}

std::optional<std::vector<StepRecord>> ReadOnThreads(int fd, std::uint64_t size, unsigned threads,
                                                     bool wide) {
    const PageBuffer scan(kPartChunk);
    // The position after the first line end at or after from; size when there is none. Lines
    // are short: a small first read finds the end, where a whole buffer would copy far more
    // than the line (two cuts a part, a whole part's bytes again); only a long line reads on.
    const auto afterLineEnd = [fd, size](std::uint64_t from,
                                         const PageBuffer& buffer) -> std::optional<std::uint64_t> {
        std::optional<std::uint64_t> found;
        const auto look = [&](const char* p, std::size_t n) {
            const char* const e = std::find_if(p, p + n, IsLineEnd);
            if (e == p + n) {
                from += n;
                return true;
            }
            found = from + static_cast<std::uint64_t>(e - p) + 1;
            return false;
        };
        bool read = ForEachPiece(fd, from, std::min(size, from + kCutLook), buffer, look);
        if (!found && read) {
            read = ForEachPiece(fd, from, size, buffer, look);
        }
        if (found) {
            return found;
        }
        if (!read) {
            return std::nullopt; // the read failed or the file shrank
        }
        return size;
    };
    // The first line end, wherever it is; no line end at all is a file of only a header.
    const std::optional<std::uint64_t> begin = afterLineEnd(0, scan);
    if (!begin || *begin >= size) {
        return std::nullopt;
    }

    struct Part {
        std::uint64_t from = 0;
        std::uint64_t to = 0;
        std::uint64_t lines = 0;
        bool ok = false;
    };
    const unsigned partCount = threads * kPartsPerThread;
    std::vector<Part> parts(partCount);
    const std::uint64_t span = (size - *begin) / partCount;
    // Each part finds its own cuts; neighbours find the same one.
    const auto cut = [&](unsigned k, const PageBuffer& buffer) -> std::optional<std::uint64_t> {
        if (k == 0) {
            return *begin;
        }
        if (k == partCount) {
            return size;
        }
        return afterLineEnd(*begin + span * k - 1, buffer);
    };
    std::atomic<bool> failed{false};
    RunParts(threads, partCount, [&](unsigned k) {
        Part& part = parts[k];
        try {
            const PageBuffer buffer(kPartChunk);
            const auto from = cut(k, buffer);
            const auto to = cut(k + 1, buffer);
            if (!from || !to) {
                failed = true;
                return;
            }
            part.from = *from;
            part.to = std::max(*from, *to);
            LineCounter counter;
            part.ok =
                ForEachPiece(fd, part.from, part.to, buffer, [&](const char* p, std::size_t n) {
                    counter.Add(p, n);
                    return !failed.load(std::memory_order_relaxed);
                });
            part.lines = counter.lines();
        } catch (const std::bad_alloc&) {
        }
        if (!part.ok) {
            failed = true;
        }
    });
    std::uint64_t total = 0;
    for (const Part& part : parts) {
        total += part.lines;
    }
    if (failed || total == 0 || total > kMaxRecords) {
        return std::nullopt;
    }

    std::vector<std::size_t> first(partCount);
    for (unsigned k = 1; k < partCount; ++k) {
        first[k] = first[k - 1] + static_cast<std::size_t>(parts[k - 1].lines);
    }
    std::vector<StepRecord> out;
    out.reserve(static_cast<std::size_t>(total));
    // Never reallocated from here on: the parts are written through this.
    StepRecord* const base = out.data();
    AdviseHugePages(base, static_cast<std::size_t>(total) * sizeof(StepRecord));
    TouchFreshPages(threads, base, static_cast<std::size_t>(total) * sizeof(StepRecord));
    // The vector zeroes its elements on one thread, about a quarter of a large read: the
    // calling thread grows it part by part while the helpers parse the parts already inside.
    // A resize within the reserved capacity neither allocates nor throws.
    std::atomic<unsigned> grown{0};
    const auto growPartByPart = [&]() noexcept {
        for (unsigned k = 0; k < partCount; ++k) {
            out.resize(first[k] + static_cast<std::size_t>(parts[k].lines));
            grown.store(k + 1, std::memory_order_release);
        }
    };
    const auto parse = [&](unsigned k) {
        while (grown.load(std::memory_order_acquire) <= k) {
            if (failed.load(std::memory_order_relaxed)) {
                return;
            }
            std::this_thread::yield();
        }
        Part& part = parts[k];
        part.ok = false;
        try {
            const PageBuffer buffer(kPartChunk);
            PlaceSink sink{base + first[k], base + first[k] + static_cast<std::size_t>(part.lines)};
            LineParser<PlaceSink> parser(sink, wide);
            part.ok = ForEachPiece(fd, part.from, part.to, buffer,
                                   [&](const char* p, std::size_t n) {
                                       return !failed.load(std::memory_order_relaxed) &&
                                              parser.Feed(p, p + n);
                                   }) &&
                      parser.Finish() && sink.next == sink.end;
        } catch (const std::bad_alloc&) {
        }
        if (!part.ok) {
            failed = true;
        }
    };
    RunParts(threads, partCount, parse, growPartByPart);
    if (failed) {
        return std::nullopt;
    }
    return out;
}

std::atomic<bool> wideAllowed{true};

} // namespace

bool file_internal::WideLineParser() {
#if defined(MORVA_WIDE_LINES)
    static const bool present = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
               __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    }();
    return present && wideAllowed.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

bool file_internal::AllowWideLineParser(bool allow) {
    wideAllowed.store(allow, std::memory_order_relaxed);
    return WideLineParser();
}

std::optional<std::vector<StepRecord>> ReadStepRecords(const QString& path) {
    if (path.isEmpty()) {
        return std::nullopt;
    }
    // O_NONBLOCK so that a fifo cannot hang the open; only regular files are problems.
    const Fd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) {
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    const auto size = static_cast<std::uint64_t>(st.st_size);
    const unsigned cores = file_internal::UsableCores();
    const auto threads = static_cast<unsigned>(
        std::min<std::uint64_t>({cores, size / kMinBytesPerThread, kMaxThreads}));
    try {
        const bool wide = file_internal::WideLineParser();
        return threads >= 2 ? ReadOnThreads(fd.get(), size, threads, wide)
                            : ReadOnOneThread(fd.get(), size, wide);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    } catch (const std::length_error&) {
        return std::nullopt;
    }
}

} // namespace morva
