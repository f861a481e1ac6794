#include "platform/interface_font.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <fontconfig/fontconfig.h>

namespace morva {

QString FindJapaneseSansFamily() {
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
    QString family;
    FcChar8* name = nullptr;
    FcLangSet* languages = nullptr;
    // The best match is not always a Japanese font: only one that covers Japanese will do.
    if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch &&
        FcPatternGetLangSet(match, FC_LANG, 0, &languages) == FcResultMatch &&
        FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual) {
        family = QString::fromUtf8(reinterpret_cast<const char*>(name));
    }
    FcPatternDestroy(match);
    return family;
}

void PreferJapaneseInterfaceFont(const QString& family) {
    QFont font = QApplication::font();
    if (family.isEmpty() ||
        QFontDatabase::writingSystems(font.family()).contains(QFontDatabase::Japanese)) {
        return;
    }
    font.setFamilies({family});
    QApplication::setFont(font);
}

} // namespace morva
