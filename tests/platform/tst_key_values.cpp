/*
 * Checks two key-value backends and a launcher through their return codes, handle counts and
 * effects on real files. KeyValueTable is filled by hand in each test and then opened, queried and
 * closed step by step. SystemKeyValues is driven through PATH: PathOverride points PATH at a
 * temporary folder, WriteFile puts programs there, and ReadValue does one open, query and close.
 * SystemLauncher is checked with files and a script in such a folder. Each test builds its own
 * objects, so no row depends on another.
 */
#include "platform/key_value_table.h"
#include "platform/launcher.h"
#include "platform/system_key_values.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include <array>

using namespace morva;

// Lets KeyResult travel through the test's data columns. It stands outside any namespace, as the
// macro requires, and before the first addColumn<KeyResult>.
Q_DECLARE_METATYPE(morva::KeyResult)

namespace {

// The tests read the value "PATH" here and expect the full path of the program found. Under
// kFolderKey the value "MSINFO" gives only the folder of that program.
const QByteArray kToolKey = QByteArrayLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
const QByteArray kFolderKey = QByteArrayLiteral("SOFTWARE\\Microsoft\\Shared Tools Location");

// The folder must exist already, since opening a file does not make one. setPermissions replaces
// the whole set, so with executable false the file surely has no execute right, whatever the
// process's defaults.
bool WriteFile(const QString& path, const QByteArray& bytes, bool executable) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write(bytes);
    file.close();
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
    if (executable) {
        permissions |= QFile::ExeOwner;
    }
    return file.setPermissions(permissions);
}

// Reads one value through a fresh open and close; the text of a string without its
// terminator, or an empty text for a failure.
struct Read {
    // Both results start as Success, so after a failed open the query still reads Success though
    // none was made. Check open before trusting query.
    KeyResult open = KeyResult::Success;
    KeyResult query = KeyResult::Success;
    std::uint32_t type = kValueNone;
    QByteArray data;
};

// A failed open returns early because there is no handle to close. Past that point the key is
// closed whatever the query gave, which lets callers expect an OpenKeyCount of 0.
Read ReadValue(KeyValues& keys, KeyHandle root, const QByteArray& keyName,
               const QByteArray& valueName) {
    Read read;
    KeyHandle key = kNoKey;
    read.open = keys.OpenKey(root, keyName, kKeyRead, key);
    if (read.open != KeyResult::Success) {
        return read;
    }
    std::array<char, 1024> buffer{};
    std::uint32_t size = 0;
    read.query = keys.QueryValue(key, valueName, read.type, buffer, size);
    if (read.query == KeyResult::Success) {
        // The size counts the terminator: "tool" arrives as 5 bytes and leaves here as 4. Just one
        // zero is cut, and only if there is one.
        read.data = QByteArray(buffer.data(), size);
        if (read.data.endsWith('\0')) {
            read.data.chop(1);
        }
    }
    keys.CloseKey(key);
    return read;
}

// PATH set to one folder for the life of a test.
class PathOverride {
public:
    // The old value is taken in the initializer, before the body overwrites the variable.
    explicit PathOverride(const QString& path) : saved_(qgetenv("PATH")) {
        qputenv("PATH", path.toLocal8Bit());
    }
    ~PathOverride() { qputenv("PATH", saved_); }
    // A copy would put the saved PATH back a second time, perhaps while another override is in
    // force.
    PathOverride(const PathOverride&) = delete;
    PathOverride& operator=(const PathOverride&) = delete;

private:
    QByteArray saved_;
};

} // namespace

class TestKeyValues : public QObject {
    Q_OBJECT

private slots:
    // Where the open is expected to fail, the queryResult column holds Success only as a filler:
    // the test returns before it would compare it.
    void openAndQuery_data() {
        QTest::addColumn<KeyHandle>("root");
        QTest::addColumn<QByteArray>("keyName");
        QTest::addColumn<std::uint32_t>("access");
        QTest::addColumn<QByteArray>("valueName");
        QTest::addColumn<KeyResult>("openResult");
        QTest::addColumn<KeyResult>("queryResult");

        const QByteArray key("SOFTWARE\\Vendor\\Tool");
        QTest::newRow("read") << kLocalMachine << key << kKeyRead << QByteArray("Name")
                              << KeyResult::Success << KeyResult::Success;
        QTest::newRow("names ignore case")
            << kLocalMachine << QByteArray("software\\VENDOR\\tool") << kKeyRead
            << QByteArray("NAME") << KeyResult::Success << KeyResult::Success;
        QTest::newRow("missing value") << kLocalMachine << key << kKeyRead << QByteArray("Other")
                                       << KeyResult::Success << KeyResult::NotFound;
        QTest::newRow("missing key")
            << kLocalMachine << QByteArray("SOFTWARE\\Vendor\\None") << kKeyRead
            << QByteArray("Name") << KeyResult::NotFound << KeyResult::Success;
        // Nothing is stored at this key itself. It exists because a value was set one level below,
        // so it opens but has no "Name".
        QTest::newRow("a parent key holds no value")
            << kLocalMachine << QByteArray("SOFTWARE\\Vendor") << kKeyRead << QByteArray("Name")
            << KeyResult::Success << KeyResult::NotFound;
        // Names are matched by whole parts between backslashes: "Vend" begins "Vendor" but is not
        // a key.
        QTest::newRow("a name's beginning is no key")
            << kLocalMachine << QByteArray("SOFTWARE\\Vend") << kKeyRead << QByteArray("Name")
            << KeyResult::NotFound << KeyResult::Success;
        QTest::newRow("other root") << kCurrentUser << key << kKeyRead << QByteArray("Name")
                                    << KeyResult::NotFound << KeyResult::Success;
        // The refusal comes at the open and not at a later write, so a caller never gets a handle
        // with rights the root does not give.
        QTest::newRow("write rights on a read-only root")
            << kLocalMachine << key << std::uint32_t{0x2003F} << QByteArray("Name")
            << KeyResult::AccessDenied << KeyResult::Success;
        QTest::newRow("write rights on a writable root")
            << kCurrentUser << QByteArray("Software\\Mine") << std::uint32_t{0x2003F}
            << QByteArray("Name") << KeyResult::Success << KeyResult::Success;
    }
    void openAndQuery() {
        QFETCH(KeyHandle, root);
        QFETCH(QByteArray, keyName);
        QFETCH(std::uint32_t, access);
        QFETCH(QByteArray, valueName);
        QFETCH(KeyResult, openResult);
        QFETCH(KeyResult, queryResult);

        KeyValueTable table;
        // Read-only limits what OpenKey grants, not the setup: the SetString on the same root
        // below still stores its value.
        table.SetReadOnly(kLocalMachine, true);
        table.SetString(kLocalMachine, "SOFTWARE\\Vendor\\Tool", "Name", "tool");
        table.SetString(kCurrentUser, "Software\\Mine", "Name", "tool");

        // An arbitrary value that shows whether a failed open writes to its output.
        KeyHandle key = 77;
        QCOMPARE(table.OpenKey(root, keyName, access, key), openResult);
        if (openResult != KeyResult::Success) {
            QCOMPARE(key, KeyHandle{77}); // left as it was
            QCOMPARE(table.OpenKeyCount(), 0);
            return;
        }
        std::array<char, 16> buffer{};
        std::uint32_t type = kValueNone;
        std::uint32_t size = 0;
        QCOMPARE(table.QueryValue(key, valueName, type, buffer, size), queryResult);
        if (queryResult == KeyResult::Success) {
            QCOMPARE(type, kValueString);
            // Four letters and the terminator. The expected bytes below need their explicit
            // length, as a plain literal would end at the zero.
            QCOMPARE(size, 5u);
            QCOMPARE(QByteArray(buffer.data(), 5), QByteArray("tool\0", 5));
        }
        QCOMPARE(table.CloseKey(key), KeyResult::Success);
        QCOMPARE(table.OpenKeyCount(), 0);
        // A closed key is gone: querying or closing it again is refused.
        QCOMPARE(table.QueryValue(key, valueName, type, buffer, size), KeyResult::InvalidHandle);
        QCOMPARE(table.CloseKey(key), KeyResult::InvalidHandle);
    }

    void openUnderAnOpenKey() {
        KeyValueTable table;
        // Setting one deep value makes the keys above it too, so "A\\B" can be opened next.
        table.SetString(kLocalMachine, "A\\B\\C", "v", "deep");
        KeyHandle a = kNoKey;
        KeyHandle c = kNoKey;
        QCOMPARE(table.OpenKey(kLocalMachine, "A\\B", kKeyRead, a), KeyResult::Success);
        // The name is taken relative to the handle a: "C" under "A\\B" is the key "A\\B\\C".
        QCOMPARE(table.OpenKey(a, "C", kKeyRead, c), KeyResult::Success);
        QCOMPARE(ReadValue(table, kLocalMachine, "A\\B\\C", "v").data, QByteArray("deep"));
        // This handle was never given out. The failed open must leave c alone, or the CloseKey
        // below would miss the real key and the final count would not be 0.
        QCOMPARE(table.OpenKey(12345, "C", kKeyRead, c), KeyResult::InvalidHandle);
        table.CloseKey(c);
        table.CloseKey(a);
        QCOMPARE(table.OpenKeyCount(), 0);
    }

    void moreDataGivesTheSizeNeeded_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("bufferSize");
        QTest::addColumn<KeyResult>("result");
        QTest::newRow("fits exactly") << 8 << 8 << KeyResult::Success;
        QTest::newRow("one byte more") << 9 << 8 << KeyResult::MoreData;
        // The boundary at zero: an empty value needs no room, so even an empty buffer is enough
        // and MoreData would be wrong.
        QTest::newRow("empty data, empty buffer") << 0 << 0 << KeyResult::Success;
    }
    void moreDataGivesTheSizeNeeded() {
        QFETCH(int, length);
        QFETCH(int, bufferSize);
        QFETCH(KeyResult, result);
        KeyValueTable table;
        // Binary data gets no terminator, so the size reported is exactly length.
        table.SetValue(kLocalMachine, "K", "v", {kValueBinary, QByteArray(length, 'x')});
        KeyHandle key = kNoKey;
        QCOMPARE(table.OpenKey(kLocalMachine, "K", kKeyRead, key), KeyResult::Success);
        std::array<char, 16> buffer{};
        // The filler makes every byte written visible, including any beyond the part of the buffer
        // that is offered.
        buffer.fill('-');
        std::uint32_t type = kValueNone;
        std::uint32_t size = 0;
        QCOMPARE(table.QueryValue(
                     key, "v", type,
                     std::span<char>(buffer.data(), static_cast<std::size_t>(bufferSize)), size),
                 result);
        // Size and type are set even when the data does not fit: with 9 bytes and room for 8, size
        // is 9, so a caller can come back with a larger buffer.
        QCOMPARE(size, static_cast<std::uint32_t>(length));
        QCOMPARE(type, kValueBinary);
        const QByteArray seen(buffer.data(), 16);
        if (result == KeyResult::MoreData) {
            QCOMPARE(seen, QByteArray(16, '-')); // untouched
        } else {
            // For length 8 this is eight x and then eight dashes: nothing was written past the
            // data.
            QCOMPARE(seen, QByteArray(length, 'x') + QByteArray(16 - length, '-'));
        }
        table.CloseKey(key);
    }

    void systemBackendNamesTheFirstProgramFound_data() {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("found"); // empty: none
        QTest::newRow("none") << QStringList{} << QString();
        QTest::newRow("a monitor") << QStringList{QStringLiteral("xfce4-taskmanager")}
                                   << QStringLiteral("xfce4-taskmanager");
        // The monitor is installed first and the profiler still wins, so the order is the
        // backend's own and not that of the files' making.
        QTest::newRow("the profiler before a monitor")
            << QStringList{QStringLiteral("gnome-system-monitor"), QStringLiteral("hardinfo")}
            << QStringLiteral("hardinfo");
    }
    void systemBackendNamesTheFirstProgramFound() {
        QFETCH(QStringList, installed);
        QFETCH(QString, found);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A file of a listed name that is not executable is no program.
        QVERIFY(WriteFile(dir.filePath(QStringLiteral("plasma-systemmonitor")), "", false));
        for (const QString& name : installed) {
            QVERIFY(WriteFile(dir.filePath(name), "#!/bin/sh\n", true));
        }
        // From here only the temporary folder is searched, so programs installed on the machine
        // running the test cannot change the result.
        const PathOverride path(dir.path());

        SystemKeyValues keys;
        const Read tool = ReadValue(keys, kLocalMachine, kToolKey, "PATH");
        const Read folder = ReadValue(keys, kLocalMachine, kFolderKey, "MSINFO");
        // With no program the keys themselves are missing. The failure shows at the open, not as
        // an empty value.
        if (found.isEmpty()) {
            QCOMPARE(tool.open, KeyResult::NotFound);
            QCOMPARE(folder.open, KeyResult::NotFound);
        } else {
            // The open result needs no check of its own: had it failed, type would still be
            // kValueNone.
            QCOMPARE(tool.type, kValueString);
            QCOMPARE(QString::fromLocal8Bit(tool.data), dir.filePath(found));
            QCOMPARE(folder.type, kValueString);
            QCOMPARE(QString::fromLocal8Bit(folder.data), dir.path());
        }
        // The machine's keys cannot be opened to be changed.
        KeyHandle key = kNoKey;
        // Only a failure is asked for, not which one, because in the row "none" the key does not
        // exist either.
        QVERIFY(keys.OpenKey(kLocalMachine, kToolKey, 0x2003F, key) != KeyResult::Success);
        QCOMPARE(keys.OpenKeyCount(), 0);
    }

    // A program installed while the editor runs is found at the next look.
    void systemBackendLooksAgainOnEachOpen() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const PathOverride path(dir.path());
        // One object serves all three looks below, so a result remembered from an earlier look
        // would fail the test.
        SystemKeyValues keys;
        QCOMPARE(ReadValue(keys, kLocalMachine, kToolKey, "PATH").open, KeyResult::NotFound);
        QVERIFY(WriteFile(dir.filePath(QStringLiteral("lxtask")), "#!/bin/sh\n", true));
        QCOMPARE(QString::fromLocal8Bit(ReadValue(keys, kLocalMachine, kToolKey, "PATH").data),
                 dir.filePath(QStringLiteral("lxtask")));
        // Removal must be noticed as well, and through the other key, so both depend on the same
        // fresh search.
        QVERIFY(QFile::remove(dir.filePath(QStringLiteral("lxtask"))));
        QCOMPARE(ReadValue(keys, kLocalMachine, kFolderKey, "MSINFO").open, KeyResult::NotFound);
    }

    void fileExists_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("exists");
        QTest::newRow("plain file") << QStringLiteral("MSINFO32.EXE") << true;
        QTest::newRow("name with a blank") << QStringLiteral("a b/MSINFO32.EXE") << true;
        // The test does create this file, so the false comes from its being hidden and not from
        // its absence.
        QTest::newRow("hidden file") << QStringLiteral(".MSINFO32.EXE") << false;
        QTest::newRow("folder") << QStringLiteral("a b") << false;
        QTest::newRow("missing") << QStringLiteral("other.exe") << false;
        // Taken as a pattern, this would match MSINFO32.EXE, which is there. The name has to be
        // compared literally.
        QTest::newRow("a wildcard is no pattern") << QStringLiteral("MSINFO*.EXE") << false;
    }
    void fileExists() {
        QFETCH(QString, name);
        QFETCH(bool, exists);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Must come before the files are written, as one of them goes into this folder.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("a b")));
        for (const char* file : {"MSINFO32.EXE", ".MSINFO32.EXE", "a b/MSINFO32.EXE"}) {
            QVERIFY(WriteFile(dir.filePath(QString::fromLatin1(file)), "x", false));
        }
        const SystemLauncher launcher;
        QCOMPARE(launcher.FileExists(dir.filePath(name)), exists);
        QVERIFY(!launcher.FileExists(QString()));
    }

    // Shell characters in the path are part of the program's name: nothing else runs.
    void startProgramTakesThePathWhole() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString marker = dir.filePath(QStringLiteral("ran"));
        const QString injected = dir.filePath(QStringLiteral("injected"));
        // A shell would split this at the semicolon, run "tool" and then "touch injected". Taken
        // whole, it is the name of the script written below.
        const QString program = dir.filePath(QStringLiteral("tool;touch injected"));
        // Where a shell would make the file: in the folder the program is started from.
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        // Declared after dir, so it runs first: the process leaves the folder before the folder is
        // deleted.
        const auto back = qScopeGuard([&] { QDir::setCurrent(before); });
        // The script only creates the marker, by its full path, so the marker proves that this
        // very file ran.
        QVERIFY(WriteFile(program, "#!/bin/sh\n: > '" + marker.toLocal8Bit() + "'\n", true));
        SystemLauncher launcher;
        QVERIFY(launcher.StartProgram(program));
        // StartProgram need not wait for the program to finish, so the marker is polled for up to
        // 5 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 5000);
        QVERIFY(!QFile::exists(injected));
        QVERIFY(!launcher.StartProgram(QString()));
        QVERIFY(!launcher.StartProgram(dir.filePath(QStringLiteral("missing"))));
    }
};

QTEST_MAIN(TestKeyValues)
#include "tst_key_values.moc"
