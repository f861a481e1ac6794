#include "platform/qt_dialogs.h"
#include "platform/translations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>

using namespace Qt::StringLiterals;

using namespace morva;

Q_DECLARE_METATYPE(morva::MessageIcon)
Q_DECLARE_METATYPE(morva::MessageButtons)
Q_DECLARE_METATYPE(morva::MessageAnswer)

namespace {

// Waits for the box the next call puts up, lets act look at it and answer it, and makes
// sure it is gone afterwards so that a fault cannot hang the test.
void WhenBoxIsUp(const std::function<void(QWidget*)>& act) {
    auto* timer = new QTimer;
    const QDeadlineTimer deadline(5000);
    QObject::connect(timer, &QTimer::timeout, [timer, deadline, act] {
        QWidget* box = QApplication::activeModalWidget();
        if (box == nullptr && !deadline.hasExpired()) {
            return;
        }
        timer->stop();
        timer->deleteLater();
        if (box != nullptr) {
            act(box);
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
        QTest::addColumn<int>("defaultButton");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("qtIcon");
        QTest::addColumn<QStringList>("buttonTexts");
        QTest::addColumn<QString>("defaultText");
        QTest::addColumn<MessageAnswer>("answer");
        QTest::newRow("information, OK") << MessageIcon::Information << MessageButtons::Ok << 1
                                         << QString() << int(QMessageBox::Information)
                                         << QStringList{u"OK"_s} << u"OK"_s << MessageAnswer::Ok;
        QTest::newRow("exclamation, OK")
            << MessageIcon::Exclamation << MessageButtons::Ok << 1 << QString()
            << int(QMessageBox::Warning) << QStringList{u"OK"_s} << u"OK"_s << MessageAnswer::Ok;
        QTest::newRow("warning, OK/Cancel, Cancel default")
            << MessageIcon::Warning << MessageButtons::OkCancel << 2 << u"確認"_s
            << int(QMessageBox::Warning) << QStringList{u"OK"_s, u"キャンセル"_s} << u"キャンセル"_s
            << MessageAnswer::Cancel;
        QTest::newRow("question, Yes/No/Cancel, Cancel default")
            << MessageIcon::Question << MessageButtons::YesNoCancel << 3 << QString()
            << int(QMessageBox::Question)
            << QStringList{u"いいえ(&N)"_s, u"はい(&Y)"_s, u"キャンセル"_s} << u"キャンセル"_s
            << MessageAnswer::Cancel;
        QTest::newRow("question, Yes default")
            << MessageIcon::Question << MessageButtons::YesNoCancel << 1 << QString()
            << int(QMessageBox::Question)
            << QStringList{u"いいえ(&N)"_s, u"はい(&Y)"_s, u"キャンセル"_s} << u"はい(&Y)"_s
            << MessageAnswer::Yes;
    }
    void messageBoxShowsWhatWasAsked() {
        QFETCH(MessageIcon, icon);
        QFETCH(MessageButtons, buttons);
        QFETCH(int, defaultButton);
        QFETCH(QString, title);
        QFETCH(int, qtIcon);
        QFETCH(QStringList, buttonTexts);
        QFETCH(QString, defaultText);
        QFETCH(MessageAnswer, answer);
        QtDialogs dialogs(u"MORVA Editor"_s);
        const QString text = u"ステップ6は存在しません。"_s;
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
            shownStart = edit ? edit->text() : u"no text field"_s;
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
};

QTEST_MAIN(TestQtDialogs)
#include "tst_qt_dialogs.moc"
