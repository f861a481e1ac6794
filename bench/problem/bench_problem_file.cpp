// The problem file's reader and writer against the bare cost of moving the same bytes, in
// interleaved runs (project, baseline, project, baseline, ...), each figure given as the
// median and min-max of its runs with the core count beside it.
//   reader: ReadStepRecords of a file in page cache, against read(2) of the same bytes into
//           a reused page-aligned 1 MiB buffer; on every core, pinned to one core, and with
//           its result in memory fresh from the system; and the reader's peak memory
//           (getrusage) in a process of its own.
//   writer: WriteStepRecords over an existing file, against the same bytes from a ready
//           buffer through the same kind of temporary file, fsync, rename over the existing
//           file and the folder's fsync; on disk and on tmpfs.
// Data drawn by the maker's own generator, seeded: kinds 0..5, sizes 500..5500, positions
// repaired to stay inside the play area.
//   bench_problem_file [--reader] [disk folder, default /var/tmp] [tmpfs folder, default /dev/shm]
// --reader: the reader's rows only.
#include "bench/bench_stats.h"
#include "maker/generator.h"
#include "problem/problem_file.h"

#include <QFile>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <malloc.h>
#include <optional>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace morva;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The maker's own draw, seeded.
std::vector<StepRecord> DrawSteps(long steps, std::uint64_t seed) {
    SeededRandomSource random(seed);
    std::optional<std::vector<StepRecord>> drawn =
        MakeSteps(static_cast<std::int32_t>(steps), random);
    if (!drawn) {
        std::fprintf(stderr, "the maker cannot draw %ld steps here\n", steps);
        std::exit(1);
    }
    return std::move(*drawn);
}

std::string Slurp(const std::string& path) {
    QFile f(QString::fromLocal8Bit(path.c_str()));
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return f.readAll().toStdString();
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

// The baseline read: every byte of the file through one reused page-aligned 1 MiB buffer.
std::size_t RawRead(const std::string& path, char* buffer) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::size_t total = 0;
    ssize_t n;
    while ((n = ::read(fd, buffer, 1 << 20)) > 0) {
        total += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return total;
}

// The baseline save: what a careful writer must do at the least, with the bytes ready.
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

// Runs project and baseline in turn, rounds times each; returns their times in seconds.
// checkProject runs after each project run with the clock stopped.
void Interleave(
    int rounds, const std::function<void()>& project, const std::function<void()>& baseline,
    std::vector<double>& projectTimes, std::vector<double>& baselineTimes,
    const std::function<void()>& checkProject = [] {}) {
    project(); // warm up both: page cache, the first fault of every buffer
    checkProject();
    baseline();
    for (int i = 0; i < rounds; ++i) {
        auto t = Clock::now();
        project();
        projectTimes.push_back(Seconds(t));
        checkProject();
        t = Clock::now();
        baseline();
        baselineTimes.push_back(Seconds(t));
    }
}

// goal: the most time ratio allowed, or with minRate the least rate of the project.
void Report(const char* what, double units, const char* unit, const std::vector<double>& project,
            const std::vector<double>& baseline, double goal, unsigned cores, double minRate = 0) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < project.size(); ++i) {
        ratios.push_back(project[i] / baseline[i]);
    }
    const auto rate = [&](const std::vector<double>& times) {
        std::vector<double> r;
        for (double t : times) {
            r.push_back(units / t);
        }
        return bench::Summarise(r);
    };
    const bench::Summary p = rate(project);
    const bench::Summary b = rate(baseline);
    const bench::Summary r = bench::Summarise(ratios);
    char goalText[64];
    bool met;
    if (minRate > 0) {
        std::snprintf(goalText, sizeof goalText, ">= %.0f %s", minRate, unit);
        met = p.median >= minRate;
    } else {
        std::snprintf(goalText, sizeof goalText, "ratio <= %.2f", goal);
        met = r.median <= goal;
    }
    std::printf("  %-34s %2u cores  %6.0f %s [%.0f-%.0f]  baseline %6.0f [%.0f-%.0f]  "
                "time ratio %5.2f [%.2f-%.2f]  goal %s%s\n",
                what, cores, p.median, unit, p.min, p.max, b.median, b.min, b.max, r.median, r.min,
                r.max, goalText, met ? "" : "  MISSED");
}

// A process of its own, forked while this one is still small, that reads one file when
// told and reports its peak resident memory before and after: getrusage's peak cannot be
// reset, so the reader must run where nothing larger ran before.
class PeakProbe {
public:
    PeakProbe() {
        if (::pipe(ask_) != 0 || ::pipe(answer_) != 0) {
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            char path[4096] = {};
            std::size_t got = 0;
            ssize_t n;
            while (got + 1 < sizeof path && (n = ::read(ask_[0], path + got, 1)) == 1 &&
                   path[got] != '\n') {
                ++got;
            }
            path[got] = '\0';
            rusage before{};
            ::getrusage(RUSAGE_SELF, &before);
            const auto records = ReadStepRecords(QString::fromLocal8Bit(path));
            rusage after{};
            ::getrusage(RUSAGE_SELF, &after);
            const long reply[3] = {before.ru_maxrss, after.ru_maxrss,
                                   records ? static_cast<long>(records->size()) : -1};
            (void)!::write(answer_[1], reply, sizeof reply);
            ::_exit(0);
        }
    }
    // Peak KiB above the process's own, and the records read.
    bool Measure(const std::string& path, long& peakKiB, long& records) {
        const std::string line = path + "\n";
        long reply[3] = {};
        if (pid_ <= 0 || ::write(ask_[1], line.data(), line.size()) < 0 ||
            ::read(answer_[0], reply, sizeof reply) != static_cast<ssize_t>(sizeof reply)) {
            return false;
        }
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        peakKiB = reply[1] - reply[0];
        records = reply[2];
        return true;
    }

private:
    int ask_[2] = {-1, -1};
    int answer_[2] = {-1, -1};
    pid_t pid_ = -1;
};

void PinToOneCore(bool pin, const cpu_set_t& all) {
    if (!pin) {
        ::sched_setaffinity(0, sizeof all, &all);
        return;
    }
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

} // namespace

int main(int argc, char** argv) {
    const bool readerOnly = argc > 1 && std::strcmp(argv[1], "--reader") == 0;
    if (readerOnly) {
        --argc;
        ++argv;
    }
    const std::string disk = argc > 1 ? argv[1] : "/var/tmp";
    const std::string tmpfs = argc > 2 ? argv[2] : "/dev/shm";
    const long sizes[] = {1'000'000, 10'000'000};
    PeakProbe probes[std::size(sizes)];

    cpu_set_t all;
    ::sched_getaffinity(0, sizeof all, &all);
    const unsigned cores = static_cast<unsigned>(bench::UsableCores());
    char* buffer = static_cast<char*>(std::aligned_alloc(4096, 1 << 20));
    bool ok = true;

    for (std::size_t s = 0; s < std::size(sizes); ++s) {
        const long steps = sizes[s];
        const int rounds = steps > 1'000'000 ? 7 : 15;
        const std::vector<StepRecord> records = DrawSteps(steps, 20261222u + s);
        const std::string path = disk + "/morva-bench-" + std::to_string(steps) + ".csv";
        const QString qpath = QString::fromLocal8Bit(path.c_str());
        if (!WriteStepRecords(qpath, records)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        const std::string bytes = Slurp(path);
        const double mb = static_cast<double>(bytes.size()) / 1e6;
        std::printf("%ld steps, %.1f MB, %u cores\n", steps, mb, cores);

        // The result of one read is freed before the next, and the allocator hands its
        // memory to the next read, already there: the usual case of a process that reads
        // again. A fresh read gets its result's memory anew from the system, as the first
        // read of a process does: the allocator's free memory goes back before each.
        enum class Read { Spread, Pinned, Fresh };
        for (const Read mode : {Read::Spread, Read::Pinned, Read::Fresh}) {
            const bool pinned = mode == Read::Pinned;
            PinToOneCore(pinned, all);
            std::vector<double> project, baseline;
            // Compared and freed with the clock stopped: the baseline keeps nothing either.
            std::optional<std::vector<StepRecord>> read;
            Interleave(
                rounds, [&] { read = ReadStepRecords(qpath); },
                [&] {
                    if (RawRead(path, buffer) != bytes.size()) {
                        ok = false;
                    }
                },
                project, baseline,
                [&] {
                    if (!read || *read != records) {
                        ok = false;
                    }
                    read.reset();
                    if (mode == Read::Fresh) {
                        ::malloc_trim(0);
                    }
                });
            const char* const what = mode == Read::Spread   ? "read"
                                     : mode == Read::Pinned ? "read, pinned to one core"
                                                            : "read into fresh memory";
            Report(what, mb, "MB/s", project, baseline, 6.0, pinned ? 1 : cores,
                   pinned ? 600.0 : 0.0);
        }
        PinToOneCore(false, all);

        long peakKiB = 0;
        long read = 0;
        if (probes[s].Measure(path, peakKiB, read) && read == steps) {
            const double perStep =
                static_cast<double>(peakKiB) * 1024.0 / static_cast<double>(steps);
            std::printf("  %-34s %2u cores  %8.1f MiB above the process, %.1f bytes a step "
                        "(a record is 20)\n",
                        "read peak memory (getrusage)", cores,
                        static_cast<double>(peakKiB) / 1024.0, perStep);
        } else {
            std::printf("  read peak memory: probe failed\n");
        }

        for (const auto& [folder, goal] : {std::pair{disk, 1.3}, std::pair{tmpfs, 1.5}}) {
            if (readerOnly) {
                break;
            }
            const std::string target = folder + "/morva-bench-save.csv";
            const QString qtarget = QString::fromLocal8Bit(target.c_str());
            if (!RawSave(target, bytes)) {
                std::fprintf(stderr, "cannot write in %s\n", folder.c_str());
                return 1;
            }
            std::vector<double> project, baseline;
            Interleave(
                rounds,
                [&] {
                    if (!WriteStepRecords(qtarget, records)) {
                        ok = false;
                    }
                },
                [&] {
                    if (!RawSave(target, bytes)) {
                        ok = false;
                    }
                },
                project, baseline);
            ok = ok && Slurp(target) == bytes;
            const std::string what = "write over a file in " + folder;
            Report(what.c_str(), mb, "MB/s", project, baseline, goal, cores);
            ::unlink(target.c_str());
        }
        ::unlink(path.c_str());
    }
    std::free(buffer);
    if (!ok) {
        std::fprintf(stderr, "a read or write gave a wrong result\n");
        return 1;
    }
    return 0;
}
