/*
 * Finds a font family that covers Japanese through fontconfig and gives it to the application when
 * its current font lacks Japanese. The setup step settles the font first and then sets the layout
 * scale from its point size, so a QApplication must already exist.
 */
#include "platform/interface_font.h"

#include "platform/twips.h"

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
    // FcFontSort expects a pattern that has been through both substitutions; without them the
    // configured choices for sans-serif would not count.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // FcFalse leaves the list untrimmed, so a proportional font that adds no characters to those
    // before it can still be found.
    FcFontSet* fonts = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    if (fonts == nullptr) {
        return {};
    }
    // In fontconfig's order, the first font that covers Japanese; a proportional one before
    // one whose Latin letters all take the same width, which reads like a terminal's.
    QString first;
    QString proportional;
    for (int i = 0; i < fonts->nfont && proportional.isEmpty(); ++i) {
        FcChar8* name = nullptr;
        FcLangSet* languages = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &name) != FcResultMatch ||
            FcPatternGetLangSet(fonts->fonts[i], FC_LANG, 0, &languages) != FcResultMatch ||
            FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>("ja")) != FcLangEqual) {
            continue;
        }
        // The name belongs to the font set, so it is copied before the set is destroyed.
        const QString family = QString::fromUtf8(reinterpret_cast<const char*>(name));
        // A font that states no spacing leaves this value alone and counts as proportional.
        int spacing = FC_PROPORTIONAL;
        FcPatternGetInteger(fonts->fonts[i], FC_SPACING, 0, &spacing);
        if (first.isEmpty()) {
            first = family;
        }
        if (spacing == FC_PROPORTIONAL) {
            proportional = family;
        }
    }
    FcFontSetDestroy(fonts);
    return proportional.isEmpty() ? first : proportional;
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

void SetUpInterfaceFont() {
    PreferJapaneseInterfaceFont();
    // A 12-point font gives a scale of 12 / 9, about 1.33; a font sized in pixels reports -1,
    // which gives 1.
    FollowDesktopFontSize(QApplication::font().pointSizeF());
}

} // namespace morva
