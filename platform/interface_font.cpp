/*
 * Switches the application font to a given Japanese family unless the present one already covers
 * Japanese.
 */
#include "platform/interface_font.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

namespace morva {

void PreferJapaneseInterfaceFont(const QString& family) {
    QFont font = QApplication::font();
    // An empty family leaves the font as it is.
    if (family.isEmpty() ||
        QFontDatabase::writingSystems(font.family()).contains(QFontDatabase::Japanese)) {
        return;
    }
    font.setFamilies({family});
    QApplication::setFont(font);
}

} // namespace morva
