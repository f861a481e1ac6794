// The document when the system has no memory left for a command: the command is refused
// with a message and the problem stays whole. Its own process, since the limit and the
// failing allocations hold for all.
#include "editor/module1.h"
#include "support/failing_new.h"
#include "support/scripted_dialogs.h"

#include <QFile>
#include <QtTest>
#include <new>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

using namespace morva;

namespace {

// The process's address space now, in bytes.
std::uint64_t AddressSpace() {
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:")) {
            return line.mid(7).trimmed().split(' ').front().toULongLong() * 1024;
        }
    }
    return 0;
}

// Lets the address space grow by at most room bytes for as long as it lives.
class AddressLimit {
public:
    explicit AddressLimit(std::uint64_t room) {
        getrlimit(RLIMIT_AS, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = AddressSpace() + room;
        set_ = setrlimit(RLIMIT_AS, &limit) == 0;
    }
    ~AddressLimit() { setrlimit(RLIMIT_AS, &saved_); }
    AddressLimit(const AddressLimit&) = delete;
    AddressLimit& operator=(const AddressLimit&) = delete;
    bool Set() const { return set_; }

private:
    rlimit saved_{};
    bool set_ = false;
};

StepRecord Numbered(int i) {
    return StepRecord{i % 6, 500 + i % 4000, 600 + i % 4000, i % 3000, i % 2000};
}

} // namespace

class TestEditorMemory : public QObject {
    Q_OBJECT

private slots:
    // The store grows by a block, never by a second copy of the problem: Next on a problem
    // of 80 MB goes on with far less than that to spare.
    void nextPastTheLastStepOfALargeProblemNeedsLittleRoom() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the address sanitizer's shadow memory does not live under an address limit");
#endif
        ScriptedDialogs dialogs(kApplicationTitle);
        Module1 doc(dialogs);
        doc.EndProcess = [] {};
        // As a large file leaves it.
        constexpr std::int32_t kSteps = 1 << 22;
        std::vector<StepRecord> records(kSteps, StepRecord{1, 500, 500, 240, 120});
        records.shrink_to_fit();
        doc.Store().ReplaceSteps(std::move(records));
        {
            AddressLimit limit(std::uint64_t{48} << 20);
            QVERIFY(limit.Set());
            doc.Next();
        }
        QVERIFY(dialogs.messages.empty());
        QCOMPARE(doc.Store().StepCount(), kSteps + 1);
        QCOMPARE(doc.Store().CurrentStep(), kSteps + 1);
        QVERIFY(doc.CanUndo());
    }

    // No room for the block that one more step needs: Next is refused aloud and the problem
    // stays as it was.
    void nextPastTheLastStepWithNoRoom() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the address sanitizer keeps operator new to itself");
#endif
        ScriptedDialogs dialogs(kApplicationTitle);
        Module1 doc(dialogs);
        doc.EndProcess = [] {};
        // A read's array and, after it, a full block of the store's own.
        constexpr int kSteps = 2 * StepStore::kBlockRecords;
        std::vector<StepRecord> records;
        for (int i = 1; i <= StepStore::kBlockRecords; ++i) {
            records.push_back(Numbered(i));
        }
        doc.Store().ReplaceSteps(std::move(records));
        const StepRecord last{2, 700, 800, 300, 400};
        for (int i = StepStore::kBlockRecords + 1; i <= kSteps; ++i) {
            doc.Store().AppendStep();
            doc.Store().SetRecord(i, i == kSteps ? last : Numbered(i));
        }
        // Standing on the last step with an edit not yet committed.
        doc.Store().SetCurrentStep(kSteps);
        PlainLiveShape live;
        doc.Store().LoadStepIntoLiveShape(live);
        live.SetLeft(1000.5f);
        doc.RestoreStep(kSteps, last, live);

        // The smallest new block the store makes.
        test::FailAllocation(0, 16 * sizeof(StepRecord));
        doc.Next();
        QVERIFY(test::AllocationFailed());
        QCOMPARE(dialogs.messages.size(), 1u);
        QCOMPARE(dialogs.messages.front().icon, MessageIcon::Exclamation);
        QCOMPARE(dialogs.messages.front().text,
                 u"メモリが足りないため、この操作を行えませんでした。"_s);
        // The problem as it stood, the step left committed as any move commits it.
        QCOMPARE(doc.Store().StepCount(), kSteps);
        QCOMPARE(doc.Store().CurrentStep(), kSteps);
        for (int i = 1; i < kSteps; ++i) {
            QVERIFY2(doc.Store().Record(i) == Numbered(i), qPrintable(QString::number(i)));
        }
        QCOMPARE(doc.Store().Record(kSteps), (StepRecord{2, 700, 800, 300, 1000}));
        QCOMPARE(doc.Shape().Left(), 1000.5f);
        QVERIFY(!doc.CanUndo());
        QCOMPARE(doc.StatusText(), u"現在のステップ：8192 / 最大ステップ：8192"_s);
        // With room again, the same command goes on.
        doc.Next();
        QCOMPARE(doc.Store().StepCount(), kSteps + 1);
        QCOMPARE(doc.Store().CurrentStep(), kSteps + 1);
        QVERIFY(doc.CanUndo());
    }
};

QTEST_MAIN(TestEditorMemory)
#include "tst_editor_memory.moc"
