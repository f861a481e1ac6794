// The problem file's reader and writer against baselines that could prove them wrong, each
// run in the same benchmark, interleaved (project, baseline, project, ...).
//   reader: every read is the first of a fresh process (this program run again), pinned to
//           one core, against a plain reader (1 MiB reads, std::from_chars, a reserved
//           vector) and against read(2) of the same bytes alone; beside it the careful parser
//           alone, and the first touch of a result's memory alone, which no reader can beat
//           and which bounds what threads could gain. Wall and processor time, and peak
//           memory (VmHWM) a step; a file of bad lines must be refused in little memory.
//   writer: WriteStepRecords over an existing file, against the same bytes from a ready
//           buffer through the same kind of temporary file, fsync, rename and folder fsync;
//           on disk and on tmpfs.
// Sizes 10^5 to 10^8 steps (10^8 only where the disk folder has room), drawn by the maker's
// own generator, seeded.
//   bench_problem_file [--reader] [disk folder, default /var/tmp] [tmpfs folder, default /dev/shm]
// --reader: the reader's rows only.
#include "bench/bench_stats.h"
#include "maker/generator.h"
#include "problem/file_internal.h"
#include "problem/problem_file.h"

#include <QFile>
#include <QString>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace morva;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

double ProcessorSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// The peak resident memory of this process image; unlike getrusage's, not carried over
// from the parent across exec.
long PeakKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').front().toLong();
        }
    }
    return -1;
}

std::uint64_t Checksum(const std::vector<StepRecord>& records) {
    std::uint64_t h = 1469598103934665603u;
    for (const StepRecord& r : records) {
        for (const std::int32_t v : {r.Kind, r.Height, r.Width, r.Top, r.Left}) {
            h = (h ^ static_cast<std::uint32_t>(v)) * 1099511628211u;
        }
    }
    return h;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// The readers a child process runs.

constexpr std::size_t kChunk = std::size_t{1} << 20;

// The reader anyone would write first: 1 MiB reads, lines split at LF (a CR before it
// dropped), five fields by std::from_chars, into a vector reserved from the file's size.
std::optional<std::vector<StepRecord>> PlainRead(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        return std::nullopt;
    }
    std::vector<StepRecord> out;
    out.reserve(static_cast<std::size_t>(st.st_size) / 10 + 1);
    std::vector<char> buffer(kChunk + 128);
    std::size_t kept = 0; // the start of a line the last read cut
    bool header = true;
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data() + kept, kChunk);
        if (n <= 0) {
            break;
        }
        const char* p = buffer.data();
        const char* const end = p + kept + static_cast<std::size_t>(n);
        for (;;) {
            const char* const lf =
                static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            if (lf == nullptr) {
                break;
            }
            const char* const lineEnd = lf > p && lf[-1] == '\r' ? lf - 1 : lf;
            if (!header && lineEnd != p) {
                std::int32_t f[5];
                const char* q = p;
                for (int i = 0; i < 5 && ok; ++i) {
                    const auto [next, error] = std::from_chars(q, lineEnd, f[i]);
                    ok = error == std::errc() && (i == 4 ? next == lineEnd : *next == ',');
                    q = next + 1;
                }
                if (!ok) {
                    break;
                }
                out.push_back(StepRecord{f[0], f[1], f[2], f[4], f[3]});
            }
            header = false;
            p = lf + 1;
        }
        kept = static_cast<std::size_t>(end - p);
        if (!ok || kept > 128) {
            ok = false;
            break;
        }
        std::memmove(buffer.data(), p, kept);
    }
    ::close(fd);
    if (!ok || out.empty()) {
        return std::nullopt;
    }
    return out;
}

// The bytes alone, through the same 1 MiB reads: the least any reader of the file pays.
std::size_t RawRead(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    const std::unique_ptr<char[]> buffer(new char[kChunk]);
    std::size_t total = 0;
    ssize_t n;
    while (fd >= 0 && (n = ::read(fd, buffer.get(), kChunk)) > 0) {
        total += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return total;
}

void PinToOneCore() {
    cpu_set_t all;
    ::sched_getaffinity(0, sizeof all, &all);
    // The last core allowed: the first tends to take the system's interrupts and chores.
    cpu_set_t one;
    CPU_ZERO(&one);
    for (std::size_t c = CPU_SETSIZE; c-- > 0;) {
        if (CPU_ISSET(c, &all)) {
            CPU_SET(c, &one);
            break;
        }
    }
    ::sched_setaffinity(0, sizeof one, &one);
}

// One read in this fresh process; prints wall seconds, processor seconds, peak KiB grown,
// records (-1: refused) and their checksum.
int Child(const std::string& mode, const char* path, long steps) {
    PinToOneCore();
    const long peakBefore = PeakKiB();
    const double cpuBefore = ProcessorSeconds();
    const auto start = Clock::now();
    std::optional<std::vector<StepRecord>> records;
    long count = -1;
    if (mode == "project") {
        records = ReadStepRecords(QString::fromLocal8Bit(path));
    } else if (mode == "careful") {
        records = file_internal::ReadStepRecordsWith(QString::fromLocal8Bit(path),
                                                     file_internal::WholeLines::Careful);
    } else if (mode == "plain") {
        records = PlainRead(path);
    } else if (mode == "raw") {
        count = static_cast<long>(RawRead(path));
    } else if (mode == "touch") {
        records.emplace(static_cast<std::size_t>(steps));
    }
    const double wall = Seconds(start);
    const double cpu = ProcessorSeconds() - cpuBefore;
    if (records) {
        count = static_cast<long>(records->size());
    }
    std::printf(
        "%.9f %.9f %ld %ld %llu\n", wall, cpu, PeakKiB() - peakBefore, count,
        static_cast<unsigned long long>(records && mode != "touch" ? Checksum(*records) : 0));
    return 0;
}

struct ChildRun {
    double wall = 0;
    double cpu = 0;
    long peakKiB = 0;
    long count = -1;
    std::uint64_t checksum = 0;
};

ChildRun RunChild(const char* mode, const std::string& path, long steps) {
    int out[2];
    ChildRun run;
    if (::pipe(out) != 0) {
        std::exit(1);
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    ::posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string stepsText = std::to_string(steps);
    std::string self = "/proc/self/exe";
    const char* argv[] = {self.c_str(), "--child", mode, path.c_str(), stepsText.c_str(), nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, const_cast<char**>(argv),
                      environ) != 0) {
        std::exit(1);
    }
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    char text[256] = {};
    std::size_t got = 0;
    ssize_t n;
    while (got + 1 < sizeof text && (n = ::read(out[0], text + got, sizeof text - 1 - got)) > 0) {
        got += static_cast<std::size_t>(n);
    }
    ::close(out[0]);
    ::waitpid(pid, nullptr, 0);
    unsigned long long sum = 0;
    if (std::sscanf(text, "%lf %lf %ld %ld %llu", &run.wall, &run.cpu, &run.peakKiB, &run.count,
                    &sum) != 5) {
        std::fprintf(stderr, "a %s child gave no figures\n", mode);
        std::exit(1);
    }
    run.checksum = sum;
    return run;
}

// ---------------------------------------------------------------------------------------
// Figures.

std::vector<double> Ratios(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> r;
    for (std::size_t i = 0; i < a.size(); ++i) {
        r.push_back(a[i] / b[i]);
    }
    return r;
}

std::vector<double> Field(const std::vector<ChildRun>& runs, double ChildRun::*field) {
    std::vector<double> v;
    for (const ChildRun& r : runs) {
        v.push_back(r.*field * 1e3);
    }
    return v;
}

// A row: the project's wall and processor milliseconds, the baseline's wall milliseconds,
// and the ratios of wall and of processor time; goal: the most wall ratio allowed (0: none,
// the row is for reference). A processor ratio far from the wall one means the core was
// shared while it ran.
void Row(const char* what, const char* baselineName, const std::vector<ChildRun>& project,
         const std::vector<ChildRun>& baseline, double goal) {
    const bench::Summary w = bench::Summarise(Field(project, &ChildRun::wall));
    const bench::Summary c = bench::Summarise(Field(project, &ChildRun::cpu));
    const bench::Summary b = bench::Summarise(Field(baseline, &ChildRun::wall));
    const bench::Summary r =
        bench::Summarise(Ratios(Field(project, &ChildRun::wall), Field(baseline, &ChildRun::wall)));
    const bench::Summary rc =
        bench::Summarise(Ratios(Field(project, &ChildRun::cpu), Field(baseline, &ChildRun::cpu)));
    char goalText[48] = "";
    if (goal > 0) {
        std::snprintf(goalText, sizeof goalText, "  goal <= %.2f%s", goal,
                      r.median <= goal ? "" : "  MISSED");
    }
    std::printf("  %-21s wall %8.2f ms [%.2f-%.2f] cpu %8.2f ms [%.2f-%.2f]  %-7s %8.2f ms "
                "[%.2f-%.2f]  ratio %4.2f [%.2f-%.2f] cpu %4.2f%s\n",
                what, w.median, w.min, w.max, c.median, c.min, c.max, baselineName, b.median, b.min,
                b.max, r.median, r.min, r.max, rc.median, goalText);
}

// ---------------------------------------------------------------------------------------
// The writer's baseline.

// What a careful writer must do at the least, with the bytes ready.
bool RawSave(const std::string& path, const std::string& bytes) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = path.substr(0, slash);
    std::string temp = folder + "/." + path.substr(slash + 1) + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool ok =
        ::fchmod(fd, 0644) == 0 && WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok && ::rename(temp.c_str(), path.c_str()) == 0;
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return ok;
}

std::string Slurp(const std::string& path) {
    QFile f(QString::fromLocal8Bit(path.c_str()));
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return f.readAll().toStdString();
}

void WriterRows(const std::vector<StepRecord>& records, const std::string& bytes, int rounds,
                const std::string& disk, const std::string& tmpfs, bool& ok) {
    for (const auto& [folder, goal] : {std::pair{disk, 1.3}, std::pair{tmpfs, 1.5}}) {
        const std::string target = folder + "/morva-bench-save.csv";
        const QString qtarget = QString::fromLocal8Bit(target.c_str());
        if (!RawSave(target, bytes)) {
            std::fprintf(stderr, "cannot write in %s\n", folder.c_str());
            ok = false;
            return;
        }
        std::vector<double> project, baseline;
        for (int i = 0; i <= rounds; ++i) { // the first round warms up
            auto t = Clock::now();
            ok = WriteStepRecords(qtarget, records) && ok;
            const double p = Seconds(t);
            t = Clock::now();
            ok = RawSave(target, bytes) && ok;
            const double b = Seconds(t);
            if (i > 0) {
                project.push_back(p * 1e3);
                baseline.push_back(b * 1e3);
            }
        }
        ok = ok && Slurp(target) == bytes;
        const bench::Summary w = bench::Summarise(project);
        const bench::Summary b = bench::Summarise(baseline);
        const bench::Summary r = bench::Summarise(Ratios(project, baseline));
        std::printf("  write in %-13s wall %9.2f ms [%.2f-%.2f]  same bytes %9.2f ms [%.2f-%.2f]  "
                    "ratio %5.2f [%.2f-%.2f]  goal <= %.2f%s\n",
                    folder.c_str(), w.median, w.min, w.max, b.median, b.min, b.max, r.median, r.min,
                    r.max, goal, r.median <= goal ? "" : "  MISSED");
        ::unlink(target.c_str());
    }
}

// A file of about 100 MB whose every line is "1": refused at its first data line, in little
// memory, whatever its size.
void BadFileRow(const std::string& disk, bool& ok) {
    const std::string path = disk + "/morva-bench-bad.csv";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::string block;
    while (block.size() < (std::size_t{1} << 20)) {
        block += "1\r\n";
    }
    bool written = fd >= 0;
    for (int i = 0; i < 100 && written; ++i) {
        written = WriteAll(fd, block.data(), block.size());
    }
    ::close(fd);
    if (!written) {
        ok = false;
        return;
    }
    const ChildRun run = RunChild("project", path, 0);
    std::printf("bad file: 100 MiB of lines \"1\": %s in %.2f ms, peak %.1f MiB above the "
                "process  goal: refused, a few MiB%s\n",
                run.count < 0 ? "refused" : "ACCEPTED", run.wall * 1e3,
                static_cast<double>(run.peakKiB) / 1024.0,
                run.count < 0 && run.peakKiB < 8 * 1024 ? "" : "  MISSED");
    ok = ok && run.count < 0;
    ::unlink(path.c_str());
}

double FreeBytes(const std::string& folder) {
    struct statvfs s {};
    if (::statvfs(folder.c_str(), &s) != 0) {
        return 0;
    }
    return static_cast<double>(s.f_bavail) * static_cast<double>(s.f_frsize);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0) {
        return Child(argv[2], argv[3], std::atol(argv[4]));
    }
    const bool readerOnly = argc > 1 && std::strcmp(argv[1], "--reader") == 0;
    if (readerOnly) {
        --argc;
        ++argv;
    }
    const std::string disk = argc > 1 ? argv[1] : "/var/tmp";
    const std::string tmpfs = argc > 2 ? argv[2] : "/dev/shm";

    double load[3] = {};
    (void)!::getloadavg(load, 3);
    const std::time_t now = std::time(nullptr);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", std::localtime(&now));
    std::printf("%s, load %.2f %.2f %.2f, ", date, load[0], load[1], load[2]);
    bench::PrintCores();
    std::printf("each read the first of a fresh process pinned to one core; medians "
                "[min-max]; ratio: project time / baseline time, round by round\n");

    bool ok = true;
    BadFileRow(disk, ok);
    const long sizes[] = {100'000, 1'000'000, 10'000'000, 100'000'000};
    double nsPerStep[std::size(sizes)] = {};
    for (std::size_t s = 0; s < std::size(sizes); ++s) {
        const long steps = sizes[s];
        // A file of 22 bytes a step, twice over for the writer's temporary file, and room.
        if (static_cast<double>(steps) * 60.0 + 1e9 > FreeBytes(disk)) {
            std::printf("%ld steps: skipped, too little room in %s\n", steps, disk.c_str());
            continue;
        }
        const int rounds = steps >= 100'000'000 ? 3 : steps >= 10'000'000 ? 7 : 15;
        SeededRandomSource random(20261222u + s);
        std::optional<std::vector<StepRecord>> drawn =
            MakeSteps(static_cast<std::int32_t>(steps), random);
        if (!drawn) {
            std::fprintf(stderr, "the maker cannot draw %ld steps here\n", steps);
            return 1;
        }
        const std::string path = disk + "/morva-bench-" + std::to_string(steps) + ".csv";
        if (!WriteStepRecords(QString::fromLocal8Bit(path.c_str()), *drawn)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        const std::uint64_t sum = Checksum(*drawn);
        struct stat st {};
        ::stat(path.c_str(), &st);
        std::printf("%ld steps, %.1f MB, %d rounds\n", steps, static_cast<double>(st.st_size) / 1e6,
                    rounds);

        std::vector<ChildRun> project, careful, plain, raw, touch;
        // The file in page cache, and one uncounted round: the first use of memory the
        // system has not handed out since it started costs more than any later one.
        for (const char* mode : {"project", "plain", "raw", "careful", "touch"}) {
            RunChild(mode, path, steps);
        }
        for (int i = 0; i < rounds; ++i) {
            project.push_back(RunChild("project", path, steps));
            plain.push_back(RunChild("plain", path, steps));
            raw.push_back(RunChild("raw", path, steps));
            careful.push_back(RunChild("careful", path, steps));
            touch.push_back(RunChild("touch", path, steps));
            for (const auto* runs : {&project, &plain, &careful}) {
                ok = ok && runs->back().count == steps && runs->back().checksum == sum;
            }
            ok = ok && raw.back().count == st.st_size;
        }
        Row("read", "plain", project, plain, 0.5);
        Row("read", "read(2)", project, raw, 0);
        Row("careful parser alone", "plain", careful, plain, 0);
        Row("result's first touch", "read", touch, project, 0);
        const bench::Summary peak = bench::Summarise([&] {
            std::vector<double> v;
            for (const ChildRun& r : project) {
                v.push_back(static_cast<double>(r.peakKiB) * 1024.0);
            }
            return v;
        }());
        const double slack = 4.0 * 1024 * 1024; // buffers and the program's own
        std::printf("  read peak memory       %.1f MiB, %.2f bytes a step (a record is 20)  goal "
                    "<= 21 a step + 4 MiB%s\n",
                    peak.max / 1048576.0, peak.max / static_cast<double>(steps),
                    peak.max <= 21.0 * static_cast<double>(steps) + slack ? "" : "  MISSED");
        nsPerStep[s] = bench::Summarise(Field(project, &ChildRun::wall)).median * 1e6 /
                       static_cast<double>(steps);
        std::printf("  read                   %.2f ns a step\n", nsPerStep[s]);

        if (!readerOnly && steps <= 10'000'000) {
            WriterRows(*drawn, Slurp(path), rounds, disk, tmpfs, ok);
        }
        ::unlink(path.c_str());
    }
    if (nsPerStep[1] > 0 && nsPerStep[3] > 0) {
        const double r = nsPerStep[3] / nsPerStep[1];
        std::printf("linear: ns a step at 10^8 / at 10^6 = %.2f  goal <= 1.25%s\n", r,
                    r <= 1.25 ? "" : "  MISSED");
    }
    if (!ok) {
        std::fprintf(stderr, "a read or write gave a wrong result\n");
        return 1;
    }
    return 0;
}
