// Any bytes as a problem file: the reader never crashes, and whatever it accepts writes
// back and reads again as the same records.
#include "fuzz/fuzz_entry.h"
#include "problem/problem_file.h"

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

QString TempPath(const char* tag) {
    return QStringLiteral("/tmp/morva-fuzz-%1-%2.csv")
        .arg(QString::fromLatin1(tag))
        .arg(::getpid());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QString input = TempPath("in");
    static const QString output = TempPath("out");
    std::FILE* f = std::fopen(input.toLocal8Bit().constData(), "wb");
    if (f == nullptr) {
        return 0;
    }
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    const auto records = morva::ReadStepRecords(input);
    if (records) {
        if (records->empty() || !morva::WriteStepRecords(output, *records) ||
            morva::ReadStepRecords(output) != records) {
            std::abort();
        }
    }
    return 0;
}
