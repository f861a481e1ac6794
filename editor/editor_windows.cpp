#include "editor/editor_windows.h"

#include "editor/artwork.h"
#include "editor/module1.h"
#include "platform/translations.h"

#include <QApplication>
#include <QEvent>
#include <QStyle>
#include <functional>
#include <utility>

namespace morva {

void SetUpEditorApplication(QApplication& app) {
    QApplication::setApplicationName(kApplicationTitle);
    QApplication::setApplicationVersion(kApplicationVersion);
    QGuiApplication::setDesktopFileName(kDesktopFileName);
    // The editor ends through UnloadAllForms only, never because a window happens to close.
    QApplication::setQuitOnLastWindowClosed(false);
    InstallJapaneseTranslations(app);
    QApplication::setWindowIcon(ApplicationIcon());
    // Drawn while the windows are made, not in the title window's first frame.
    DrawStartPicturesAhead();
}

void PrepareStyleWithoutFonts() {
    // A menu bar makes its overflow button with this icon; finding it starts the icon theme.
    QApplication::style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
}

EditorWindows::EditorWindows(Module1& document, KeyValues& keys, Launcher& launcher)
    : module(document), frmAbout(document.Boxes(), keys, launcher), frmMain(document),
      frmSelectShape(&frmMain), frmSize(document.Boxes(), &frmMain), frmTitle(document) {
    // Made first, as the windows load in order; it belongs to the main window it blocks.
    frmAbout.setParent(&frmMain, frmAbout.windowFlags());
    frmMain.AttachDialogs(frmSelectShape, frmSize, &frmAbout);
    for (QWidget* window : {static_cast<QWidget*>(&frmAbout), static_cast<QWidget*>(&frmMain),
                            static_cast<QWidget*>(&frmSelectShape), static_cast<QWidget*>(&frmSize),
                            static_cast<QWidget*>(&frmTitle)}) {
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

EditorWindows::~EditorWindows() {
    // The about box outlives the main window it belongs to: it leaves it before it goes.
    frmAbout.setParent(nullptr);
}

namespace {

// Runs a call once, in the event loop, after the first painting of the widget it watches.
class AfterFirstPainting final : public QObject {
public:
    AfterFirstPainting(QWidget& watched, std::function<void()> call)
        : QObject(&watched), call_(std::move(call)) {
        watched.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // Queued: the painting, and the frame it is part of, finish first.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    call_();
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<void()> call_;
};

} // namespace

void EditorWindows::Start(const QStringList& files) {
    if (!files.isEmpty() && module.OpenFile(files.front())) {
        return;
    }
    // While the title window waits for a person's choice, the main window does ahead what its
    // first showing would, after the title's first frame, which must not wait for it.
    new AfterFirstPainting(frmTitle, [this] { frmMain.PrepareFirstShowing(); });
    frmTitle.show();
}

} // namespace morva
