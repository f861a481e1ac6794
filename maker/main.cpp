#include "frm_main.h"
#include "qt_dialogs.h"
#include "random_source.h"
#include "translations.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Only the name: a display name would be appended to every dialog's own title.
    QApplication::setApplicationName(QStringLiteral("MORVA Maker"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.2"));
    morva::InstallJapaneseTranslations(app);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/maker/maker.svg")));

    morva::ClockRandomSource random;
    morva::QtDialogs dialogs(QStringLiteral("MORVA Maker"));
    morva::frmMain window(random, dialogs);
    window.show();
    return QApplication::exec();
}
