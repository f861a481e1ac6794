#include "artwork.h"
#include "frm_main.h"
#include "frm_select_shape.h"
#include "frm_size.h"
#include "module1.h"
#include "qt_dialogs.h"
#include "translations.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(morva::kApplicationTitle);
    QApplication::setApplicationVersion(QStringLiteral("1.0.10"));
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
