#include "editor/artwork.h"
#include "editor/frm_main.h"
#include "editor/frm_select_shape.h"
#include "editor/frm_size.h"
#include "editor/module1.h"
#include "platform/qt_dialogs.h"
#include "platform/translations.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(morva::kApplicationTitle);
    QApplication::setApplicationVersion(morva::kApplicationVersion);
    // The editor ends through UnloadAllForms only, never because a window happens to close.
    QApplication::setQuitOnLastWindowClosed(false);
    morva::InstallJapaneseTranslations(app);
    QApplication::setWindowIcon(morva::ApplicationIcon());

    morva::QtDialogs dialogs(morva::kApplicationTitle);
    morva::Module1 module(dialogs);
    morva::FrmMain frmMain(module);
    morva::FrmSelectShape frmSelectShape(module);
    morva::FrmSize frmSize(module);

    module.NewProblem();
    frmMain.show();
    return QApplication::exec();
}
