// The title window: where the editor starts, its hints, New, Edit and Exit, and the way
// back to it from the main window.
#include "editor_fixture.h"
#include "problem/problem_file.h"

#include <QAccessible>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

using namespace Qt::StringLiterals;

using namespace morva;

namespace {

const QString kChoose = u"作業内容を選択してください。"_s;
const QString kNew = u"MORVAの問題を新しく作成します。"_s;
const QString kEdit = u"MORVAの問題を確認・編集します。"_s;
const QString kExit = u"MORVA Editorを終了します。"_s;
// Serves twice: as the status bar hint over the logo and as the logo's accessible description.
const QString kVersion = u"MORVA Editorのバージョン情報 - MORVA Editor 1.0.10"_s;

} // namespace

// Runs the title window with its pictures, hints and dropped files against scripted dialogs. Most
// tests use the editor that init starts on the title window; aFileNamedAtStart builds its own
// windows, because the path has to be handed to Start.
class TestFrmTitle : public QObject {
    Q_OBJECT

    std::unique_ptr<Editor> e;
    // One directory serves the whole run and is removed with the test object. Files written by one
    // test or row are still there for the next, so each test uses its own file name.
    QTemporaryDir dir;

    // Gives null when no child has both that name and type T. Most callers use the result
    // unchecked, so a renamed control crashes the test instead of failing a comparison.
    template <typename T = QWidget> T* Find(const char* name) {
        return e->frmTitle.findChild<T*>(QString::fromLatin1(name));
    }
    // The pointer moving over a control (or the window itself), as the window system sends it.
    void MoveOver(QWidget* widget) {
        // The centre of the widget, in its own coordinates. The event is delivered directly and
        // synchronously, so it arrives even without mouse tracking and the hint can be read on the
        // next line.
        const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
        QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    }
    void MoveOverBackground() {
        // This point lies outside the controls: the logo starts at (57, 8), the pictures at x = 8
        // from y = 152 down, and the status bar at y = 627.
        const QPointF at(3, 3);
        QMouseEvent move(QEvent::MouseMove, at, e->frmTitle.mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&e->frmTitle, &move);
    }
    // QTest clicks the centre of the widget when no position is given.
    void Click(const char* name) { QTest::mouseClick(Find(name), Qt::LeftButton); }

private slots:
    void init() { e = std::make_unique<Editor>(Editor::Start::TitleWindow); }
    void cleanup() { e.reset(); }

    void startsOnTheTitleWindowAlone() {
        QCOMPARE(e->frmTitle.windowTitle(), u"MORVA Editor - 作業内容の選択"_s);
        QVERIFY(e->frmTitle.isVisible());
        QVERIFY(!e->frmMain.isVisible());
        QVERIFY(!e->frmSelectShape.isVisible());
        QVERIFY(!e->frmSize.isVisible());
        QCOMPARE(e->frmTitle.StatusText(), kChoose);
        // No problem exists before New or Edit.
        QCOMPARE(e->module.Store().StepCount(), 0);
        // The height is filled to the last pixel by the status bar, which starts at y = 627 and is
        // 25 high: 627 + 25 = 652.
        QCOMPARE(e->frmTitle.size(), QSize(460, 652));
        QCOMPARE(e->frmTitle.geometry().topLeft(), QPoint(41, 54));
        QCOMPARE(e->frmTitle.palette().color(QPalette::Window), QColor(Qt::white));
        QCOMPARE(QAccessible::queryAccessibleInterface(&e->frmTitle)->role(), QAccessible::Window);
        QCOMPARE(QAccessible::queryAccessibleInterface(Find("imgNew"))->text(QAccessible::Name),
                 u"新規作成"_s);
        QVERIFY(!(e->frmTitle.windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(e->frmTitle.windowFlags() & Qt::WindowMaximizeButtonHint));
    }

    // By keyboard alone: the focus starts on New and shows, Tab moves it, and Space and Return
    // both choose the picture that has it.
    void picturesByKeyboard_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
    }
    void picturesByKeyboard() {
        QFETCH(int, key);
        // QApplication::focusWidget() is null while no window of the application is active, so the
        // window must be active before the focus can be checked.
        e->frmTitle.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&e->frmTitle));
        QWidget* imgNew = Find("imgNew");
        QCOMPARE(QApplication::focusWidget(), imgNew);
        // Taken while the picture has the focus. The grab after Tab must differ from it, which
        // proves that the focus is drawn without fixing how it looks.
        const QImage focused = imgNew->grab().toImage();
        QTest::keyClick(imgNew, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), Find("imgEdit"));
        QVERIFY(imgNew->grab().toImage() != focused);
        QTest::keyClick(Find("imgEdit"), Qt::Key_Backtab);
        QTest::keyClick(imgNew, static_cast<Qt::Key>(key));
        QVERIFY(e->frmMain.isVisible());
        QVERIFY(!e->frmTitle.isVisible());
        // One step is what New creates; the store is empty until then, so the key really ran the
        // choice and did not just switch windows.
        QCOMPARE(e->module.Store().StepCount(), 1);
    }

    // What a screen reader meets: the logo is a named picture that carries the version and
    // offers nothing to press; each choice is described by the text beside it.
    void picturesToAScreenReader_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("pressable");
        QTest::newRow("imgTitle") << u"imgTitle"_s << int(QAccessible::Graphic) << kVersion
                                  << false;
        QTest::newRow("imgNew") << u"imgNew"_s << int(QAccessible::Button)
                                << u"新しくMORVAの問題を作成します。問題データが１つもない場合は、"
                                   u"この項目を選択して新しい問題を作成してください。"_s
                                << true;
        QTest::newRow("imgExit")
            << u"imgExit"_s << int(QAccessible::Button)
            << u"MORVA Editorを終了します。作成した問題データは自動保存されま"
               u"せんので、必ず保存処理を行ってから終了するようにしてください。"_s
            << true;
    }
    void picturesToAScreenReader() {
        QFETCH(QString, name);
        QFETCH(int, role);
        QFETCH(QString, description);
        QFETCH(bool, pressable);
        // The temporary Latin-1 copy of the name lives until the end of this full expression,
        // which is long enough for Find to use its pointer.
        QAccessibleInterface* picture =
            QAccessible::queryAccessibleInterface(Find(name.toLatin1().constData()));
        QCOMPARE(int(picture->role()), role);
        QCOMPARE(picture->text(QAccessible::Description), description);
        QAccessibleActionInterface* actions = picture->actionInterface();
        // A picture without an action interface and one whose action list is empty both count as
        // not pressable.
        QCOMPARE(actions != nullptr && !actions->actionNames().isEmpty(), pressable);
    }

    // The frames stand on the window's white inside as well as around them, and their texts
    // begin below the frame's line.
    void framesAreWhiteInside_data() {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("label");
        QTest::newRow("Frame1") << u"Frame1"_s << u"Label1"_s;
        QTest::newRow("Frame2") << u"Frame2"_s << u"Label2"_s;
        QTest::newRow("Frame3") << u"Frame3"_s << u"Label3"_s;
    }
    void framesAreWhiteInside() {
        QFETCH(QString, frame);
        QFETCH(QString, label);
        QWidget* box = e->frmTitle.findChild<QWidget*>(frame);
        const QImage shown = e->frmTitle.grab().toImage();
        // A spot on the frame's own ground, below its label. For Frame1 the bottom right is (448,
        // 296), which gives (438, 290), while Label1 ends at y = 152 + 16 + 121 - 1 = 288. Window
        // coordinates are used directly as image pixels, which fits a grab at a device pixel ratio
        // of 1.
        const QPoint inside = box->geometry().bottomRight() - QPoint(10, 6);
        QCOMPARE(shown.pixelColor(inside), QColor(Qt::white));
        // The caption above stays written.
        bool caption = false;
        // The strip from the frame's top edge down to where its contents begin. contentsRect() is
        // in the frame's own coordinates, so its top is also the height of this strip.
        const QRect above(box->x(), box->y(), box->width(), box->contentsRect().top());
        for (int y = above.top(); y <= above.bottom() && !caption; ++y) {
            for (int x = above.left(); x <= above.right() && !caption; ++x) {
                // On a white ground one pixel darker than half lightness is enough to show that
                // something is written. Both loops stop at the first one.
                caption = shown.pixelColor(x, y).lightness() < 128;
            }
        }
        QVERIFY(caption);
        auto* text = e->frmTitle.findChild<QLabel*>(label);
        // The label's position is relative to the frame, so adding its contents' top gives a value
        // comparable with the frame's contents.
        QVERIFY(text->contentsRect().top() + text->y() >= box->contentsRect().top());
    }

    void controlsStandAtTheirPlaces_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("pixels");
        // Positions are relative to the parent, so Label1 is measured inside its frame and the
        // others in the window. The three choices repeat every 160 pixels: 152, 312, 472.
        QTest::newRow("imgTitle") << u"imgTitle"_s << QRect(57, 8, 346, 139);
        QTest::newRow("imgNew") << u"imgNew"_s << QRect(8, 152, 148, 148);
        QTest::newRow("Frame1") << u"Frame1"_s << QRect(168, 152, 281, 145);
        QTest::newRow("imgEdit") << u"imgEdit"_s << QRect(8, 312, 148, 148);
        QTest::newRow("Frame2") << u"Frame2"_s << QRect(168, 312, 281, 145);
        QTest::newRow("imgExit") << u"imgExit"_s << QRect(8, 472, 148, 148);
        QTest::newRow("Frame3") << u"Frame3"_s << QRect(168, 472, 281, 145);
        QTest::newRow("Label1") << u"Label1"_s << QRect(8, 16, 265, 121);
        QTest::newRow("StatusBar1") << u"StatusBar1"_s << QRect(0, 627, 460, 25);
    }
    void controlsStandAtTheirPlaces() {
        QFETCH(QString, name);
        QFETCH(QRect, pixels);
        QWidget* control = e->frmTitle.findChild<QWidget*>(name);
        // A name that matches no control must fail here, before the pointer is used.
        QVERIFY(control != nullptr);
        QCOMPARE(control->geometry(), pixels);
    }

    void framesExplainInWrappedText() {
        QCOMPARE(Find<QGroupBox>("Frame1")->title(), u"新規作成"_s);
        QCOMPARE(Find<QGroupBox>("Frame2")->title(), u"編集"_s);
        QCOMPARE(Find<QGroupBox>("Frame3")->title(), u"終了"_s);
        for (const char* name : {"Label1", "Label2", "Label3"}) {
            QVERIFY(Find<QLabel>(name)->wordWrap());
        }
        QVERIFY(Find<QLabel>("Label3")->text().startsWith(u"MORVA Editorを終了します。"_s));
    }

    void hintsFollowThePointer() {
        MoveOver(Find("imgNew"));
        QCOMPARE(e->frmTitle.StatusText(), kNew);
        // Straight from the picture onto its frame and label: the hint stays.
        MoveOver(Find("Frame1"));
        // Frame, label and status bar leave the hint alone; of the places visited here, only the
        // window's bare background brings back the opening text.
        MoveOver(Find("Label1"));
        MoveOver(Find("StatusBar1"));
        QCOMPARE(e->frmTitle.StatusText(), kNew);
        // One picture's hint replaces another's directly, without passing over the background
        // first.
        MoveOver(Find("imgEdit"));
        QCOMPARE(e->frmTitle.StatusText(), kEdit);
        MoveOver(Find("imgExit"));
        QCOMPARE(e->frmTitle.StatusText(), kExit);
        MoveOver(Find("imgTitle"));
        QCOMPARE(e->frmTitle.StatusText(), kVersion);
        MoveOverBackground();
        QCOMPARE(e->frmTitle.StatusText(), kChoose);
    }

    void newShowsAFreshProblem() {
        Click("imgNew");
        QVERIFY(e->frmMain.isVisible());
        QVERIFY(!e->frmTitle.isVisible());
        QCOMPARE(e->frmMain.windowTitle(), u"新規ファイル - MORVA Editor"_s);
        QCOMPARE(e->frmMain.StatusText(), u"現在のステップ：1 / 最大ステップ：1"_s);
        QVERIFY(e->dialogs.messages.empty());
    }

    void editThatFailsLeavesTheTitleWindow_data() {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("cancelled") << true;
        QTest::newRow("missing file") << false;
    }
    void editThatFailsLeavesTheTitleWindow() {
        QFETCH(bool, cancel);
        if (cancel) {
            // An empty optional stands for a file dialog that was cancelled.
            e->dialogs.fileAnswers.push_back(std::nullopt);
        } else {
            // This name is never written to the directory, so the file cannot be opened. Unlike a
            // bad path given at start, this one ends without a message.
            e->dialogs.fileAnswers.push_back(dir.filePath(u"missing.csv"_s));
        }
        Click("imgEdit");
        QVERIFY(e->frmTitle.isVisible());
        QVERIFY(!e->frmMain.isVisible());
        QCOMPARE(e->module.Store().StepCount(), 0);
        QVERIFY(e->dialogs.messages.empty());
        // From the title window there is no work to lose: no question before the dialog.
        QCOMPARE(e->dialogs.fileDialogs.size(), 1u);
        // The hints must still follow the pointer after the failed attempt, so the window is
        // usable and not merely visible.
        MoveOver(Find("imgExit"));
        QCOMPARE(e->frmTitle.StatusText(), kExit);
    }

    void editOpensTheFileInTheMainWindow() {
        const QString path = dir.filePath(u"two.csv"_s);
        QVERIFY(WriteStepRecords(
            path, std::vector<StepRecord>{{0, 800, 900, 300, 400}, {3, 1000, 1000, 500, 600}}));
        e->dialogs.fileAnswers.push_back(path);
        Click("imgEdit");
        QVERIFY(QTest::qWaitForWindowExposed(&e->frmMain));
        QVERIFY(!e->frmTitle.isVisible());
        QCOMPARE(e->frmMain.windowTitle(), u"two.csv - MORVA Editor"_s);
        // An opened file stands on its last step. The kind checked next is therefore 3, from the
        // second record, and not 0 from the first.
        QCOMPARE(e->frmMain.StatusText(), u"現在のステップ：2 / 最大ステップ：2"_s);
        QCOMPARE(e->Shape().Shape(), 3);
    }

    void exitAndTheCloseBoxEndWithoutAsking_data() {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("imgExit") << false;
        QTest::newRow("close box") << true;
    }
    void exitAndTheCloseBoxEndWithoutAsking() {
        QFETCH(bool, closeBox);
        if (closeBox) {
            e->frmTitle.close();
        } else {
            Click("imgExit");
        }
        // Exactly one request, whichever way the window was left; closing the windows must not
        // trigger a second one.
        QCOMPARE(e->module.EndRequests(), 1);
        QVERIFY(e->dialogs.messages.empty());
        // The order matters as well as the contents: QCOMPARE on lists compares position by
        // position, and the title window has to go last.
        const QList<const QWidget*> order{&e->windows.frmAbout, &e->frmMain, &e->frmSelectShape,
                                          &e->frmSize, &e->frmTitle};
        QCOMPARE(e->windows.Unloaded(), order);
        for (const QWidget* w : order) {
            QVERIFY(!w->isVisible());
        }
    }

    // New, back to the title answered No, New again: a fresh problem each time; the main
    // window keeps its tool and drag mode while hidden.
    void backToTheTitleAndNewAgain() {
        Click("imgNew");
        // Tool 2 and the right click put the main window into a state other than its initial one,
        // so that the last two checks can tell whether hiding preserved it. Next then adds a
        // second step, which makes the loss of the old problem visible in the count.
        e->ChooseTool(2);
        e->ClickPlayArea(Qt::RightButton);
        e->module.Next();
        QAction* toTitle = e->Action("mnuTitle");
        toTitle->trigger(); // Cancel, the default
        QVERIFY(e->frmMain.isVisible());
        QCOMPARE(e->module.Store().StepCount(), 2);
        // Answers are queued before the action that asks. With none queued, the question above
        // fell back to Cancel and kept both steps.
        e->dialogs.messageAnswers.push_back(MessageAnswer::No);
        toTitle->trigger();
        QVERIFY(e->frmTitle.isVisible());
        QVERIFY(!e->frmMain.isVisible());
        // Going back already leaves a fresh problem of one step, whereas the store is empty when
        // the editor first starts.
        QCOMPARE(e->module.Store().StepCount(), 1);
        Click("imgNew");
        QCOMPARE(e->frmMain.windowTitle(), u"新規ファイル - MORVA Editor"_s);
        QCOMPARE(e->frmMain.StatusText(), u"現在のステップ：1 / 最大ステップ：1"_s);
        QCOMPARE(e->frmMain.SelectedTool(), Tool::Enlarge);
        QVERIFY(e->frmMain.DragMode());
    }

    // A file named at start opens in the main window; one that cannot be read leaves the
    // editor on its title window, as a failed Edit does.
    // A file named at start opens; one that cannot says why, on the title window.
    void aFileNamedAtStart_data() {
        QTest::addColumn<QByteArray>("bytes"); // empty: no such file
        QTest::addColumn<QString>("told");     // empty: opened, nothing said
        QTest::newRow("readable") << QByteArray(kProblemHeader.data()) + "\r\n4,900,800,200,300\r\n"
                                  << QString();
        QTest::newRow("missing") << QByteArray() << u"ファイルが見つかりません。"_s;
        QTest::newRow("a spreadsheet's CSV")
            << QByteArray("Name,Height\r\nbox,500\r\n")
            << u"MORVAの問題ファイルではありません：2行目が、図形・縦幅・横幅・左・上の5つの整数を"
               u"カンマで区切った行ではありません。"_s;
        QTest::newRow("a kind past 5")
            << QByteArray(kProblemHeader.data()) + "\n\n9,1,1,1,1\n"
            << u"MORVAの問題ファイルではありません：3行目の図形の番号が0から5の範囲にありません。"_s;
    }
    void aFileNamedAtStart() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, told);
        const bool readable = told.isEmpty();
        const QString path = dir.filePath(u"start.csv"_s);
        // The readable row leaves this file behind in the shared directory; without the removal
        // the row for a missing file would find it.
        QFile::remove(path);
        if (!bytes.isEmpty()) {
            // The inner scope closes the file, and so flushes it, before Start reads it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), bytes.size());
        }
        // These objects are declared before windows, which is built on them, so they are destroyed
        // after it.
        ScriptedDialogs dialogs(kApplicationTitle);
        Module1 module(dialogs);
        // An empty function, so that a request to end the process has no effect on the test run.
        module.EndProcess = [] {};
        FakeHive hive;
        RecordingLauncher launcher;
        EditorWindows windows(module, hive, launcher);
        windows.Start({path});
        QCOMPARE(windows.frmMain.isVisible(), readable);
        QCOMPARE(windows.frmTitle.isVisible(), !readable);
        if (readable) {
            QCOMPARE(windows.frmMain.windowTitle(), u"start.csv - MORVA Editor"_s);
            QCOMPARE(windows.frmMain.StatusText(), u"現在のステップ：1 / 最大ステップ：1"_s);
            QVERIFY(dialogs.messages.empty());
        } else {
            QCOMPARE(dialogs.messages.size(), 1u);
            QCOMPARE(dialogs.messages.front().icon, MessageIcon::Warning);
            QCOMPARE(dialogs.messages.front().title, u"MORVA Editor"_s);
            // The message is the quoted file name, a blank line, then the reason from the data
            // row.
            QCOMPARE(dialogs.messages.front().text,
                     u"「start.csv」を開けませんでした。\r\n\r\n"_s + told);
        }
        QVERIFY(dialogs.fileDialogs.empty());
    }

    // A problem file dropped on either window opens as Open does; from the main window the
    // question comes first.
    void aDroppedFileOpens() {
        const QString path = dir.filePath(u"dropped.csv"_s);
        QVERIFY(WriteStepRecords(
            path, std::vector<StepRecord>{{0, 800, 900, 300, 400}, {5, 700, 700, 250, 350}}));
        // Sends the drop even when the enter event was not accepted, and returns whether it was.
        // Refused cases thus also show that a drop arriving anyway opens nothing.
        auto drop = [&](QWidget* target, const QList<QUrl>& urls) {
            QMimeData data;
            data.setUrls(urls);
            const QPointF at(10, 10);
            QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton,
                                  Qt::NoModifier);
            QApplication::sendEvent(target, &enter);
            const bool accepted = enter.isAccepted();
            QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &dropped);
            return accepted;
        };
        // Two files, or a remote one, are not offered.
        QVERIFY(!drop(&e->frmTitle, {QUrl::fromLocalFile(path), QUrl::fromLocalFile(path)}));
        QVERIFY(!drop(&e->frmTitle, {QUrl(u"https://example.invalid/a.csv"_s)}));
        QVERIFY(e->frmTitle.isVisible());
        QVERIFY(drop(&e->frmTitle, {QUrl::fromLocalFile(path)}));
        QVERIFY(e->frmMain.isVisible());
        QCOMPARE(e->module.Store().StepCount(), 2);
        QVERIFY(e->dialogs.messages.empty());
        e->module.Next();
        // The drop is accepted as an offer, but the question falls back to Cancel, so the three
        // steps made by Next remain.
        QVERIFY(drop(&e->frmMain, {QUrl::fromLocalFile(path)})); // Cancel, the default
        QCOMPARE(e->module.Store().StepCount(), 3);
        e->dialogs.messageAnswers.push_back(MessageAnswer::No);
        drop(&e->frmMain, {QUrl::fromLocalFile(path)});
        QCOMPARE(e->module.Store().StepCount(), 2);
        // One question for each drop on the main window; the drops on the title window asked
        // nothing.
        QCOMPARE(e->dialogs.messages.size(), 2u);
    }

    // Every dialog stays with the window it blocks: the tool dialogs belong to the main
    // window, so the window manager keeps them above it and restores them with it.
    void dialogsBelongToTheWindowTheyBlock() {
        QCOMPARE(e->frmSelectShape.parentWidget(), static_cast<QWidget*>(&e->frmMain));
        QCOMPARE(e->frmSize.parentWidget(), static_cast<QWidget*>(&e->frmMain));
        QCOMPARE(e->windows.frmAbout.parentWidget(), static_cast<QWidget*>(&e->frmMain));
        // A widget with a parent can still be a window of its own. Both facts are checked, since a
        // parent alone would also fit a control embedded in the main window.
        QVERIFY(e->windows.frmAbout.isWindow());
        QVERIFY(e->windows.frmAbout.isModal());
        QVERIFY(e->frmSelectShape.isWindow());
        QVERIFY(e->frmSize.isWindow());
    }
};

QTEST_MAIN(TestFrmTitle)
#include "tst_editor_frm_title.moc"
