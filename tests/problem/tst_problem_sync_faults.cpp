// A save whose bytes never reach the disk: fsync or close report the error after every byte
// was written. The save fails with the cause, the old bytes stay and no temporary file is left.
#include "problem/problem_file.h"
#include "support/failing_sync.h"
#include "support/file_bytes.h"

#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <unistd.h>

using namespace Qt::StringLiterals;

using namespace morva;
using morva::test::SyncFault;

Q_DECLARE_METATYPE(morva::test::SyncFault)

namespace {

std::vector<StepRecord> Steps(int n) {
    std::vector<StepRecord> records;
    for (int i = 0; i < n; ++i) {
        records.push_back(StepRecord{i % 6, 500 + i, 600 + i, 240 + i, 120 + i});
    }
    return records;
}

} // namespace

class TestSyncFaults : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { morva::test::SetSyncFault(SyncFault::None); }

    void saveFailsAndKeepsTheOldFile_data() {
        QTest::addColumn<SyncFault>("fault");
        QTest::addColumn<QString>("target"); // new, old (replaced by rename), linked (in place)
        QTest::addColumn<bool>("saved");
        for (const auto& [name, fault] :
             {std::pair{"fsync", SyncFault::Fsync}, std::pair{"close", SyncFault::Close}}) {
            for (const char* target : {"new", "old", "linked"}) {
                // In place, the bytes are on disk once fsync returns: a close after it has
                // nothing left to lose.
                const bool saved = fault == SyncFault::Close && QByteArray(target) == "linked";
                QTest::newRow(QByteArray(name).append(", ").append(target).constData())
                    << fault << QString::fromLatin1(target) << saved;
            }
        }
    }
    void saveFailsAndKeepsTheOldFile() {
        QFETCH(SyncFault, fault);
        QFETCH(QString, target);
        QFETCH(bool, saved);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(u"p.csv"_s);
        const QByteArray old = "Shape,ShapeHeight,ShapeWidth,ShapeLeft,ShapeTop\r\n1,5,5,5,5\r\n";
        if (target != u"new"_s) {
            QVERIFY(WriteBytes(path, old));
        }
        if (target == u"linked"_s) {
            QCOMPARE(::link(QFile::encodeName(path).constData(),
                            QFile::encodeName(dir.filePath(u"second name.csv"_s)).constData()),
                     0);
        }
        const QStringList before = Entries(dir.path());
        const std::vector<StepRecord> records = Steps(70'000); // more than one chunk of lines

        morva::test::SetSyncFault(fault);
        const WriteResult result = WriteStepRecords(path, records);
        morva::test::SetSyncFault(SyncFault::None);

        QCOMPARE(static_cast<bool>(result), saved);
        QCOMPARE(Entries(dir.path()), before.isEmpty() && saved ? QStringList{u"p.csv"_s} : before);
        if (saved) {
            QCOMPARE(ReadStepRecords(path), std::optional(records));
            return;
        }
        QVERIFY(!result.notAFile);
        QCOMPARE(result.error.value(), EIO);
        QCOMPARE(target == u"new"_s ? QFile::exists(path) : FileBytes(path) == old,
                 target != u"new"_s);
    }
};

QTEST_GUILESS_MAIN(TestSyncFaults)
#include "tst_problem_sync_faults.moc"
