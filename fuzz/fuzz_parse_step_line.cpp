/*
 * Compares ParseStepLine with the reference parser on the same bytes, then formats an accepted
 * record and parses it again; any difference aborts the run.
 */
#include "fuzz/fuzz_entry.h"
#include "support/reference_parse.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const auto fast = morva::ParseStepLine(line);
    if (fast != morva::ReferenceParseStepLine(line)) {
        std::abort();
    }
    if (fast && morva::ParseStepLine(morva::FormatStepLine(*fast)) != fast) {
        std::abort();
    }
    return 0;
}
