#include "support/failing_sync.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<morva::test::SyncFault> gFault{morva::test::SyncFault::None};
std::atomic<int> gFailed{0};

// Only descriptors open for writing: the fault is the save's, not every file's.
bool Writable(int fd) {
    const long flags = ::syscall(SYS_fcntl, fd, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
}

} // namespace

namespace morva::test {

void SetSyncFault(SyncFault fault) {
    gFailed = 0;
    gFault = fault;
}

int FailedSyncCalls() {
    return gFailed;
}

} // namespace morva::test

extern "C" int fsync(int fd) {
    if (gFault == morva::test::SyncFault::Fsync && Writable(fd)) {
        ++gFailed;
        errno = EIO;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

extern "C" int close(int fd) {
    const bool fail = gFault == morva::test::SyncFault::Close && Writable(fd);
    // The descriptor is gone either way, as the system leaves it after a failed close.
    const int result = static_cast<int>(::syscall(SYS_close, fd));
    if (fail && result == 0) {
        ++gFailed;
        errno = EIO;
        return -1;
    }
    return result;
}
