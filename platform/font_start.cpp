#include "platform/font_start.h"

#include "platform/helper_thread.h"

#include <fontconfig/fontconfig.h>
#include <system_error>

namespace morva {

FontStart::FontStart() {
    try {
        // FcInit loads the configuration once per process and is safe beside other callers.
        thread_ = StartHelperThread([this] {
            FcInit();
            japaneseSans_ = FindJapaneseSansFamily();
        });
    } catch (const std::system_error&) {
        // No thread to spare: Qt loads the configuration itself, as always.
    }
}

FontStart::~FontStart() {
    Wait();
}

void FontStart::Wait() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

std::string FindJapaneseSansFamily() {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=ja"));
    if (pattern == nullptr) {
        return {};
    }
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) {
        return {};
    }
    std::string family;
    FcChar8* name = nullptr;
    FcLangSet* languages = nullptr;
    // The best match is not always a Japanese font: only one that covers Japanese will do.
    if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch &&
        FcPatternGetLangSet(match, FC_LANG, 0, &languages) == FcResultMatch &&
        FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual) {
        family = reinterpret_cast<const char*>(name);
    }
    FcPatternDestroy(match);
    return family;
}

} // namespace morva
