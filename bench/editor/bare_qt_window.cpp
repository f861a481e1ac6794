// The baseline of the editor's start: the least a Qt Widgets program with a Japanese user
// interface does before its first window is painted, a QMainWindow with a menu bar and a
// status bar. The window has the size of the editor's first window, so that both paint as
// many pixels. "--ascii" gives it Latin texts only, to show what the Japanese font costs.
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <cstring>

int main(int argc, char* argv[]) {
    const bool ascii = argc > 1 && std::strcmp(argv[1], "--ascii") == 0;
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(ascii ? QStringLiteral("Bare window")
                                : QStringLiteral("MORVA Editor - 作業内容の選択"));
    QMenu* file =
        window.menuBar()->addMenu(ascii ? QStringLiteral("&File") : QStringLiteral("ファイル(&F)"));
    QAction* quit = file->addAction(ascii ? QStringLiteral("E&xit") : QStringLiteral("終了(&X)"));
    QObject::connect(quit, &QAction::triggered, &app, &QApplication::quit);
    window.statusBar()->showMessage(ascii ? QStringLiteral("Choose the work to do.")
                                          : QStringLiteral("作業内容を選択してください。"));
    // The editor's title window: 6900 x 9780 twips at 615, 810.
    window.setGeometry(41, 54, 460, 652);
    window.show();
    return QApplication::exec();
}
