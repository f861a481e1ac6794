// The problem file under attack: paths that name something other than a plain file, files
// whose identity a rename would break, saves ended by signals, and lines long enough to
// exhaust a reader that held them.
#include "problem/problem_file.h"
#include "support/file_bytes.h"
#include "support/scratch_mount.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace morva;

extern char** environ;

namespace {

const QByteArray kHeader = "Shape,ShapeHeight,ShapeWidth,ShapeLeft,ShapeTop";
const QByteArray kPrevious = kHeader + "\r\n3,1000,1000,200,300\r\n";
const QByteArray kNew = kHeader + "\r\n1,500,500,120,240\r\n";
const std::vector<StepRecord> kNewRecords{StepRecord{1, 500, 500, 240, 120}};

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

struct stat Lstat(const QString& path) {
    struct stat st {};
    if (::lstat(Native(path).constData(), &st) != 0) {
        st.st_mode = 0;
    }
    return st;
}

std::vector<StepRecord> ManySteps(int n) {
    std::vector<StepRecord> records;
    for (int i = 0; i < n; ++i) {
        records.push_back(StepRecord{i % 6, 500 + i % 5000, 500 + (i * 7) % 5000, i, -i});
    }
    return records;
}

// Root may make files in any folder; to meet a folder it cannot write, a test acts as
// nobody for a while (the effective ids only, so that it can come back).
class AsNobody {
public:
    AsNobody() { active_ = ::geteuid() == 0 && ::setegid(65534) == 0 && ::seteuid(65534) == 0; }
    AsNobody(const AsNobody&) = delete;
    AsNobody& operator=(const AsNobody&) = delete;
    ~AsNobody() {
        if (active_) {
            (void)!::seteuid(0);
            (void)!::setegid(0);
        }
    }

private:
    bool active_ = false;
};

// Starts the helper; returns its pid or -1.
pid_t StartHelper(const QStringList& args) {
    std::vector<QByteArray> bytes{QByteArrayLiteral(MORVA_PROBLEM_FILE_HELPER)};
    for (const QString& a : args) {
        bytes.push_back(QFile::encodeName(a));
    }
    std::vector<char*> argv;
    for (QByteArray& b : bytes) {
        argv.push_back(b.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    return pid;
}

// The helper's output of one read: peak KiB before, after, and the records read.
bool HelperRead(const QString& path, long& before, long& after, long& records) {
    QProcess p;
    p.start(QStringLiteral(MORVA_PROBLEM_FILE_HELPER), {QStringLiteral("read"), path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        return false;
    }
    const QList<QByteArray> fields = p.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() != 3) {
        return false;
    }
    before = fields[0].toLong();
    after = fields[1].toLong();
    records = fields[2].toLong();
    return true;
}

} // namespace

class TestProblemFileFaults : public QObject {
    Q_OBJECT

    QTemporaryDir cache_;

private slots:
    void initTestCase() {
        // Copies of old bytes that cannot go beside the file go to the user's cache folder.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache_.path()));
    }

    // The save writes the file the path names, or refuses and writes nothing at all.
    void saveKeepsWhatThePathNames_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("saved");
        QTest::newRow("dangling link: the file it names is made") << "dangling-link" << true;
        QTest::newRow("relative links in a chain") << "link-chain" << true;
        QTest::newRow("second hard link keeps its twin") << "hard-link" << true;
        QTest::newRow("fifo refused") << "fifo" << false;
        QTest::newRow("socket refused") << "socket" << false;
        QTest::newRow("device node refused") << "device" << false;
        QTest::newRow("link to a fifo refused") << "link-to-fifo" << false;
        QTest::newRow("link loop refused") << "link-loop" << false;
    }
    void saveKeepsWhatThePathNames() {
        QFETCH(QString, setup);
        QFETCH(bool, saved);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.csv"));
        QString data = path; // where the bytes must end up
        QString twin;        // another name that must show the same bytes
        if (setup == QStringLiteral("dangling-link")) {
            data = dir.filePath(QStringLiteral("real.csv"));
            QVERIFY(QFile::link(QStringLiteral("real.csv"), path));
        } else if (setup == QStringLiteral("link-chain")) {
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
            data = dir.filePath(QStringLiteral("sub/real.csv"));
            QVERIFY(WriteBytes(data, kPrevious));
            QVERIFY(QFile::link(QStringLiteral("real.csv"), dir.filePath(QStringLiteral("sub/b"))));
            QVERIFY(QFile::link(QStringLiteral("sub/b"), path));
        } else if (setup == QStringLiteral("hard-link")) {
            QVERIFY(WriteBytes(path, kPrevious));
            twin = dir.filePath(QStringLiteral("twin.csv"));
            QCOMPARE(::link(Native(path).constData(), Native(twin).constData()), 0);
        } else if (setup == QStringLiteral("fifo") || setup == QStringLiteral("link-to-fifo")) {
            const QString fifo =
                setup == QStringLiteral("fifo") ? path : dir.filePath(QStringLiteral("f"));
            QCOMPARE(::mkfifo(Native(fifo).constData(), 0600), 0);
            if (fifo != path) {
                QVERIFY(QFile::link(QStringLiteral("f"), path));
            }
        } else if (setup == QStringLiteral("socket")) {
            const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
            QVERIFY(s >= 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray name = Native(path);
            if (static_cast<std::size_t>(name.size()) >= sizeof address.sun_path) {
                ::close(s);
                QSKIP("the temporary folder's path is too long for a socket");
            }
            std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
            QCOMPARE(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            ::close(s);
        } else if (setup == QStringLiteral("device")) {
            // The same device as /dev/null, made here so that a fault cannot harm the real one.
            if (::mknod(Native(path).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
                QSKIP("making a device node needs root");
            }
        } else if (setup == QStringLiteral("link-loop")) {
            QVERIFY(QFile::link(QStringLiteral("q.csv"), path));
            QVERIFY(QFile::link(QStringLiteral("p.csv"), dir.filePath(QStringLiteral("q.csv"))));
        }
        const QStringList before = Entries(dir.path());
        const struct stat old = Lstat(data);

        QCOMPARE(static_cast<bool>(WriteStepRecords(path, kNewRecords)), saved);

        if (saved) {
            QCOMPARE(FileBytes(data), kNew);
            QStringList after = before;
            if (!before.contains(QFileInfo(data).fileName()) &&
                QFileInfo(data).dir() == dir.path()) {
                after << QFileInfo(data).fileName();
                after.sort();
            }
            QCOMPARE(Entries(dir.path()), after);
        } else {
            QCOMPARE(Entries(dir.path()), before);
            QCOMPARE(Lstat(data).st_mode, old.st_mode);
        }
        if (!twin.isEmpty()) {
            QCOMPARE(FileBytes(twin), kNew);
            QCOMPARE(Lstat(path).st_ino, old.st_ino);
            QCOMPARE(Lstat(twin).st_ino, old.st_ino);
        }
        if (setup != QStringLiteral("hard-link") && setup.contains(QStringLiteral("link"))) {
            QVERIFY(QFileInfo(path).isSymLink());
        }
        QCOMPARE(Entries(cache_.path() + QStringLiteral("/morva")), QStringList());
    }

    // Where a rename cannot keep the file, it is rewritten in place: on success every name
    // shows the new bytes; on any failure the old bytes are back. Either way the copy of the
    // old bytes is gone afterwards.
    void inPlaceSave_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("fault");
        QTest::newRow("hard link") << "hard-link"
                                   << "";
        QTest::newRow("hard link, file-size limit") << "hard-link"
                                                    << "size-limit";
        QTest::newRow("hard link, disk full") << "hard-link"
                                              << "disk-full";
        QTest::newRow("read-only folder") << "read-only-folder"
                                          << "";
        QTest::newRow("read-only folder, file-size limit") << "read-only-folder"
                                                           << "size-limit";
        QTest::newRow("folder out of inodes") << "no-inodes"
                                              << "";
        QTest::newRow("folder out of inodes, file-size limit") << "no-inodes"
                                                               << "size-limit";
    }
    void inPlaceSave() {
        QFETCH(QString, setup);
        QFETCH(QString, fault);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("f"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/p.csv");
        const bool root = ::geteuid() == 0;
        std::unique_ptr<ScratchMount> mount;
        if (setup == QStringLiteral("no-inodes")) {
            // The folder's own inode and the file's: nothing else can be made there.
            mount = std::make_unique<ScratchMount>(folder, QStringLiteral("size=8m,nr_inodes=2"));
            if (!mount->mounted()) {
                QSKIP("mounting a tmpfs needs root");
            }
        } else if (fault == QStringLiteral("disk-full")) {
            mount = std::make_unique<ScratchMount>(folder, QStringLiteral("size=256k"));
            if (!mount->mounted()) {
                QSKIP("mounting a tmpfs needs root");
            }
        }
        QVERIFY(WriteBytes(path, kPrevious));
        const bool asNobody = setup == QStringLiteral("read-only-folder") && root;
        if (asNobody) {
            // Let nobody reach the file and write it, and the cache folder.
            const auto all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                             QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
            QVERIFY(QFile::setPermissions(dir.path(), all));
            QVERIFY(QFile::setPermissions(cache_.path(), all));
            QCOMPARE(::chown(Native(path).constData(), 65534, 65534), 0);
        }
        QString twin;
        if (setup == QStringLiteral("hard-link")) {
            twin = folder + QStringLiteral("/twin.csv");
            QCOMPARE(::link(Native(path).constData(), Native(twin).constData()), 0);
        }
        const QStringList before = Entries(folder);
        const ino_t inode = Lstat(path).st_ino;
        if (setup == QStringLiteral("read-only-folder")) {
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner |
                                                      QFile::ReadOther | QFile::ExeOther));
        }

        const std::vector<StepRecord> records = ManySteps(50'000); // about a megabyte
        bool written = false;
        std::optional<AsNobody> nobody;
        if (asNobody) {
            nobody.emplace();
        }
        if (fault == QStringLiteral("size-limit")) {
            rlimit old{};
            QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
            rlimit small = old;
            small.rlim_cur = 64 * 1024;
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
            written = static_cast<bool>(WriteStepRecords(path, records));
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &old), 0);
        } else {
            written = static_cast<bool>(WriteStepRecords(path, records));
        }
        nobody.reset();
        QVERIFY(
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        QCOMPARE(written, fault.isEmpty());
        if (written) {
            QCOMPARE(ReadStepRecords(path), std::optional(records));
        } else {
            QCOMPARE(FileBytes(path), kPrevious);
        }
        if (!twin.isEmpty()) {
            QCOMPARE(FileBytes(twin), FileBytes(path));
        }
        QCOMPARE(Lstat(path).st_ino, inode);
        QCOMPARE(Entries(folder), before);
        QCOMPARE(Entries(cache_.path() + QStringLiteral("/morva")), QStringList());
    }

    // A save ended by SIGTERM, SIGINT or SIGHUP leaves the old file and no temporary file,
    // and the process ends as the signal would have ended it.
    void endSignalDuringSave_data() {
        QTest::addColumn<int>("sig");
        QTest::addColumn<QString>("disposition");
        QTest::addColumn<bool>("hardLinked");
        QTest::newRow("SIGTERM") << SIGTERM << "default" << false;
        QTest::newRow("SIGINT") << SIGINT << "default" << false;
        QTest::newRow("SIGHUP") << SIGHUP << "default" << false;
        QTest::newRow("SIGTERM, the program's own handler") << SIGTERM << "handler" << false;
        QTest::newRow("SIGTERM ignored: the save goes on") << SIGTERM << "ignore" << false;
        QTest::newRow("SIGTERM while rewriting in place") << SIGTERM << "default" << true;
    }
    void endSignalDuringSave() {
        QFETCH(int, sig);
        QFETCH(QString, disposition);
        QFETCH(bool, hardLinked);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.csv"));
        QVERIFY(WriteBytes(path, kPrevious));
        if (hardLinked) {
            QCOMPARE(::link(Native(path).constData(),
                            Native(dir.filePath(QStringLiteral("twin.csv"))).constData()),
                     0);
        }
        const QStringList before = Entries(dir.path());
        constexpr int kSteps = 8'000'000; // long enough a save to be caught in the middle
        const pid_t pid =
            StartHelper({QStringLiteral("save"), path, QString::number(kSteps), disposition});
        QVERIFY(pid > 0);
        // The save has begun once its temporary file or its copy of the old bytes shows.
        QElapsedTimer waited;
        waited.start();
        bool begun = false;
        while (!begun && waited.elapsed() < 60000) {
            begun = Entries(dir.path()).size() > before.size();
            if (!begun) {
                QThread::usleep(200);
            }
        }
        ::kill(pid, begun ? sig : SIGKILL);
        int status = 0;
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        QVERIFY2(begun, "the save never began");

        if (disposition == QStringLiteral("handler")) {
            QVERIFY(WIFEXITED(status));
            QCOMPARE(WEXITSTATUS(status), 42);
        } else if (disposition == QStringLiteral("ignore")) {
            QVERIFY(WIFEXITED(status));
            QCOMPARE(WEXITSTATUS(status), 0);
        } else {
            QVERIFY(WIFSIGNALED(status));
            QCOMPARE(WTERMSIG(status), sig);
        }
        QCOMPARE(Entries(dir.path()), before);
        if (hardLinked || disposition == QStringLiteral("ignore")) {
            // Rewriting in place holds the signal until the file is whole: the new one.
            const auto records = ReadStepRecords(path);
            QVERIFY(records.has_value());
            QCOMPARE(records->size(), std::size_t{kSteps});
        } else {
            QCOMPARE(FileBytes(path), kPrevious);
        }
    }

    // Memory stays at the records plus a fixed buffer whatever a line's length; measured in
    // a process of its own, whose peak resident memory nothing else has raised.
    void readMemoryIsBoundedByTheRecords_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("fill");
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<long>("records");
        QTest::newRow("one line, no line end")
            << QByteArray() << QByteArray("x") << QByteArray() << -1L;
        QTest::newRow("a header that never ends")
            << QByteArray() << QByteArray("H") << QByteArray("\r\n1,500,500,120,240\r\n") << 1L;
        QTest::newRow("a field of leading zeros, no line end")
            << kHeader + "\r\n1,500,500,120," << QByteArray("0") << QByteArray("7") << 1L;
        QTest::newRow("a data line that runs on")
            << kHeader + "\r\n1,500,500,120,240" << QByteArray("5") << QByteArray() << -1L;
        // Short bad lines: a reader that sized its result by the lines before parsing any
        // would make room for 22 million records.
        QTest::newRow("64 MiB of lines \"1\"") << kHeader + "\r\n"
                                               << QByteArray("1\r\n") << QByteArray() << -1L;
    }
    void readMemoryIsBoundedByTheRecords() {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, fill);
        QFETCH(QByteArray, tail);
        QFETCH(long, records);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("long.csv"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(head);
            const QByteArray block = fill.repeated((1 << 20) / fill.size());
            for (int i = 0; i < 64; ++i) {
                QCOMPARE(f.write(block), block.size());
            }
            f.write(tail);
        }
        long before = 0;
        long after = 0;
        long read = 0;
        QVERIFY(HelperRead(path, before, after, read));
        QCOMPARE(read, records);
        // A reader that held the line would need its 64 MiB at the least.
        QVERIFY2(after - before < 16 * 1024,
                 qPrintable(QStringLiteral("peak grew by %1 KiB").arg(after - before)));
    }
};

QTEST_GUILESS_MAIN(TestProblemFileFaults)
#include "tst_problem_file_faults.moc"
