/*
 * Checks the version window: its texts and pixel layout, the ways to close it, how it reads
 * registry values, and how its system information button finds and starts a tool. Each test builds
 * an About, which wires the window to scripted dialogs, a fake registry hive and a launcher that
 * records instead of starting. A test fills the hive and the launcher first, then shows the window
 * and presses a button, and finally reads back what the fakes noted. Only the last test uses the
 * real launcher, with small scripts that leave a marker file when they run.
 */
#include "editor/app_info.h"
#include "editor/frm_about.h"
#include "platform/launcher.h"
#include "support/fake_hive.h"
#include "support/recording_launcher.h"
#include "support/scripted_dialogs.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>
#include <memory>

using namespace morva;

namespace {

// Asked first: its PATH value names the tool's program itself.
const QByteArray kToolKey = QByteArrayLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
// Asked only when the first key yields no path: its MSINFO value names a folder, to which
// "/MSINFO32.EXE" is added.
const QByteArray kFolderKey = QByteArrayLiteral("SOFTWARE\\Microsoft\\Shared Tools Location");
// The one message shown whenever nothing was started, whether the values are missing, the file is
// absent or the start fails.
const QString kUnavailable = QStringLiteral("現時点ではｼｽﾃﾑ情報を使用できません");

// Lays a number out as the registry stores it, lowest byte first: 0x01020304 becomes 04 03 02 01.
// The shifts work on the unsigned value, so a negative number keeps its bit pattern.
QByteArray Number32(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    QByteArray data;
    for (int i = 0; i < 4; ++i) {
        data.append(static_cast<char>((bits >> (8 * i)) & 0xFFu));
    }
    return data;
}

// Writes a shell script whose only effect is to create the marker file, so that a test can tell
// which program ran. The marker's path must hold no single quote, as it stands between two in the
// script. Returns false if the file cannot be opened or made executable.
bool WriteScript(const QString& path, const QString& marker) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    // The quotes keep a blank in the marker's path from splitting it; the redirection alone
    // creates the file.
    file.write("#!/bin/sh\n: > '" + marker.toLocal8Bit() + "'\n");
    file.close();
    // Without the owner's execute bit the launcher could not start the script, and the test would
    // fail for the wrong reason.
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

// Each test makes its own About, so the hive, the messages and the recorded starts begin empty in
// each.
class TestFrmAbout : public QObject {
    Q_OBJECT

    struct About {
        ScriptedDialogs dialogs{kApplicationTitle};
        FakeHive hive;
        RecordingLauncher launcher;
        QWidget owner;
        // Declared last and so destroyed first, while the dialogs, hive, launcher and owner it was
        // given still exist.
        std::unique_ptr<FrmAbout> frmAbout;

        // Without an argument the window gets the recording launcher and no process is started. A
        // launcher passed in is used by reference and must outlive this object.
        explicit About(Launcher* realLauncher = nullptr) {
            // The machine's keys are read-only for a standard user.
            hive.SetReadOnly(kLocalMachine, true);
            owner.resize(200, 100);
            frmAbout = std::make_unique<FrmAbout>(dialogs, hive,
                                                  realLauncher ? *realLauncher : launcher, &owner);
        }
        void Show() {
            owner.show();
            frmAbout->show();
            frmAbout->activateWindow();
            // Key presses and focus depend on the window being active, which the window system
            // grants some time after the request.
            QVERIFY(QTest::qWaitForWindowActive(frmAbout.get()));
        }
    };

private slots:
    void loadSetsTheTextsAndLayout() {
        About about;
        FrmAbout& w = *about.frmAbout;
        QCOMPARE(w.windowTitle(), QStringLiteral("MORVA Editorのﾊﾞｰｼﾞｮﾝ情報"));
        QCOMPARE(w.lblTitle->text(), QStringLiteral("MORVA Editor"));
        QCOMPARE(w.lblVersion->text(), QStringLiteral("ﾊﾞｰｼﾞｮﾝ 1.0.10"));
        QVERIFY(!w.lblDescription->text().isEmpty());
        // A child of a hidden window never counts as visible, so the two labels can be told apart
        // only once the window is shown.
        about.Show();
        QVERIFY(!w.lblDisclaimer->isVisible());
        QVERIFY(w.lblDescription->isVisible());

        // 5730 x 3555 twips of client area at 2340, 1935, fixed.
        QCOMPARE(w.size(), QSize(382, 237));
        // Equal limits are what keep the user from resizing the window.
        QCOMPARE(w.minimumSize(), w.maximumSize());
        // At 15 twips to the pixel, 2340 / 15 = 156 and 1935 / 15 = 129; the size follows
        // likewise, 5730 / 15 = 382 and 3555 / 15 = 237.
        QCOMPARE(w.geometry().topLeft(), QPoint(156, 129));
        QVERIFY(!(w.windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(w.isModal());
        // The link to the owner can be compared only after both windows are shown, as native
        // window handles do not exist before that.
        QCOMPARE(w.windowHandle()->transientParent(), about.owner.windowHandle());
        QCOMPARE(w.picIcon->geometry(), QRect(16, 16, 32, 32));
        QCOMPARE(w.cmdOK->geometry(), QRect(283, 175, 92, 23));
        QCOMPARE(w.cmdSysInfo->geometry(), QRect(284, 205, 92, 23));
        QCOMPARE(w.cmdSysInfo->text(), QStringLiteral("ｼｽﾃﾑ情報(&S)..."));

        // The separator: a grey line over a white line of two pixels.
        QColor colours[2];
        QRect places[2];
        // Both lines share one object name; their "index" property tells them apart, 1 for the
        // grey line and 0 for the white.
        for (QWidget* line : w.findChildren<QWidget*>(QStringLiteral("Line1"))) {
            const int i = line->property("index").toInt();
            colours[i] = line->palette().color(QPalette::Window);
            places[i] = line->geometry();
        }
        QCOMPARE(colours[1], QColor(128, 128, 128));
        QCOMPARE(colours[0], QColor(Qt::white));
        QCOMPARE(places[1], QRect(6, 163, 371, 1));
        QCOMPARE(places[0], QRect(7, 164, 370, 2));
        // Checks what is really painted: row 163 is the grey line, while row 165 is the second row
        // of the white one, which covers 164 and 165.
        const QImage shot = w.grab().toImage();
        QCOMPARE(shot.pixelColor(100, 163), QColor(128, 128, 128));
        QCOMPARE(shot.pixelColor(100, 165), QColor(Qt::white));
        // The icon is painted, not left blank.
        const QImage icon = w.picIcon->grab().toImage();
        QVERIFY(icon.pixelColor(16, 16) != icon.pixelColor(0, 0) ||
                icon.pixelColor(16, 16) != w.palette().color(QPalette::Window));
    }

    // The key is 0 in the clicked row, where it is not read.
    void okEnterAndEscClose_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("click");
        QTest::newRow("cmdOK clicked") << 0 << true;
        QTest::newRow("Enter") << int(Qt::Key_Return) << false;
        QTest::newRow("Esc") << int(Qt::Key_Escape) << false;
    }
    void okEnterAndEscClose() {
        QFETCH(int, key);
        QFETCH(bool, click);
        About about;
        about.Show();
        // Being the default button is what lets Enter press it although the key is sent to the
        // window.
        QVERIFY(about.frmAbout->cmdOK->isDefault());
        if (click) {
            QTest::mouseClick(about.frmAbout->cmdOK, Qt::LeftButton);
        } else {
            QTest::keyClick(about.frmAbout.get(), static_cast<Qt::Key>(key));
        }
        QVERIFY(!about.frmAbout->isVisible());
        QVERIFY(about.dialogs.messages.empty());
        QVERIFY(about.launcher.started.isEmpty());
    }

    // The rows cover the 1024-byte buffer's edge, the conversions for strings and numbers, and the
    // types that are not converted.
    void getKeyValue_data() {
        QTest::addColumn<std::uint32_t>("type");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("expected");

        // 1023 characters and the terminator fill the buffer exactly. One character more needs
        // 1025 bytes, and the read then fails and empties the text.
        const QByteArray fits(1023, 'a');
        QTest::newRow("string of 1024 bytes with its terminator")
            << kValueString << fits + '\0' << true << QString::fromLatin1(fits);
        QTest::newRow("string needing 1025 bytes")
            << kValueString << QByteArray(1024, 'a') + '\0' << false << QString();
        QTest::newRow("string without a terminator") << kValueString << QByteArray("/usr/bin/tool")
                                                     << true << QStringLiteral("/usr/bin/tool");
        QTest::newRow("empty string") << kValueString << QByteArray(1, '\0') << true << QString();
        QTest::newRow("string in the system code page")
            << kValueString << QStringLiteral("/opt/ツール").toLocal8Bit() + '\0' << true
            << QStringLiteral("/opt/ツール");
        // Numbers are shown as signed 32-bit values, down to -2147483648.
        QTest::newRow("negative number")
            << kValueNumber32 << Number32(-123456) << true << QStringLiteral("-123456");
        QTest::newRow("lowest number")
            << kValueNumber32 << Number32(INT32_MIN) << true << QStringLiteral("-2147483648");
        QTest::newRow("number 0x01020304")
            << kValueNumber32 << Number32(0x01020304) << true << QStringLiteral("16909060");
        // A value of a type that is not converted still counts as found, but the caller's text
        // stays as it was.
        QTest::newRow("binary leaves the text")
            << kValueBinary << QByteArray("xyz") << true << QStringLiteral("before");
        // The explicit length of 4 keeps the terminator in the data; without it the constructor
        // would stop before it.
        QTest::newRow("expandable string leaves the text")
            << kValueExpandString << QByteArray("%X%\0", 4) << true << QStringLiteral("before");
    }
    void getKeyValue() {
        QFETCH(std::uint32_t, type);
        QFETCH(QByteArray, data);
        QFETCH(bool, found);
        QFETCH(QString, expected);
        About about;
        about.hive.SetValue(kLocalMachine, kToolKey, "PATH", {type, data});
        // A non-empty start value tells a text left alone ("before") from one that was emptied.
        QString keyVal = QStringLiteral("before");
        QCOMPARE(about.frmAbout->GetKeyValue(kLocalMachine, QString::fromLatin1(kToolKey),
                                             QStringLiteral("PATH"), keyVal),
                 found);
        QCOMPARE(keyVal, expected);
        // Opened for reading only, queried with the whole buffer, and closed again.
        QCOMPARE(about.hive.opens.size(), 1u);
        QCOMPARE(about.hive.opens[0].access, kKeyRead);
        QCOMPARE(about.hive.queries.size(), 1u);
        // The size offered is the whole 1024 bytes, which is what makes 1025 the first length to
        // fail.
        QCOMPARE(about.hive.queries[0].bufferSize, 1024u);
        QCOMPARE(about.hive.OpenKeyCount(), 0);
    }

    void getKeyValueMissing_data() {
        QTest::addColumn<bool>("keyExists");
        QTest::newRow("key missing") << false;
        QTest::newRow("value missing") << true;
    }
    void getKeyValueMissing() {
        QFETCH(bool, keyExists);
        About about;
        if (keyExists) {
            // Another value under the same key makes the key exist while PATH is still missing.
            about.hive.SetString(kLocalMachine, kToolKey, "OTHER", "x");
        }
        QString keyVal = QStringLiteral("before");
        QVERIFY(!about.frmAbout->GetKeyValue(kLocalMachine, QString::fromLatin1(kToolKey),
                                             QStringLiteral("PATH"), keyVal));
        QCOMPARE(keyVal, QString());
        // In the second row the key was opened before the value proved missing, so it has to be
        // closed on that path too.
        QCOMPARE(about.hive.OpenKeyCount(), 0);
    }

    // Each row states what the hive holds, which files exist and whether starting fails, then what
    // must be started and which keys are opened, in order.
    void startSysInfo_data() {
        QTest::addColumn<QString>("pathValue");   // null: missing
        QTest::addColumn<QString>("folderValue"); // null: missing
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<bool>("startFails");
        QTest::addColumn<QStringList>("started");
        QTest::addColumn<QByteArrayList>("opened");

        const QString tool = QStringLiteral("/opt/sys tools/sysinfo");
        const QString folder = QStringLiteral("/opt/sys tools");
        const QString inFolder = QStringLiteral("/opt/sys tools/MSINFO32.EXE");
        const QByteArrayList first{kToolKey};
        const QByteArrayList both{kToolKey, kFolderKey};
        QTest::newRow("first present")
            << tool << folder << QStringList{} << false << QStringList{tool} << first;
        // A path from the first key is final: if it cannot be started, the second key is not
        // tried, although its file exists here.
        QTest::newRow("first present, cannot start")
            << tool << folder << QStringList{inFolder} << true << QStringList{} << first;
        QTest::newRow("only second, file there") << QString() << folder << QStringList{inFolder}
                                                 << false << QStringList{inFolder} << both;
        // The separator is added without looking at the folder's end, so "/opt/sys tools/" gives a
        // path with two slashes.
        QTest::newRow("only second, folder ending in a separator")
            << QString() << folder + QLatin1Char('/')
            << QStringList{QStringLiteral("/opt/sys tools//MSINFO32.EXE")} << false
            << QStringList{QStringLiteral("/opt/sys tools//MSINFO32.EXE")} << both;
        QTest::newRow("only second, file missing")
            << QString() << folder << QStringList{} << false << QStringList{} << both;
        QTest::newRow("only second, file cannot start")
            << QString() << folder << QStringList{inFolder} << true << QStringList{} << both;
        QTest::newRow("neither") << QString() << QString() << QStringList{inFolder} << false
                                 << QStringList{} << both;
    }
    void startSysInfo() {
        QFETCH(QString, pathValue);
        QFETCH(QString, folderValue);
        QFETCH(QStringList, existing);
        QFETCH(bool, startFails);
        QFETCH(QStringList, started);
        QFETCH(QByteArrayList, opened);
        About about;
        // Null means the value is not written at all, which is different from writing an empty
        // string.
        if (!pathValue.isNull()) {
            about.hive.SetString(kLocalMachine, kToolKey, "PATH", pathValue.toLocal8Bit());
        }
        if (!folderValue.isNull()) {
            about.hive.SetString(kLocalMachine, kFolderKey, "MSINFO", folderValue.toLocal8Bit());
        }
        about.launcher.existing = existing;
        about.launcher.startFails = startFails;
        about.Show();

        QTest::mouseClick(about.frmAbout->cmdSysInfo, Qt::LeftButton);

        QCOMPARE(about.launcher.started, started);
        QCOMPARE(about.hive.OpenedKeys(), opened);
        // The file is looked up only when the folder is all there is to go on.
        const QStringList lookedUp =
            pathValue.isNull() && !folderValue.isNull()
                ? QStringList{folderValue + QStringLiteral("/MSINFO32.EXE")}
                : QStringList{};
        QCOMPARE(about.launcher.lookedUp, lookedUp);
        QCOMPARE(about.hive.OpenKeyCount(), 0);
        // Nothing started and a message shown go together: each row ends in exactly one of the
        // two.
        if (started.isEmpty()) {
            QCOMPARE(about.dialogs.MessageTexts(), QStringList{kUnavailable});
            const MessageBoxRequest& box = about.dialogs.messages.front();
            QCOMPARE(box.icon, MessageIcon::None);
            QCOMPARE(box.buttons, MessageButtons::Ok);
            QCOMPARE(box.title, kApplicationTitle);
        } else {
            QVERIFY(about.dialogs.messages.empty());
        }
        QVERIFY(about.frmAbout->isVisible());
    }

    // Alt+S presses cmdSysInfo.
    void accessKeyStartsSysInfo() {
        // The hive is empty here, so pressing the button must end in the message, which serves as
        // proof that it was pressed.
        About about;
        about.Show();
        QTest::keyClick(about.frmAbout->focusWidget(), Qt::Key_S, Qt::AltModifier);
        // The access key presses the button as a click would, released a moment later.
        QTRY_COMPARE(about.dialogs.MessageTexts(), QStringList{kUnavailable});
        QVERIFY(about.frmAbout->isVisible());
    }

    // A click that reaches the button while the message is up is dropped, not run nested.
    void secondStartWhileOneRunsIsIgnored() {
        About about;
        about.Show();
        // The callback clicks the button from inside the message box, while the first click's
        // handler has not yet returned.
        about.dialogs.whileShown = [&] { about.frmAbout->cmdSysInfo->click(); };
        about.frmAbout->cmdSysInfo->click();
        QCOMPARE(about.dialogs.messages.size(), 1u);
        // One run opens both keys and finds neither; a nested run would have raised this to 4.
        QCOMPARE(about.hive.opens.size(), 2u);
        // Once the message is gone, the button works again.
        about.dialogs.whileShown = nullptr;
        about.frmAbout->cmdSysInfo->click();
        QCOMPARE(about.dialogs.messages.size(), 2u);
    }

    // The tool's path is the program's whole name: a blank in it never makes the text before
    // the blank a program of its own with the rest as its argument.
    void toolPathWithABlankStartsThatProgram() {
        // The folder holds a script named "first" beside "first word/tool". Splitting the tool's
        // path at the blank would run "first" with "word/tool" as its argument.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("first word")));
        const QString firstRan = dir.filePath(QStringLiteral("first.ran"));
        const QString toolRan = dir.filePath(QStringLiteral("tool.ran"));
        QVERIFY(WriteScript(dir.filePath(QStringLiteral("first")), firstRan));
        QVERIFY(WriteScript(dir.filePath(QStringLiteral("first word/tool")), toolRan));

        SystemLauncher real;
        About about(&real);
        about.hive.SetString(kLocalMachine, kToolKey, "PATH",
                             dir.filePath(QStringLiteral("first word/tool")).toLocal8Bit());
        about.Show();
        QTest::mouseClick(about.frmAbout->cmdSysInfo, Qt::LeftButton);

        // The script runs in a process of its own, so its marker appears only after a while.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(toolRan), 5000);
        QVERIFY(!QFile::exists(firstRan));
        QVERIFY(about.dialogs.messages.empty());
    }
};

QTEST_MAIN(TestFrmAbout)
#include "tst_editor_frm_about.moc"
