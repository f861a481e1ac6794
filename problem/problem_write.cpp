// The writer: the whole file or nothing. Normally a temporary file beside the target that
// replaces it by rename once every byte is on disk; where a rename would not keep what the
// path names (a second hard link, a folder where no file can be made) the file is rewritten
// where it stands, with a whole copy of its old bytes kept until the new ones are on disk.
#include "problem/file_internal.h"
#include "problem/problem_file.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <new>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <vector>

namespace morva {

namespace {

using file_internal::Fd;
using file_internal::kLineSlack;
using file_internal::kMaxLineChars;

// The first cause of the save under way, kept before any cleanup can change errno; saves run
// one at a time, and only the saving thread fails.
int gFirstCause = 0;

// Notes why the save fails (errno where a call just failed) and gives false.
bool Failed(int cause = errno) {
    if (gFirstCause == 0) {
        gFirstCause = cause != 0 ? cause : EIO;
    }
    return false;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Failed();
        }
        if (n == 0) {
            return Failed(EIO);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// A save that SIGTERM, SIGINT or SIGHUP ends must not leave its temporary file behind (it
// is as large as the problem). While a save runs, a handler removes it and then passes the
// signal on as the process had it, so the process still ends as it would have.

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kGuardNothing = 0;
constexpr int kGuardTempFile = 1;
constexpr int kGuardInPlace = 2;

// Written only by the saving thread with the end signals blocked in it; read by the handler.
volatile std::sig_atomic_t gGuardMode = kGuardNothing;
char gGuardPath[PATH_MAX + 1];
pthread_t gSaver;
struct sigaction gPrevious[std::size(kEndSignals)];

// Saves share the handler's state, so they take turns.
std::mutex gSaveMutex;

std::size_t EndSignalIndex(int sig) {
    std::size_t i = 0;
    while (i + 1 < std::size(kEndSignals) && kEndSignals[i] != sig) {
        ++i;
    }
    return i;
}

extern "C" void OnEndSignal(int sig, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    const struct sigaction& previous = gPrevious[EndSignalIndex(sig)];
    const bool chainsToHandler = (previous.sa_flags & SA_SIGINFO) != 0;
    const bool ignored = !chainsToHandler && previous.sa_handler == SIG_IGN;
    if (!ignored) {
        if (gGuardMode == kGuardTempFile) {
            ::unlink(gGuardPath);
            gGuardMode = kGuardNothing;
        } else if (gGuardMode == kGuardInPlace && !::pthread_equal(::pthread_self(), gSaver)) {
            // The file is being rewritten where it stands. The saver holds the end signals
            // until the file is whole again, then takes this one.
            ::pthread_kill(gSaver, sig);
            errno = savedErrno;
            return;
        }
    }
    if (chainsToHandler) {
        if (previous.sa_sigaction != nullptr) {
            previous.sa_sigaction(sig, info, context);
        }
    } else if (previous.sa_handler == SIG_DFL) {
        // Blocked while this handler runs, so delivered, with its default action, the
        // moment it returns.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        ::sigaction(sig, &fallback, nullptr);
        ::raise(sig);
    } else if (previous.sa_handler != SIG_IGN) {
        previous.sa_handler(sig);
    }
    errno = savedErrno;
}

sigset_t EndSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int sig : kEndSignals) {
        sigaddset(&set, sig);
    }
    return set;
}

// Holds the end signals back in this thread for a scope.
class EndSignalsHeld {
public:
    EndSignalsHeld() {
        const sigset_t set = EndSignalSet();
        ::pthread_sigmask(SIG_BLOCK, &set, &old_);
    }
    EndSignalsHeld(const EndSignalsHeld&) = delete;
    EndSignalsHeld& operator=(const EndSignalsHeld&) = delete;
    ~EndSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

private:
    sigset_t old_;
};

// The handler, installed for the length of one save.
class EndSignalGuard {
public:
    EndSignalGuard() {
        const EndSignalsHeld held;
        gSaver = ::pthread_self();
        gGuardMode = kGuardNothing;
        struct sigaction ours {};
        ours.sa_sigaction = OnEndSignal;
        ours.sa_flags = SA_SIGINFO | SA_RESTART;
        ours.sa_mask = EndSignalSet();
        for (std::size_t i = 0; i < std::size(kEndSignals); ++i) {
            ::sigaction(kEndSignals[i], &ours, &gPrevious[i]);
        }
    }
    EndSignalGuard(const EndSignalGuard&) = delete;
    EndSignalGuard& operator=(const EndSignalGuard&) = delete;
    ~EndSignalGuard() {
        const EndSignalsHeld held;
        gGuardMode = kGuardNothing;
        for (std::size_t i = 0; i < std::size(kEndSignals); ++i) {
            ::sigaction(kEndSignals[i], &gPrevious[i], nullptr);
        }
    }
};

// ---------------------------------------------------------------------------------------
// Formatting and writing the bytes.

// Starts writeback of what is written as it goes, so the disk works while lines are still
// being formatted and the final fsync has little left to do.
class OutFile {
public:
    explicit OutFile(int fd) : fd_(fd) {}
    bool Put(const char* data, std::size_t size) {
        if (!WriteAll(fd_, data, size)) {
            return false;
        }
        written_ += size;
        if (written_ - flushed_ >= kWritebackStep) {
            (void)::sync_file_range(fd_, static_cast<off_t>(flushed_),
                                    static_cast<off_t>(written_ - flushed_), SYNC_FILE_RANGE_WRITE);
            flushed_ = written_;
        }
        return true;
    }
    std::uint64_t written() const { return written_; }

private:
    static constexpr std::uint64_t kWritebackStep = std::uint64_t{8} << 20;
    int fd_;
    std::uint64_t written_ = 0;
    std::uint64_t flushed_ = 0;
};

// The cores this process may run on: a container or taskset may allow fewer than the
// machine has.
unsigned UsableCores() {
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        cores = std::min(cores, static_cast<unsigned>(std::max(1, CPU_COUNT(&set))));
    }
    return cores;
}

constexpr std::size_t kLinesPerChunk = std::size_t{1} << 14;
constexpr std::size_t kChunkBytes = kLinesPerChunk * kMaxLineChars + kLineSlack;
// One thread formats about as fast as tmpfs takes the bytes, and a save of 10^6 or 10^7 steps
// on disk takes 1.3 to 1.5 times as long with one thread as with three; more only contend
// with the writer and the rest of the machine.
constexpr unsigned kMaxFormatThreads = 3;

// The records to write, in order, from one array or several.
class Lines {
public:
    explicit Lines(std::span<const std::span<const StepRecord>> pieces) : pieces_(pieces) {
        ends_.reserve(pieces.size());
        std::size_t end = 0;
        for (const std::span<const StepRecord> piece : pieces) {
            end += piece.size();
            ends_.push_back(end);
        }
    }
    std::size_t size() const { return ends_.empty() ? 0 : ends_.back(); }

    // Lines first..last - 1, each with its CR LF, from out on; gives the end.
    char* Format(std::size_t first, std::size_t last, char* out) const {
        std::size_t k = static_cast<std::size_t>(
            std::upper_bound(ends_.begin(), ends_.end(), first) - ends_.begin());
        std::size_t offset = first - (k == 0 ? 0 : ends_[k - 1]);
        while (first < last) {
            const std::span<const StepRecord> piece = pieces_[k];
            const std::size_t n = std::min(last - first, piece.size() - offset);
            for (const StepRecord& record : piece.subspan(offset, n)) {
                out = file_internal::AppendLine(out, record);
                out[0] = '\r';
                out[1] = '\n';
                out += 2;
            }
            first += n;
            ++k;
            offset = 0;
        }
        return out;
    }

private:
    std::span<const std::span<const StepRecord>> pieces_;
    std::vector<std::size_t> ends_; // lines up to the end of each piece
};

std::size_t FormatChunk(const Lines& records, std::size_t chunk, char* out) {
    const std::size_t first = chunk * kLinesPerChunk;
    const std::size_t last = std::min(records.size(), first + kLinesPerChunk);
    return static_cast<std::size_t>(records.Format(first, last, out) - out);
}

bool WriteChunksHere(OutFile& out, const Lines& records, std::size_t chunks) {
    const std::unique_ptr<char[]> buffer(new (std::nothrow) char[kChunkBytes]);
    if (buffer == nullptr) {
        return Failed(ENOMEM);
    }
    for (std::size_t c = 0; c < chunks; ++c) {
        if (!out.Put(buffer.get(), FormatChunk(records, c, buffer.get()))) {
            return false;
        }
    }
    return true;
}

// Chunks formatted on other threads into a ring of buffers and written here in order.
bool WriteChunksOnThreads(OutFile& out, const Lines& records, std::size_t chunks,
                          unsigned threads) {
    struct Slot {
        std::unique_ptr<char[]> data;
        std::size_t size = 0;
        std::size_t chunk = 0; // the chunk this slot takes next
        bool ready = false;
    };
    const std::size_t ringSize = std::max<std::size_t>(8, std::size_t{2} * threads);
    std::vector<Slot> ring(ringSize);
    for (std::size_t s = 0; s < ringSize; ++s) {
        ring[s].data.reset(new (std::nothrow) char[kChunkBytes]);
        if (ring[s].data == nullptr) {
            return Failed(ENOMEM);
        }
        ring[s].chunk = s;
    }
    std::mutex mutex;
    std::condition_variable changed;
    std::atomic<std::size_t> next{0};
    bool stop = false;
    const auto work = [&] {
        for (;;) {
            const std::size_t c = next.fetch_add(1);
            if (c >= chunks) {
                return;
            }
            Slot& slot = ring[c % ringSize];
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stop || slot.chunk == c; });
                if (stop) {
                    return;
                }
            }
            const std::size_t size = FormatChunk(records, c, slot.data.get());
            {
                const std::lock_guard lock(mutex);
                slot.size = size;
                slot.ready = true;
            }
            changed.notify_all();
        }
    };
    std::vector<std::thread> workers;
    workers.reserve(threads);
    try {
        for (unsigned t = 0; t < threads; ++t) {
            workers.emplace_back(work);
        }
    } catch (const std::exception&) {
        // Out of threads, or of memory for one: fewer format the chunks.
        if (workers.empty()) {
            return WriteChunksHere(out, records, chunks);
        }
    }
    bool ok = true;
    for (std::size_t c = 0; c < chunks && ok; ++c) {
        Slot& slot = ring[c % ringSize];
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return slot.ready && slot.chunk == c; });
        }
        ok = out.Put(slot.data.get(), slot.size);
        {
            const std::lock_guard lock(mutex);
            slot.ready = false;
            slot.chunk = c + ringSize;
            stop = !ok;
        }
        changed.notify_all();
    }
    for (std::thread& t : workers) {
        t.join();
    }
    return ok;
}

// The header and every line, from the descriptor's position on.
bool WriteProblem(OutFile& out, const Lines& records) {
    char header[kProblemHeader.size() + 2];
    std::copy(kProblemHeader.begin(), kProblemHeader.end(), header);
    header[kProblemHeader.size()] = '\r';
    header[kProblemHeader.size() + 1] = '\n';
    if (!out.Put(header, sizeof header)) {
        return false;
    }
    const std::size_t chunks = (records.size() + kLinesPerChunk - 1) / kLinesPerChunk;
    const unsigned cores = UsableCores();
    const auto threads = cores < 2 || chunks < 8 ? 0u : std::min(cores - 1, kMaxFormatThreads);
    // Out of memory is a failed write like any other, so that the callers' cleanup runs.
    try {
        return threads >= 1 ? WriteChunksOnThreads(out, records, chunks, threads)
                            : WriteChunksHere(out, records, chunks);
    } catch (const std::bad_alloc&) {
        return Failed(ENOMEM);
    }
}

// ---------------------------------------------------------------------------------------
// Which file the path names.

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name the path's data lives under: symbolic links followed, the last one also when
// the file it names does not exist yet. nullopt: a loop, or a path that cannot be looked at.
std::optional<std::string> FollowLinks(std::string path) {
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno == ENOENT) {
                return path;
            }
            Failed();
            return std::nullopt;
        }
        if (!S_ISLNK(st.st_mode)) {
            return path;
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) {
            Failed(n < 0 ? errno : ENAMETOOLONG);
            return std::nullopt;
        }
        target.resize(static_cast<std::size_t>(n));
        path = target.front() == '/' ? target : FolderOf(path) + "/" + target;
    }
    Failed(ELOOP);
    return std::nullopt;
}

// Gives a new file the owner and mode of the one it replaces, or the usual mode.
bool TakeOwnerAndMode(int fd, const struct stat* old) {
    if (old != nullptr) {
        // Keep the owner too where we may (as root saving someone else's file); a plain
        // user cannot give a file away, and that is no reason to refuse the save.
        if (::fchown(fd, old->st_uid, old->st_gid) != 0 &&
            ::fchown(fd, static_cast<uid_t>(-1), old->st_gid) != 0) {
            // Neither: the new file keeps the saver's own owner and group.
        }
        return ::fchmod(fd, old->st_mode & 07777) == 0 || Failed();
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return ::fchmod(fd, 0666 & ~mask) == 0 || Failed();
}

// A hidden name for a new file in folder, made unique by mkstemp.
std::string TemporaryNameIn(const std::string& folder, const std::string& name) {
    // A name near the file system's limit would leave no room for the suffix.
    const std::string base = name.size() > 200 ? std::string("morva-save") : name;
    return folder + "/." + base + ".XXXXXX";
}

// Copies every byte of from to to, both from their start.
bool CopyWhole(int from, int to) {
    constexpr std::size_t kBuffer = std::size_t{1} << 20;
    const std::unique_ptr<char[]> buffer(new (std::nothrow) char[kBuffer]);
    if (buffer == nullptr) {
        return Failed(ENOMEM);
    }
    if (::lseek(to, 0, SEEK_SET) != 0) {
        return Failed();
    }
    off_t offset = 0;
    for (;;) {
        const ssize_t n = ::pread(from, buffer.get(), kBuffer, offset);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return Failed();
        }
        if (n == 0) {
            return true;
        }
        if (!WriteAll(to, buffer.get(), static_cast<std::size_t>(n))) {
            return false;
        }
        offset += n;
    }
}

// A file of its own for the old bytes: beside the target, or else in the user's cache
// folder. Returns the descriptor and fills name.
int MakeBackup(const std::string& target, bool besideFirst, std::string& name) {
    if (besideFirst) {
        name = TemporaryNameIn(FolderOf(target), NameOf(target));
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0) {
            return fd;
        }
    }
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty() || !QDir().mkpath(cache)) {
        return -1;
    }
    const std::string folder = QFile::encodeName(cache).toStdString() + "/morva";
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return -1;
    }
    name = folder + "/" + NameOf(target).substr(0, 200) + ".XXXXXX";
    return ::mkostemp(name.data(), O_CLOEXEC);
}

// Rewrites the file where it stands, so that every name of it and its inode stay. A whole
// copy of the old bytes is on disk before the first new byte is written and is removed only
// once the new bytes are; any failure puts the old bytes back. The end signals wait
// meanwhile: ending the process halfway would leave neither the old file nor the new one.
bool SaveInPlace(const std::string& target, const struct stat& expected, const Lines& records,
                 bool backupBesideFirst) {
    const EndSignalsHeld held;
    gGuardMode = kGuardInPlace;
    const Fd file(::open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat st {};
    if (!file.valid() || ::fstat(file.get(), &st) != 0) {
        return Failed();
    }
    // Another file took the name meanwhile, or it is no longer an ordinary one.
    if (!S_ISREG(st.st_mode) || st.st_dev != expected.st_dev || st.st_ino != expected.st_ino) {
        return Failed(EAGAIN);
    }
    std::string backupName;
    Fd backup(MakeBackup(target, backupBesideFirst, backupName));
    if (!backup.valid()) {
        return Failed();
    }
    if (!CopyWhole(file.get(), backup.get()) || (::fsync(backup.get()) != 0 && !Failed())) {
        ::unlink(backupName.c_str());
        return false;
    }
    const off_t oldSize = ::lseek(backup.get(), 0, SEEK_CUR);

    OutFile out(file.get());
    bool ok = (::lseek(file.get(), 0, SEEK_SET) == 0 || Failed()) && WriteProblem(out, records) &&
              (::ftruncate(file.get(), static_cast<off_t>(out.written())) == 0 || Failed()) &&
              (::fsync(file.get()) == 0 || Failed());
    if (!ok) {
        const bool restored = CopyWhole(backup.get(), file.get()) &&
                              ::ftruncate(file.get(), oldSize) == 0 && ::fsync(file.get()) == 0;
        if (!restored) {
            // The copy is the only whole one left: keep it.
            return false;
        }
    }
    ::unlink(backupName.c_str());
    return ok;
}

// The usual save: a temporary file beside the target, renamed over it once on disk.
// nullopt: no file could be made in the folder.
std::optional<bool> SaveByRename(const std::string& target, const struct stat* old,
                                 const Lines& records) {
    std::string tempName = TemporaryNameIn(FolderOf(target), NameOf(target));
    Fd fd;
    int makeError = 0;
    {
        const EndSignalsHeld held;
        fd.Reset(::mkostemp(tempName.data(), O_CLOEXEC));
        makeError = errno;
        if (fd.valid() && tempName.size() < sizeof gGuardPath) {
            std::memcpy(gGuardPath, tempName.c_str(), tempName.size() + 1);
            gGuardMode = kGuardTempFile;
        }
    }
    if (!fd.valid()) {
        const bool noNewFile =
            makeError == EACCES || makeError == EPERM || makeError == ENOSPC || makeError == EDQUOT;
        if (old != nullptr && noNewFile) {
            return std::nullopt;
        }
        return Failed(makeError);
    }
    bool ok = TakeOwnerAndMode(fd.get(), old);
    if (ok) {
        OutFile out(fd.get());
        ok = WriteProblem(out, records);
    }
    ok = ok && (::fsync(fd.get()) == 0 || Failed());
    // A file system may report a delayed write error only when the file is closed.
    ok = (fd.Close() || Failed()) && ok;
    {
        const EndSignalsHeld held;
        // A signal may already have removed the temporary file; then the rename fails.
        ok = ok && (gGuardMode == kGuardTempFile || Failed(EINTR)) &&
             (::rename(tempName.c_str(), target.c_str()) == 0 || Failed());
        gGuardMode = kGuardNothing;
    }
    if (!ok) {
        ::unlink(tempName.c_str());
        return false;
    }
    // Make the rename itself durable; the data is already safe, so this cannot fail the save.
    const Fd dir(::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid()) {
        ::fsync(dir.get());
    }
    return true;
}

} // namespace

namespace {

bool Save(const QString& path, const Lines& records, bool& notAFile) {
    // A file-size limit must fail the write, not end the process.
    static const bool ignoreFileSizeSignal = [] {
        std::signal(SIGXFSZ, SIG_IGN);
        return true;
    }();
    (void)ignoreFileSizeSignal;

    if (path.isEmpty()) {
        return Failed(ENOENT);
    }
    const std::optional<std::string> target = FollowLinks(QFile::encodeName(path).toStdString());
    if (!target) {
        return false;
    }
    struct stat st {};
    const bool exists = ::lstat(target->c_str(), &st) == 0;
    if (!exists && errno != ENOENT) {
        return Failed();
    }
    // A folder, fifo, device or socket is not a problem file: writing nothing is the only
    // way to leave it as it was.
    if (exists && !S_ISREG(st.st_mode)) {
        notAFile = true;
        return false;
    }
    try {
        const EndSignalGuard guard;
        if (exists && st.st_nlink > 1) {
            return SaveInPlace(*target, st, records, true);
        }
        const std::optional<bool> saved = SaveByRename(*target, exists ? &st : nullptr, records);
        if (!saved) {
            return SaveInPlace(*target, st, records, false);
        }
        return *saved;
    } catch (const std::bad_alloc&) {
        return Failed(ENOMEM);
    }
}

} // namespace

WriteResult WriteStepRecords(const QString& path,
                             std::span<const std::span<const StepRecord>> pieces) {
    const std::lock_guard lock(gSaveMutex);
    gFirstCause = 0;
    bool notAFile = false;
    bool saved = false;
    try {
        saved = Save(path, Lines(pieces), notAFile);
    } catch (const std::bad_alloc&) {
        saved = Failed(ENOMEM);
    }
    if (saved) {
        return {};
    }
    WriteResult failed;
    failed.notAFile = notAFile;
    if (!notAFile) {
        failed.error =
            std::error_code(gFirstCause != 0 ? gFirstCause : EIO, std::generic_category());
    }
    return failed;
}

WriteResult WriteStepRecords(const QString& path, std::span<const StepRecord> records) {
    const std::span<const StepRecord> whole[] = {records};
    return WriteStepRecords(path, whole);
}

} // namespace morva
