// Save and Save As when the disk lets them down: a full or too small file system, the
// file-size limit, a read-only mount or folder, a missing folder, a folder where the file
// was. Each must keep the old file byte for byte, leave no temporary file, and leave the
// document as it stood (the current step committed), through the document and through the
// main window's menu; once the fault is gone the same command saves every step.
#include "editor_fixture.h"
#include "problem/problem_file.h"
#include "support/editor_state.h"
#include "support/failing_sync.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>
#include <system_error>
#include <unistd.h>

using namespace Qt::StringLiterals;

using namespace morva;

namespace {

enum class Fault {
    FullFileSystem,
    TooSmallFileSystem,
    FileSizeLimit,
    ReadOnlyMount,
    ReadOnlyFolder,
    MissingFolder,
    FolderAsTarget,
};

enum class Via { Document, Menu };

} // namespace

Q_DECLARE_METATYPE(morva::test::SyncFault)

namespace {

// What the editor says of each fault.
QString Cause(Fault fault) {
    switch (fault) {
    case Fault::FullFileSystem:
    case Fault::TooSmallFileSystem:
        return QStringLiteral("ディスクの空き容量が足りません。");
    case Fault::FileSizeLimit:
        // No words of its own: the system's.
        return QString::fromLocal8Bit(std::generic_category().message(EFBIG));
    case Fault::ReadOnlyMount:
        return QStringLiteral("保存先は読み取り専用のファイルシステムです。");
    case Fault::ReadOnlyFolder:
        return QStringLiteral("保存先に書き込む権限がありません。");
    case Fault::MissingFolder:
        return QStringLiteral("保存先のフォルダーが見つかりません。");
    case Fault::FolderAsTarget:
        return QStringLiteral("保存先が通常のファイルではありません。");
    }
    return {};
}

constexpr uid_t kNobody = 65534;
constexpr const char* kSmallTmpfs = "size=64k,mode=0755";

std::vector<StepRecord> ThreeSteps() {
    return {StepRecord{0, 600, 700, 300, 200}, StepRecord{2, 800, 900, 500, 400},
            StepRecord{4, 1000, 1100, 700, 600}};
}

// Every regular file below a folder, hidden ones included.
QStringList FilesBelow(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files << it.next();
    }
    return files;
}

} // namespace

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Via)

class TestSaveFaults : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> work;
    QString disk;  // the folder the fault is in: a small file system of its own if mounted
    QString home;  // a sound folder: the current file of a Save As lives here
    QString cache; // where a writer may keep a copy of the old bytes
    bool mounted = false;
    rlimit oldLimit{};
    bool limited = false;
    void (*oldHandler)(int) = SIG_DFL;

    std::unique_ptr<Editor> editor;
    std::unique_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<Module1> doc;

    Module1& Doc() { return editor ? editor->module : *doc; }
    ScriptedDialogs& Boxes() { return editor ? editor->dialogs : *dialogs; }
    QString ShownCaption() { return editor ? editor->frmMain.windowTitle() : doc->Caption(); }

    void Make(Via via) {
        if (via == Via::Menu) {
            editor = std::make_unique<Editor>();
            return;
        }
        dialogs = std::make_unique<ScriptedDialogs>(kApplicationTitle);
        doc = std::make_unique<Module1>(*dialogs);
        doc->EndProcess = [] {};
        doc->NewProblem();
    }

    void RunSave(bool saveAs, const QString& target, Via via) {
        if (saveAs) {
            Boxes().fileAnswers.push_back(target);
        }
        if (via == Via::Menu) {
            editor->Action(saveAs ? "mnuSaveAs" : "mnuSave")->trigger();
        } else if (saveAs) {
            Doc().SaveAs();
        } else {
            Doc().Save();
        }
        QVERIFY(Boxes().fileAnswers.empty());
    }

    // A tmpfs of its own at disk; false when this process may not mount.
    bool MountDisk(const char* options) {
        if (::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, options) != 0) {
            return false;
        }
        mounted = true;
        return true;
    }
    bool RemountDisk(unsigned long flags, const char* options) {
        return ::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", MS_REMOUNT | flags,
                       options) == 0;
    }

    void SetFileSizeLimit(rlim_t bytes) {
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &oldLimit), 0);
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = oldLimit;
        limit.rlim_cur = bytes;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        limited = true;
    }
    void LiftFileSizeLimit() {
        if (limited) {
            ::setrlimit(RLIMIT_FSIZE, &oldLimit);
            std::signal(SIGXFSZ, oldHandler);
            limited = false;
        }
    }

    // Fills the file system until not one more byte fits.
    void Fill(const QString& path) {
        QFile filler(path);
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();
        QFile one(path);
        QVERIFY(one.open(QIODevice::Append));
        one.write("x", 1);
        QVERIFY(!one.flush());
    }

    // Steps enough to make a file of many kilobytes.
    void Grow(int steps) {
        for (int i = 0; i < steps; ++i) {
            Doc().Next();
        }
        Doc().Shape().SetLeft(662.5f);
        Doc().Shape().SetHeight(1234.75f);
    }

private slots:
    void init() {
        work = std::make_unique<QTemporaryDir>();
        QVERIFY(work->isValid());
        disk = work->filePath(u"disk"_s);
        home = work->filePath(u"home"_s);
        cache = work->filePath(u"cache"_s);
        QVERIFY(QDir().mkpath(disk) && QDir().mkpath(home) && QDir().mkpath(cache));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
    }

    // The bytes written, and then fsync or close says they never reached the disk: through
    // the menu, the save tells so and keeps the old file, the caption and the document.
    void aSaveThatNeverReachesTheDisk_data() {
        QTest::addColumn<morva::test::SyncFault>("fault");
        QTest::newRow("fsync") << morva::test::SyncFault::Fsync;
        QTest::newRow("close") << morva::test::SyncFault::Close;
    }
    void aSaveThatNeverReachesTheDisk() {
        QFETCH(morva::test::SyncFault, fault);
        const QString target = disk + u"/problem.csv"_s;
        QVERIFY(WriteStepRecords(target, ThreeSteps()));
        const QByteArray oldBytes = FileBytes(target);
        Make(Via::Menu);
        QVERIFY(Doc().OpenFile(target));
        Grow(400);
        const QStringList entries = Entries(disk);
        EditorState committed = EditorState::Of(Doc());
        committed.records[static_cast<std::size_t>(committed.current - 1)] =
            StepStore::RecordOf(Doc().Shape());
        morva::test::SetSyncFault(fault);
        RunSave(false, target, Via::Menu);
        morva::test::SetSyncFault(morva::test::SyncFault::None);
        QCOMPARE(FileBytes(target), oldBytes);
        QCOMPARE(Entries(disk), entries);
        QCOMPARE(EditorState::Of(Doc()), committed);
        QCOMPARE(ShownCaption(), CaptionFor(target));
        QCOMPARE(Boxes().messages.size(), 1u);
        QCOMPARE(Boxes().messages.front().icon, MessageIcon::Warning);
        QCOMPARE(Boxes().messages.front().text,
                 u"「problem.csv」を保存できませんでした。\r\n\r\n"_s +
                     QString::fromLocal8Bit(std::generic_category().message(EIO)));
        // With the disk sound again, the same command saves.
        RunSave(false, target, Via::Menu);
        QCOMPARE(ReadStepRecords(target), std::optional(committed.records));
    }

    void cleanup() {
        morva::test::SetSyncFault(morva::test::SyncFault::None);
        // A check that failed while the save ran as nobody left the identity behind.
        if (::getuid() == 0 && ::geteuid() != 0 && ::seteuid(0) != 0) {
            qFatal("cannot take back the root identity");
        }
        LiftFileSizeLimit();
        editor.reset();
        doc.reset();
        dialogs.reset();
        QFile(disk).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (mounted) {
            ::umount2(QFile::encodeName(disk).constData(), MNT_DETACH);
            mounted = false;
        }
        work.reset();
        qunsetenv("XDG_CACHE_HOME");
    }

    void failedSaveKeepsEverything_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("saveAs");
        QTest::addColumn<Via>("via");
        QTest::addColumn<bool>("throughLink");
        const std::pair<const char*, Fault> faults[] = {
            {"full file system", Fault::FullFileSystem},
            {"file system too small", Fault::TooSmallFileSystem},
            {"file-size limit", Fault::FileSizeLimit},
            {"read-only mount", Fault::ReadOnlyMount},
            {"read-only folder", Fault::ReadOnlyFolder},
            {"missing folder", Fault::MissingFolder},
            {"folder as target", Fault::FolderAsTarget},
        };
        for (const auto& [name, fault] : faults) {
            for (bool saveAs : {false, true}) {
                for (Via via : {Via::Document, Via::Menu}) {
                    const QByteArray row = QByteArray(name) + (saveAs ? ", save as" : ", save") +
                                           (via == Via::Menu ? ", menu" : "");
                    QTest::newRow(row.constData()) << fault << saveAs << via << false;
                }
                // The problem's path is a link to the file on the faulty disk.
                if (fault != Fault::FileSizeLimit) {
                    const QByteArray row =
                        QByteArray(name) + (saveAs ? ", save as" : ", save") + ", through a link";
                    QTest::newRow(row.constData()) << fault << saveAs << Via::Document << true;
                }
            }
        }
    }

    void failedSaveKeepsEverything() {
        QFETCH(Fault, fault);
        QFETCH(bool, saveAs);
        QFETCH(Via, via);
        QFETCH(bool, throughLink);
        bool asNobody = false;

        const bool onMount = fault == Fault::FullFileSystem || fault == Fault::TooSmallFileSystem ||
                             fault == Fault::ReadOnlyMount;
        if (onMount && !MountDisk(kSmallTmpfs)) {
            QSKIP("this process may not mount a file system");
        }
        // Missing folder: the target's folder is there while the problem is opened, gone at
        // the save.
        const QString folder = fault == Fault::MissingFolder ? disk + u"/gone"_s : disk;
        QVERIFY(QDir().mkpath(folder));
        const QString target = folder + u"/problem.csv"_s;
        QVERIFY(WriteStepRecords(target, ThreeSteps()));
        const QByteArray oldBytes = FileBytes(target);
        QVERIFY(WriteBytes(disk + u"/neighbour.csv"_s, "not ours"));
        // The name the user picks: the file itself, or a link to it in a sound folder.
        const QString named = throughLink ? home + u"/link.csv"_s : target;
        if (throughLink) {
            QVERIFY(QFile::link(target, named));
        }

        Make(via);
        // Save writes to the file the problem came from; Save As starts from another file.
        const QString current = saveAs ? home + u"/current.csv"_s : named;
        if (saveAs) {
            QVERIFY(WriteStepRecords(current, ThreeSteps()));
        }
        QVERIFY(Doc().OpenFile(current));
        const QByteArray currentBytes = FileBytes(current);
        Grow(fault == Fault::TooSmallFileSystem ? 4000 : 400);

        switch (fault) {
        case Fault::FullFileSystem:
            Fill(disk + u"/filler"_s);
            break;
        case Fault::TooSmallFileSystem:
        case Fault::MissingFolder:
        case Fault::FolderAsTarget:
            break;
        case Fault::FileSizeLimit:
            SetFileSizeLimit(4096);
            break;
        case Fault::ReadOnlyMount:
            QVERIFY(RemountDisk(MS_RDONLY, kSmallTmpfs));
            break;
        case Fault::ReadOnlyFolder:
            QVERIFY(QFile(target).setPermissions(QFile::ReadOwner | QFile::ReadGroup));
            QVERIFY(QFile(disk).setPermissions(QFile::ReadOwner | QFile::ExeOwner));
            // Root writes through any permission: the save runs as nobody instead.
            if (::geteuid() == 0) {
                QVERIFY(QFile(work->path())
                            .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                            QFile::ExeGroup | QFile::ExeOther));
                QVERIFY(QFile(disk).setPermissions(QFile::ReadOwner | QFile::ExeOwner |
                                                   QFile::ReadOther | QFile::ExeOther));
                QVERIFY(QFile(target).setPermissions(QFile::ReadOwner | QFile::ReadOther));
                asNobody = true;
            }
            break;
        }
        if (fault == Fault::MissingFolder) {
            QVERIFY(QDir(folder).removeRecursively());
        }
        if (fault == Fault::FolderAsTarget) {
            QVERIFY(QFile::remove(target));
            QVERIFY(QDir().mkdir(target));
            QVERIFY(WriteBytes(target + u"/inside.csv"_s, "inside"));
        }
        const QStringList entries = Entries(disk);
        const QStringList targetEntries = Entries(target);
        const QStringList homeEntries = Entries(home);

        const EditorState before = EditorState::Of(Doc());
        EditorState committed = before;
        committed.records[static_cast<std::size_t>(before.current - 1)] =
            StepStore::RecordOf(Doc().Shape());
        if (asNobody && ::seteuid(kNobody) != 0) {
            QSKIP("this process may not take another user's identity");
        }
        if (!asNobody && fault == Fault::ReadOnlyFolder &&
            ::access(QFile::encodeName(disk).constData(), W_OK) == 0) {
            QSKIP("this process writes through a read-only folder");
        }
        RunSave(saveAs, named, via);
        if (asNobody) {
            QCOMPARE(::seteuid(0), 0);
        }
        LiftFileSizeLimit();

        if (throughLink) {
            QVERIFY(QFileInfo(named).isSymLink());
            QCOMPARE(QFileInfo(named).symLinkTarget(), target);
            QCOMPARE(Entries(home), homeEntries);
        }
        // The disk: the old file whole, nothing new beside it, no copy left anywhere.
        switch (fault) {
        case Fault::MissingFolder:
            QVERIFY(!QFileInfo::exists(folder));
            break;
        case Fault::FolderAsTarget:
            QVERIFY(QFileInfo(target).isDir());
            QCOMPARE(Entries(target), targetEntries);
            QCOMPARE(FileBytes(target + u"/inside.csv"_s), QByteArray("inside"));
            break;
        default:
            QCOMPARE(FileBytes(target), oldBytes);
            break;
        }
        QCOMPARE(Entries(disk), entries);
        QCOMPARE(FileBytes(disk + u"/neighbour.csv"_s), QByteArray("not ours"));
        if (saveAs) {
            QCOMPARE(FileBytes(current), currentBytes);
        }
        QCOMPARE(FilesBelow(cache), QStringList());

        // The document: as it stood, the current step committed, the file and caption kept.
        QCOMPARE(EditorState::Of(Doc()), committed);
        QCOMPARE(Doc().Store().CurrentFilePath(), current);
        QCOMPARE(ShownCaption(), CaptionFor(current));
        QCOMPARE(Doc().StatusText(), before.status);
        // One box says so: the name the user gave and the cause in plain words.
        QCOMPARE(Boxes().messages.size(), 1u);
        const MessageBoxRequest& told = Boxes().messages.front();
        QCOMPARE(told.icon, MessageIcon::Warning);
        QCOMPARE(told.buttons, MessageButtons::Ok);
        QCOMPARE(told.title, u"MORVA Editor"_s);
        QCOMPARE(told.text, u"「"_s + QFileInfo(named).fileName() +
                                u"」を保存できませんでした。\r\n\r\n"_s + Cause(fault));

        // The fault gone, the same command saves every step.
        switch (fault) {
        case Fault::FullFileSystem:
            QVERIFY(QFile::remove(disk + u"/filler"_s));
            break;
        case Fault::TooSmallFileSystem:
            QVERIFY(RemountDisk(0, "size=4m"));
            break;
        case Fault::FileSizeLimit:
            break;
        case Fault::ReadOnlyMount:
            QVERIFY(RemountDisk(0, kSmallTmpfs));
            break;
        case Fault::ReadOnlyFolder:
            QVERIFY(
                QFile(disk).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            QVERIFY(QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner));
            break;
        case Fault::MissingFolder:
            QVERIFY(QDir().mkpath(folder));
            break;
        case Fault::FolderAsTarget:
            QVERIFY(QDir(target).removeRecursively());
            break;
        }
        RunSave(saveAs, named, via);
        const std::optional<std::vector<StepRecord>> saved = ReadStepRecords(target);
        QVERIFY(saved.has_value());
        QVERIFY(*saved == committed.records);
        QCOMPARE(Doc().Store().CurrentFilePath(), named);
        QCOMPARE(ShownCaption(), CaptionFor(named));
        QCOMPARE(QFileInfo(named).isSymLink(), throughLink);
        QCOMPARE(FilesBelow(cache), QStringList());
    }
};

QTEST_MAIN(TestSaveFaults)
#include "tst_editor_save_faults.moc"
