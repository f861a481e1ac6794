#include "editor/editor_main.h"

#include "editor/editor_session.h"

#include <QApplication>

int MorvaEditorMain(int argc, char* argv[], morva::FontStart& fonts) {
    QApplication app(argc, argv);
    morva::EditorSession editor(app, fonts);
    // One optional argument: a problem file to open at start.
    const QStringList arguments = QApplication::arguments().mid(1);
    editor.windows.Start(arguments.isEmpty() ? QStringList() : QStringList{arguments.front()});
    return QApplication::exec();
}
