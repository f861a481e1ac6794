/*
 * Starts the Qt application, gives it its name, translations and icon, then shows one main window
 * and runs the event loop until it ends.
 */
#include "maker/app_info.h"
#include "maker/frm_main.h"
#include "maker/random_source.h"
#include "platform/qt_dialogs.h"
#include "platform/translations.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Only the name: a display name would be appended to every dialog's own title.
    QApplication::setApplicationName(morva::kMakerTitle);
    QApplication::setApplicationVersion(morva::kMakerVersion);
    QApplication::setDesktopFileName(morva::kMakerDesktopFileName);
    morva::InstallJapaneseTranslations(app);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/maker/maker.svg")));

    // Declared before the window, so both outlive it: locals are destroyed in reverse order.
    morva::ClockRandomSource random;
    morva::QtDialogs dialogs(morva::kMakerTitle);
    morva::frmMain window(random, dialogs);
    window.show();
    return QApplication::exec();
}
