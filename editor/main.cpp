// MORVA_Editor: the title window, or, given a problem file that opens, the main window with it.
#include "editor/app_info.h"
#include "editor/editor_windows.h"
#include "editor/module1.h"
#include "platform/command_line.h"
#include "platform/interface_font.h"
#include "platform/launcher.h"
#include "platform/qt_dialogs.h"
#include "platform/system_key_values.h"

#include <QApplication>
#include <QSessionManager>

int main(int argc, char* argv[]) {
    morva::CommandLine line({QStringLiteral("MORVA_Editor"), morva::kApplicationTitle,
                             morva::kApplicationVersion,
                             QStringLiteral("Makes and edits MORVA problems step by step."), true});
    int end = 0;
    const std::unique_ptr<QApplication> app = morva::StartApplication(line, argc, argv, end);
    if (!app) {
        return end;
    }
    morva::SetUpEditorApplication(*app);
    morva::SetUpInterfaceFont();

    morva::QtDialogs dialogs(morva::kApplicationTitle);
    morva::Module1 document(dialogs);
    morva::SystemKeyValues keys;
    morva::SystemLauncher launcher;
    morva::EditorWindows windows(document, keys, launcher);
    // A logout ends the editor at once: it must never wait on a question nobody answers.
    QObject::connect(app.get(), &QGuiApplication::commitDataRequest, &document,
                     [&document](QSessionManager&) { document.EndSession(); });

    // One optional argument: a problem file to open at start.
    const QStringList& files = line.Files();
    windows.Start(files.isEmpty() ? QStringList() : QStringList{files.front()});
    return QApplication::exec();
}
