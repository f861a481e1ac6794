/*
 * Drives the shape picker dialog through a real editor and checks its layout, its keyboard and
 * mouse handling, and what survives between two openings. Each test works on the editor held in e,
 * opens the picker by clicking the play area, and acts on it from a callback that runs while the
 * dialog is modal. Results are then read back from the editor's shape control, so a choice is
 * judged by its effect and not only by the list's selection. Hiding with Enter keeps the
 * selection, whereas closing the window drops it, and the tests reopen the picker to tell the two
 * apart.
 */
#include "editor_fixture.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

using namespace Qt::StringLiterals;

using namespace morva;

class TestFrmSelectShape : public QObject {
    Q_OBJECT

    std::unique_ptr<Editor> e;

    // Looked up through e on every call, so it stays right after a test replaces the editor.
    QListWidget* List() { return e->frmSelectShape.lstShape; }
    QStringList Items() {
        QStringList items;
        for (int i = 0; i < List()->count(); ++i) {
            items << List()->item(i)->text();
        }
        return items;
    }
    // Opens the picker with the kind tool and runs act inside it.
    bool Pick(const std::function<void(QWidget*)>& act) {
        // The result is true when the picker was still open after act, which callers keep as
        // leftOpen.
        return RunModal([&] { e->ClickPlayArea(); }, act);
    }

private slots:
    // Runs before every data row as well as every test, so no selection or shape kind carries
    // over.
    void init() { e = std::make_unique<Editor>(); }
    void cleanup() { e.reset(); }

    void pickerLayout() {
        FrmSelectShape& d = e->frmSelectShape;
        QCOMPARE(d.windowTitle(), u"変更後の図形を選択"_s);
        QCOMPARE(d.size(), QSize(294, 129));
        QCOMPARE(d.Label1->text(), u"どの図形に変更するか選択してください。"_s);
        QCOMPARE(d.Label1->pos(), QPoint(8, 8));
        QCOMPARE(d.lstShape->geometry(), QRect(8, 24, 273, 52));
        QCOMPARE(d.cmdClose->geometry(), QRect(200, 88, 81, 33));
        QCOMPARE(d.cmdClose->text(), u"閉じる"_s);
        QVERIFY(d.cmdClose->isDefault());
        QCOMPARE(Items(), (QStringList{u"長方形"_s, u"正方形"_s, u"円"_s, u"丸みのある長方形"_s,
                                       u"丸みのある正方形"_s}));
        QVERIFY(List()->selectedItems().isEmpty());
        QCOMPARE(d.cmdClose->nextInFocusChain(), static_cast<QWidget*>(d.lstShape));
    }

    // However large the desktop's font, the explanation stays inside the picker once shown.
    void explanationFitsWhenShown_data() { LargerDesktopFont::Rows(); }
    void explanationFitsWhenShown() {
        QFETCH(qreal, scale);
        // The old editor goes first so that the new one is built wholly under the enlarged font.
        e.reset();
        const LargerDesktopFont large(scale);
        e = std::make_unique<Editor>();
        QLabel* label = e->frmSelectShape.Label1;
        QRect shown;
        // Measured inside the callback because the fit matters while the picker is showing. If the
        // callback never ran, shown would stay at (0, 0) and the next check would fail.
        Pick([&](QWidget*) { shown = label->geometry(); });
        QCOMPARE(shown.topLeft(), QPoint(8, 8));
        // QRect::right() is left + width - 1. At a picker width of 294 the limit is 286, so a
        // label starting at 8 may be at most 278 wide.
        QVERIFY2(shown.right() < e->frmSelectShape.width() - 8,
                 qPrintable(QString::number(shown.right())));
        QCOMPARE(label->text(), u"どの図形に変更するか選択してください。"_s);
    }

    void chosenItemSetsTheKind_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("kind");
        QTest::newRow("長方形") << 0 << 0;
        QTest::newRow("正方形") << 1 << 1;
        // Kinds are not row numbers: 2 has no row, so from here on the kind is the row plus one.
        QTest::newRow("円") << 2 << 3;
        QTest::newRow("丸みのある長方形") << 3 << 4;
        QTest::newRow("丸みのある正方形") << 4 << 5;
    }
    void chosenItemSetsTheKind() {
        QFETCH(int, row);
        QFETCH(int, kind);
        e->SetShape(1000, 3000, 300, 400);
        // No row yields 2, so every row has to change the value to pass.
        e->Shape().SetShape(2);
        QWidget* focusAtStart = nullptr;
        const bool leftOpen = Pick([&](QWidget*) {
            // Read before the click below, which can move the focus to the list.
            focusAtStart = QApplication::focusWidget();
            QTest::mouseClick(List()->viewport(), Qt::LeftButton, {},
                              List()->visualItemRect(List()->item(row)).center());
            QTest::keyClick(List(), Qt::Key_Return);
        });
        QVERIFY(!leftOpen);
        QCOMPARE(focusAtStart, static_cast<QWidget*>(e->frmSelectShape.cmdClose));
        QCOMPARE(e->Shape().Shape(), kind);
        QCOMPARE(e->Shape().Height(), 1000.f);
        QCOMPARE(e->Shape().Width(), 3000.f);
        QCOMPARE(e->Shape().Top(), 300.f);
        QCOMPARE(e->Shape().Left(), 400.f);
        // Hidden, not unloaded: the choice is still there and Enter applies it again.
        QCOMPARE(List()->selectedItems().size(), 1);
        e->Shape().SetShape(2);
        // Nothing is clicked this time, so the kind can only come from the selection kept since
        // the first opening.
        Pick([&](QWidget*) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); });
        QCOMPARE(e->Shape().Shape(), kind);
        // Picking a kind changes the shape control alone; record 1 in the store stays all zeros.
        QCOMPARE(e->Store().Record(1), Rec(0, 0, 0, 0, 0));
    }

    void enterWithoutAChoiceChangesNothing() {
        e->Shape().SetShape(2);
        const bool leftOpen =
            Pick([&](QWidget*) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); });
        QVERIFY(!leftOpen);
        QCOMPARE(e->Shape().Shape(), 2);
    }

    void escapeDoesNothing() {
        const bool leftOpen = Pick([&](QWidget* modal) {
            // Row 2 would give kind 3 if Escape applied it, so the 1 expected below shows that it
            // was ignored.
            List()->setCurrentRow(2);
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        QVERIFY(leftOpen);
        QCOMPARE(e->Shape().Shape(), 1);
    }

    void closingFromTheTitleBarStartsAfresh() {
        Pick([&](QWidget* modal) {
            List()->setCurrentRow(4);
            modal->close();
        });
        QCOMPARE(e->Shape().Shape(), 1);
        QCOMPARE(Items().size(), 5);
        QVERIFY(List()->selectedItems().isEmpty());
        QWidget* focusAtStart = nullptr;
        Pick([&](QWidget*) {
            focusAtStart = QApplication::focusWidget();
            // The same Enter that reapplies a kept choice finds no selection here, so the kind
            // stays 1 instead of becoming 5.
            QTest::keyClick(focusAtStart, Qt::Key_Return);
        });
        QCOMPARE(focusAtStart, static_cast<QWidget*>(e->frmSelectShape.cmdClose));
        QCOMPARE(e->Shape().Shape(), 1);
    }
};

QTEST_MAIN(TestFrmSelectShape)
#include "tst_editor_frm_select_shape.moc"
