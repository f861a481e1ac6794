/*
 * Starts the maker: command-line options may end the run at once, otherwise the application is set
 * up, its one window is shown and the event loop supplies the exit status.
 */
#include "maker/app_info.h"
#include "maker/frm_main.h"
#include "maker/random_source.h"
#include "platform/command_line.h"
#include "platform/interface_font.h"
#include "platform/qt_dialogs.h"
#include "platform/translations.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv) {
    morva::CommandLine line(
        {QStringLiteral("MORVA_Maker"), morva::kMakerTitle, morva::kMakerVersion,
         QStringLiteral("Writes a random MORVA problem of a number of steps."), false});
    int end = 0;
    const std::unique_ptr<QApplication> app = morva::StartApplication(line, argc, argv, end);
    if (!app) {
        return end;
    }
    // Only the name: a display name would be appended to every dialog's own title.
    QApplication::setApplicationName(morva::kMakerTitle);
    QApplication::setApplicationVersion(morva::kMakerVersion);
    QApplication::setDesktopFileName(morva::kMakerDesktopFileName);
    morva::InstallJapaneseTranslations(*app);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/maker/maker.svg")));
    // Comes before the window, whose constructor sizes its label from the font.
    morva::SetUpInterfaceFont();

    // The window keeps references to random and dialogs, so both are declared first and destroyed
    // after it.
    morva::ClockRandomSource random;
    morva::QtDialogs dialogs(morva::kMakerTitle);
    morva::frmMain window(random, dialogs);
    window.show();
    return QApplication::exec();
}
