#include "platform/font_config_ahead.h"

#include <fontconfig/fontconfig.h>
#include <system_error>

namespace morva {

FontConfigAhead::FontConfigAhead() {
    try {
        // FcInit loads the configuration once per process and is safe beside other callers.
        thread_ = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        // No thread to spare: Qt loads the configuration itself, as always.
    }
}

FontConfigAhead::~FontConfigAhead() {
    Wait();
}

void FontConfigAhead::Wait() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

} // namespace morva
