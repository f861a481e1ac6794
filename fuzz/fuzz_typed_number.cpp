// Any text typed into a number box: no crash, and a text that converts whole agrees with
// its leading value.
#include "fuzz/fuzz_entry.h"
#include "platform/typed_number.h"

#include <QString>
#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const double leading = morva::LeadingNumber(text);
    const auto whole = morva::WholeNumberToInt32(text);
    if (whole && std::nearbyint(leading) != static_cast<double>(*whole)) {
        std::abort();
    }
    return 0;
}
