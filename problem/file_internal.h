#pragma once

// Pieces the problem file's reader and writer share; not part of the library's interface.
#include "problem/step_record.h"

#include <QString>
#include <cstddef>
#include <optional>
#include <unistd.h>
#include <vector>

namespace morva {
struct ReadRefusal;
}

namespace morva::file_internal {

// The longest data line: five 32-bit values with signs, four commas, CR LF.
inline constexpr std::size_t kMaxLineChars = 5 * 11 + 4 + 2;
// AppendLine may store a few bytes past the line it returns; a buffer keeps this much room.
inline constexpr std::size_t kLineSlack = 8;

// Writes the data line of r at out, without its line end; returns the end of the line.
// Needs kMaxLineChars + kLineSlack bytes at out.
char* AppendLine(char* out, const StepRecord& r);

inline bool IsDrawable(const StepRecord& r) {
    return r.Kind >= kFirstShapeKind && r.Kind <= kLastShapeKind && r.Height >= 0 && r.Width >= 0;
}

// How a read takes the usual whole line: with SSE2 (the x86-64 baseline; elsewhere the
// careful parser), or byte by byte with the careful parser alone. ReadStepRecords takes SSE2;
// the tests and fuzz targets read every input both ways and compare.
enum class WholeLines { Careful, Sse2 };
std::optional<std::vector<StepRecord>> ReadStepRecordsWith(const QString& path, WholeLines lines,
                                                           ReadRefusal* refused = nullptr);

// A descriptor that closes itself on every way out.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    void Reset(int fd) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // close() can report a deferred write error, so a writer must look at its result.
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_ = -1;
};

} // namespace morva::file_internal
