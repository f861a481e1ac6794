// Any bytes as a problem file: the reader never crashes and, with the whole-line parser and
// with the careful one alone, agrees with the literal reference reader, and whatever it
// accepts formats back into lines that read the same.
// The input lives in a memory file, so nothing touches a disk; the fuzz build reads in small
// chunks, so the seams between reads fall inside short inputs.
#include "fuzz/fuzz_entry.h"
#include "problem/file_internal.h"
#include "problem/problem_file.h"
#include "support/reference_read.h"

#include <QString>
#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

int MemoryFile() {
    static const int fd = ::memfd_create("morva-fuzz", MFD_CLOEXEC);
    return fd;
}

bool Fill(int fd, const std::uint8_t* data, std::size_t size) {
    if (::ftruncate(fd, 0) != 0) {
        return false;
    }
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The reason a refusal gives names the first line the literal rule refuses, and why.
bool RefusalAgrees(std::string_view bytes, const morva::ReadRefusal& refusal) {
    using Why = morva::ReadRefusal::Why;
    const std::vector<std::string_view> lines = morva::ReferenceLines(bytes);
    for (std::size_t n = 1; n < lines.size(); ++n) {
        if (lines[n].empty()) {
            continue;
        }
        const std::optional<morva::StepRecord> r = morva::ReferenceParseStepLine(lines[n]);
        Why why = Why::Malformed;
        if (r && (r->Kind < 0 || r->Kind > 5)) {
            why = Why::KindOutside;
        } else if (r && (r->Height < 0 || r->Width < 0)) {
            why = Why::NegativeSize;
        } else if (r) {
            continue;
        }
        return refusal.why == why && refusal.line == static_cast<std::int64_t>(n + 1);
    }
    return refusal.why == Why::NoSteps && refusal.line == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = MemoryFile();
    if (fd < 0 || !Fill(fd, data, size)) {
        std::abort();
    }
    static const QString path = QStringLiteral("/proc/self/fd/%1").arg(fd);
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto expected = morva::ReferenceReadStepRecords(bytes);
    using morva::file_internal::WholeLines;
    for (const WholeLines lines : {WholeLines::Careful, WholeLines::Sse2}) {
        if (morva::file_internal::ReadStepRecordsWith(path, lines) != expected) {
            std::abort();
        }
    }
    morva::ReadRefusal refusal;
    refusal.line = -1;
    const auto records = morva::ReadStepRecords(path, &refusal);
    if (records != expected) {
        std::abort();
    }
    if (!records && !RefusalAgrees(bytes, refusal)) {
        std::abort();
    }
    if (records && refusal.line != -1) {
        std::abort();
    }
    if (records) {
        std::string text(morva::kProblemHeader);
        text += "\r\n";
        for (const morva::StepRecord& r : *records) {
            text += morva::FormatStepLine(r);
            text += "\r\n";
        }
        if (morva::ReferenceReadStepRecords(text) != records) {
            std::abort();
        }
    }
    return 0;
}
