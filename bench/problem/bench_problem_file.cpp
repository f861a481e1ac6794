// Reads and writes a problem of ten million steps and prints, for each, the time a step
// beside a baseline measured in the same run: the bare cost of moving the same bytes
// through the same file (write(2) of a ready buffer, read(2) into a buffer). The reader's
// memory is given as bytes a step beside the 20 bytes a record itself takes.
//   bench_problem_file [steps] [folder]
#include "problem/problem_file.h"

#include <QFile>
#include <QString>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace morva;

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A "VmRSS:" or "VmHWM:" line of /proc/self/status, in KiB.
long StatusKiB(const std::string& wanted) {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == wanted) {
            long kib = 0;
            status >> kib;
            return kib;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace

int main(int argc, char** argv) {
    const long steps = argc > 1 ? std::atol(argv[1]) : 10'000'000;
    const std::string folder = argc > 2 ? argv[2] : "/tmp";
    const std::string path = folder + "/morva-bench.csv";
    const QString qpath = QString::fromLocal8Bit(path.c_str());

    std::vector<StepRecord> records;
    records.reserve(static_cast<std::size_t>(steps));
    for (long i = 0; i < steps; ++i) {
        const int k = static_cast<int>(i);
        records.push_back(StepRecord{k % 6, 500 + k % 5000, 500 + (k * 7) % 5000, 240 + k % 5000,
                                     120 + (k * 3) % 5000});
    }

    auto t = std::chrono::steady_clock::now();
    if (!WriteStepRecords(qpath, records)) {
        std::fprintf(stderr, "write failed\n");
        return 1;
    }
    const double write = Seconds(t);

    // Baseline: the same bytes, already formatted, written and synced in one go.
    std::string bytes;
    {
        QFile f(qpath);
        f.open(QIODevice::ReadOnly);
        bytes = f.readAll().toStdString();
    }
    const std::string copy = path + ".raw";
    t = std::chrono::steady_clock::now();
    {
        const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) {
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        ::fsync(fd);
        ::close(fd);
    }
    const double rawWrite = Seconds(t);
    ::unlink(copy.c_str());
    const std::size_t fileBytes = bytes.size();
    bytes.clear();
    bytes.shrink_to_fit();

    // Baseline: read(2) of the whole file into one reused buffer.
    t = std::chrono::steady_clock::now();
    {
        std::vector<char> buffer(1 << 20);
        const int fd = ::open(path.c_str(), O_RDONLY);
        while (::read(fd, buffer.data(), buffer.size()) > 0) {
        }
        ::close(fd);
    }
    const double rawRead = Seconds(t);

    records.clear();
    records.shrink_to_fit();
    ResetPeak();
    const long before = StatusKiB("VmRSS:");
    t = std::chrono::steady_clock::now();
    const auto read = ReadStepRecords(qpath);
    const double readTime = Seconds(t);
    const long peak = StatusKiB("VmHWM:");
    if (!read || static_cast<long>(read->size()) != steps) {
        std::fprintf(stderr, "read failed\n");
        return 1;
    }
    ::unlink(path.c_str());

    const double perStep = 1e9 / static_cast<double>(steps);
    std::printf("steps %ld, file %.1f MB\n", steps, static_cast<double>(fileBytes) / 1e6);
    std::printf("write  %7.1f ns/step   baseline (raw write) %7.1f ns/step   ratio %.2f\n",
                write * perStep, rawWrite * perStep, write / rawWrite);
    std::printf("read   %7.1f ns/step   baseline (raw read)  %7.1f ns/step   ratio %.2f\n",
                readTime * perStep, rawRead * perStep, readTime / rawRead);
    const double bytesPerStep =
        static_cast<double>(peak - before) * 1024.0 / static_cast<double>(steps);
    std::printf(
        "read peak memory %.1f bytes/step   baseline (one record) 20 bytes/step   ratio %.2f\n",
        bytesPerStep, bytesPerStep / 20.0);
    return 0;
}
