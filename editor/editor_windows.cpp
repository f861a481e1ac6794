#include "editor/editor_windows.h"

#include "editor/artwork.h"
#include "editor/module1.h"
#include "platform/translations.h"

#include <QApplication>

namespace morva {

void SetUpEditorApplication(QApplication& app) {
    QApplication::setApplicationName(kApplicationTitle);
    QApplication::setApplicationVersion(kApplicationVersion);
    QGuiApplication::setDesktopFileName(kDesktopFileName);
    // The editor ends through UnloadAllForms only, never because a window happens to close.
    QApplication::setQuitOnLastWindowClosed(false);
    InstallJapaneseTranslations(app);
    QApplication::setWindowIcon(ApplicationIcon());
}

EditorWindows::EditorWindows(Module1& document, KeyValues& keys, Launcher& launcher)
    : module(document), frmAbout(document.Boxes(), keys, launcher), frmMain(document),
      frmSelectShape(&frmMain), frmSize(document.Boxes(), &frmMain), frmTitle(document),
      frmStepList(document, &frmMain) {
    // Made first, as the windows load in order; it belongs to the main window it blocks.
    frmAbout.setParent(&frmMain, frmAbout.windowFlags());
    frmMain.AttachDialogs(frmSelectShape, frmSize, &frmAbout);
    QObject::connect(&frmMain, &FrmMain::StepListWanted, &frmStepList, &FrmStepList::Open);
    QObject::connect(&module, &Module1::UnloadWanted, &frmMain, [this] { CloseAll(); });
    // The title window and the main window are never shown together.
    QObject::connect(&module, &Module1::MainWindowWanted, &frmMain, [this] {
        frmTitle.hide();
        frmMain.show();
        frmMain.activateWindow();
    });
    QObject::connect(&module, &Module1::TitleWindowWanted, &frmTitle, [this] {
        frmMain.hide();
        frmTitle.show();
        frmTitle.activateWindow();
    });
}

EditorWindows::~EditorWindows() {
    // The about box outlives the main window it belongs to: it leaves it before it goes.
    frmAbout.setParent(nullptr);
}

void EditorWindows::Start(const QStringList& files) {
    if (!files.isEmpty() && module.OpenNamedFile(files.front(), false)) {
        return;
    }
    frmTitle.show();
}

void EditorWindows::CloseAll() {
    for (QWidget* window : {static_cast<QWidget*>(&frmAbout), static_cast<QWidget*>(&frmMain),
                            static_cast<QWidget*>(&frmSelectShape), static_cast<QWidget*>(&frmSize),
                            static_cast<QWidget*>(&frmTitle)}) {
        if (closed_.contains(window)) {
            continue;
        }
        // Marked first: the main window's close runs UnloadAllForms, and so this, again.
        closed_.append(window);
        window->close();
    }
}

} // namespace morva
