// The step list against the document: a row goes to its step as Go to does, the list lives
// and hides with the main window, and a shape past the play area's edge is marked and said.
#include "editor/frm_step_list.h"
#include "editor/step_list_model.h"
#include "editor/step_list_view.h"
#include "editor_fixture.h"
#include "support/editor_state.h"

#include <QAccessible>

using namespace Qt::StringLiterals;
using namespace morva;

namespace {

// Five steps, standing on step 2 with an edit not yet committed.
void FiveSteps(Editor& e) {
    e.Store().ReplaceSteps({Rec(0, 600, 900, 100, 200), Rec(1, 700, 700, 300, 400),
                            Rec(2, 800, 1200, 500, 600), Rec(3, 900, 900, 700, 800),
                            Rec(4, 1000, 1500, 900, 1000)});
    e.module.MoveToStep(2);
    e.Shape().SetLeft(1234.5f);
}

QString RowText(const FrmStepList& list, int row) {
    return list.Model()->index(row, 0).data().toString();
}

} // namespace

class TestFrmStepList : public QObject {
    Q_OBJECT

private slots:
    void rowGoesThereAsGoToDoes_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("click") << u"click"_s;
        QTest::newRow("Return") << u"Return"_s;
        QTest::newRow("double click") << u"double click"_s;
    }

    void rowGoesThereAsGoToDoes() {
        QFETCH(QString, how);
        Editor e;
        FiveSteps(e);
        FrmStepList& list = e.windows.frmStepList;
        e.Action("mnuStepList")->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        StepListView* view = list.List();
        QCOMPARE(view->CursorRow(), 1);
        QCOMPARE(view->SelectedRow(), 1);
        // The current row shows the live shape, its edit included.
        QVERIFY(RowText(list, 1).contains(u"左 1234.5"_s));
        const StepRecord edited = StepStore::RecordOf(e.Shape());
        const QPoint at = view->RowRect(3).center();
        if (how == u"click"_s) {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        } else if (how == u"double click"_s) {
            // As the system delivers one: press, release, the second press as a double
            // click, release.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
        } else {
            view->setFocus();
            QTest::keyClick(view, Qt::Key_Down);
            QTest::keyClick(view, Qt::Key_Down);
            // The cursor moved; the editor stays until Return.
            QCOMPARE(e.Store().CurrentStep(), 2);
            QTest::keyClick(view, Qt::Key_Return);
        }
        QCOMPARE(e.Store().CurrentStep(), 4);
        QCOMPARE(e.Store().Record(2), edited);
        QVERIFY(ShowsRecord(e.Shape(), e.Store().Record(4)));
        QCOMPARE(e.frmMain.StatusText(), StatusLine(4, 5));
        QCOMPARE(view->CursorRow(), 3);
        QCOMPARE(view->SelectedRow(), 3);
        QAccessibleTableInterface* table =
            QAccessible::queryAccessibleInterface(view)->tableInterface();
        QCOMPARE(table->selectedRows(), QList<int>{3});
        // The step left shows its committed record.
        QVERIFY(RowText(list, 1).contains(u"左 1234　"_s));
    }

    // The list's keys move its cursor, not the editor: the main window's shortcuts for the
    // same keys reach a tool window of its own too.
    void keysMoveTheCursorOnly_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("row");
        QTest::newRow("End") << int(Qt::Key_End) << 0 << 4;
        QTest::newRow("Ctrl+End") << int(Qt::Key_End) << int(Qt::ControlModifier) << 4;
        QTest::newRow("Home") << int(Qt::Key_Home) << 0 << 0;
        QTest::newRow("Ctrl+Home") << int(Qt::Key_Home) << int(Qt::ControlModifier) << 0;
        QTest::newRow("Page Down") << int(Qt::Key_PageDown) << 0 << 4;
        QTest::newRow("Page Up") << int(Qt::Key_PageUp) << 0 << 0;
    }

    void keysMoveTheCursorOnly() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, row);
        Editor e;
        FiveSteps(e);
        FrmStepList& list = e.windows.frmStepList;
        e.Action("mnuStepList")->trigger();
        QVERIFY(QTest::qWaitForWindowActive(&list));
        QTRY_VERIFY(list.List()->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key),
                        static_cast<Qt::KeyboardModifiers>(modifiers));
        QCOMPARE(e.Store().CurrentStep(), 2);
        QCOMPARE(list.List()->CursorRow(), row);
        QCOMPARE(list.List()->SelectedRow(), 1);
    }

    void hidesAndComesBackWithTheMainWindow() {
        Editor e;
        FrmStepList& list = e.windows.frmStepList;
        QVERIFY(!list.isVisible());
        QVERIFY(list.isWindow() && list.parentWidget() == &e.frmMain);
        e.Action("mnuStepList")->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // Back to the title window: the list goes with the main window.
        e.dialogs.messageAnswers.push_back(MessageAnswer::No);
        e.Action("mnuTitle")->trigger();
        QVERIFY(e.frmTitle.isVisible());
        QVERIFY(!list.isVisible());
        QTest::qWait(20);
        QVERIFY(!list.isVisible());
        // New from the title window: it comes back with the main window.
        e.module.NewFromTitle();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QCOMPARE(list.Model()->rowCount(), 1);
        // Its close box only hides it: it stays hidden across the main window's comings
        // and goings, and opens again from the menu.
        QVERIFY(list.close());
        QVERIFY(!list.isVisible());
        QVERIFY(e.frmMain.isVisible());
        e.frmMain.hide();
        e.frmMain.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e.frmMain));
        QVERIFY(!list.isVisible());
        e.Action("mnuStepList")->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QTest::keyClick(list.List(), Qt::Key_Escape);
        QVERIFY(!list.isVisible());
        QVERIFY(e.frmMain.isVisible());
    }

    void rowOutsideThePlayAreaIsMarked_data() {
        QTest::addColumn<StepRecord>("record");
        QTest::addColumn<bool>("outside");
        QTest::newRow("inside") << Rec(0, 500, 500, 120, 240) << false;
        QTest::newRow("touching every edge") << Rec(0, 6500, 6500, 0, 0) << false;
        QTest::newRow("left of it") << Rec(2, 500, 500, 100, -1) << true;
        QTest::newRow("above it") << Rec(3, 500, 500, -1, 100) << true;
        QTest::newRow("past the right") << Rec(4, 500, 900, 100, 5601) << true;
        QTest::newRow("past the bottom") << Rec(5, 900, 500, 5601, 100) << true;
    }

    void rowOutsideThePlayAreaIsMarked() {
        QFETCH(StepRecord, record);
        QFETCH(bool, outside);
        Editor e;
        // The record on step 1, seen from step 2: the row shows the stored record.
        e.Store().ReplaceSteps({record, Rec(1, 500, 500, 120, 240)});
        e.module.MoveToStep(2);
        FrmStepList& list = e.windows.frmStepList;
        e.Action("mnuStepList")->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        const QModelIndex row = list.Model()->index(0, 0);
        QCOMPARE(row.data().toString().contains(u"はみ出し"_s), outside);
        QCOMPARE(row.data(StepListModel::OutsideRole).toBool(), outside);
        // What a screen reader is told of the row.
        QAccessibleInterface* view = QAccessible::queryAccessibleInterface(list.List());
        QVERIFY(view != nullptr);
        QAccessibleTableInterface* table = view->tableInterface();
        QVERIFY(table != nullptr);
        QAccessibleInterface* cell = table->cellAt(0, 0);
        QVERIFY(cell != nullptr);
        QCOMPARE(cell->role(), QAccessible::ListItem);
        const QString said = cell->text(QAccessible::Name);
        QVERIFY2(said.startsWith(u"ステップ1、"_s), qPrintable(said));
        QCOMPARE(said.endsWith(u"、プレイエリアの外にはみ出しています"_s), outside);
        // The same edit in the live shape is marked at once, without a commit.
        e.module.MoveToStep(1);
        e.Shape().SetLeft(-30);
        QVERIFY(list.Model()->index(0, 0).data().toString().contains(u"はみ出し"_s));
    }

    // A screen reader sees every row by its text, the editor's step selected and the cursor's
    // row focused; the rows follow a change of the step count.
    void screenReaderFollowsTheCursor() {
        Editor e;
        FiveSteps(e);
        FrmStepList& list = e.windows.frmStepList;
        e.Action("mnuStepList")->trigger();
        QVERIFY(QTest::qWaitForWindowActive(&list));
        QTRY_VERIFY(list.List()->hasFocus());
        QAccessibleInterface* view = QAccessible::queryAccessibleInterface(list.List());
        QCOMPARE(view->role(), QAccessible::List);
        QCOMPARE(view->text(QAccessible::Name), u"ステップ一覧"_s);
        QCOMPARE(view->childCount(), 5);
        const auto rowState = [&](int row) { return view->child(row)->state(); };
        for (int row = 0; row < 5; ++row) {
            QAccessibleInterface* cell = view->child(row);
            QCOMPARE(cell->role(), QAccessible::ListItem);
            QCOMPARE(view->indexOfChild(cell), row);
            QCOMPARE(cell->parent(), view);
            QVERIFY(cell->text(QAccessible::Name).startsWith(u"ステップ%1、"_s.arg(row + 1)));
            QCOMPARE(bool(rowState(row).selected), row == 1);
            QCOMPARE(bool(rowState(row).focused), row == 1);
        }
        QVERIFY(view->child(1)->text(QAccessible::Name).contains(u"1234.5"_s));
        QCOMPARE(view->focusChild(), view->child(1));
        const QPoint onRow3 = view->child(3)->rect().center();
        QCOMPARE(view->childAt(onRow3.x(), onRow3.y()), view->child(3));

        QTest::keyClick(list.List(), Qt::Key_Down);
        QVERIFY(rowState(2).focused && !rowState(2).selected);
        QTest::keyClick(list.List(), Qt::Key_End);
        QVERIFY(rowState(4).focused && !rowState(4).selected);
        QVERIFY(rowState(1).selected && !rowState(1).focused);

        // Insert after step 2: six rows, the new blank step selected and focused.
        e.module.StepInsert();
        QCOMPARE(view->childCount(), 6);
        QCOMPARE(view->tableInterface()->rowCount(), 6);
        QVERIFY(rowState(2).selected && rowState(2).focused);
        QVERIFY(view->child(5)->text(QAccessible::Name).startsWith(u"ステップ6、"_s));
        e.module.Undo();
        QCOMPARE(view->childCount(), 5);
        QVERIFY(view->child(5) == nullptr);
    }

    // The drawing and the text take the palette's colours: in a dark palette the row's ink
    // is the light text colour on the dark base.
    void rowDrawsInThePaletteColours() {
        Editor e;
        FrmStepList& list = e.windows.frmStepList;
        QPalette dark;
        dark.setColor(QPalette::Base, QColor(20, 20, 20));
        dark.setColor(QPalette::Window, QColor(30, 30, 30));
        dark.setColor(QPalette::Text, QColor(235, 235, 235));
        dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
        list.setPalette(dark);
        e.Store().ReplaceSteps({Rec(0, 3000, 3000, 1000, 1000), Rec(1, 500, 500, 120, 240)});
        e.module.MoveToStep(2);
        e.Action("mnuStepList")->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        const QImage shot = list.List()->viewport()->grab().toImage();
        const QRect row = list.List()->RowRect(0);
        int light = 0;
        int other = 0;
        for (int y = row.top(); y <= row.bottom(); ++y) {
            for (int x = row.left(); x < row.left() + StepListView::kThumbnail + 8; ++x) {
                const QColor c = shot.pixelColor(QPoint(x, y) * shot.devicePixelRatio());
                if (c.lightness() > 200) {
                    ++light;
                } else if (c.lightness() > 60) {
                    ++other;
                }
            }
        }
        // The border and the shape's outline in the light ink; the ground stays dark.
        QVERIFY2(light > 4 * StepListView::kThumbnail, qPrintable(QString::number(light)));
        QVERIFY2(other < light, qPrintable(QString::number(other)));
    }
};

QTEST_MAIN(TestFrmStepList)
#include "tst_editor_frm_step_list.moc"
