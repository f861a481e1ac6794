// The reader: the file read in 1 MiB pieces on the calling thread and parsed as it comes
// into a vector that never grows. The usual whole line is taken at once with SSE2; anything
// else, and every line near the end of a piece, goes byte by byte through the careful parser.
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
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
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

#if defined(__SSE2__)
inline std::uint32_t ByteMask(__m128i v) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(v));
}

// The usual line taken whole at p, with kFastSpan bytes readable from p: a one-digit kind,
// then four fields of one to four digits, as the maker writes them. The separators of the
// first 32 bytes are found at once; each field's last four bytes go to a 32-bit lane of their
// own, the bytes before the field are masked off, and the four fields are checked and
// combined side by side. Returns where the line ends and the line-end bytes after it that the
// 32 bytes show end, or nullptr for any other line (a sign, a longer field, a fault, no line
// end near), which the careful parser then decides.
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
    const unsigned kind = DigitOf(p[0]);
    // Field lengths less one, each 0 to 3 when the line is the usual one.
    const unsigned l0 = a1 - a0 - 2;
    const unsigned l1 = a2 - a1 - 2;
    const unsigned l2 = a3 - a2 - 2;
    const unsigned l3 = lineEnd - a3 - 2;
    if ((a0 != 1) | (kind > 9) | ((l0 | l1 | l2 | l3) > 3)) {
        return nullptr;
    }
    // The line with four bytes before it, so that the four bytes ending a field are always
    // there to load.
    char line[4 + 32] = {};
    _mm_storeu_si128(reinterpret_cast<__m128i*>(line + 4), lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(line + 20), hi);
    std::int32_t last[4];
    std::memcpy(&last[0], line + a1, 4);
    std::memcpy(&last[1], line + a2, 4);
    std::memcpy(&last[2], line + a3, 4);
    std::memcpy(&last[3], line + lineEnd, 4);
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(last));
    // A byte is the field's when fewer than its length stand after it in the lane.
    const auto spread = [](unsigned l) { return static_cast<int>(l * 0x01010101u); };
    const __m128i lengths = _mm_set_epi32(spread(l3), spread(l2), spread(l1), spread(l0));
    const __m128i mine =
        _mm_cmpgt_epi8(_mm_add_epi8(lengths, _mm_set1_epi8(1)), _mm_set1_epi32(0x00010203));
    const __m128i digits = _mm_and_si128(_mm_sub_epi8(bytes, _mm_set1_epi8('0')), mine);
    const __m128i zero = _mm_setzero_si128();
    if (ByteMask(_mm_cmpeq_epi8(_mm_subs_epu8(digits, _mm_set1_epi8(9)), zero)) != 0xFFFF) {
        return nullptr; // a byte of a field that is no digit
    }
    // Thousands and hundreds, tens and ones, then their sums: the four values.
    const __m128i weights = _mm_setr_epi16(1000, 100, 10, 1, 1000, 100, 10, 1);
    const __m128i parts = _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(digits, zero), weights),
                                          _mm_madd_epi16(_mm_unpackhi_epi8(digits, zero), weights));
    std::int32_t v[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v), _mm_madd_epi16(parts, _mm_set1_epi16(1)));
    out = StepRecord{static_cast<std::int32_t>(kind), v[0], v[1], v[3], v[2]};
    // Past the line end and the blank lines after it, as far as the mask shows them.
    return p + lineEnd + std::countr_one(ends >> lineEnd);
}
#endif

// The whole lines from p that FastLine takes while kFastSpan bytes are left: where the
// careful parser goes on, or nullptr when a record is refused.
template <typename Sink> const char* FastLines(const char* p, const char* end, Sink& sink) {
#if defined(__SSE2__)
    while (end - p >= kFastSpan) {
        StepRecord r;
        const char* const next = FastLine(p, r);
        if (next == nullptr) {
            break;
        }
        if (!IsDrawable(r) || !sink.Push(r)) {
            return nullptr;
        }
        p = next;
        while (p != end && IsLineEnd(*p)) {
            ++p;
        }
    }
#else
    (void)end;
    (void)sink;
#endif
    return p;
}

// The data lines of a problem file, from bytes given in pieces of any size. After the header
// the lines are the runs of bytes between CR and LF bytes (an empty line, or the gap inside
// CR LF, makes no record). No line is held: each field is converted as its bytes arrive, so
// memory stays the same whatever a line's length, and a field of a million leading zeros is
// still read.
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
                if (lines_ == WholeLines::Sse2) {
                    p = FastLines(p, end, sink_);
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

std::optional<std::vector<StepRecord>> ReadLines(int fd, std::uint64_t size, WholeLines lines,
                                                 bool& readFailed) {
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
            readFailed = true;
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

constexpr std::size_t kLongestLineKept = std::size_t{1} << 20;

// Why the lines of a refused file were refused: read again, line by line, by the same rules,
// to find the first line that is not a step. Only a refusal pays for it.
ReadRefusal FirstBadLine(int fd) {
    ReadRefusal refusal;
    refusal.why = ReadRefusal::Why::NoSteps;
    std::string line;
    std::int64_t number = 1;
    std::uint64_t steps = 0;
    bool afterCarriageReturn = false;
    // Judges the line just ended; false once the reason is found.
    const auto judge = [&]() {
        if (number == 1 || line.empty()) {
            return true;
        }
        const std::optional<StepRecord> record = ParseStepLine(line);
        if (!record) {
            refusal.why = ReadRefusal::Why::Malformed;
        } else if (record->Kind < kFirstShapeKind || record->Kind > kLastShapeKind) {
            refusal.why = ReadRefusal::Why::KindOutside;
        } else if (!IsDrawable(*record)) {
            refusal.why = ReadRefusal::Why::NegativeSize;
        } else if (++steps > kMaxRecords) {
            refusal.why = ReadRefusal::Why::TooManySteps;
        } else {
            return true;
        }
        refusal.line = number;
        return false;
    };
    const std::unique_ptr<char[]> buffer(new char[kReadChunk]);
    for (off_t offset = 0;;) {
        const ssize_t n = ::pread(fd, buffer.get(), kReadChunk, offset);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        offset += n;
        for (ssize_t i = 0; i < n; ++i) {
            const char c = buffer[static_cast<std::size_t>(i)];
            if (c == '\n' && afterCarriageReturn) {
                afterCarriageReturn = false; // the second half of CR LF
                continue;
            }
            afterCarriageReturn = c == '\r';
            if (IsLineEnd(c)) {
                if (!judge()) {
                    return refusal;
                }
                line.clear();
                ++number;
            } else if (line.size() < kLongestLineKept) {
                // Zeros may lead a number, so a step line has no length of its own; one past
                // this is judged by its start, which keeps this pass's memory small.
                line.push_back(c);
            }
        }
    }
    if (!judge()) {
        return refusal;
    }
    return steps > 0 ? ReadRefusal{ReadRefusal::Why::Malformed, {}, 0} : refusal;
}

std::error_code SystemError(int cause) {
    return std::error_code(cause != 0 ? cause : EIO, std::generic_category());
}

} // namespace

std::optional<std::vector<StepRecord>> ReadStepRecordsWith(const QString& path, WholeLines lines,
                                                           ReadRefusal* refused) {
    ReadRefusal ignored;
    ReadRefusal& why = refused != nullptr ? *refused : ignored;
    if (path.isEmpty()) {
        why = {ReadRefusal::Why::Unreadable, SystemError(ENOENT), 0};
        return std::nullopt;
    }
    // O_NONBLOCK so that a fifo cannot hang the open; only regular files are problems.
    const Fd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) {
        why = {errno == ENXIO ? ReadRefusal::Why::NotAFile : ReadRefusal::Why::Unreadable,
               SystemError(errno), 0};
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        why = {ReadRefusal::Why::Unreadable, SystemError(errno), 0};
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        why = {ReadRefusal::Why::NotAFile, {}, 0};
        return std::nullopt;
    }
    bool readFailed = false;
    try {
        std::optional<std::vector<StepRecord>> records =
            ReadLines(fd.get(), static_cast<std::uint64_t>(st.st_size), lines, readFailed);
        if (records) {
            return records;
        }
        if (readFailed) {
            why = {ReadRefusal::Why::Unreadable, SystemError(errno), 0};
        } else if (refused != nullptr) {
            why = FirstBadLine(fd.get());
        }
    } catch (const std::bad_alloc&) {
        why = {ReadRefusal::Why::NoMemory, {}, 0};
    } catch (const std::length_error&) {
        why = {ReadRefusal::Why::NoMemory, {}, 0};
    }
    return std::nullopt;
}

} // namespace file_internal

std::optional<std::vector<StepRecord>> ReadStepRecords(const QString& path, ReadRefusal* refused) {
    return file_internal::ReadStepRecordsWith(path, file_internal::WholeLines::Sse2, refused);
}

} // namespace morva
