/*
 * Puts up the real message, input and file boxes of QtDialogs, checks what they show on screen and
 * answers them. Those calls block until the box is answered, so WhenBoxIsUp must be called first:
 * it starts a timer that fires inside the box's own event loop and hands the box to a callback.
 * The callbacks write what they see into locals of the test function, and the checks on them come
 * after the blocking call has returned. Many expected texts are Japanese, so initTestCase installs
 * the translations before the other tests run.
 */
#include "platform/qt_dialogs.h"
#include "platform/translations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

using namespace Qt::StringLiterals;

using namespace morva;

// QtTest keeps the values of a data column by metatype, so the enums and the optional used as
// columns are declared here. The macro has to stand outside any namespace, hence the full names.
Q_DECLARE_METATYPE(morva::MessageIcon)
Q_DECLARE_METATYPE(morva::MessageButtons)
Q_DECLARE_METATYPE(morva::MessageAnswer)
Q_DECLARE_METATYPE(std::optional<morva::MessageAnswer>)
Q_DECLARE_METATYPE(morva::FileDialogMode)

namespace {

// Waits for the box the next call puts up, lets act look at it and answer it, and makes
// sure it is gone afterwards so that a fault cannot hang the test.
void WhenBoxIsUp(const std::function<void(QWidget*)>& act) {
    auto* timer = new QTimer;
    const QDeadlineTimer deadline(5000);
    QObject::connect(timer, &QTimer::timeout, [timer, deadline, act] {
        QWidget* box = QApplication::activeModalWidget();
        // Without a box the poll goes on, every 5 ms for up to 5 s. After that the timer stops
        // without calling act, and the caller's locals keep their starting values.
        if (box == nullptr && !deadline.hasExpired()) {
            return;
        }
        // Stopped before act runs: act may spin an event loop itself, as the file dialog test does
        // with qWait, and a further timeout would then call act again on whatever box is modal.
        timer->stop();
        // Deferred, since the timer is still emitting the signal that this handler answers.
        timer->deleteLater();
        if (box != nullptr) {
            act(box);
            // A box that act did not recognise or failed to answer would keep the blocking call
            // from returning. Closing it lets the test reach its checks.
            if (box->isVisible()) {
                box->close();
            }
        }
    });
    timer->start(5);
}

QStringList ButtonTexts(QMessageBox* box) {
    QStringList texts;
    for (QAbstractButton* b : box->buttons()) {
        texts << b->text();
    }
    // Sorted so that the comparison does not depend on the order in which the box lists its
    // buttons; the caller sorts the expected texts as well.
    texts.sort();
    return texts;
}

} // namespace

class TestQtDialogs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(InstallJapaneseTranslations(*qApp)); }

    void messageBoxShowsWhatWasAsked_data() {
        QTest::addColumn<MessageIcon>("icon");
        QTest::addColumn<MessageButtons>("buttons");
        QTest::addColumn<std::optional<MessageAnswer>>("defaultButton");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("qtIcon");
        QTest::addColumn<QStringList>("buttonTexts");
        QTest::addColumn<QString>("defaultText");
        QTest::addColumn<MessageAnswer>("answer");
        // No default is asked for and no title given: OK is still the default button, and the
        // title falls back to the name given to QtDialogs.
        QTest::newRow("information, OK")
            << MessageIcon::Information << MessageButtons::Ok << std::optional<MessageAnswer>()
            << QString() << int(QMessageBox::Information) << QStringList{u"OK"_s} << u"OK"_s
            << MessageAnswer::Ok;
        QTest::newRow("exclamation, OK")
            << MessageIcon::Exclamation << MessageButtons::Ok << std::optional(MessageAnswer::Ok)
            << QString() << int(QMessageBox::Warning) << QStringList{u"OK"_s} << u"OK"_s
            << MessageAnswer::Ok;
        // The one row with a title of its own, which must replace the application name. Its
        // default is not OK, so Enter has to give Cancel.
        QTest::newRow("warning, OK/Cancel, Cancel default")
            << MessageIcon::Warning << MessageButtons::OkCancel
            << std::optional(MessageAnswer::Cancel) << u"確認"_s << int(QMessageBox::Warning)
            << QStringList{u"OK"_s, u"キャンセル"_s} << u"キャンセル"_s << MessageAnswer::Cancel;
        QTest::newRow("question, Yes/No/Cancel, Cancel default")
            << MessageIcon::Question << MessageButtons::YesNoCancel
            << std::optional(MessageAnswer::Cancel) << QString() << int(QMessageBox::Question)
            << QStringList{u"いいえ(&N)"_s, u"はい(&Y)"_s, u"キャンセル"_s} << u"キャンセル"_s
            << MessageAnswer::Cancel;
        QTest::newRow("question, Yes default")
            << MessageIcon::Question << MessageButtons::YesNoCancel
            << std::optional(MessageAnswer::Yes) << QString() << int(QMessageBox::Question)
            << QStringList{u"いいえ(&N)"_s, u"はい(&Y)"_s, u"キャンセル"_s} << u"はい(&Y)"_s
            << MessageAnswer::Yes;
    }
    void messageBoxShowsWhatWasAsked() {
        QFETCH(MessageIcon, icon);
        QFETCH(MessageButtons, buttons);
        QFETCH(std::optional<MessageAnswer>, defaultButton);
        QFETCH(QString, title);
        QFETCH(int, qtIcon);
        QFETCH(QStringList, buttonTexts);
        QFETCH(QString, defaultText);
        QFETCH(MessageAnswer, answer);
        QtDialogs dialogs(u"MORVA Editor"_s);
        const QString text = u"ステップ6は存在しません。"_s;
        // Not the value of any QMessageBox icon, so a box that was not seen fails the first check.
        int shownIcon = -1;
        QString shownText, shownTitle, shownDefault;
        QStringList shownButtons;
        WhenBoxIsUp([&](QWidget* widget) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box == nullptr) {
                return;
            }
            shownIcon = box->icon();
            shownText = box->text();
            shownTitle = box->windowTitle();
            shownButtons = ButtonTexts(box);
            shownDefault = box->defaultButton() ? box->defaultButton()->text() : QString();
            // Enter presses the default button.
            QTest::keyClick(box, Qt::Key_Return);
        });
        const MessageAnswer got = dialogs.Message(text, icon, buttons, defaultButton, title);
        QCOMPARE(shownIcon, qtIcon);
        QCOMPARE(shownText, text);
        QCOMPARE(shownTitle, title.isEmpty() ? u"MORVA Editor"_s : title);
        buttonTexts.sort();
        QCOMPARE(shownButtons, buttonTexts);
        QCOMPARE(shownDefault, defaultText);
        QCOMPARE(got, answer);
    }

    void inputBox_data() {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("expected");
        QTest::newRow("OK") << true << u"3abc"_s;
        QTest::newRow("Cancel") << false << QString();
    }
    void inputBox() {
        QFETCH(bool, accept);
        QFETCH(QString, expected);
        QtDialogs dialogs(u"MORVA Editor"_s);
        const QString prompt =
            u"移動先のステップ数を入力してください。\r\n\r\n最小ステップ：1　最大ステップ：7"_s;
        QString shownTitle, shownLabel, shownStart;
        WhenBoxIsUp([&](QWidget* widget) {
            auto* box = qobject_cast<QInputDialog*>(widget);
            if (box == nullptr) {
                return;
            }
            shownTitle = box->windowTitle();
            shownLabel = box->labelText();
            auto* edit = box->findChild<QLineEdit*>();
            // The substitute text keeps a box without a line edit from passing the check for an
            // empty start.
            shownStart = edit ? edit->text() : u"no text field"_s;
            // Typed in both rows, so that Cancel has a text to throw away: 3abc is in the field,
            // yet the expected result is empty.
            if (edit != nullptr) {
                QTest::keyClicks(edit, u"3abc"_s);
            }
            if (accept) {
                box->accept();
            } else {
                QTest::keyClick(box, Qt::Key_Escape);
            }
        });
        QCOMPARE(dialogs.InputBox(prompt), expected);
        QCOMPARE(shownTitle, u"MORVA Editor"_s);
        QCOMPARE(shownLabel, prompt);
        QCOMPARE(shownStart, QString());
    }

    // Esc and the close box mean Cancel where there is one, else the only button.
    void escapeOnARealMessageBox_data() {
        QTest::addColumn<MessageButtons>("buttons");
        QTest::addColumn<MessageAnswer>("answer");
        QTest::newRow("OK") << MessageButtons::Ok << MessageAnswer::Ok;
        QTest::newRow("OK/Cancel") << MessageButtons::OkCancel << MessageAnswer::Cancel;
        QTest::newRow("Yes/No/Cancel") << MessageButtons::YesNoCancel << MessageAnswer::Cancel;
    }
    void escapeOnARealMessageBox() {
        QFETCH(MessageButtons, buttons);
        QFETCH(MessageAnswer, answer);
        QtDialogs dialogs(u"MORVA Editor"_s);
        bool shown = false;
        WhenBoxIsUp([&](QWidget* box) {
            shown = true;
            QTest::keyClick(box, Qt::Key_Escape);
        });
        // The first button is the default, so Enter could not pass for Esc here.
        QCOMPARE(dialogs.Message(u"?"_s, MessageIcon::Warning, buttons), answer);
        // The answer alone would not prove that a box came up, so the callback notes it.
        QVERIFY(shown);
    }

    // A box stays with the window it blocks: the window manager keeps it above that window
    // and restores it with it.
    void boxesBelongToTheActiveWindow() {
        QWidget window;
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QtDialogs dialogs(u"MORVA Editor"_s);
        QWidget* parentOfBox = nullptr;
        WhenBoxIsUp([&](QWidget* box) {
            // Read while the box is up, since it may be gone once Message returns.
            parentOfBox = box->parentWidget();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        dialogs.Message(u"?"_s, MessageIcon::Information);
        QCOMPARE(parentOfBox, &window);
    }

    // The save dialog shows the one file type and asks before it replaces a file; the open
    // dialog takes a name that does not exist, and neither adds an extension.
    void realFileDialogSettingsReachTheScreen_data() {
        QTest::addColumn<FileDialogMode>("mode");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("overwriteAsked");
        QTest::newRow("save over a file") << FileDialogMode::Save << u"old.csv"_s << true;
        QTest::newRow("save a new name") << FileDialogMode::Save << u"new"_s << false;
        QTest::newRow("open a missing name") << FileDialogMode::Open << u"missing"_s << false;
    }
    void realFileDialogSettingsReachTheScreen() {
        QFETCH(FileDialogMode, mode);
        QFETCH(QString, name);
        QFETCH(bool, overwriteAsked);
        QTemporaryDir dir;
        // An empty file for the first row to run into; the other two names do not exist in the
        // fresh directory.
        QFile old(dir.filePath(u"old.csv"_s));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.close();
        QtDialogs dialogs(u"MORVA Editor"_s);
        QStringList filters;
        QString title;
        QString question;
        WhenBoxIsUp([&](QWidget* widget) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            if (dialog == nullptr) {
                return;
            }
            filters = dialog->nameFilters();
            title = dialog->windowTitle();
            // The overwrite question comes up inside the dialog's own loop: answer Yes.
            QTimer::singleShot(50, [&] {
                // With no question up, the modal widget is the file dialog or none; the cast then
                // gives null and question stays empty.
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    question = box->text();
                    box->button(QMessageBox::Yes)->click();
                }
            });
            // The object name belongs to Qt's own file dialog; a native one would have no such
            // child. A failed QVERIFY leaves just this callback, and WhenBoxIsUp then closes the
            // dialog.
            auto* nameBox = dialog->findChild<QLineEdit*>(u"fileNameEdit"_s);
            QVERIFY(nameBox != nullptr);
            nameBox->setText(dir.filePath(name));
            // When the overwrite question comes up, this does not return until the 50 ms shot has
            // answered it, which is why the shot is set up first.
            QTest::keyClick(nameBox, Qt::Key_Return);
            // Longer than the 50 ms above, so that the shot fires while the locals it refers to
            // still exist, even when no question came up.
            QTest::qWait(200);
        });
        FileDialogRequest request;
        request.mode = mode;
        request.title = u"MORVA セーブデータの保存"_s;
        request.filter = u"MORVAｾｰﾌﾞﾃﾞｰﾀ|*.csv"_s;
        // On for both save rows: a new name must be accepted without a question even then.
        request.confirmOverwrite = mode == FileDialogMode::Save;
        const std::optional<QString> chosen = dialogs.FileDialog(request);
        // The request gives the filter as name|pattern; the dialog must show it in Qt's form, name
        // (pattern).
        QCOMPARE(filters, QStringList{u"MORVAｾｰﾌﾞﾃﾞｰﾀ (*.csv)"_s});
        QCOMPARE(title, request.title);
        QCOMPARE(!question.isEmpty(), overwriteAsked);
        QVERIFY(chosen.has_value());
        QCOMPARE(*chosen, dir.filePath(name));
    }
};

QTEST_MAIN(TestQtDialogs)
#include "tst_qt_dialogs.moc"
