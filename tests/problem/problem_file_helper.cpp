// A process of its own for what a test cannot do inside itself:
//   save <path> <steps> <default|handler|ignore>
//       saves <steps> records over <path> with SIGTERM, SIGINT and SIGHUP left as they are,
//       caught by a handler that exits with 42, or ignored; exits 0 when the save worked.
//   read <path>
//       reads <path> and prints its peak resident memory before and after, in KiB, and the
//       records read (-1: the read failed).
#include "problem/problem_file.h"

#include <QString>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

extern "C" void ExitWith42(int) {
    ::_exit(42);
}

int Save(const char* path, long steps, const char* disposition) {
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        if (std::strcmp(disposition, "handler") == 0) {
            std::signal(sig, ExitWith42);
        } else if (std::strcmp(disposition, "ignore") == 0) {
            std::signal(sig, SIG_IGN);
        }
    }
    std::vector<morva::StepRecord> records(static_cast<std::size_t>(steps));
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto k = static_cast<std::int32_t>(i % 4999);
        records[i] = morva::StepRecord{k % 6, 500 + k, 5500 - k, 240 + k, 120 + k};
    }
    return morva::WriteStepRecords(QString::fromLocal8Bit(path), records) ? 0 : 3;
}

int Read(const char* path) {
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    const auto records = morva::ReadStepRecords(QString::fromLocal8Bit(path));
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    std::printf("%ld %ld %ld\n", before.ru_maxrss, after.ru_maxrss,
                records ? static_cast<long>(records->size()) : -1L);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "save") == 0) {
        return Save(argv[2], std::atol(argv[3]), argv[4]);
    }
    if (argc == 3 && std::strcmp(argv[1], "read") == 0) {
        return Read(argv[2]);
    }
    std::fprintf(stderr, "usage: save <path> <steps> <default|handler|ignore> | read <path>\n");
    return 2;
}
