/*
 * Drives the editor's main window as a user would, by clicks, keys and menu actions, and checks
 * the shape shown, the stored steps, the status line and the dialogs raised. Each test gets a
 * fresh Editor whose dialogs are scripted: answers are queued before an action, and the requests
 * made are read afterwards. Edits change only the shape on screen; a move between steps writes
 * that shape to the store and then loads the step moved to. So many tests compare the shape with
 * the record before and after a move. Lengths are in twips, 15 to the pixel.
 */
#include "editor/artwork.h"
#include "editor_fixture.h"

#include <QAccessible>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>

using namespace Qt::StringLiterals;

using namespace morva;

namespace {

// The status line's text with both numbers in plain digits, for comparison with what the window
// shows.
QString Status(int current, int count) {
    return QStringLiteral("現在のステップ：%1 / 最大ステップ：%2").arg(current).arg(count);
}

// Shown when an enlargement would bring either side to 5000 or more; the shape then stays as it
// is.
const QString kCannotEnlarge = QStringLiteral("これ以上拡大できません。");
// Shown when shrinking would bring either side to 500 or less; the shape then stays as it is.
const QString kCannotShrink = QStringLiteral("これ以上縮小できません。");

} // namespace

// The tests share nothing but the Editor held here, which is replaced for each test and each data
// row.
class TestFrmMain : public QObject {
    Q_OBJECT

    std::unique_ptr<Editor> e;

private slots:
    // QtTest calls this before each data row too, so edits, queued answers and recorded messages
    // do not carry over.
    void init() { e = std::make_unique<Editor>(); }
    // Destroys the windows while the application object still exists, instead of leaving them to
    // the test object's destructor.
    void cleanup() { e.reset(); }

    void newProblemShowsCaptionStatusAndSquare() {
        // An old path is planted in both places that remember one, so finding them empty later
        // proves that NewProblem clears them.
        e->module.CommonDialog1.FileName = QStringLiteral("/tmp/old.csv");
        e->Store().SetCurrentFilePath(QStringLiteral("/tmp/old.csv"));
        e->module.NewProblem();
        QCOMPARE(e->frmMain.windowTitle(), QStringLiteral("新規ファイル - MORVA Editor"));
        QCOMPARE(e->frmMain.StatusText(), Status(1, 1));
        QCOMPARE(e->Shape().Shape(), 1);
        QCOMPARE(e->Shape().Height(), 500.0f);
        QCOMPARE(e->Shape().Width(), 500.0f);
        QCOMPARE(e->Shape().Left(), 120.0f);
        QCOMPARE(e->Shape().Top(), 240.0f);
        QCOMPARE(e->Store().StepCount(), 1);
        // The record is still all zeros although a square of 500 is shown: a new step is stored
        // only when it is committed.
        QCOMPARE(e->Store().Record(1), Rec(0, 0, 0, 0, 0));
        QVERIFY(e->Store().CurrentFilePath().isEmpty());
        QVERIFY(e->module.CommonDialog1.FileName.isEmpty());
        QCOMPARE(e->frmMain.SelectedTool(), Tool::ChangeShape);
    }

    void windowIsFixedWithClientAreaInPlace() {
        QWidget* client = e->frmMain.centralWidget();
        // These are 6780 and 8430 twips divided by 15. The size is that of the central widget,
        // without the window's frame.
        QCOMPARE(client->size(), QSize(452, 562));
        QCOMPARE(client->mapToGlobal(QPoint(0, 0)), QPoint(54, 87));
        QCOMPARE(e->frmMain.minimumSize(), e->frmMain.maximumSize());
        const Qt::WindowFlags flags = e->frmMain.windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    }

    // Each place is relative to the widget's own parent, so rows are comparable only between
    // widgets that share one.
    void controlsStandAtTheirPlaces_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("pixels");
        QTest::newRow("Frame1") << u"Frame1"_s << u"プレイエリア"_s << QRect(8, 8, 433, 433);
        QTest::newRow("Frame2") << u"Frame2"_s << u"ステップ"_s << QRect(8, 448, 97, 81);
        QTest::newRow("cmdBackStep")
            << u"cmdBackStep"_s << u"前のステップ"_s << QRect(8, 16, 81, 25);
        QTest::newRow("cmdNextStep")
            << u"cmdNextStep"_s << u"次のステップ"_s << QRect(8, 48, 81, 25);
        QTest::newRow("Frame3") << u"Frame3"_s << u"クリック時の動作"_s << QRect(112, 448, 329, 81);
        QTest::newRow("StatusBar1") << u"StatusBar1"_s << QString() << QRect(0, 537, 452, 25);
    }
    void controlsStandAtTheirPlaces() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QRect, pixels);
        auto* widget = e->frmMain.findChild<QWidget*>(name);
        QVERIFY(widget != nullptr);
        QCOMPARE(widget->geometry(), pixels);
        // Group boxes and buttons keep their caption under different properties. The status bar is
        // neither, so its empty caption is not compared.
        if (auto* box = qobject_cast<QGroupBox*>(widget)) {
            QCOMPARE(box->title(), caption);
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            QCOMPARE(button->text(), caption);
        }
    }

    // The indexes are 0, 2, 3 and 4; there is no tool 1, so code that walks the tools must not
    // count through.
    void toolsFormOneExclusiveGroup_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("pixels");
        QTest::newRow("0") << 0 << u"図形変更"_s << QRect(8, 16, 57, 57);
        QTest::newRow("2") << 2 << u"拡大"_s << QRect(64, 16, 57, 57);
        QTest::newRow("3") << 3 << u"縮小"_s << QRect(120, 16, 57, 57);
        QTest::newRow("4") << 4 << u"サイズを指定して変更"_s << QRect(176, 16, 145, 57);
    }
    void toolsFormOneExclusiveGroup() {
        QFETCH(int, index);
        QFETCH(QString, caption);
        QFETCH(QRect, pixels);
        // The four buttons share one object name, so a tool is fetched by its index and not by
        // name.
        QCOMPARE(e->frmMain.findChildren<QAbstractButton*>(u"optControl"_s).size(), 4);
        QAbstractButton* tool = e->Tool(index);
        QVERIFY(tool != nullptr);
        QCOMPARE(tool->text(), caption);
        QCOMPARE(tool->geometry(), pixels);
        QVERIFY(!tool->icon().isNull());
        e->ChooseTool(index);
        QCOMPARE(static_cast<int>(e->frmMain.SelectedTool()), index);
        // Counting the checked buttons shows that choosing one released the others.
        int checked = 0;
        for (int i : {0, 2, 3, 4}) {
            checked += e->Tool(i)->isChecked() ? 1 : 0;
        }
        QCOMPARE(checked, 1);
        // The play area's cursor is the selected tool's picture.
        const QImage cursor = e->Frame1()->cursor().pixmap().toImage();
        QCOMPARE(cursor, ToolPixmap(index, e->frmMain.devicePixelRatioF()).toImage());
        // Also compared with another tool's picture, since the equality above would prove nothing
        // if the pictures were alike.
        QVERIFY(cursor != ToolPixmap(index == 0 ? 2 : 0, e->frmMain.devicePixelRatioF()).toImage());
    }

    // An empty parent stands for the menu bar, and an empty caption marks a separator.
    void menuTreeIsComplete_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shortcut");
        auto row = [](const char* name, const char* parent, QString caption,
                      QString shortcut = {}) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(parent)
                                << caption << shortcut;
        };
        row("mnuFile", "", u"ファイル(&F)"_s);
        row("mnuNew", "mnuFile", u"新規作成(&N)"_s, u"Ctrl+N"_s);
        row("mnuOpen", "mnuFile", u"ファイルを開く(&O)..."_s, u"Ctrl+O"_s);
        row("mnuFileBar01", "mnuFile", QString());
        row("mnuSave", "mnuFile", u"上書き保存(&S)"_s, u"Ctrl+S"_s);
        row("mnuSaveAs", "mnuFile", u"名前を付けて保存(&A)..."_s, u"Ctrl+Shift+S"_s);
        row("mnuFileBar02", "mnuFile", QString());
        row("mnuTitle", "mnuFile", u"タイトル画面に戻る"_s);
        row("mnuFileBar03", "mnuFile", QString());
        row("mnuExit", "mnuFile", u"MORVA Editorの終了(&X)"_s, u"Ctrl+Q"_s);
        row("mnuEdit", "", u"編集(&E)"_s);
        row("mnuStep", "mnuEdit", u"ステップの移動"_s);
        row("mnuFirstStep", "mnuStep", u"最初のステップに移動"_s, u"Home"_s);
        row("mnuEndStep", "mnuStep", u"最後のステップに移動"_s, u"End"_s);
        row("mnuEditBar01", "mnuStep", QString());
        row("mnuBackStep", "mnuStep", u"１つ前のステップに移動"_s, u"PgUp"_s);
        row("mnuNextStep", "mnuStep", u"１つ後のステップに移動"_s, u"PgDown"_s);
        row("mnuStepBar02", "mnuStep", QString());
        row("mnuToStep", "mnuStep", u"指定したステップに移動..."_s, u"Ctrl+G"_s);
        row("mnuStepControl", "mnuEdit", u"ステップの操作"_s);
        row("mnuStepCopy", "mnuStepControl", u"ステップのコピー"_s, u"Ctrl+C"_s);
        row("mnuStepPaste", "mnuStepControl", u"ステップの貼り付け"_s, u"Ctrl+V"_s);
        row("mnuStepBar03", "mnuStepControl", QString());
        row("mnuStepClear", "mnuStepControl", u"現在のステップをクリア"_s);
        row("mnuStepDelete", "mnuStepControl", u"現在のステップの削除"_s);
        row("mnuHelp", "", u"ヘルプ(&H)"_s);
        row("mnuAbout", "mnuHelp", u"バージョン情報(&A)..."_s, u"F1"_s);
    }
    void menuTreeIsComplete() {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QString, caption);
        QFETCH(QString, shortcut);
        const QList<QAction*> found = e->frmMain.findChildren<QAction*>(name);
        QCOMPARE(found.size(), 1);
        QAction* action = found.front();
        QVERIFY(action->isEnabled());
        if (caption.isEmpty()) {
            QVERIFY(action->isSeparator());
        } else {
            QCOMPARE(action->text(), caption);
        }
        // For an item without a shortcut both sides are an empty key sequence, so a shortcut added
        // by accident fails as well.
        QCOMPARE(action->shortcut(), QKeySequence(shortcut));
        // The item sits in its parent's drop-down, in the menu bar for the top level.
        QWidget* holder = parent.isEmpty() ? static_cast<QWidget*>(e->frmMain.menuBar())
                                           : e->frmMain.findChild<QMenu*>(parent);
        // A submenu and the action that opens it carry the same name: "mnuStep" finds a QMenu when
        // it is the parent and a QAction when it is the item.
        QVERIFY(holder != nullptr);
        QVERIFY(holder->actions().contains(action));
    }

    // The step keys, pressed in the window as a person would, from step 3 of 5.
    void stepKeysMove_data() {
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<int>("step");
        QTest::newRow("Home") << QKeySequence(Qt::Key_Home) << 1;
        QTest::newRow("Ctrl+Home") << QKeySequence(Qt::CTRL | Qt::Key_Home) << 1;
        QTest::newRow("End") << QKeySequence(Qt::Key_End) << 5;
        QTest::newRow("Ctrl+End") << QKeySequence(Qt::CTRL | Qt::Key_End) << 5;
        QTest::newRow("Page Up") << QKeySequence(Qt::Key_PageUp) << 2;
        QTest::newRow("Page Down") << QKeySequence(Qt::Key_PageDown) << 4;
    }
    void stepKeysMove() {
        QFETCH(QKeySequence, key);
        QFETCH(int, step);
        // Each move past the last step appends one, so four of them give five steps.
        for (int i = 0; i < 4; ++i) {
            e->module.Next();
        }
        // From the middle the four targets differ: 1 and 5 for the ends, 2 and 4 for the
        // neighbours.
        e->module.MoveToStep(3);
        e->frmMain.activateWindow();
        // Shortcuts are matched only in the active window, so keys sent earlier would be lost.
        QVERIFY(QTest::qWaitForWindowActive(&e->frmMain));
        QTest::keySequence(&e->frmMain, key);
        QCOMPARE(e->Store().CurrentStep(), step);
        QCOMPARE(e->frmMain.StatusText(), u"現在のステップ：%1 / 最大ステップ：5"_s.arg(step));
    }

    // The play area by keyboard alone: it takes the focus after the step buttons, Space and
    // Return apply the tool as a click does, the arrows move the shape, Shift ten times as
    // far, and a run of moves undoes as one.
    void playAreaByKeyboard() {
        e->frmMain.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&e->frmMain));
        // Starts at the last step button, so that one Tab shows the play area comes next in the
        // focus order.
        e->Find<QWidget>("cmdNextStep")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), e->Frame1());
        QWidget* area = e->Frame1();
        e->ChooseTool(2);
        area->setFocus();
        QTest::keyClick(area, Qt::Key_Space);
        // One enlargement adds 240 to each side: 500 + 240 = 740, and Return then makes it 980.
        QCOMPARE(e->Shape().Height(), 740.f);
        QTest::keyClick(area, Qt::Key_Return);
        QCOMPARE(e->Shape().Width(), 980.f);
        QTest::keyClick(area, Qt::Key_Right);
        QTest::keyClick(area, Qt::Key_Right);
        QTest::keyClick(area, Qt::Key_Up, Qt::ShiftModifier);
        // Arrow keys on the keypad arrive with this modifier, which must not make the play area
        // ignore them.
        QTest::keyClick(area, Qt::Key_Left, Qt::KeypadModifier);
        // An arrow moves the shape by one pixel, 15 twips: 120 + 15 + 15 - 15 = 135. With Shift it
        // is 150, so the top becomes 240 - 150 = 90.
        QCOMPARE(e->Shape().Left(), 135.f);
        QCOMPARE(e->Shape().Top(), 90.f);
        QCOMPARE(e->Shape().Height(), 980.f);
        // Moves beyond the play area are taken, as a drag takes them.
        for (int i = 0; i < 60; ++i) {
            QTest::keyClick(area, Qt::Key_Down, Qt::ShiftModifier);
        }
        // 60 moves of 150 added to 90 give 9090.
        QCOMPARE(e->Shape().Top(), 9090.f);
        // One Undo takes back the whole run of 64 arrow presses but leaves the size at 980; the
        // next one takes back the last enlargement alone.
        e->module.Undo();
        QCOMPARE(e->Shape().Left(), 120.f);
        QCOMPARE(e->Shape().Top(), 240.f);
        QCOMPARE(e->Shape().Width(), 980.f);
        e->module.Undo();
        QCOMPARE(e->Shape().Width(), 740.f);
        // Keys with Ctrl or Alt are not the play area's.
        QTest::keyClick(area, Qt::Key_Right, Qt::ControlModifier);
        // The key changed nothing: the shape is still where the first Undo put it.
        QCOMPARE(e->Shape().Left(), 120.f);
    }

    // A screen reader hears each step move and each change of the shape: the controls a person
    // works from carry the news in their description, whose change Qt reports to the reader
    // (the display test listens for it over AT-SPI).
    void stepMovesAndShapeChangesAreTold() {
        e->frmMain.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&e->frmMain));
        QWidget* area = e->Frame1();
        QWidget* next = e->Find<QWidget>("cmdNextStep");
        area->setFocus();
        QTest::keyClick(&e->frmMain, Qt::Key_PageDown); // Next, past the last step
        // The news goes out once the command is over.
        QCoreApplication::processEvents();
        // One text serves several controls. The play area and the tools put a sentence of their
        // own before it; the step button carries it bare.
        const QString afterNext =
            u"現在のステップ：2 / 最大ステップ：2、正方形、縦幅675、横幅675、左120、上240"_s;
        QCOMPARE(area->accessibleDescription(), u"現在のステップの図形。"_s + afterNext);
        QCOMPARE(next->accessibleDescription(), afterNext);
        QTest::keyClick(area, Qt::Key_Right);
        QCoreApplication::processEvents();
        QCOMPARE(
            area->accessibleDescription(),
            u"現在のステップの図形。現在のステップ：2 / 最大ステップ：2、正方形、縦幅675、横幅675、左135、上240"_s);
        QCOMPARE(
            e->Tool(2)->accessibleDescription(),
            u"プレイエリアをクリックした時の動作。現在のステップ：2 / 最大ステップ：2、正方形、"
            u"縦幅675、横幅675、左135、上240"_s);
        // Undo is called directly here, yet the descriptions must follow it just as they follow a
        // key press.
        e->module.Undo();
        QCoreApplication::processEvents();
        QVERIFY(area->accessibleDescription().endsWith(u"左120、上240"_s));
    }

    // A run of moves ends with the focus: the next run is an undo step of its own.
    void movesEndWithTheFocus() {
        // Two moves to the right take the shape from 120 to 135 and 150. Undo must stop at 135;
        // had the two runs been joined, it would go back to 120.
        e->frmMain.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&e->frmMain));
        QWidget* area = e->Frame1();
        area->setFocus();
        QTest::keyClick(area, Qt::Key_Right);
        e->Find<QWidget>("cmdBackStep")->setFocus();
        area->setFocus();
        QTest::keyClick(area, Qt::Key_Right);
        QCOMPARE(e->Shape().Left(), 150.f);
        e->module.Undo();
        QCOMPARE(e->Shape().Left(), 135.f);
    }

    // Undo and redo head the Edit menu, greyed while there is nothing to take back or redo.
    void undoAndRedoHeadTheEditMenu() {
        QMenu* edit = e->frmMain.findChild<QMenu*>(u"mnuEdit"_s);
        const QList<QAction*> items = edit->actions();
        // Undo, Redo, a separator, and the submenus for moving between steps and for working on
        // them.
        QCOMPARE(items.size(), 5);
        QAction* undo = e->Action("mnuUndo");
        QAction* redo = e->Action("mnuRedo");
        QCOMPARE(items[0], undo);
        QCOMPARE(items[1], redo);
        QVERIFY(items[2]->isSeparator());
        QCOMPARE(items[3]->objectName(), u"mnuStep"_s);
        QCOMPARE(undo->text(), u"元に戻す(&U)"_s);
        QCOMPARE(redo->text(), u"やり直し(&R)"_s);
        QCOMPARE(undo->shortcut(), QKeySequence(u"Ctrl+Z"_s));
        // The order counts: a menu shows the first shortcut of an action, here Ctrl+Y, and the
        // second only works.
        QCOMPARE(redo->shortcuts(),
                 (QList<QKeySequence>{QKeySequence(u"Ctrl+Y"_s), QKeySequence(u"Ctrl+Shift+Z"_s)}));
        QVERIFY(!undo->isEnabled());
        QVERIFY(!redo->isEnabled());

        e->frmMain.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&e->frmMain));
        e->ChooseTool(2);
        e->ClickPlayArea();
        QCOMPARE(e->Shape().Width(), 740.f);
        QVERIFY(undo->isEnabled());
        // Sent to the window and not to the action, so the shortcut itself is tested. The width
        // then goes 500, 740, 500, 740 as undo and redo alternate.
        QTest::keyClick(&e->frmMain, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(e->Shape().Width(), 500.f);
        QVERIFY(!undo->isEnabled());
        QVERIFY(redo->isEnabled());
        QTest::keyClick(&e->frmMain, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(e->Shape().Width(), 740.f);
        QTest::keyClick(&e->frmMain, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(&e->frmMain, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(e->Shape().Width(), 740.f);
        QVERIFY(!redo->isEnabled());
    }

    // A drag under way is the edit Undo takes back first: offered as soon as the shape has
    // moved, with nothing to redo while it lasts.
    void aDragUnderWayIsOfferedForUndo() {
        // An enlargement is made and undone first, so that there is something to redo when the
        // drag begins.
        QAction* undo = e->Action("mnuUndo");
        QAction* redo = e->Action("mnuRedo");
        e->frmMain.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&e->frmMain));
        e->ChooseTool(2);
        e->ClickPlayArea();
        QTest::keyClick(&e->frmMain, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(!undo->isEnabled());
        QVERIFY(redo->isEnabled());
        const float left = e->Shape().Left();
        const float top = e->Shape().Top();
        // DragTo takes the point where the shape's centre is to go, so its present centre, 120 +
        // 250 = 370 across and 240 + 250 = 490 down, is the target that moves nothing.
        const float centreX = left + e->Shape().Width() / 2;
        const float centreY = top + e->Shape().Height() / 2;

        e->module.DragTo(3000, 2000);
        QVERIFY(undo->isEnabled());
        QVERIFY(!redo->isEnabled());
        // Back where it started: nothing to take back yet.
        e->module.DragTo(centreX, centreY);
        // Judged by where the shape is and not by whether it moved: back at its start, the drag is
        // no edit and the earlier redo is offered again.
        QVERIFY(!undo->isEnabled());
        QVERIFY(redo->isEnabled());

        e->module.DragTo(3000, 2000);
        QTest::keyClick(&e->frmMain, Qt::Key_Z, Qt::ControlModifier);
        // Undo ends a drag that was never finished and puts the shape back where the drag began.
        QCOMPARE(e->Shape().Left(), left);
        QCOMPARE(e->Shape().Top(), top);
        QVERIFY(!undo->isEnabled());
        // The drag just taken back can itself be redone.
        QVERIFY(redo->isEnabled());
    }

    void aboutShowsTheVersionWindowModally() {
        e->frmMain.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&e->frmMain));
        QString caption;
        // The second function runs while the window opened by the first is up; Esc has to close it
        // there, or it counts as left open.
        const bool leftOpen = RunModal([&] { e->Action("mnuAbout")->trigger(); },
                                       [&](QWidget* modal) {
                                           caption = modal->windowTitle();
                                           QTest::keyClick(modal, Qt::Key_Escape);
                                       });
        QVERIFY(!leftOpen);
        QCOMPARE(caption, u"MORVA Editorのﾊﾞｰｼﾞｮﾝ情報"_s);
        QVERIFY(e->frmMain.isVisible());
    }

    // What a screen reader is told: the tools are one group of radio buttons, the shape
    // says what it is, and changes say so at once.
    void assistiveTechnologyIsToldTheTruth() {
        // The same interface is asked again after the tool changes, as it reports the button's
        // state at the moment of asking.
        QAccessibleInterface* tool = QAccessible::queryAccessibleInterface(e->Tool(3));
        QVERIFY(tool != nullptr);
        QCOMPARE(tool->role(), QAccessible::RadioButton);
        QCOMPARE(tool->text(QAccessible::Name), u"縮小"_s);
        QVERIFY(!tool->state().checked);
        QVERIFY(QAccessible::queryAccessibleInterface(e->Tool(0))->state().checked);
        e->ChooseTool(3);
        QVERIFY(tool->state().checked);
        // A reader announces a position within a group only if the buttons' parent has this role.
        QCOMPARE(tool->parent()->role(), QAccessible::Grouping);

        QWidget* shape = e->frmMain.findChild<QWidget*>(u"shpMain"_s);
        QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(shape);
        QCOMPARE(shown->text(QAccessible::Name), u"正方形、縦幅500、横幅500、左120、上240"_s);
        e->module.Enlarge();
        // The name is built from the shape's present values, so an enlargement called on the
        // module has to show in it at once.
        QCOMPARE(shown->text(QAccessible::Name), u"正方形、縦幅740、横幅740、左120、上240"_s);
    }

    void shortcutsWorkWhereverTheFocusIs_data() {
        QTest::addColumn<QString>("focus");
        QTest::newRow("cmdBackStep") << u"cmdBackStep"_s;
        QTest::newRow("cmdNextStep") << u"cmdNextStep"_s;
        QTest::newRow("optControl") << u"optControl"_s;
        QTest::newRow("window") << u"frmMain"_s;
    }
    void shortcutsWorkWhereverTheFocusIs() {
        QFETCH(QString, focus);
        QWidget* target =
            focus == u"frmMain"_s ? &e->frmMain : e->frmMain.findChild<QWidget*>(focus);
        // The tools share a name, so the lookup by name above does not say which one it found;
        // tool 3 is taken instead.
        if (focus == u"optControl"_s) {
            target = e->Tool(3);
        }
        QVERIFY(target != nullptr);
        e->frmMain.activateWindow();
        target->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&e->frmMain));
        const struct {
            const char* action;
            Qt::Key key;
        } shortcuts[] = {{"mnuNew", Qt::Key_N},
                         {"mnuOpen", Qt::Key_O},
                         {"mnuSave", Qt::Key_S},
                         {"mnuStepCopy", Qt::Key_C},
                         {"mnuStepPaste", Qt::Key_V}};
        for (const auto& s : shortcuts) {
            // A fresh spy for each action, so an earlier trigger cannot count for a later one.
            QSignalSpy triggered(e->Action(s.action), &QAction::triggered);
            // Asked anew for each key, since a dialog raised by the previous one may have moved
            // the focus.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : target,
                            s.key, Qt::ControlModifier);
            // Exactly one: a focused widget that swallowed the key, or a second action with the
            // same shortcut, would leave this at 0.
            QCOMPARE(triggered.size(), 1);
        }
        // New and Open asked first (the default, Cancel, ended them); Save had no file yet
        // and offered Save As, which was cancelled.
        QCOMPARE(e->dialogs.messages.size(), 2u);
        QCOMPARE(e->dialogs.fileDialogs.size(), 1u);
        QCOMPARE(e->dialogs.fileDialogs.front().request.mode, FileDialogMode::Save);
    }

    // Two ways to put text on a status bar are tried: a status tip, which travels up from the play
    // area to the main window, and a temporary message.
    void statusLineIsNotOverwritten() {
        QStatusTipEvent tip(u"something else"_s);
        QApplication::sendEvent(e->Frame1(), &tip);
        e->Find<QStatusBar>("StatusBar1")->showMessage(u"something else"_s);
        QCOMPARE(e->frmMain.StatusText(), Status(1, 1));
        // A temporary message hides a bar's ordinary widgets, so the label's visibility is checked
        // as well as its text.
        QVERIFY(e->frmMain.findChild<QLabel*>(u"StatusBar1SimpleText"_s)->isVisible());
    }

    // The status text stands where a bar of the same place lays out a growing text, stays
    // there as the text changes, and has room for the longest status there can be.
    void statusTextKeepsItsPlaceAndRoom() {
        auto* label = e->frmMain.findChild<QLabel*>(u"StatusBar1SimpleText"_s);
        auto* bar = e->Find<QStatusBar>("StatusBar1");
        QWidget host;
        host.resize(e->frmMain.centralWidget()->size());
        // A plain status bar of the same place serves as the model, so Qt's own layout supplies
        // the expected rectangle and no pixel numbers are needed.
        QStatusBar reference(&host);
        // A size grip would take room from the text and shift the comparison.
        reference.setSizeGripEnabled(false);
        reference.setGeometry(bar->geometry());
        auto* growing = new QLabel(&reference);
        reference.addPermanentWidget(growing, 1);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // Makes the layout place its label now, not at some later event.
        reference.layout()->activate();
        QCOMPARE(label->geometry(), growing->geometry());
        // Twelve moves take the count from 1 to 13, so the text grows while the label's rectangle
        // must not change.
        for (int i = 0; i < 12; ++i) {
            e->module.Next();
        }
        QCOMPARE(label->geometry(), growing->geometry());
        // Both numbers are the largest a signed 32-bit int can hold.
        const QString longest = u"現在のステップ：2147483647 / 最大ステップ：2147483647"_s;
        QVERIFY(label->fontMetrics().horizontalAdvance(longest) <= label->contentsRect().width());
    }

    // Drawn without optional shaping, every status there can be looks as it would with it, in
    // the desktop's font and in the Japanese ones the editor may choose, fixed and proportional.
    void statusTextLooksAsShaped_data() {
        QTest::addColumn<QString>("family");
        QTest::newRow("the desktop font") << QString();
        QTest::newRow("IPAGothic") << u"IPAGothic"_s;
        QTest::newRow("IPAPGothic") << u"IPAPGothic"_s;
        QTest::newRow("DejaVu Sans") << u"DejaVu Sans"_s;
    }
    void statusTextLooksAsShaped() {
        QFETCH(QString, family);
        // An empty name leaves the desktop's font in place, which is the first row's case.
        if (!family.isEmpty()) {
            QFont font;
            font.setFamilies({family});
            e->frmMain.setFont(font);
        }
        auto* label = e->frmMain.findChild<QLabel*>(u"StatusBar1SimpleText"_s);
        // The label has to take over the window's font, or the comparison below would test the
        // same font in each row.
        QCOMPARE(label->font().family(), e->frmMain.font().family());
        QCOMPARE(label->font().pointSizeF(), e->frmMain.font().pointSizeF());
        QLabel shaped;
        QFont font = label->font();
        // The reference label differs only in this strategy; font, palette, alignment and size are
        // copied, so a differing pixel comes from shaping.
        font.setStyleStrategy(QFont::PreferDefault);
        shaped.setFont(font);
        shaped.setPalette(label->palette());
        shaped.setAlignment(label->alignment());
        shaped.resize(label->size());
        const QString digits = u"0123456789"_s;
        QStringList numbers{u"1"_s, u"2147483647"_s, u"1111111"_s, u"7474747"_s, digits};
        // A number such as 121 holds the pairs 12 and 21, so the hundred combinations set each
        // digit next to each other one in both orders, where kerning would show.
        for (int i = 0; i < 10; ++i) {
            for (int j = 0; j < 10; ++j) {
                numbers << QString(digits[i]) + digits[j] + digits[i];
            }
        }
        for (const QString& step : numbers) {
            const QString text = u"現在のステップ："_s + step + u" / 最大ステップ："_s + step;
            label->setText(text);
            shaped.setText(text);
            // Both pictures are brought to one format without alpha, so only the visible colours
            // are compared.
            QCOMPARE(label->grab().toImage().convertToFormat(QImage::Format_RGB32),
                     shaped.grab().toImage().convertToFormat(QImage::Format_RGB32));
        }
    }

    // Checks that numbers of two digits are shown in full, and that moving back changes the
    // current step but leaves the count at 12.
    void statusLineShowsPlainNumbers() {
        for (int i = 0; i < 11; ++i) {
            e->module.Next();
        }
        e->module.MoveToStep(10);
        QCOMPARE(e->frmMain.StatusText(), u"現在のステップ：10 / 最大ステップ：12"_s);
    }

    // Enlarge and shrink through a click anywhere in the play area.
    void resizeTools_data() {
        // Each row gives tool, button and size, then the size expected and the message, empty
        // where the change is allowed. A result must stay strictly inside the limits, and a
        // refusal leaves both sides alone.
        QTest::addColumn<int>("tool");
        QTest::addColumn<int>("button");
        QTest::addColumn<float>("height");
        QTest::addColumn<float>("width");
        QTest::addColumn<float>("newHeight");
        QTest::addColumn<float>("newWidth");
        QTest::addColumn<QString>("message");
        const int left = Qt::LeftButton;
        // 4760 + 240 = 5000 is already too much, while 4759 + 240 = 4999 passes. The width of 495
        // shows that enlarging does not test the lower limit.
        QTest::newRow("enlarge 4760 reaches the limit")
            << 2 << left << 4760.f << 495.f << 4760.f << 495.f << kCannotEnlarge;
        QTest::newRow("enlarge 4759")
            << 2 << left << 4759.f << 495.f << 4999.f << 735.f << QString();
        QTest::newRow("enlarge tests the width too")
            << 2 << left << 495.f << 4760.f << 495.f << 4760.f << kCannotEnlarge;
        QTest::newRow("enlarge 5000 from the size dialog")
            << 2 << left << 5000.f << 5000.f << 5000.f << 5000.f << kCannotEnlarge;
        // The middle button applies the tool like the left one; only the right button has another
        // meaning.
        QTest::newRow("enlarge by the middle button")
            << 2 << int(Qt::MiddleButton) << 500.f << 500.f << 740.f << 740.f << QString();
        // 740 - 240 = 500 is refused and 741 - 240 = 501 is allowed, so 500 itself cannot be
        // reached by shrinking.
        QTest::newRow("shrink 740 reaches the limit")
            << 3 << left << 740.f << 2000.f << 740.f << 2000.f << kCannotShrink;
        QTest::newRow("shrink 741") << 3 << left << 741.f << 2000.f << 501.f << 1760.f << QString();
        QTest::newRow("shrink tests the width too")
            << 3 << left << 2000.f << 740.f << 2000.f << 740.f << kCannotShrink;
        // A new step of 675 would fall to 435, so it cannot be shrunk before it has been enlarged.
        QTest::newRow("shrink a new step")
            << 3 << left << 675.f << 675.f << 675.f << 675.f << kCannotShrink;
        // Fractions survive the change: 1000.5 - 240 = 760.5. Rounding waits for the commit.
        QTest::newRow("shrink fractional")
            << 3 << left << 1000.5f << 800.25f << 760.5f << 560.25f << QString();
    }
    void resizeTools() {
        QFETCH(int, tool);
        QFETCH(int, button);
        QFETCH(float, height);
        QFETCH(float, width);
        QFETCH(float, newHeight);
        QFETCH(float, newWidth);
        QFETCH(QString, message);
        e->ChooseTool(tool);
        // The order is height, width, top, left, so the shape stands at 200 across and 300 down.
        e->SetShape(height, width, 300, 200);
        // A kind other than the first, to show that resizing leaves it alone.
        e->Shape().SetShape(4);
        e->ClickPlayArea(static_cast<Qt::MouseButton>(button), QPoint(400, 400));
        QCOMPARE(e->Shape().Height(), newHeight);
        QCOMPARE(e->Shape().Width(), newWidth);
        QCOMPARE(e->Shape().Top(), 300.f);
        QCOMPARE(e->Shape().Left(), 200.f);
        QCOMPARE(e->Shape().Shape(), 4);
        if (message.isEmpty()) {
            QVERIFY(e->dialogs.messages.empty());
        } else {
            QCOMPARE(e->dialogs.MessageTexts(), QStringList{message});
            const MessageBoxRequest& box = e->dialogs.messages.front();
            QCOMPARE(box.icon, MessageIcon::Information);
            QCOMPARE(box.buttons, MessageButtons::Ok);
            QCOMPARE(box.title, u"MORVA Editor"_s);
        }
        // The store is not touched until a commit.
        QCOMPARE(e->Store().Record(1), Rec(0, 0, 0, 0, 0));
    }

    // 500 + 18 * 240 = 4820. A nineteenth step would reach 5060, so it is refused with the message
    // and the size stays.
    void eighteenEnlargementsReachTheLimit() {
        e->ChooseTool(2);
        for (int i = 0; i < 18; ++i) {
            e->ClickPlayArea();
        }
        QCOMPARE(e->Shape().Height(), 4820.f);
        QCOMPARE(e->Shape().Width(), 4820.f);
        QVERIFY(e->dialogs.messages.empty());
        e->ClickPlayArea();
        QCOMPARE(e->dialogs.MessageTexts(), QStringList{kCannotEnlarge});
        QCOMPARE(e->Shape().Height(), 4820.f);
    }

    void everyPressOfADoubleClickAppliesTheTool() {
        // A widget sees a double click as a press and release, then a double-click event.
        auto doubleClick = [&](Qt::MouseButton button) {
            e->ClickPlayArea(button);
            QTest::mouseDClick(e->Frame1(), button, {}, QPoint(300, 300));
        };
        e->ChooseTool(2);
        doubleClick(Qt::LeftButton);
        // The press of the first click and the double-click event each add 240, which makes 980.
        QCOMPARE(e->Shape().Height(), 500.f + 2 * 240);
        // Three right presses in all, one here and two in the double click, toggle drag mode an
        // odd number of times and leave it on.
        e->ClickPlayArea(Qt::RightButton);
        doubleClick(Qt::RightButton);
        QVERIFY(e->frmMain.DragMode());
    }

    // Run with each tool, since a left click does something different under each, and none of that
    // may happen on a right click.
    void rightClickOnlyTogglesDragMode_data() {
        QTest::addColumn<int>("tool");
        QTest::newRow("change shape") << 0;
        QTest::newRow("enlarge") << 2;
        QTest::newRow("shrink") << 3;
        QTest::newRow("size") << 4;
    }
    void rightClickOnlyTogglesDragMode() {
        QFETCH(int, tool);
        e->ChooseTool(tool);
        // Were a dialog opened, it would be closed at once and counted.
        int dialogsOpened = 0;
        QTimer guard;
        // The timer also fires inside a modal dialog's own event loop, so a dialog opened by
        // mistake is closed and does not block the test.
        connect(&guard, &QTimer::timeout, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                ++dialogsOpened;
                modal->close();
            }
        });
        guard.start(5);
        QVERIFY(!e->frmMain.DragMode());
        e->ClickPlayArea(Qt::RightButton, QPoint(20, 30));
        QVERIFY(e->frmMain.DragMode());
        e->ClickPlayArea(Qt::RightButton, QPoint(400, 400));
        QVERIFY(!e->frmMain.DragMode());
        // Gives the timer a few turns to catch a dialog that opens only after the click has
        // returned.
        QTest::qWait(20);
        QCOMPARE(dialogsOpened, 0);
        QVERIFY(e->dialogs.messages.empty());
        // Entering and leaving drag mode at two different points has not moved the shape: it
        // follows pointer moves, not the click.
        QCOMPARE(e->Shape().Height(), 500.f);
        QCOMPARE(e->Shape().Left(), 120.f);
        QCOMPARE(e->Shape().Top(), 240.f);
        QCOMPARE(e->Tool(tool)->isChecked(), true);
    }

    // The expected place is the pointer in twips less half the size: 100 * 15 - 337.5 = 1162.5. A
    // commit rounds halves to the even number, so 1162.5 becomes 1162 and -337.5 becomes -338.
    // Records list kind, height, width, top and left.
    void dragPutsTheCentreUnderThePointer_data() {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<float>("left");
        QTest::addColumn<float>("top");
        QTest::addColumn<StepRecord>("committed");
        // A new step is 675 wide: its centre is half a twip off the grid.
        QTest::newRow("play area's corner")
            << QPoint(0, 0) << -337.5f << -337.5f << Rec(1, 675, 675, -338, -338);
        QTest::newRow("inside") << QPoint(100, 50) << 1162.5f << 412.5f
                                << Rec(1, 675, 675, 412, 1162);
        QTest::newRow("over the shape")
            << QPoint(30, 40) << 112.5f << 262.5f << Rec(1, 675, 675, 262, 112);
    }
    void dragPutsTheCentreUnderThePointer() {
        QFETCH(QPoint, pointer);
        QFETCH(float, left);
        QFETCH(float, top);
        QFETCH(StepRecord, committed);
        // Goes to step 2, whose new shape is 675 on each side.
        e->module.Next();
        QTest::mouseMove(e->Frame1(), pointer);
        QCOMPARE(e->Shape().Left(), 120.f); // not in drag mode yet
        e->ClickPlayArea(Qt::RightButton, QPoint(200, 200));
        // A pixel beside the target comes first, so that the move that counts is a real change of
        // the pointer's position.
        QTest::mouseMove(e->Frame1(), QPoint(pointer.x() + 1, pointer.y() + 1));
        // QTest reads a null point as the centre, so the corner goes as a plain event.
        if (pointer.isNull()) {
            e->MovePointer(pointer);
        } else {
            QTest::mouseMove(e->Frame1(), pointer);
        }
        QCOMPARE(e->Shape().Left(), left);
        QCOMPARE(e->Shape().Top(), top);
        QCOMPARE(e->Shape().Width(), 675.f);
        // Leaving step 2 is what writes it to the store, with whole numbers in place of the
        // halves.
        e->module.Back();
        QCOMPARE(e->Store().Record(2), committed);
        QVERIFY(e->frmMain.DragMode()); // navigation leaves drag mode alone
    }

    // Follows a step through its life: appended blank, committed when left, reloaded on return,
    // and appended to once more from the end.
    void nextPastTheLastAppendsABlankStep() {
        e->module.Next();
        QCOMPARE(e->Store().StepCount(), 2);
        QCOMPARE(e->Store().CurrentStep(), 2);
        QCOMPARE(e->Store().Record(1), Rec(1, 500, 500, 240, 120));
        // The new record stays all zeros while the window already shows a square of 675.
        QCOMPARE(e->Store().Record(2), Rec(0, 0, 0, 0, 0));
        QCOMPARE(e->Shape().Height(), 675.f);
        QCOMPARE(e->Shape().Width(), 675.f);
        QCOMPARE(e->Shape().Shape(), 1);
        QCOMPARE(e->frmMain.StatusText(), Status(2, 2));
        QTest::mouseClick(e->Find<QPushButton>("cmdBackStep"), Qt::LeftButton);
        // Leaving the step stores the shape shown even though nothing was edited.
        QCOMPARE(e->Store().Record(2), Rec(1, 675, 675, 240, 120));
        QCOMPARE(e->frmMain.StatusText(), Status(1, 2));
        QCOMPARE(e->Shape().Height(), 500.f);
        // Edit step 2, leave it, come back: the edit was committed and is shown again.
        QTest::mouseClick(e->Find<QPushButton>("cmdNextStep"), Qt::LeftButton);
        e->ChooseTool(2);
        e->ClickPlayArea();
        e->Action("mnuBackStep")->trigger();
        e->Action("mnuNextStep")->trigger();
        // 675 + 240 = 915, read back from the store after going to step 1 and returning.
        QCOMPARE(e->Shape().Height(), 915.f);
        // Moving on to a step that exists must not add one; the next call, made from the last
        // step, does.
        QCOMPARE(e->Store().StepCount(), 2);
        e->module.Next();
        QCOMPARE(e->Store().StepCount(), 3);
        QCOMPARE(e->Shape().Height(), 675.f);
        QVERIFY(e->dialogs.messages.empty());
    }

    void backOnTheFirstStepOnlyTellsSo() {
        // The fraction is the witness: a commit and reload would have turned 662.5 into 662.
        e->Shape().SetLeft(662.5f);
        QTest::mouseClick(e->Find<QPushButton>("cmdBackStep"), Qt::LeftButton);
        QCOMPARE(e->dialogs.MessageTexts(), QStringList{u"現在より前のステップは存在しません。"_s});
        QCOMPARE(e->dialogs.messages.front().icon, MessageIcon::Information);
        QCOMPARE(e->dialogs.messages.front().title, u"MORVA Editor"_s);
        QCOMPARE(e->Store().Record(1), Rec(0, 0, 0, 0, 0));
        QCOMPARE(e->Shape().Left(), 662.5f);
        QCOMPARE(e->Store().CurrentStep(), 1);
    }

    // The command for the last step is given on the last step itself. It still commits and
    // reloads, so the shape shown changes from 663.5 to 664, the even neighbour.
    void firstAndLastCommitAndReload() {
        for (int i = 0; i < 3; ++i) {
            e->module.Next();
        }
        e->Shape().SetLeft(663.5f);
        e->Action("mnuEndStep")->trigger();
        QCOMPARE(e->Store().CurrentStep(), 4);
        QCOMPARE(e->Shape().Left(), 664.f);
        QCOMPARE(e->Store().Record(4).Left, 664);
        e->Action("mnuFirstStep")->trigger();
        QCOMPARE(e->Store().CurrentStep(), 1);
        QCOMPARE(e->frmMain.StatusText(), Status(1, 4));
        QCOMPARE(e->Shape().Height(), 500.f);
    }

    // The size dialog offers the shape's width in plain digits, however large a file made it
    // (the height's box takes the focus, which empties it for a new value).
    void sizeDialogOffersPlainDigits_data() {
        // Formatting with six significant digits would show 1234567 as 1.23457e+06. Both large
        // values are held exactly by a float, so no digit is lost before the text is made.
        QTest::addColumn<float>("width");
        QTest::addColumn<QString>("widthText");
        QTest::newRow("fractional") << 662.5f << u"662.5"_s;
        QTest::newRow("seven digits") << 1234567.f << u"1234567"_s;
        QTest::newRow("ten to the eighth") << 100000000.f << u"100000000"_s;
    }
    void sizeDialogOffersPlainDigits() {
        QFETCH(float, width);
        QFETCH(QString, widthText);
        e->SetShape(500, width);
        e->ChooseTool(4);
        QString shown;
        // The text is read while the dialog is open, as that is when the field holds the shape's
        // width.
        RunModal([&] { e->ClickPlayArea(); },
                 [&](QWidget*) { shown = e->frmSize.txtWidth->text(); });
        QCOMPARE(shown, widthText);
    }

    void everyEditReachesTheRecordAtTheNextCommit() {
        // Kind from the picker, size from the dialog, one enlargement and a drag, then Next.
        RunModal([&] { e->ClickPlayArea(); },
                 [&](QWidget*) {
                     // Rows count from 0 and kinds from 1, so row 2 is stored as kind 3.
                     e->frmSelectShape.lstShape->setCurrentRow(2);
                     QTest::mouseClick(e->frmSelectShape.cmdClose, Qt::LeftButton);
                 });
        e->ChooseTool(4);
        RunModal([&] { e->ClickPlayArea(); },
                 [&](QWidget*) {
                     e->frmSize.txtHeight->setText(u"1000"_s);
                     e->frmSize.txtWidth->setText(u"2000"_s);
                     QTest::mouseClick(e->frmSize.cmdClose, Qt::LeftButton);
                 });
        e->ChooseTool(2);
        // Adds 240 to the typed sizes, giving 1240 by 2240.
        e->ClickPlayArea();
        e->ClickPlayArea(Qt::RightButton);
        QTest::mouseMove(e->Frame1(), QPoint(101, 101));
        QTest::mouseMove(e->Frame1(), QPoint(100, 100));
        // Four kinds of edit have been made and the store still holds the blank record.
        QCOMPARE(e->Store().Record(1), Rec(0, 0, 0, 0, 0));
        e->module.Next();
        // Pixel 100 is 1500 twips, and half the size is taken off: top 1500 - 620 = 880, left 1500
        // - 1120 = 380.
        QCOMPARE(e->Store().Record(1), Rec(3, 1240, 2240, 1500 - 620, 1500 - 1120));
        QVERIFY(e->dialogs.messages.empty());
    }

    // A step of 0 means that no move is expected. The message is empty where the input is dropped
    // without a word.
    void goToTypedStep_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("message");
        QTest::newRow("3") << u"3"_s << 3 << QString();
        // Halves go to the even number, so 2.5 leads to step 2 and 3.5 to step 4.
        QTest::newRow("2.5 to even") << u"2.5"_s << 2 << QString();
        QTest::newRow("3.5 to even") << u"3.5"_s << 4 << QString();
        QTest::newRow("the current step") << u"5"_s << 5 << QString();
        // This rounds to 0, as do 0.5 and -0.5, and a 0 is treated like Cancel: no message, unlike
        // the steps 6 and -1 that do not exist.
        QTest::newRow("0.4") << u"0.4"_s << 0 << QString();
        QTest::newRow("0.5") << u"0.5"_s << 0 << QString();
        QTest::newRow("-0.5") << u"-0.5"_s << 0 << QString();
        QTest::newRow("6") << u"6"_s << 0 << u"ステップ6は存在しません。"_s;
        QTest::newRow("-1") << u"-1"_s << 0 << u"ステップ-1は存在しません。"_s;
        QTest::newRow("1e3") << u"1e3"_s << 0 << u"ステップ1000は存在しません。"_s;
        QTest::newRow("abc") << u"abc"_s << 0 << QString();
        // The number at the start counts and the rest is ignored; "abc" has none and gives 0.
        QTest::newRow("3abc") << u"3abc"_s << 3 << QString();
        QTest::newRow("empty or Cancel") << QString() << 0 << QString();
        QTest::newRow("1e20 beyond 32 bits") << u"1e20"_s << 0 << QString();
        QTest::newRow("-1e20 beyond 32 bits") << u"-1e20"_s << 0 << QString();
        // One more than a signed 32-bit int can hold. Such values are dropped silently and not
        // reported as missing steps.
        QTest::newRow("2147483648") << u"2147483648"_s << 0 << QString();
        QTest::newRow("1e999") << u"1e999"_s << 0 << QString();
    }
    void goToTypedStep() {
        QFETCH(QString, typed);
        QFETCH(int, step);
        QFETCH(QString, message);
        for (int i = 0; i < 4; ++i) {
            e->module.Next();
        }
        // A fraction on step 5 shows later whether the step was committed, as it would then be
        // rounded to 778.
        e->Shape().SetLeft(777.5f);
        e->dialogs.inputAnswers.push_back(typed);
        e->Action("mnuToStep")->trigger();

        QCOMPARE(e->dialogs.inputs.size(), std::size_t{1});
        QCOMPARE(
            e->dialogs.inputs.front().prompt,
            u"移動先のステップ数を入力してください。\r\n\r\n最小ステップ：1　最大ステップ：5"_s);
        QCOMPARE(e->dialogs.inputs.front().title, u"MORVA Editor"_s);
        // The checks below split on this: a move commits step 5, anything else leaves shape and
        // store alone.
        const bool moved = step != 0;
        QCOMPARE(e->Store().CurrentStep(), moved ? step : 5);
        // Only a move commits the step that was shown.
        QCOMPARE(e->Store().Record(5), moved ? Rec(1, 675, 675, 240, 778) : Rec(0, 0, 0, 0, 0));
        // Three outcomes: another step shows its own 120, going to step 5 itself reloads the
        // rounded 778, and without a move the 777.5 stays.
        QCOMPARE(e->Shape().Left(), moved && step != 5 ? 120.f : moved ? 778.f : 777.5f);
        QCOMPARE(e->frmMain.StatusText(), Status(e->Store().CurrentStep(), 5));
        if (message.isEmpty()) {
            QVERIFY(e->dialogs.messages.empty());
        } else {
            QCOMPARE(e->dialogs.MessageTexts(), QStringList{message});
            QCOMPARE(e->dialogs.messages.front().icon, MessageIcon::Exclamation);
            QCOMPARE(e->dialogs.messages.front().buttons, MessageButtons::Ok);
            QCOMPARE(e->dialogs.messages.front().title, u"MORVA Editor"_s);
        }
    }

    void goToRefreshesTheStatusLine() {
        // A wrong text is planted, so a correct one afterwards can only come from a refresh.
        e->Find<QLabel>("StatusBar1SimpleText")->setText(u"stale"_s);
        QSignalSpy told(&e->module, &Module1::StatusChanged);
        // Step 9 does not exist, so the status is refreshed even when the move is refused.
        e->dialogs.inputAnswers.push_back(u"9"_s);
        e->module.GoToStep();
        QCOMPARE(told.count(), 1);
        QCOMPARE(e->frmMain.StatusText(), Status(1, 1));
    }

    // The close box asks first, as Exit does: Cancel keeps the editor, Yes and No end it.
    void closeBoxAsksFirst_data() {
        QTest::addColumn<MessageAnswer>("answer");
        QTest::addColumn<bool>("ends");
        QTest::newRow("Cancel") << MessageAnswer::Cancel << false;
        QTest::newRow("No") << MessageAnswer::No << true;
        QTest::newRow("Yes, save dialog cancelled") << MessageAnswer::Yes << true;
    }
    void closeBoxAsksFirst() {
        QFETCH(MessageAnswer, answer);
        QFETCH(bool, ends);
        e->dialogs.messageAnswers.push_back(answer);
        e->frmMain.close();
        QCOMPARE(e->dialogs.messages.size(), 1u);
        QCOMPARE(e->dialogs.messages.front().buttons, MessageButtons::YesNoCancel);
        QCOMPARE(e->frmMain.isVisible(), !ends);
        // Counts how often the module asked for the program to end, so both a missing and a
        // repeated request would show.
        QCOMPARE(e->module.EndRequests(), ends ? 1 : 0);
        QCOMPARE(e->windows.IsUnloaded(&e->frmTitle), ends);
    }

    // When the session ends there is no question, so no answer is queued, yet the window closes
    // and the end is requested once.
    void sessionEndClosesWithoutAsking() {
        e->module.EndSession();
        QVERIFY(!e->frmMain.isVisible());
        QVERIFY(e->dialogs.messages.empty());
        QCOMPARE(e->module.EndRequests(), 1);
    }

    void closingTheMainWindowEndsTheEditorOnce() {
        e->dialogs.messageAnswers.push_back(MessageAnswer::No);
        e->frmMain.close();
        QVERIFY(!e->frmMain.isVisible());
        QVERIFY(e->windows.IsUnloaded(&e->frmMain));
        QVERIFY(e->windows.IsUnloaded(&e->frmSelectShape));
        QVERIFY(e->windows.IsUnloaded(&e->frmSize));
        QVERIFY(!e->frmSelectShape.isVisible());
        QVERIFY(!e->frmSize.isVisible());
        QCOMPARE(e->module.EndRequests(), 1);
        QCOMPARE(e->dialogs.messages.size(), 1u);
        // The windows are already unloaded, and unloading again must not request the end a second
        // time.
        e->module.UnloadAllForms();
        QCOMPARE(e->module.EndRequests(), 1);
    }

    void unloadAllFormsClosesEveryWindowOnce() {
        int mainCloses = 0;
        // Counts close events on their way to the window. Returning false passes each one on, so
        // the window still closes as usual.
        struct Counter : QObject {
            int* count;
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::Close) {
                    ++*count;
                }
                return false;
            }
        } counter;
        // The pointer has no initial value, so it must be set before the filter is installed.
        counter.count = &mainCloses;
        e->frmMain.installEventFilter(&counter);
        e->module.UnloadAllForms();
        QCOMPARE(mainCloses, 1);
        QVERIFY(!e->frmMain.isVisible());
        QCOMPARE(e->module.EndRequests(), 1);
        // Closing a window that is already closed must not ask for the end again.
        e->frmMain.close();
        QCOMPARE(e->module.EndRequests(), 1);
        // The counter goes out of scope here, while the window lives on until cleanup().
        e->frmMain.removeEventFilter(&counter);
    }
};

QTEST_MAIN(TestFrmMain)
#include "tst_editor_frm_main.moc"
