/*
 * Finds a Japanese sans-serif family through fontconfig and makes it the application font where
 * that is needed.
 */
#include "platform/font_config_ahead.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

namespace morva {

QString FindJapaneseSansFamily() {
    return QString::fromStdString(FindJapaneseSansFamilyUtf8());
}

void PreferJapaneseInterfaceFont(const QString& family) {
    QFont font = QApplication::font();
    if (family.isEmpty() ||
        QFontDatabase::writingSystems(font.family()).contains(QFontDatabase::Japanese)) {
        return;
    }
    // Replaces the whole family list, so the old family is not tried first.
    font.setFamilies({family});
    QApplication::setFont(font);
}

} // namespace morva
