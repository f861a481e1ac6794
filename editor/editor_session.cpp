#include "editor/editor_session.h"

#include "platform/font_start.h"
#include "platform/interface_font.h"

#include <QApplication>
#include <QSessionManager>

namespace morva {

EditorSession::Made EditorSession::SetUpApplication(QApplication& app) {
    SetUpEditorApplication(app);
    PrepareStyleWithoutFonts();
    return {};
}

EditorSession::Made EditorSession::TakeFonts(FontStart& fonts) {
    fonts.Wait();
    PreferJapaneseInterfaceFont(QString::fromStdString(fonts.JapaneseSansFamily()));
    return {};
}

EditorSession::EditorSession(QApplication& app, FontStart& fonts)
    : applicationSetUp_(SetUpApplication(app)), dialogs(kApplicationTitle), module(dialogs),
      fontsTaken_(TakeFonts(fonts)), windows(module, keys, launcher) {
    // A logout ends the editor at once: it must never wait on a question nobody answers.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &module,
                     [this](QSessionManager&) { module.EndSession(); });
}

} // namespace morva
