/*
 * Drives the maker's main window from typed step count to written file, without a real dialog
 * opening. Each test builds a Maker, which joins the window to scripted dialogs and a random
 * source with a fixed seed. Run types a count, queues the file dialog's answer and clicks the
 * button; the test then reads the recorded dialogs, the text box and the folder. A count below one
 * brings a message and keeps the text, while later failures empty the box silently. Other tests
 * cover layout, fonts, the Enter keys and the wait cursor.
 */
#include "maker/frm_main.h"
#include "maker/generator.h"
#include "maker/memory_guard.h"
#include "maker/random_source.h"
#include "platform/twips.h"
#include "problem/problem_file.h"
#include "support/scripted_dialogs.h"
#include "support/text_fits.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace morva;

namespace {

const QString kTitle = QStringLiteral("MORVA Maker");
const QString kRefusal = QStringLiteral("正しいステップ数を入力してください。");

// Hidden and system entries are listed too, so a temporary file left beside the result makes a
// test fail.
QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// The marker text keeps a file that cannot be opened from passing as an empty one.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Notes the override cursor each time the generator draws.
class CursorWatchingSource final : public RandomSource {
public:
    // Reseeds are dropped, so the draws follow from the seed 7 alone.
    void Reseed() override {}
    double Next() override {
        const QCursor* cursor = QApplication::overrideCursor();
        // Once false this stays false, so a single draw without the wait cursor is enough to fail.
        // overrideCursor() gives null when none is set, hence the test before shape().
        waitedEveryDraw = waitedEveryDraw && cursor && cursor->shape() == Qt::WaitCursor;
        return inner.Next();
    }
    SeededRandomSource inner{7};
    bool waitedEveryDraw = true;
};

// One window as the program makes it, with scripted boxes and a fixed random sequence.
struct Maker {
    // The window is built from the two members before it. Keep this order: members are made from
    // top to bottom and destroyed in reverse, so both exist for the window's whole life.
    CursorWatchingSource random;
    ScriptedDialogs dialogs{kTitle};
    frmMain window{random, dialogs};

    Maker() {
        window.show();
        // The tests that look at keyboard focus need the window to be active.
        window.activateWindow();
    }
    // The answer has to be queued before the click, because click() runs the whole job before it
    // returns. An empty answer stands for cancelling the save dialog. When the count is refused,
    // the answer stays unused.
    void Run(const QString& typed, std::optional<QString> answer) {
        window.txtStep->setText(typed);
        dialogs.fileAnswers.push_back(std::move(answer));
        window.cmdMake->click();
    }
};

} // namespace

class TestFrmMain : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so every run
    // starts with an empty folder. Replacing the pointer deletes the folder of the run before.
    void init() {
        folder_ = std::make_unique<QTemporaryDir>();
        QVERIFY(folder_->isValid());
    }
    void layout_data();
    void layout();
    void growsWithTheFont_data();
    void growsWithTheFont();
    void window();
    void refusesCountsBelowOne_data();
    void refusesCountsBelowOne();
    void failurePathEmptiesTheBox_data();
    void failurePathEmptiesTheBox();
    void writesTheProblem_data();
    void writesTheProblem();
    void saveDialogSettingsAndLastName();
    void nameWithoutExtensionUsedAsTyped();
    void enterPressesMakeOnce_data();
    void enterPressesMakeOnce();
    void waitCursorOnlyWhileWorking();

private:
    QString Path(const QString& name) const { return folder_->filePath(name); }
    QStringList Files() const { return Entries(folder_->path()); }
    std::unique_ptr<QTemporaryDir> folder_;
};

// The rectangles are in twips and relative to each control's parent, so txtStep's position counts
// from Frame2 and not from the window.
void TestFrmMain::layout_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<QString>("caption");
    QTest::newRow("Frame2") << QStringLiteral("Frame2") << QRect(120, 120, 2295, 615)
                            << QStringLiteral("ステップ数");
    QTest::newRow("txtStep") << QStringLiteral("txtStep") << QRect(120, 240, 1455, 270)
                             << QString();
    QTest::newRow("cmdMake") << QStringLiteral("cmdMake") << QRect(120, 840, 2295, 495)
                             << QStringLiteral("MORVAデータを作成");
}

void TestFrmMain::layout() {
    QFETCH(QString, name);
    QFETCH(QRect, twips);
    QFETCH(QString, caption);
    Maker maker;
    auto* control = maker.window.findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), TwipsRect(twips.x(), twips.y(), twips.width(), twips.height()));
    if (auto* frame = qobject_cast<QGroupBox*>(control)) {
        QCOMPARE(frame->title(), caption);
    } else if (auto* button = qobject_cast<QPushButton*>(control)) {
        QCOMPARE(button->text(), caption);
    } else {
        // What is neither a frame nor a button is taken to be the text box, so a row for another
        // type of control needs a branch of its own.
        QCOMPARE(qobject_cast<QLineEdit*>(control)->text(), caption);
        QCOMPARE(control->parentWidget(), maker.window.Frame2);
    }
}

void TestFrmMain::window() {
    Maker maker;
    frmMain& w = maker.window;
    QCOMPARE(w.objectName(), QStringLiteral("frmMain"));
    QCOMPARE(w.windowTitle(), kTitle);
    // This leaves 150 twips beyond the controls: cmdMake ends at 120 + 2295 = 2415 across and 840
    // + 495 = 1335 down.
    QCOMPARE(w.size(), QSize(TwipsToPixels(2565), TwipsToPixels(1485)));
    // Equal limits keep the user from resizing the window.
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QVERIFY(!(w.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(w.cmdMake->isDefault());

    auto* label = w.findChild<QLabel*>(QStringLiteral("lblStep"));
    QVERIFY(label);
    QCOMPARE(label->parentWidget(), w.Frame2);
    QCOMPARE(label->text(), QStringLiteral("STEP"));
    QCOMPARE(label->pos(), QPoint(TwipsToPixels(1680), TwipsToPixels(285)));
    QCOMPARE(label->size(), label->sizeHint());
}

void TestFrmMain::refusesCountsBelowOne_data() {
    QTest::addColumn<QString>("typed");
    QTest::newRow("empty") << QString();
    QTest::newRow("0") << QStringLiteral("0");
    QTest::newRow("-5") << QStringLiteral("-5");
    QTest::newRow("0.4") << QStringLiteral("0.4");
    // The limit applies before rounding: 0.99 would round to 1 but is still refused.
    QTest::newRow("0.99") << QStringLiteral("0.99");
    QTest::newRow("abc") << QStringLiteral("abc");
    // Too small to hold as a double, and read as zero, not as infinity.
    QTest::newRow("10^-331") << QStringLiteral("0.") + QString(330, u'0') + QStringLiteral("1");
    // This lies below the range of a double, and even as minus infinity it counts as less than
    // one.
    QTest::newRow("-10^309 with e-0")
        << QStringLiteral("-1") + QString(309, u'0') + QStringLiteral("e-0");
}

void TestFrmMain::refusesCountsBelowOne() {
    QFETCH(QString, typed);
    Maker maker;
    // Focus starts on the button, so finding it in the text box later shows that the refusal moved
    // it there.
    maker.window.cmdMake->setFocus();
    maker.Run(typed, Path(QStringLiteral("p.csv")));

    QCOMPARE(maker.dialogs.messages.size(), std::size_t{1});
    const MessageBoxRequest& box = maker.dialogs.messages.front();
    QCOMPARE(box.text, kRefusal);
    QCOMPARE(box.icon, MessageIcon::Information);
    QCOMPARE(box.buttons, MessageButtons::Ok);
    QCOMPARE(box.title, kTitle);
    QVERIFY(maker.dialogs.fileDialogs.empty());
    // A refused count stays in the box for correction, unlike the failures in
    // failurePathEmptiesTheBox.
    QCOMPARE(maker.window.txtStep->text(), typed);
    // Focus can arrive only after the window system has activated the window, so this check is
    // repeated for a while.
    QTRY_VERIFY(maker.window.txtStep->hasFocus());
    QVERIFY(Files().isEmpty());
}

void TestFrmMain::failurePathEmptiesTheBox_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<bool>("dialogShown");
    const std::optional<QString> file = QStringLiteral("p.csv");
    // Text that starts with a number gets past the refusal, which abc does not, and fails later
    // without a message.
    QTest::newRow("3x") << QStringLiteral("3x") << file << false;
    QTest::newRow("1 2") << QStringLiteral("1 2") << file << false;
    // One more than the largest 32 bit signed value, 2147483647.
    QTest::newRow("beyond 32 bits") << QStringLiteral("2147483648") << file << false;
    // Too large to hold as a double: passes as infinity, then fails conversion.
    QTest::newRow("10^309 with e-0")
        << QStringLiteral("1") + QString(309, u'0') + QStringLiteral("e-0") << file << false;
    // This count fits in 32 bits, so it is the memory check that has to stop it before a dialog
    // opens.
    QTest::newRow("more steps than memory") << QStringLiteral("2147483647") << file << false;
    QTest::newRow("cancel") << QStringLiteral("3") << std::optional<QString>() << true;
    // The folder does not exist, so the failure comes when the file is written, after the dialog
    // was answered.
    QTest::newRow("missing folder")
        << QStringLiteral("3") << std::optional<QString>(QStringLiteral("missing/p.csv")) << true;
}

void TestFrmMain::failurePathEmptiesTheBox() {
    QFETCH(QString, typed);
    QFETCH(std::optional<QString>, answer);
    QFETCH(bool, dialogShown);
    if (typed == QStringLiteral("2147483647") && CanHoldSteps(2147483647, AvailableMemoryBytes())) {
        QSKIP("this machine can hold 2^31 steps");
    }
    Maker maker;
    // The rows hold bare names because the data function runs before init() has made the folder;
    // the full path can only be built here.
    maker.Run(typed, answer ? std::optional<QString>(Path(*answer)) : std::nullopt);

    QCOMPARE(maker.window.txtStep->text(), QString());
    QVERIFY(maker.dialogs.messages.empty());
    QCOMPARE(maker.dialogs.fileDialogs.size(), std::size_t{dialogShown ? 1u : 0u});
    // A failed run leaves nothing behind, not even a partly written file.
    QCOMPARE(Files(), QStringList());
    // Every way out has to take the wait cursor off again, or it would stay over the whole
    // program.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void TestFrmMain::writesTheProblem_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("count");
    QTest::newRow("1") << QStringLiteral("1") << 1;
    QTest::newRow("1.5 rounds to 2") << QStringLiteral("1.5") << 2;
    // Halves go to the even neighbour, so 1.5 and 2.5 both give 2.
    QTest::newRow("2.5 rounds to 2") << QStringLiteral("2.5") << 2;
    QTest::newRow("3.7 rounds to 4") << QStringLiteral("3.7") << 4;
    QTest::newRow("12") << QStringLiteral("12") << 12;
    QTest::newRow("1000") << QStringLiteral("1000") << 1000;
}

void TestFrmMain::writesTheProblem() {
    QFETCH(QString, typed);
    QFETCH(int, count);
    Maker maker;
    const QString path = Path(QStringLiteral("p.csv"));
    maker.Run(typed, path);

    QCOMPARE(maker.dialogs.messages.size(), std::size_t{1});
    const MessageBoxRequest& box = maker.dialogs.messages.front();
    // The message names the rounded count, while the box keeps what was typed: 1.5 is reported as
    // 2.
    QCOMPARE(box.text, QString::number(count) + QStringLiteral(" STEPのMORVA問題を作成しました。"));
    QCOMPARE(box.icon, MessageIcon::Information);
    QCOMPARE(box.buttons, MessageButtons::Ok);
    QCOMPARE(box.title, kTitle);
    QCOMPARE(maker.window.txtStep->text(), typed);

    const QByteArray bytes = ReadAll(path);
    const QList<QByteArray> lines = bytes.split('\n');
    QCOMPARE(lines.size(), count + 2); // the header, the steps, nothing after the last CR LF
    QCOMPARE(lines.front(), QByteArray("Shape,ShapeHeight,ShapeWidth,ShapeLeft,ShapeTop\r"));
    QCOMPARE(lines.back(), QByteArray());
    // Stops before the last piece, which is the empty one after the final line end and has no CR.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        QVERIFY(lines[i].endsWith('\r'));
    }

    const auto records = ReadStepRecords(path);
    QVERIFY(records);
    QCOMPARE(records->size(), static_cast<std::size_t>(count));
    for (const StepRecord& s : *records) {
        QVERIFY(s.Kind != 2);
        // Width is left out of the 6000 bound on purpose of the rule for square kinds: they take
        // their height as width, so left plus width may pass it.
        QVERIFY(s.Height >= 500 && s.Height <= 5500 && s.Height + s.Top < 6000);
        QVERIFY(s.Left >= 120 && s.Left <= 5120 && s.Top >= 240 && s.Top <= 5240);
    }
    // The finished problem must be the only entry, with no temporary file beside it.
    QCOMPARE(Files(), QStringList{QStringLiteral("p.csv")});
}

void TestFrmMain::saveDialogSettingsAndLastName() {
    Maker maker;
    const QString first = Path(QStringLiteral("first.csv"));
    maker.Run(QStringLiteral("3"), first);
    // A cancelled run between two saves shows whether the cancel wipes the remembered name.
    maker.Run(QStringLiteral("3"), std::nullopt);
    maker.Run(QStringLiteral("3"), Path(QStringLiteral("second.csv")));

    QCOMPARE(maker.dialogs.fileDialogs.size(), std::size_t{3});
    for (const auto& call : maker.dialogs.fileDialogs) {
        QCOMPARE(call.request.mode, FileDialogMode::Save);
        QCOMPARE(call.request.title, QStringLiteral("MORVAセーブデータの保存"));
        // The filter has half-width kana where the title has full-width ones, and the comparison
        // tells them apart.
        QCOMPARE(call.request.filter, QStringLiteral("MORVAｾｰﾌﾞﾃﾞｰﾀ|*.csv"));
        QVERIFY(call.request.confirmOverwrite);
    }
    QCOMPARE(maker.window.CommonDialog1.Flags, 4102);
    // No starting name at first; afterwards the last name chosen, kept through a cancel.
    QCOMPARE(maker.dialogs.fileDialogs[0].request.fileName, QString());
    QCOMPARE(maker.dialogs.fileDialogs[1].request.fileName, first);
    // This request was recorded before its own answer, second.csv, came back, so it still carries
    // the first name.
    QCOMPARE(maker.dialogs.fileDialogs[2].request.fileName, first);
}

void TestFrmMain::nameWithoutExtensionUsedAsTyped() {
    Maker maker;
    maker.Run(QStringLiteral("2"), Path(QStringLiteral("problem")));
    // The whole folder is compared, so an added .csv ending would fail here.
    QCOMPARE(Files(), QStringList{QStringLiteral("problem")});
    const auto records = ReadStepRecords(Path(QStringLiteral("problem")));
    QVERIFY(records);
    QCOMPARE(records->size(), std::size_t{2});
}

void TestFrmMain::enterPressesMakeOnce_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int{Qt::Key_Return};
    // Key_Enter is the one on the keypad, which Qt reports apart from Return.
    QTest::newRow("Enter") << int{Qt::Key_Enter};
}

void TestFrmMain::enterPressesMakeOnce() {
    QFETCH(int, key);
    Maker maker;
    maker.window.txtStep->setText(QStringLiteral("5"));
    // Cancelling ends the run without writing, and the dialog is still recorded for the count
    // below.
    maker.dialogs.fileAnswers.push_back(std::nullopt);
    // The key goes to the text box and not to the button, as when a user has just typed the count.
    QTest::keyClick(maker.window.txtStep, static_cast<Qt::Key>(key));
    QCOMPARE(maker.dialogs.fileDialogs.size(), std::size_t{1});
}

void TestFrmMain::waitCursorOnlyWhileWorking() {
    Maker maker;
    bool cursorOverABox = false;
    maker.dialogs.whileShown = [&] {
        // Adds up over all calls, so one box under a wait cursor is enough to fail.
        cursorOverABox = cursorOverABox || QApplication::overrideCursor() != nullptr;
    };
    maker.Run(QStringLiteral("50"), Path(QStringLiteral("p.csv")));
    // These two counts show that both the save dialog and the report came up; otherwise the cursor
    // check over them would prove nothing.
    QCOMPARE(maker.dialogs.fileDialogs.size(), std::size_t{1});
    QCOMPARE(maker.dialogs.messages.size(), std::size_t{1});
    QVERIFY(maker.random.waitedEveryDraw);
    QVERIFY2(!cursorOverABox, "no wait cursor over the save dialog or the report");
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

// At any desktop font from 8 to 16 points the window grows with the font and shows every
// text whole, as the editor's windows do.
void TestFrmMain::growsWithTheFont_data() {
    QTest::addColumn<qreal>("points");
    for (const qreal points : {8.0, 9.0, 11.0, 12.0, 16.0}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 pt").arg(points))) << points;
    }
}

void TestFrmMain::growsWithTheFont() {
    QFETCH(qreal, points);
    {
        // Stands before the window so that the size is in force while the window is built, and is
        // destroyed after it.
        const test::DesktopFontSize size(points);
        Maker m;
        QVERIFY(QTest::qWaitForWindowExposed(&m.window));
        // Holds a description of the texts that do not fit, which becomes the failure message;
        // empty means that all of them fit.
        const QString cut = test::TextsCut(&m.window);
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
    }
}

// Creates the QApplication that widgets, focus and the override cursor depend on.
QTEST_MAIN(TestFrmMain)
#include "tst_maker_frm_main.moc"
