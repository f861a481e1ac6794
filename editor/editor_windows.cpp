#include "editor/editor_windows.h"

#include "editor/module1.h"

namespace morva {

EditorWindows::EditorWindows(Module1& document)
    : module(document), frmMain(document), frmSelectShape(&frmMain),
      frmSize(document.Boxes(), &frmMain), frmTitle(document) {
    frmMain.AttachDialogs(frmSelectShape, frmSize, nullptr);
    for (QWidget* window : {static_cast<QWidget*>(&frmMain), static_cast<QWidget*>(&frmSelectShape),
                            static_cast<QWidget*>(&frmSize), static_cast<QWidget*>(&frmTitle)}) {
        module.AddForm(window);
    }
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

void EditorWindows::Start(const QStringList& files) {
    if (!files.isEmpty() && module.OpenFile(files.front())) {
        return;
    }
    frmTitle.show();
}

} // namespace morva
