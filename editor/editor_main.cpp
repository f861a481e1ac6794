#include "editor/editor_main.h"

#include "editor/editor_windows.h"
#include "editor/module1.h"
#include "platform/font_start.h"
#include "platform/interface_font.h"
#include "platform/launcher.h"
#include "platform/qt_dialogs.h"
#include "platform/system_key_values.h"

#include <QApplication>
#include <QSessionManager>

int MorvaEditorMain(int argc, char* argv[], morva::FontStart& fonts) {
    QApplication app(argc, argv);
    morva::SetUpEditorApplication(app);
    morva::PrepareStyleWithoutFonts();

    morva::QtDialogs dialogs(morva::kApplicationTitle);
    morva::Module1 module(dialogs);
    // A logout ends the editor at once: it must never wait on a question nobody answers.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &module,
                     [&module](QSessionManager&) { module.EndSession(); });
    morva::SystemKeyValues keys;
    morva::SystemLauncher launcher;
    fonts.Wait();
    morva::PreferJapaneseInterfaceFont(QString::fromStdString(fonts.JapaneseSansFamily()));
    morva::EditorWindows windows(module, keys, launcher);

    // One optional argument: a problem file to open at start.
    const QStringList arguments = QApplication::arguments().mid(1);
    windows.Start(arguments.isEmpty() ? QStringList() : QStringList{arguments.front()});
    return QApplication::exec();
}
