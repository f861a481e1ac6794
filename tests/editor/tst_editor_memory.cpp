// The document when the system has no memory left for a command: the command is refused
// with a message and the problem stays whole. Its own process, since the limit holds for all.
#include "editor/module1.h"
#include "support/scripted_dialogs.h"

#include <QFile>
#include <QtTest>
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

} // namespace

class TestEditorMemory : public QObject {
    Q_OBJECT

private slots:
    void nextPastTheLastStepWithNoRoom() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the address sanitizer's shadow memory does not live under an address limit");
#endif
        ScriptedDialogs dialogs(kApplicationTitle);
        Module1 doc(dialogs);
        doc.EndProcess = [] {};
        // As a large file leaves it: the records fill their block, so one more step needs a
        // new block twice as large.
        constexpr std::int32_t kSteps = 1 << 22;
        std::vector<StepRecord> records(kSteps, StepRecord{1, 500, 500, 240, 120});
        const StepRecord last{2, 700, 800, 300, 400};
        records.back() = last;
        records.shrink_to_fit();
        doc.Store().ReplaceSteps(std::move(records));
        // Standing on the last step with an edit not yet committed.
        PlainLiveShape live;
        doc.Store().LoadStepIntoLiveShape(live);
        live.SetLeft(1000.5f);
        doc.RestoreStep(kSteps, last, live);
        {
            AddressLimit limit(std::uint64_t{48} << 20);
            QVERIFY(limit.Set());
            doc.Next();
        }
        QCOMPARE(dialogs.messages.size(), 1u);
        QCOMPARE(dialogs.messages.front().icon, MessageIcon::Exclamation);
        QCOMPARE(dialogs.messages.front().text,
                 u"メモリが足りないため、この操作を行えませんでした。"_s);
        // The problem as it stood, the step left committed as any move commits it.
        QCOMPARE(doc.Store().StepCount(), kSteps);
        QCOMPARE(doc.Store().CurrentStep(), kSteps);
        QCOMPARE(doc.Store().Record(kSteps), (StepRecord{2, 700, 800, 300, 1000}));
        QCOMPARE(doc.Shape().Left(), 1000.5f);
        QVERIFY(!doc.CanUndo());
        QCOMPARE(doc.StatusText(), u"現在のステップ：4194304 / 最大ステップ：4194304"_s);
        // With room again, the same command goes on.
        doc.Next();
        QCOMPARE(doc.Store().StepCount(), kSteps + 1);
        QCOMPARE(doc.Store().CurrentStep(), kSteps + 1);
        QVERIFY(doc.CanUndo());
    }
};

QTEST_MAIN(TestEditorMemory)
#include "tst_editor_memory.moc"
