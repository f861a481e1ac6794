/*
 * Drives the size dialog through a real Editor: a click with tool 4 opens it modally, a lambda
 * acts on its two text boxes while it is open, and the shape and the recorded messages are checked
 * after it has gone. Accepted input changes height and width together and closes the dialog.
 * Refused input shows one message, keeps the old shape and leaves the dialog open with the focus
 * in the offending box. Qt Test runs init and cleanup around each data row, so no edit carries
 * over to the next.
 */
#include "editor_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

using namespace morva;

namespace {

const QString kHeightMessage = u"500から5000の間で縦幅を指定してください。"_s;
const QString kWidthMessage = u"500から5000の間で横幅を指定してください。"_s;

} // namespace

class TestFrmSize : public QObject {
    Q_OBJECT

    std::unique_ptr<Editor> e;

    // Looked up through e on each call because explanationFitsWhenShown replaces the editor; a
    // pointer kept from init would dangle there.
    QLineEdit* Height() { return e->frmSize.txtHeight; }
    QLineEdit* Width() { return e->frmSize.txtWidth; }
    // Opens the dialog with the size tool and runs act inside it.
    bool Size(const std::function<void(QWidget*)>& act) {
        // The tool has to be chosen first, since the click on the play area is what opens the
        // dialog. The result tells whether the dialog was still open when act returned: true after
        // a refusal, false once the input was taken.
        e->ChooseTool(4);
        return RunModal([&] { e->ClickPlayArea(); }, act);
    }

private slots:
    void init() { e = std::make_unique<Editor>(); }
    void cleanup() { e.reset(); }

    void dialogLayout() {
        FrmSize& d = e->frmSize;
        QCOMPARE(d.windowTitle(), u"サイズを指定して変更"_s);
        QCOMPARE(d.size(), QSize(282, 83));
        QCOMPARE(d.Label1->text(), u"変更後のサイズを指定してください。(500 ～ 5000)"_s);
        QCOMPARE(d.Label2->text(), u"縦幅："_s);
        QCOMPARE(d.Label3->text(), u"横幅："_s);
        QCOMPARE(Height()->geometry(), QRect(40, 32, 145, 18));
        QCOMPARE(Width()->geometry(), QRect(40, 56, 145, 18));
        QCOMPARE(d.cmdClose->geometry(), QRect(192, 32, 81, 41));
        QVERIFY(d.cmdClose->isDefault());
        QVERIFY(Height()->alignment() & Qt::AlignRight);
        QVERIFY(Width()->alignment() & Qt::AlignRight);
        QCOMPARE(Height()->nextInFocusChain(), static_cast<QWidget*>(Width()));
        QCOMPARE(Width()->nextInFocusChain(), static_cast<QWidget*>(d.cmdClose));
    }

    // However large the desktop's font, the explanation stays inside the dialog once shown.
    void explanationFitsWhenShown_data() { LargerDesktopFont::Rows(); }
    void explanationFitsWhenShown() {
        QFETCH(qreal, scale);
        // The editor from init was built under the normal font, so it is dropped and a new one
        // built while the larger font is in force. The guard lives to the end of the function and
        // so covers the showing too.
        e.reset();
        const LargerDesktopFont large(scale);
        e = std::make_unique<Editor>();
        QLabel* label = e->frmSize.Label1;
        const QPoint place = label->pos();
        QRect shown;
        Size([&](QWidget*) { shown = label->geometry(); });
        QCOMPARE(shown.topLeft(), place);
        // The right margin must be at least as wide as the left one. With a label at x = 10 in a
        // dialog 282 wide, right() has to stay below 272.
        QVERIFY2(shown.right() < e->frmSize.width() - place.x(),
                 qPrintable(QString::number(shown.right())));
        QCOMPARE(label->text(), u"変更後のサイズを指定してください。(500 ～ 5000)"_s);
    }

    void firstOpeningEmptiesTheFocusedBoxOnly() {
        QString heightShown, widthShown;
        QWidget* focus = nullptr;
        // Values are copied out and compared after the dialog closes, because a failing QCOMPARE
        // inside the lambda would return from the lambda alone and let the test run on.
        Size([&](QWidget*) {
            focus = QApplication::focusWidget();
            heightShown = Height()->text();
            widthShown = Width()->text();
            // Enter at once: the emptied height is refused.
            QTest::keyClick(Height(), Qt::Key_Return);
        });
        QCOMPARE(focus, static_cast<QWidget*>(Height()));
        QCOMPARE(heightShown, QString());
        QCOMPARE(widthShown, u"500"_s);
        QCOMPARE(e->dialogs.MessageTexts(), QStringList{kHeightMessage});
    }

    void typedHeightGoesWithTheShownWidth() {
        e->SetShape(675, 675);
        QString widthAfterTab;
        const bool leftOpen = Size([&](QWidget*) {
            QTest::keyClicks(Height(), u"123456"_s); // only four characters are taken
            const QString typed = Height()->text();
            // The height is replaced only if the limit cut the typing to 1234. Had all six
            // characters got in, 123456 would go back into the box, be refused as above 5000, and
            // fail the leftOpen check below.
            Height()->setText(typed == u"1234"_s ? u"1200"_s : typed);
            QTest::keyClick(Height(), Qt::Key_Return);
        });
        QVERIFY(!leftOpen);
        QCOMPARE(e->Shape().Height(), 1200.f);
        QCOMPARE(e->Shape().Width(), 675.f);
        QVERIFY(e->dialogs.messages.empty());
        // Tab into the width box empties it too.
        Size([&](QWidget*) {
            QTest::keyClick(Height(), Qt::Key_Tab);
            widthAfterTab = Width()->text();
        });
        QCOMPARE(widthAfterTab, QString());
    }

    // Coming back to the dialog from another program keeps what was typed; a click, Tab or
    // the check still empties the box.
    void focusEmptiesABoxOnlyWhenTheUserMovesIt_data() {
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("emptied");
        QTest::newRow("window re-activated") << int(Qt::ActiveWindowFocusReason) << false;
        QTest::newRow("popup closed") << int(Qt::PopupFocusReason) << false;
        QTest::newRow("click") << int(Qt::MouseFocusReason) << true;
        QTest::newRow("Tab") << int(Qt::TabFocusReason) << true;
        QTest::newRow("Shift+Tab") << int(Qt::BacktabFocusReason) << true;
        QTest::newRow("mnemonic") << int(Qt::ShortcutFocusReason) << true;
    }
    void focusEmptiesABoxOnlyWhenTheUserMovesIt() {
        QFETCH(int, reason);
        QFETCH(bool, emptied);
        QString after;
        Size([&](QWidget*) {
            QTest::keyClicks(Height(), u"1500"_s);
            // Both events are sent by hand so that the reason is exactly the row's. The focus-out
            // is the same in each row, which leaves the focus-in reason as the only thing that can
            // decide whether 1500 survives.
            QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
            QApplication::sendEvent(Height(), &out);
            QFocusEvent in(QEvent::FocusIn, static_cast<Qt::FocusReason>(reason));
            QApplication::sendEvent(Height(), &in);
            after = Height()->text();
        });
        QCOMPARE(after, emptied ? QString() : u"1500"_s);
    }

    void typingStopsAtFourCharacters() {
        QString typed;
        Size([&](QWidget*) {
            QTest::keyClicks(Height(), u"123456"_s);
            typed = Height()->text();
        });
        QCOMPARE(typed, u"1234"_s);
    }

    void boundsAreChecked_data() {
        QTest::addColumn<QString>("height");
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("message");
        QTest::addColumn<float>("newHeight");
        QTest::addColumn<float>("newWidth");
        QTest::newRow("500 accepted") << u"500"_s << u"500"_s << QString() << 500.f << 500.f;
        QTest::newRow("5000 accepted") << u"5000"_s << u"5000"_s << QString() << 5000.f << 5000.f;
        // Only the leading number counts, and an exponent belongs to it: 600x is read as 600 and
        // 7e2 as 700.
        QTest::newRow("leading number") << u"600x"_s << u"7e2"_s << QString() << 600.f << 700.f;
        QTest::newRow("height 499") << u"499"_s << u"1000"_s << kHeightMessage << 800.f << 900.f;
        QTest::newRow("height 5001") << u"5001"_s << u"1000"_s << kHeightMessage << 800.f << 900.f;
        QTest::newRow("height -600") << u"-600"_s << u"1000"_s << kHeightMessage << 800.f << 900.f;
        QTest::newRow("height empty") << QString() << u"1000"_s << kHeightMessage << 800.f << 900.f;
        QTest::newRow("height abc") << u"abc"_s << u"1000"_s << kHeightMessage << 800.f << 900.f;
        // The height is checked first and its failure ends the check, so two bad boxes still give
        // a single message, the one about the height.
        QTest::newRow("both invalid") << u"abc"_s << u"9999"_s << kHeightMessage << 800.f << 900.f;
        // Nothing is applied until both values pass: the valid height 1000 must not reach the
        // shape when the width fails.
        QTest::newRow("width 499 keeps the old height")
            << u"1000"_s << u"499"_s << kWidthMessage << 800.f << 900.f;
        QTest::newRow("width 5001") << u"1000"_s << u"5001"_s << kWidthMessage << 800.f << 900.f;
        QTest::newRow("width empty") << u"1000"_s << QString() << kWidthMessage << 800.f << 900.f;
        // setText gets past the four-character limit on typing. If the value were cut to 1234 it
        // would be in range and wrongly accepted.
        QTest::newRow("width of a file step, not cut to four")
            << u"1000"_s << u"12345"_s << kWidthMessage << 800.f << 900.f;
    }
    void boundsAreChecked() {
        QFETCH(QString, height);
        QFETCH(QString, width);
        QFETCH(QString, message);
        QFETCH(float, newHeight);
        QFETCH(float, newWidth);
        // Four different numbers, so that a swap of height with width or of top with left shows
        // up. Refused rows expect 800 and 900 back.
        e->SetShape(800, 900, 300, 400);
        const bool refused = !message.isEmpty();
        QWidget* focus = nullptr;
        QString heightAfter, widthAfter;
        const bool leftOpen = Size([&](QWidget*) {
            Height()->setText(height);
            Width()->setText(width);
            QTest::mouseClick(e->frmSize.cmdClose, Qt::LeftButton);
            focus = QApplication::focusWidget();
            heightAfter = Height()->text();
            widthAfter = Width()->text();
        });
        QCOMPARE(leftOpen, refused);
        QCOMPARE(e->Shape().Height(), newHeight);
        QCOMPARE(e->Shape().Width(), newWidth);
        QCOMPARE(e->Shape().Top(), 300.f);
        QCOMPARE(e->Shape().Left(), 400.f);
        QCOMPARE(e->Shape().Shape(), 1);
        if (!refused) {
            QVERIFY(e->dialogs.messages.empty());
            return;
        }
        QCOMPARE(e->dialogs.MessageTexts(), QStringList{message});
        QCOMPARE(e->dialogs.messages.front().icon, MessageIcon::Information);
        QCOMPARE(e->dialogs.messages.front().title, u"MORVA Editor"_s);
        // The box at fault follows from the expected message. It receives the focus and is emptied
        // by that, while a valid height stays written when only the width is refused.
        QLineEdit* refusedBox = message == kHeightMessage ? Height() : Width();
        QCOMPARE(focus, static_cast<QWidget*>(refusedBox));
        QCOMPARE(refusedBox == Height() ? heightAfter : widthAfter, QString());
        if (refusedBox == Width()) {
            QCOMPARE(heightAfter, height);
        }
    }

    void escapeDoesNothing() {
        const bool leftOpen = Size([&](QWidget* modal) {
            // A valid height that differs from the shape's 500 makes it visible if Escape were to
            // apply the input.
            Height()->setText(u"1000"_s);
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        QVERIFY(leftOpen);
        QCOMPARE(e->Shape().Height(), 500.f);
        QVERIFY(e->dialogs.messages.empty());
    }
};

QTEST_MAIN(TestFrmSize)
#include "tst_editor_frm_size.moc"
