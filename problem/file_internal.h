#pragma once

// Pieces the problem file's reader and writer share; not part of the library's interface.
#include "problem/step_record.h"

#include <algorithm>
#include <cstddef>
#include <sched.h>
#include <thread>
#include <unistd.h>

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

// The reader takes the usual line whole with AVX2 where the processor has it, else with
// SSE2 alone. The tests and fuzz targets turn the wide parser off to run the plain one over
// the same inputs. AllowWideLineParser returns whether reads now take the wide one.
bool WideLineParser();
bool AllowWideLineParser(bool allow);

// The cores this process may run on: a container or taskset may allow fewer than the
// machine has.
inline unsigned UsableCores() {
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        cores = std::min(cores, static_cast<unsigned>(std::max(1, CPU_COUNT(&set))));
    }
    return cores;
}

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
