// The reader: the file read in 1 MiB pieces on the calling thread and parsed as it comes
// into a vector that never grows. The usual whole line is taken at once with SIMD (the
// maker's line with AVX2 where the processor has it, else with SSE2); anything else, and
// every line near the end of a piece, goes byte by byte through the careful parser.
#include "problem/file_internal.h"
#include "problem/problem_file.h"

#include <QFile>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define MORVA_WIDE_LINES 1
#endif

namespace morva {

namespace file_internal {

namespace {

#ifdef MORVA_READ_CHUNK_BYTES
// A small build-time piece puts the seams between reads where a fuzzer's short inputs
// reach them.
constexpr std::size_t kReadChunk = MORVA_READ_CHUNK_BYTES;
#else
constexpr std::size_t kReadChunk = std::size_t{1} << 20;
#endif
constexpr std::uint64_t kMaxRecords = std::numeric_limits<std::int32_t>::max();

// The whole-line parser looks at most this far ahead of a line's start.
constexpr std::ptrdiff_t kFastSpan = 64;

inline bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

inline unsigned DigitOf(char c) {
    return static_cast<unsigned>(static_cast<unsigned char>(c)) - unsigned{'0'};
}

ssize_t ReadSome(int fd, char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size);
        if (n >= 0 || errno != EINTR) {
            return n;
        }
    }
}

// One whole data line starting at p, with kFastSpan bytes readable from p: the usual line
// of five fields of one to seven digits. Returns the line end it stops at, or nullptr when
// the line is anything else (long fields, a fault, no line end near): the careful parser
// then decides.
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

// The whole lines from p that FastLine takes while kFastSpan bytes are left: where the
// careful parser goes on, or nullptr when a record is refused.
template <typename Sink> const char* FastLines(const char* p, const char* end, Sink& sink) {
#if defined(__SSE2__)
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
#else
    (void)end;
    (void)sink;
#endif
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

// The data lines of a problem file, from bytes given in pieces of any size. After the header
// the lines are the runs of bytes between CR and LF bytes (an empty line, or the gap inside
// CR LF, makes no record). No line is held: each field is converted as its bytes arrive, so
// memory stays the same whatever a line's length, and a field of a million leading zeros is
// still read.
template <typename Sink>
const char* WholeLineRun(const char* p, const char* end, Sink& sink, WholeLines lines) {
#if defined(MORVA_WIDE_LINES)
    if (lines == WholeLines::Avx2) {
        return WideLines(p, end, sink);
    }
#endif
    (void)lines;
    return FastLines(p, end, sink);
}

template <typename Sink> class LineParser {
public:
    LineParser(Sink& sink, WholeLines lines) : sink_(sink), lines_(lines) {}

    // False: a malformed line, an undrawable record, or the sink refused one.
    bool Feed(const char* p, const char* const end) {
        while (p != end) {
            if (!inLine_) {
                while (p != end && IsLineEnd(*p)) {
                    ++p;
                }
                if (lines_ != WholeLines::Careful) {
                    p = WholeLineRun(p, end, sink_, lines_);
                    if (p == nullptr) {
                        return false;
                    }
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
    WholeLines lines_;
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

std::optional<std::vector<StepRecord>> ReadLines(int fd, std::uint64_t size, WholeLines lines) {
    std::vector<StepRecord> out;
    // Every data line takes at least ten bytes with its line end, so this never grows.
    // Capacity is address space only: the pages behind it are touched as lines are found
    // valid, so a file refused at its first line costs nothing for its size.
    try {
        out.reserve(static_cast<std::size_t>(std::min(size / 10 + 1, kMaxRecords)));
    } catch (const std::bad_alloc&) {
        // No room to reserve the most a file this size can hold: grow as the lines come.
    }
    const std::unique_ptr<char[]> buffer(new char[kReadChunk]);
    VectorSink sink{out};
    LineParser<VectorSink> parser(sink, lines);
    bool inHeader = true;
    for (;;) {
        const ssize_t n = ReadSome(fd, buffer.get(), kReadChunk);
        if (n < 0) {
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        const char* p = buffer.get();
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

} // namespace

std::optional<std::vector<StepRecord>> ReadStepRecordsWith(const QString& path, WholeLines lines) {
    if (lines == WholeLines::Avx2 && !HasAvx2()) {
        lines = WholeLines::Sse2;
    }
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
    try {
        return ReadLines(fd.get(), static_cast<std::uint64_t>(st.st_size), lines);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    } catch (const std::length_error&) {
        return std::nullopt;
    }
}

} // namespace file_internal

bool file_internal::HasAvx2() {
#if defined(MORVA_WIDE_LINES)
    static const bool present = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
               __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    }();
    return present;
#else
    return false;
#endif
}

std::optional<std::vector<StepRecord>> ReadStepRecords(const QString& path) {
    using file_internal::WholeLines;
    return file_internal::ReadStepRecordsWith(path, file_internal::HasAvx2() ? WholeLines::Avx2
                                                                             : WholeLines::Sse2);
}

} // namespace morva
