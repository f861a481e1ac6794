#pragma once

class QCoreApplication;

namespace morva {

// Qt's own texts (standard buttons, file and input dialogs) in Japanese, whatever the
// system locale says. Returns false when the translation files are not installed.
bool InstallJapaneseTranslations(QCoreApplication& app);

} // namespace morva
