#include "problem/problem_file.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace morva {

namespace {

char* AppendNumber(char* out, std::int32_t value) {
    // 11 characters hold any 32-bit value with its sign.
    return std::to_chars(out, out + 11, value).ptr;
}

constexpr std::size_t kMaxLineChars = 5 * 11 + 4 + 2;

char* AppendLine(char* out, const StepRecord& r) {
    out = AppendNumber(out, r.Kind);
    *out++ = ',';
    out = AppendNumber(out, r.Height);
    *out++ = ',';
    out = AppendNumber(out, r.Width);
    *out++ = ',';
    out = AppendNumber(out, r.Left);
    *out++ = ',';
    return AppendNumber(out, r.Top);
}

bool IsDrawable(const StepRecord& r) {
    return r.Kind >= kFirstShapeKind && r.Kind <= kLastShapeKind && r.Height >= 0 && r.Width >= 0;
}

// A descriptor that closes itself on every way out.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // close() can report a deferred write error, so a writer must look at its result.
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (n == 0) {
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Records gathered in fixed blocks so that a long read never holds more than one spare
// block beyond its records, then joined into one array at the end. The blocks are mapped
// pages of their own, so each goes back to the system the moment it has been copied and
// the join's peak stays one block above the records themselves.
class RecordBlocks {
public:
    RecordBlocks() = default;
    RecordBlocks(const RecordBlocks&) = delete;
    RecordBlocks& operator=(const RecordBlocks&) = delete;
    ~RecordBlocks() {
        for (StepRecord* block : blocks_) {
            Release(block);
        }
    }

    void Push(const StepRecord& r) {
        if (used_ == kBlock) {
            blocks_.reserve(blocks_.size() + 1);
            void* pages = ::mmap(nullptr, kBlockBytes, PROT_READ | PROT_WRITE,
                                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
            if (pages == MAP_FAILED) {
                throw std::bad_alloc();
            }
            blocks_.push_back(static_cast<StepRecord*>(pages));
            used_ = 0;
        }
        blocks_.back()[used_++] = r;
    }
    std::size_t Size() const { return blocks_.empty() ? 0 : (blocks_.size() - 1) * kBlock + used_; }
    std::vector<StepRecord> Join() {
        std::vector<StepRecord> out;
        out.reserve(Size());
        for (std::size_t b = 0; b < blocks_.size(); ++b) {
            const std::size_t n = b + 1 == blocks_.size() ? used_ : kBlock;
            out.insert(out.end(), blocks_[b], blocks_[b] + n);
            Release(blocks_[b]);
            blocks_[b] = nullptr;
        }
        blocks_.clear();
        used_ = kBlock;
        return out;
    }

private:
    static constexpr std::size_t kBlock = 1 << 16;
    static constexpr std::size_t kBlockBytes = kBlock * sizeof(StepRecord);
    static void Release(StepRecord* block) {
        if (block != nullptr) {
            ::munmap(block, kBlockBytes);
        }
    }

    std::vector<StepRecord*> blocks_;
    std::size_t used_ = kBlock;
};

// Splits the bytes of a file into lines ended by CR LF, LF or CR, across read chunks.
class LineReader {
public:
    // Calls onLine(line) for every line; onLine returns false to stop. A last line
    // without a line end is still a line. Returns false when a read fails or onLine stops.
    template <typename OnLine> static bool Run(int fd, OnLine&& onLine) {
        constexpr std::size_t kChunk = 1 << 20;
        std::unique_ptr<char[]> buffer(new char[kChunk]);
        std::string carry;    // a line that runs past the end of a chunk
        bool skipLf = false;  // the previous chunk ended in CR
        bool pending = false; // characters have been seen since the last line end
        for (;;) {
            const ssize_t n = ::read(fd, buffer.get(), kChunk);
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return false;
            }
            if (n == 0) {
                break;
            }
            const char* p = buffer.get();
            const char* const end = p + n;
            if (skipLf && *p == '\n') {
                ++p;
            }
            skipLf = false;
            while (p < end) {
                const char* e = p;
                while (e < end && *e != '\r' && *e != '\n') {
                    ++e;
                }
                if (e == end) {
                    carry.append(p, end);
                    pending = true;
                    break;
                }
                bool ok;
                if (carry.empty()) {
                    ok = onLine(std::string_view(p, static_cast<std::size_t>(e - p)));
                } else {
                    carry.append(p, e);
                    ok = onLine(std::string_view(carry));
                    carry.clear();
                }
                pending = false;
                if (!ok) {
                    return false;
                }
                if (*e == '\r') {
                    if (e + 1 == end) {
                        skipLf = true;
                    } else if (e[1] == '\n') {
                        ++e;
                    }
                }
                p = e + 1;
            }
        }
        if (pending) {
            return onLine(std::string_view(carry));
        }
        return true;
    }
};

} // namespace

std::string FormatStepLine(const StepRecord& record) {
    char line[kMaxLineChars];
    char* end = AppendLine(line, record);
    return std::string(line, end);
}

std::optional<std::string_view> DropFirstField(std::string_view text) {
    if (text.size() < 2) {
        return std::nullopt;
    }
    const std::size_t comma = text.find(',', 1);
    if (comma == std::string_view::npos) {
        return std::nullopt;
    }
    return text.substr(comma + 1);
}

std::optional<StepRecord> ParseStepLine(std::string_view line) {
    // One pass over the line. A field runs up to the first comma after its first character,
    // as DropFirstField splits it, so each field must be an optional minus sign and digits
    // followed by its separating comma (the last one by the end of the line).
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int32_t fields[5];
    const char* p = line.data();
    const char* const end = p + line.size();
    for (int i = 0; i < 5; ++i) {
        const bool negative = p != end && *p == '-';
        if (negative) {
            ++p;
        }
        const char* const digits = p;
        std::int64_t value = 0;
        while (p != end && static_cast<unsigned>(*p - '0') <= 9) {
            value = value * 10 + (*p - '0');
            if (value > limit) {
                return std::nullopt;
            }
            ++p;
        }
        if (p == digits) {
            return std::nullopt;
        }
        value = negative ? -value : value;
        if (value > std::numeric_limits<std::int32_t>::max()) {
            return std::nullopt;
        }
        fields[i] = static_cast<std::int32_t>(value);
        if (i < 4) {
            if (p == end || *p != ',') {
                return std::nullopt;
            }
            ++p;
        } else if (p != end) {
            return std::nullopt;
        }
    }
    StepRecord r;
    r.Kind = fields[0];
    r.Height = fields[1];
    r.Width = fields[2];
    r.Left = fields[3];
    r.Top = fields[4];
    return r;
}

bool WriteStepRecords(const QString& path, std::span<const StepRecord> records) {
    // A file-size limit must fail the write, not end the process.
    static const bool ignoreFileSizeSignal = [] {
        std::signal(SIGXFSZ, SIG_IGN);
        return true;
    }();
    (void)ignoreFileSizeSignal;

    if (path.isEmpty()) {
        return false;
    }
    // Replace what a link points at, not the link itself.
    QString target = path;
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString resolved = info.canonicalFilePath();
        if (!resolved.isEmpty()) {
            target = resolved;
        }
    }
    const QFileInfo targetInfo(target);
    if (targetInfo.isDir()) {
        return false;
    }
    const QByteArray targetName = QFile::encodeName(target);
    // A name near the file system's limit would leave no room for the temporary suffix.
    const QString tempBase = QFile::encodeName(targetInfo.fileName()).size() > 200
                                 ? QStringLiteral("morva-save")
                                 : targetInfo.fileName();
    QByteArray tempName = QFile::encodeName(targetInfo.absolutePath() + QStringLiteral("/.") +
                                            tempBase + QStringLiteral(".XXXXXX"));

    Fd fd(::mkstemp(tempName.data()));
    if (!fd.valid()) {
        return false;
    }
    bool ok = true;
    // An existing file keeps its permissions; a new one gets the usual ones.
    struct stat old {};
    if (::stat(targetName.constData(), &old) == 0) {
        // Keep the owner too where we may (as root saving someone else's file); a plain
        // user cannot give a file away, and that is no reason to refuse the save.
        if (::fchown(fd.get(), old.st_uid, old.st_gid) != 0 &&
            ::fchown(fd.get(), static_cast<uid_t>(-1), old.st_gid) != 0) {
            // Neither: the new file keeps the saver's own owner and group.
        }
        ok = ::fchmod(fd.get(), old.st_mode & 07777) == 0;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ok = ::fchmod(fd.get(), 0666 & ~mask) == 0;
    }

    constexpr std::size_t kBuffer = 1 << 20;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kBuffer]);
    ok = ok && buffer != nullptr;
    if (ok) {
        char* out = buffer.get();
        char* const flushAt = buffer.get() + kBuffer - kMaxLineChars;
        out = std::copy(kProblemHeader.begin(), kProblemHeader.end(), out);
        *out++ = '\r';
        *out++ = '\n';
        for (const StepRecord& r : records) {
            out = AppendLine(out, r);
            *out++ = '\r';
            *out++ = '\n';
            if (out >= flushAt) {
                if (!WriteAll(fd.get(), buffer.get(),
                              static_cast<std::size_t>(out - buffer.get()))) {
                    ok = false;
                    break;
                }
                out = buffer.get();
            }
        }
        ok = ok && WriteAll(fd.get(), buffer.get(), static_cast<std::size_t>(out - buffer.get()));
    }
    ok = ok && ::fsync(fd.get()) == 0;
    ok = fd.Close() && ok;
    ok = ok && ::rename(tempName.constData(), targetName.constData()) == 0;
    if (!ok) {
        ::unlink(tempName.constData());
        return false;
    }
    // Make the rename itself durable; the data is already safe, so this cannot fail the save.
    const QByteArray folder = QFile::encodeName(targetInfo.absolutePath());
    Fd dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid()) {
        ::fsync(dir.get());
    }
    return true;
}

std::optional<std::vector<StepRecord>> ReadStepRecords(const QString& path) {
    if (path.isEmpty()) {
        return std::nullopt;
    }
    // O_NONBLOCK so that a fifo cannot hang the open; only regular files are problems.
    Fd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) {
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    try {
        RecordBlocks records;
        bool sawHeader = false;
        const bool ok = LineReader::Run(fd.get(), [&](std::string_view line) {
            if (!sawHeader) {
                sawHeader = true;
                return true;
            }
            if (line.empty()) {
                return true;
            }
            const std::optional<StepRecord> record = ParseStepLine(line);
            if (!record || !IsDrawable(*record)) {
                return false;
            }
            records.Push(*record);
            return true;
        });
        if (!ok || records.Size() == 0 ||
            records.Size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
            return std::nullopt;
        }
        return records.Join();
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

} // namespace morva
