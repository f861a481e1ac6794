// A command that is already running ignores a second start: a queued second press in the
// play area, a button, a menu item or a shortcut reached while a tool's dialog or a box is
// up must neither enter the dialog again nor run anything under it.
#include "editor_fixture.h"
#include "support/editor_state.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QUndoStack>
#include <functional>

using namespace Qt::StringLiterals;

using namespace morva;

namespace {

// Counts how often a window is shown: a dialog entered twice is shown twice.
class ShowCounter final : public QObject {
public:
    explicit ShowCounter(QWidget* window) { window->installEventFilter(this); }
    int shows = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            ++shows;
        }
        return false;
    }
};

enum class Again {
    ClickPlayArea,
    PostedPress,
    DoubleClick,
    MouseDownCall,
    NextButton,
    NextMenu,
    GoToMenu,
    SaveShortcut,
    UndoMenu,
};

} // namespace

Q_DECLARE_METATYPE(Again)

class TestSecondStart : public QObject {
    Q_OBJECT

    std::unique_ptr<Editor> e;

    // The second start, as it reaches the main window while the first one runs.
    void StartAgain(Again again) {
        QWidget* frame = e->Frame1();
        const QPoint at(200, 150);
        switch (again) {
        case Again::ClickPlayArea:
            QTest::mouseClick(frame, Qt::LeftButton, {}, at);
            break;
        case Again::PostedPress: {
            // A press that was queued behind the first one.
            const QPointF p(at);
            QCoreApplication::postEvent(
                frame, new QMouseEvent(QEvent::MouseButtonPress, p, frame->mapToGlobal(p),
                                       Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
            QCoreApplication::postEvent(
                frame, new QMouseEvent(QEvent::MouseButtonRelease, p, frame->mapToGlobal(p),
                                       Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
            QCoreApplication::processEvents();
            break;
        }
        case Again::DoubleClick:
            QTest::mouseDClick(frame, Qt::LeftButton, {}, at);
            break;
        case Again::MouseDownCall:
            e->frmMain.Frame1_MouseDown(Qt::MiddleButton, 3000, 2250);
            break;
        case Again::NextButton:
            QTest::mouseClick(e->Find<QPushButton>("cmdNextStep"), Qt::LeftButton);
            break;
        case Again::NextMenu:
            e->Action("mnuNextStep")->trigger();
            break;
        case Again::GoToMenu:
            e->dialogs.inputAnswers.push_back(u"1"_s);
            e->Action("mnuToStep")->trigger();
            break;
        case Again::SaveShortcut:
            e->Action("mnuSave")->trigger();
            break;
        case Again::UndoMenu:
            e->Action("mnuUndo")->trigger();
            break;
        }
    }

    static void AddRows() {
        QTest::addColumn<Again>("again");
        QTest::newRow("click in the play area") << Again::ClickPlayArea;
        QTest::newRow("queued press") << Again::PostedPress;
        QTest::newRow("double click") << Again::DoubleClick;
        QTest::newRow("MouseDown") << Again::MouseDownCall;
        QTest::newRow("next button") << Again::NextButton;
        QTest::newRow("next menu") << Again::NextMenu;
        QTest::newRow("go to") << Again::GoToMenu;
        QTest::newRow("save") << Again::SaveShortcut;
        QTest::newRow("undo") << Again::UndoMenu;
    }

    // A problem of two steps standing on step 1 with one edit to undo: every second start
    // above would change something if it ran.
    void Prepare() {
        e->Action("mnuNextStep")->trigger();
        e->Action("mnuFirstStep")->trigger();
        e->ChooseTool(2);
        e->ClickPlayArea();
        QCOMPARE(e->module.UndoStack().count(), 2);
        e->dialogs.messages.clear();
    }

    void ExpectNothingElseRan(const EditorState& before) {
        QCOMPARE(EditorState::Of(e->module), before);
        QCOMPARE(e->dialogs.messages.size(), std::size_t{0});
        QCOMPARE(e->dialogs.inputs.size(), std::size_t{0});
        QCOMPARE(e->dialogs.fileDialogs.size(), std::size_t{0});
    }

    // The tool's dialog comes up once for a click on the play area; a second start while it
    // is up runs nothing; answer then ends it, and the one start that ran does its work once:
    // the state before, as expect changes it.
    void DialogIgnoresASecondStart(int tool, QWidget* dialog, const std::function<void()>& answer,
                                   const std::function<void(EditorState&)>& expect) {
        QFETCH(Again, again);
        Prepare();
        e->ChooseTool(tool);
        const EditorState before = EditorState::Of(e->module);
        const int edits = e->module.UndoStack().count();
        ShowCounter counter(dialog);
        bool checked = false;
        const bool leftOpen = RunModal([&] { e->ClickPlayArea(); },
                                       [&](QWidget* modal) {
                                           StartAgain(again);
                                           QVERIFY(modal->isVisible());
                                           ExpectNothingElseRan(before);
                                           answer();
                                           checked = true;
                                       });
        QVERIFY(checked);
        QVERIFY(!leftOpen);
        QCOMPARE(counter.shows, 1);
        QCOMPARE(e->module.UndoStack().count(), edits + 1);
        EditorState expected = before;
        expect(expected);
        QCOMPARE(EditorState::Of(e->module), expected);
    }

private slots:
    void init() {
        QTest::failOnWarning(QRegularExpression(u"Recursive call"_s));
        e = std::make_unique<Editor>();
    }
    void cleanup() { e.reset(); }

    void pickerIgnoresASecondStart_data() { AddRows(); }
    void pickerIgnoresASecondStart() {
        DialogIgnoresASecondStart(
            0, &e->frmSelectShape,
            [&] {
                QListWidget* list = e->frmSelectShape.lstShape;
                list->setCurrentRow(2);
                QTest::keyClick(list, Qt::Key_Return);
            },
            [&](EditorState& expected) {
                QCOMPARE(e->Shape().Shape(), 3);
                expected.live.SetShape(3);
            });
    }

    void sizeDialogIgnoresASecondStart_data() { AddRows(); }
    void sizeDialogIgnoresASecondStart() {
        DialogIgnoresASecondStart(
            4, &e->frmSize,
            [&] {
                QTest::mouseClick(e->frmSize.txtHeight, Qt::LeftButton);
                QTest::keyClicks(e->frmSize.txtHeight, u"1234"_s);
                QTest::mouseClick(e->frmSize.txtWidth, Qt::LeftButton);
                QTest::keyClicks(e->frmSize.txtWidth, u"2345"_s);
                QTest::keyClick(e->frmSize.txtWidth, Qt::Key_Return);
            },
            [&](EditorState& expected) {
                expected.live.SetHeight(1234);
                expected.live.SetWidth(2345);
            });
    }

    // The tools' refusals are boxes too: a press that arrives while one is up is dropped.
    void refusalBoxIgnoresASecondStart_data() { AddRows(); }
    void refusalBoxIgnoresASecondStart() {
        QFETCH(Again, again);
        Prepare();
        e->ChooseTool(3);
        // Too small to shrink.
        e->Shape().SetHeight(600);
        const EditorState before = EditorState::Of(e->module);
        bool inside = false;
        e->dialogs.whileShown = [&] {
            if (!inside) {
                inside = true;
                StartAgain(again);
                inside = false;
            }
        };
        e->ClickPlayArea();
        e->dialogs.whileShown = nullptr;
        QCOMPARE(e->dialogs.MessageTexts(), QStringList{u"これ以上縮小できません。"_s});
        QVERIFY(e->dialogs.inputs.empty());
        QVERIFY(e->dialogs.fileDialogs.empty());
        QCOMPARE(EditorState::Of(e->module), before);
    }

    // The title window's Edit: a second press while its open dialog is up opens nothing.
    void titleEditIgnoresASecondStart() {
        e->dialogs.messageAnswers.push_back(MessageAnswer::No);
        e->module.BackToTitle();
        e->dialogs.messages.clear();
        QVERIFY(QTest::qWaitForWindowExposed(&e->frmTitle));
        auto* edit = e->frmTitle.findChild<QAbstractButton*>(u"imgEdit"_s);
        auto* create = e->frmTitle.findChild<QAbstractButton*>(u"imgNew"_s);
        QVERIFY(edit != nullptr && create != nullptr);
        bool pressedAgain = false;
        e->dialogs.whileShown = [&] {
            if (!pressedAgain) {
                pressedAgain = true;
                QTest::mouseClick(edit, Qt::LeftButton);
                QTest::mouseClick(create, Qt::LeftButton);
            }
        };
        QTest::mouseClick(edit, Qt::LeftButton);
        e->dialogs.whileShown = nullptr;
        QCOMPARE(e->dialogs.fileDialogs.size(), std::size_t{1});
        QVERIFY(e->frmTitle.isVisible());
        QVERIFY(!e->frmMain.isVisible());
    }
};

QTEST_MAIN(TestSecondStart)
#include "tst_editor_second_start.moc"
