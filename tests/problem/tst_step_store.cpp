/*
 * Checks StepStore against results worked out without it: literal records, a plain vector put
 * through the same edits, the bytes of a save from one array, and the store as it stood before a
 * failed allocation. Each test fills a store by ResetStore or ReplaceSteps, edits it, then
 * compares the count, the current step or the records. Step numbers start at 1 and vector indexes
 * at 0, so a step loses 1 on its way into a vector. A new store has no steps, so a commit comes
 * only after one of those two calls.
 */
#include "problem/live_shape.h"
#include "problem/problem_file.h"
#include "problem/step_store.h"
#include "support/failing_new.h"
#include "support/file_bytes.h"
#include "support/store_records.h"

#include <QTemporaryDir>
#include <QtTest>
#include <limits>
#include <new>
#include <random>

using namespace morva;

Q_DECLARE_METATYPE(morva::StepRecord)

namespace {

// Remembers the order in which properties were set.
class RecordingShape final : public LiveShape {
public:
    PlainLiveShape values;
    QStringList sets;

    std::int16_t Shape() const override { return values.Shape(); }
    float Height() const override { return values.Height(); }
    float Width() const override { return values.Width(); }
    float Top() const override { return values.Top(); }
    float Left() const override { return values.Left(); }
    void SetShape(std::int16_t v) override {
        sets << QStringLiteral("Shape");
        values.SetShape(v);
    }
    void SetHeight(float v) override {
        sets << QStringLiteral("Height");
        values.SetHeight(v);
    }
    void SetWidth(float v) override {
        sets << QStringLiteral("Width");
        values.SetWidth(v);
    }
    void SetTop(float v) override {
        sets << QStringLiteral("Top");
        values.SetTop(v);
    }
    void SetLeft(float v) override {
        sets << QStringLiteral("Left");
        values.SetLeft(v);
    }
};

// Five plain ints in the order kind, height, width, top, left: a swapped pair still compiles, so
// keep to that order, with top before left.
StepRecord Rec(int kind, int height, int width, int top, int left) {
    return StepRecord{kind, height, width, top, left};
}

// Steps 1..n whose Kind is the step number, easy to follow through a removal.
std::vector<StepRecord> Numbered(int n) {
    std::vector<StepRecord> records;
    for (int i = 1; i <= n; ++i) {
        records.push_back(Rec(i, 100 * i, 100 * i, 10 * i, 10 * i));
    }
    return records;
}

QList<int> Kinds(const StepStore& store) {
    QList<int> kinds;
    for (const StepRecord& r : AllRecords(store)) {
        kinds << r.Kind;
    }
    return kinds;
}

constexpr int kBlock = StepStore::kBlockRecords;

StepRecord RandomRecord(std::mt19937& random) {
    std::uniform_int_distribution<int> any(-100000, 100000);
    std::uniform_int_distribution<int> size(0, 100000);
    return Rec(std::uniform_int_distribution<int>(0, 5)(random), size(random), size(random),
               any(random), any(random));
}

std::vector<StepRecord> RandomRecords(std::mt19937& random, int n) {
    std::vector<StepRecord> records;
    for (int i = 0; i < n; ++i) {
        records.push_back(RandomRecord(random));
    }
    return records;
}

// The 0-based index where each piece begins.
std::vector<int> PieceStarts(const StepStore& store) {
    std::vector<int> starts;
    int at = 0;
    for (const std::span<const StepRecord> piece : store.Pieces()) {
        starts.push_back(at);
        at += static_cast<int>(piece.size());
    }
    return starts;
}

// A step number in 1..limit where a layout goes wrong first: either end, beside a piece's
// edge, or anywhere.
int PickStep(std::mt19937& random, const StepStore& store, int limit) {
    // Each case has a quarter of the draws. The limit must be at least 1, and the store must have
    // a piece for the edge draw to index.
    switch (std::uniform_int_distribution<int>(0, 3)(random)) {
    case 0:
        return 1;
    case 1:
        return limit;
    case 2: {
        const std::vector<int> starts = PieceStarts(store);
        const int edge =
            starts[std::uniform_int_distribution<std::size_t>(0, starts.size() - 1)(random)];
        // A 0-based start is also the 1-based number of the step before it. With a piece starting
        // at 40, the draw gives step 40, the last of the piece before, 41, its own first, or 42.
        // The clamp turns the 0 that the first piece can give into 1, and holds a step past the
        // end to the limit.
        const int step = edge + std::uniform_int_distribution<int>(0, 2)(random);
        return std::clamp(step, 1, limit);
    }
    default:
        return std::uniform_int_distribution<int>(1, limit)(random);
    }
}

QString Where(int step, int operation) {
    return QStringLiteral("step %1 after operation %2").arg(step).arg(operation);
}

// Stores where an edit needs new memory: a read's array, with a full block of the store's
// own after it.
StepStore ReadThenFull(std::mt19937& random) {
    StepStore store;
    store.ReplaceSteps(RandomRecords(random, 3 * kBlock));
    for (int i = 0; i < kBlock; ++i) {
        store.AppendStep();
    }
    // ReplaceSteps leaves the store on step 3 * kBlock and the appends keep it there. Step 5 is
    // none of the places where the tests insert, so an insert that moved the current step and then
    // failed would show.
    store.SetCurrentStep(5);
    return store;
}

} // namespace

// A slot ending in _data supplies the rows of the test it is named after. Each row runs that test
// afresh, with its own store.
class TestStepStore : public QObject {
    Q_OBJECT

private slots:
    // A half goes to the even neighbour: 662.5 lies between 662 and 663 and gives 662, while 663.5
    // gives 664.
    void commitRoundsHalvesToEven_data() {
        QTest::addColumn<float>("live");
        QTest::addColumn<int>("stored");
        QTest::newRow("662.5") << 662.5f << 662;
        QTest::newRow("663.5") << 663.5f << 664;
        QTest::newRow("-0.5") << -0.5f << 0;
        QTest::newRow("-1.5") << -1.5f << -2;
        QTest::newRow("2.5") << 2.5f << 2;
        QTest::newRow("0.4999") << 0.4999f << 0;
        QTest::newRow("-247.5 (a drag to the corner)") << -247.5f << -248;
        QTest::newRow("2^24") << 16777216.0f << 16777216;
        // Converting a float outside int's range is undefined in C++, so the limit has to be
        // applied before the conversion and not after it.
        QTest::newRow("beyond 32 bits saturates") << 1e12f << std::numeric_limits<int>::max();
        QTest::newRow("below 32 bits saturates") << -1e12f << std::numeric_limits<int>::min();
        // NaN compares false with any bound, so a range check alone does not settle it; the stored
        // value is 0.
        QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN() << 0;
    }
    void commitRoundsHalvesToEven() {
        QFETCH(float, live);
        QFETCH(int, stored);
        StepStore store;
        store.ResetStore();
        PlainLiveShape shape;
        shape.SetShape(3);
        shape.SetHeight(live);
        shape.SetWidth(live);
        shape.SetTop(live);
        shape.SetLeft(live);
        store.CommitLiveShape(shape);
        QCOMPARE(store.Record(1), Rec(3, stored, stored, stored, stored));
    }

    // Presets set the position first and the shape last, unlike a load, which starts with the
    // shape. The commit then shows which values were set: 500 by 500 for a new problem and 675 by
    // 675 for a blank step, both at top 240, left 120.
    void presetsSetTopLeftHeightWidthShape() {
        RecordingShape shape;
        const QStringList order{QStringLiteral("Top"), QStringLiteral("Left"),
                                QStringLiteral("Height"), QStringLiteral("Width"),
                                QStringLiteral("Shape")};
        NewProblemShape(shape);
        QCOMPARE(shape.sets, order);
        StepStore store;
        store.ResetStore();
        store.CommitLiveShape(shape);
        QCOMPARE(store.Record(1), Rec(1, 500, 500, 240, 120));

        shape.sets.clear();
        BlankStepShape(shape);
        QCOMPARE(shape.sets, order);
        store.CommitLiveShape(shape);
        QCOMPARE(store.Record(1), Rec(1, 675, 675, 240, 120));
    }

    void loadSetsShapeHeightWidthTopLeftAndCommitGivesItBack_data() {
        QTest::addColumn<StepRecord>("record");
        // Row values stay within 2^24 on either side, where an int survives the trip through a
        // float unchanged. The next one up, 16777217, has no float of its own, so the exact
        // comparison could not hold for it.
        QTest::newRow("ordinary") << Rec(4, 1234, 2345, 777, 333);
        QTest::newRow("negative position") << Rec(0, 500, 500, -250, -1);
        QTest::newRow("2^24 either side") << Rec(5, 16777216, 0, -16777216, 16777216);
    }
    void loadSetsShapeHeightWidthTopLeftAndCommitGivesItBack() {
        QFETCH(StepRecord, record);
        StepStore store;
        store.ReplaceSteps({record});
        RecordingShape shape;
        store.LoadStepIntoLiveShape(shape);
        QCOMPARE(shape.sets, (QStringList{QStringLiteral("Shape"), QStringLiteral("Height"),
                                          QStringLiteral("Width"), QStringLiteral("Top"),
                                          QStringLiteral("Left")}));
        store.CommitLiveShape(shape);
        QCOMPARE(store.Record(1), record);
    }

    void resetGivesOneZeroedStepAndKeepsThePath() {
        StepStore store;
        QCOMPARE(store.StepCount(), 0);
        QCOMPARE(store.CurrentStep(), 0);
        store.ReplaceSteps(Numbered(3));
        store.SetCurrentFilePath(QStringLiteral("/x/a.csv"));
        store.ResetStore();
        QCOMPARE(store.StepCount(), 1);
        QCOMPARE(store.CurrentStep(), 1);
        QCOMPARE(store.Record(1), StepRecord{});
        QCOMPARE(store.CurrentFilePath(), QStringLiteral("/x/a.csv"));
    }

    void replaceStandsOnTheLastStep() {
        StepStore store;
        store.ReplaceSteps(Numbered(4));
        QCOMPARE(store.StepCount(), 4);
        QCOMPARE(store.CurrentStep(), 4);
        QCOMPARE(Kinds(store), (QList<int>{1, 2, 3, 4}));
    }

    void appendAddsAZeroedRecordAndStaysPut() {
        StepStore store;
        store.ReplaceSteps(Numbered(2));
        // From step 1, staying put differs both from standing on the old last step, 2, and from
        // moving to the new one, 3.
        store.SetCurrentStep(1);
        store.AppendStep();
        QCOMPARE(store.StepCount(), 3);
        QCOMPARE(store.CurrentStep(), 1);
        QCOMPARE(store.Record(2), Numbered(2)[1]);
        QCOMPARE(store.Record(3), StepRecord{});
    }

    // The current number stays and now names the step that followed, unless the last step went,
    // when it drops by one: min(current, count - 1). Removing 2 of 3 leaves 2, the old step 3;
    // removing 3 of 3 leaves 2, the old step 2. Each row starts with at least two steps.
    void removeStep_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("current");
        QTest::addColumn<QList<int>>("kindsAfter");
        QTest::addColumn<int>("currentAfter");
        QTest::newRow("last of three") << 3 << 3 << QList<int>{1, 2} << 2;
        QTest::newRow("middle of three") << 3 << 2 << QList<int>{1, 3} << 2;
        QTest::newRow("first of four") << 4 << 1 << QList<int>{2, 3, 4} << 1;
        QTest::newRow("second of four") << 4 << 2 << QList<int>{1, 3, 4} << 2;
        QTest::newRow("one of two") << 2 << 1 << QList<int>{2} << 1;
        QTest::newRow("two of two") << 2 << 2 << QList<int>{1} << 1;
    }
    void removeStep() {
        QFETCH(int, count);
        QFETCH(int, current);
        QFETCH(QList<int>, kindsAfter);
        QFETCH(int, currentAfter);
        StepStore store;
        store.ReplaceSteps(Numbered(count));
        store.SetCurrentStep(current);
        store.RemoveStep();
        QCOMPARE(store.StepCount(), count - 1);
        QCOMPARE(store.CurrentStep(), currentAfter);
        // Whole records move, not only their kinds.
        std::vector<StepRecord> expected;
        for (int kind : kindsAfter) {
            expected.push_back(Numbered(count)[static_cast<std::size_t>(kind - 1)]);
        }
        QVERIFY(AllRecords(store) == expected);
    }

    // Inserting the removed record at its place gives back the store as it was, wherever
    // the step stood.
    void insertStepTakesBackARemoval_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("current");
        for (int count : {2, 3, 5}) {
            for (int current = 1; current <= count; ++current) {
                QTest::addRow("%d of %d", current, count) << count << current;
            }
        }
    }
    void insertStepTakesBackARemoval() {
        QFETCH(int, count);
        QFETCH(int, current);
        StepStore store;
        store.ReplaceSteps(Numbered(count));
        store.SetCurrentStep(current);
        const StepRecord removed = store.Record(current);
        store.RemoveStep();
        // InsertStep stands on the step it puts in, which brings the number back after a last step
        // is removed: for 3 of 3, the removal leaves 2 and the insert at 3, one past the end,
        // gives 3.
        store.InsertStep(current, removed);
        QCOMPARE(store.StepCount(), count);
        QCOMPARE(store.CurrentStep(), current);
        QVERIFY(AllRecords(store) == Numbered(count));
    }

    void insertStepAtTheEndsAndSetRecord() {
        StepStore store;
        store.ReplaceSteps(Numbered(2));
        // Place 3 is one past the last of two steps, so this adds at the end: kinds {1, 2, 9}. The
        // insert at 1 then moves the others up, and the current step goes 2, 3, 1.
        store.InsertStep(3, Rec(9, 1, 2, 3, 4));
        store.InsertStep(1, Rec(8, 5, 6, 7, 8));
        QCOMPARE(Kinds(store), (QList<int>{8, 1, 2, 9}));
        QCOMPARE(store.CurrentStep(), 1);
        store.SetRecord(3, Rec(0, 11, 12, 13, 14));
        QCOMPARE(store.Record(3), Rec(0, 11, 12, 13, 14));
        QCOMPARE(Kinds(store), (QList<int>{8, 1, 0, 9}));
        QCOMPARE(store.CurrentStep(), 1);
    }

    void copyStepRecordTouchesOnlyTheTarget() {
        StepStore store;
        store.ReplaceSteps(Numbered(3));
        store.SetCurrentStep(3);
        PlainLiveShape shape;
        store.LoadStepIntoLiveShape(shape);
        // An uncommitted edit over the loaded height of 300. Step 3 is both current and the copy's
        // target, and the copy must change the stored record without touching this.
        shape.SetHeight(999.5f);

        store.CopyStepRecord(1, 3);
        QCOMPARE(store.Record(3), Numbered(3)[0]);
        QCOMPARE(store.Record(1), Numbered(3)[0]);
        QCOMPARE(store.Record(2), Numbered(3)[1]);
        QCOMPARE(shape.Height(), 999.5f);

        store.CopyStepRecord(2, 2);
        QCOMPARE(store.Record(2), Numbered(3)[1]);
        QCOMPARE(store.StepCount(), 3);
        QCOMPARE(store.CurrentStep(), 3);
    }

    // The blocks against a plain array under a seeded run of every operation, weighted to
    // land on the ends and on the blocks' edges, where splits and merges happen.
    void layoutFollowsAPlainArray_data() {
        QTest::addColumn<unsigned>("seed");
        QTest::addColumn<int>("start"); // steps read at first; 0: a new problem
        QTest::addColumn<int>("operations");
        QTest::addColumn<int>("growPercent"); // of the inserts and removals, how many insert
        QTest::newRow("read, balanced") << 1u << 3 * kBlock + 7 << 8000 << 50;
        QTest::newRow("read, shrinking to one step") << 2u << kBlock + 1 << 9000 << 15;
        QTest::newRow("new, growing past several blocks") << 3u << 0 << 14000 << 85;
        QTest::newRow("small, every operation") << 4u << 2 << 6000 << 50;
        QTest::newRow("read one block exactly, balanced") << 5u << kBlock << 8000 << 50;
    }
    void layoutFollowsAPlainArray() {
        QFETCH(unsigned, seed);
        QFETCH(int, start);
        QFETCH(int, operations);
        QFETCH(int, growPercent);
        std::mt19937 random(seed);
        std::vector<StepRecord> model;
        std::int32_t current = 0;
        StepStore store;
        if (start == 0) {
            store.ResetStore();
            model.assign(1, StepRecord{});
            current = 1;
        } else {
            model = RandomRecords(random, start);
            store.ReplaceSteps(model);
            current = start;
        }
        std::uniform_int_distribution<int> percent(0, 99);
        for (int op = 0; op < operations; ++op) {
            const int count = static_cast<int>(model.size());
            // Of 100 rolls, 0 replaces the steps, 1 resets, 2 to 19 copy a record, 20 to 34 set
            // one, and the 65 left insert or remove.
            const int roll = percent(random);
            int touched = 0;
            if (roll == 0) {
                model = RandomRecords(random,
                                      std::uniform_int_distribution<int>(1, 2 * kBlock)(random));
                store.ReplaceSteps(model);
                current = static_cast<int>(model.size());
            } else if (roll == 1) {
                store.ResetStore();
                model.assign(1, StepRecord{});
                current = 1;
            } else if (roll < 20) {
                const int source = PickStep(random, store, count);
                touched = PickStep(random, store, count);
                store.CopyStepRecord(source, touched);
                model[static_cast<std::size_t>(touched - 1)] =
                    model[static_cast<std::size_t>(source - 1)];
            } else if (roll < 35) {
                touched = PickStep(random, store, count);
                const StepRecord record = RandomRecord(random);
                store.SetRecord(touched, record);
                model[static_cast<std::size_t>(touched - 1)] = record;
            } else if (percent(random) < growPercent || count < 2) {
                if (percent(random) < 25) {
                    store.AppendStep();
                    model.emplace_back();
                    touched = count + 1;
                } else {
                    touched = PickStep(random, store, count + 1);
                    const StepRecord record = RandomRecord(random);
                    store.InsertStep(touched, record);
                    model.insert(model.begin() + (touched - 1), record);
                    current = touched;
                }
            } else {
                current = PickStep(random, store, count);
                store.SetCurrentStep(current);
                store.RemoveStep();
                // The erase needs the removed step's number, so current is clamped only after it.
                model.erase(model.begin() + (current - 1));
                current = std::min(current, count - 1);
                // One above the gap, so the checks see both sides of it. Removing 5 of 10 gives
                // touched 6 and compares 5, 6 and 7; removing 10 of 10 gives 9 and compares 8 and
                // 9, as 10 is beyond n.
                touched = std::min(current + 1, count - 1);
            }
            const int n = static_cast<int>(model.size());
            QCOMPARE(store.StepCount(), n);
            QCOMPARE(store.CurrentStep(), current);
            for (const int step : {1, touched - 1, touched, touched + 1, n}) {
                if (step >= 1 && step <= n) {
                    QVERIFY2(store.Record(step) == model[static_cast<std::size_t>(step - 1)],
                             qPrintable(Where(step, op)));
                }
            }
            // No empty block, and merges keep every two neighbours above half a block.
            const std::vector<std::span<const StepRecord>> pieces = store.Pieces();
            QVERIFY(std::ranges::none_of(pieces, [](auto piece) { return piece.empty(); }));
            // Each pair of neighbours holds more than kBlock / 2 records, so an even number of
            // pieces stays below 4 * n / kBlock; the 1 allows for an odd piece left over. With n =
            // 2 * kBlock the limit is 9.
            QVERIFY2(
                static_cast<int>(pieces.size()) <= 4 * n / kBlock + 1,
                qPrintable(QStringLiteral("%1 blocks for %2 steps").arg(pieces.size()).arg(n)));
            if (op % 101 == 0 || op == operations - 1) {
                QVERIFY(AllRecords(store) == model);
                for (int step = 1; step <= n; ++step) {
                    QVERIFY2(store.Record(step) == model[static_cast<std::size_t>(step - 1)],
                             qPrintable(Where(step, op)));
                }
            }
        }
    }

    // A save straight from the blocks writes the bytes a save of the same records from one
    // array does, and reads back as the store holds them.
    void saveOfAFragmentedStoreReadsBackByteExact() {
        std::mt19937 random(7);
        StepStore store;
        store.ReplaceSteps(RandomRecords(random, 9 * 16384 + 5));
        // Edits 0, 3, 6 and so on remove, 134 of the 400, and the other 266 insert, so the edits
        // scatter over the store while it grows by 132.
        for (int edit = 0; edit < 400; ++edit) {
            const int step = std::uniform_int_distribution<int>(1, store.StepCount())(random);
            if (edit % 3 == 0) {
                store.SetCurrentStep(step);
                store.RemoveStep();
            } else {
                store.InsertStep(step, RandomRecord(random));
            }
        }
        for (int append = 0; append < 3 * kBlock; ++append) {
            store.AppendStep();
        }
        // Guards the test's point: with few pieces, the two saves would hardly differ in how they
        // walk the records.
        QVERIFY(store.Pieces().size() >= 50);
        const std::vector<StepRecord> records = AllRecords(store);
        const QTemporaryDir dir;
        const QString fromBlocks = dir.filePath(QStringLiteral("blocks.csv"));
        const QString fromArray = dir.filePath(QStringLiteral("array.csv"));
        QVERIFY(WriteStepRecords(fromBlocks, store.Pieces()));
        QVERIFY(WriteStepRecords(fromArray, records));
        QVERIFY(FileBytes(fromBlocks) == FileBytes(fromArray));
        QVERIFY(ReadStepRecords(fromBlocks) == std::optional(records));
    }

    // Each allocation an edit makes failing in turn: an insert that fails leaves the store
    // as it was, and a removal never fails.
    void editsWithNoMemoryLoseNothing_data() {
        // 0 inserts and 1 removes. In the store of ReadThenFull, steps up to 3 * kBlock lie in the
        // read's array, so 3 * kBlock + 100 falls in the appended block and 4 * kBlock + 1 is one
        // past the end.
        QTest::addColumn<int>("edit");
        QTest::addColumn<int>("step");
        QTest::newRow("insert at 1, before the read's array") << 0 << 1;
        QTest::newRow("insert inside the read's array") << 0 << kBlock + 3;
        QTest::newRow("insert inside a full block") << 0 << 3 * kBlock + 100;
        QTest::newRow("insert after the last") << 0 << 4 * kBlock + 1;
        QTest::newRow("remove inside the read's array") << 1 << kBlock + 3;
        QTest::newRow("remove the last of the read's array") << 1 << 3 * kBlock;
    }
    void editsWithNoMemoryLoseNothing() {
#if defined(__SANITIZE_ADDRESS__)
        // Without the replaced operator new no allocation would fail, and the insert rows would
        // end with failures still 0.
        QSKIP("the address sanitizer keeps operator new to itself");
#endif
        QFETCH(int, edit);
        QFETCH(int, step);
        long failures = 0;
        // Pass k lets k allocations through and fails the next, until an edit ends with its
        // failure never reached. An insert that makes two allocations fails at k = 0 and 1, then
        // succeeds at k = 2 and ends the loop.
        for (long k = 0;; ++k) {
            QVERIFY(k < 100);
            std::mt19937 random(13);
            StepStore store = ReadThenFull(random);
            const std::vector<StepRecord> before = AllRecords(store);
            bool failed = false;
            // Armed after the store and its copy are built, because their own allocations would
            // use up the count.
            test::FailAllocation(k);
            try {
                if (edit == 0) {
                    store.InsertStep(step, Rec(9, 9, 9, 9, 9));
                } else {
                    store.SetCurrentStep(step);
                    store.RemoveStep();
                }
            } catch (const std::bad_alloc&) {
                failed = true;
            }
            // Also disarms, so it must come before the vectors below, whose allocations could
            // otherwise take the failure.
            const bool reached = test::AllocationFailed();
            if (failed) {
                QCOMPARE(edit, 0);
                QVERIFY(AllRecords(store) == before);
                QCOMPARE(store.CurrentStep(), 5);
                ++failures;
                continue;
            }
            // A removal may meet the failure and still succeed, so the result is checked whether
            // or not it was reached.
            std::vector<StepRecord> expected = before;
            if (edit == 0) {
                expected.insert(expected.begin() + (step - 1), Rec(9, 9, 9, 9, 9));
            } else {
                expected.erase(expected.begin() + (step - 1));
            }
            QVERIFY(AllRecords(store) == expected);
            for (int i = 1; i <= store.StepCount(); ++i) {
                QVERIFY(store.Record(i) == expected[static_cast<std::size_t>(i - 1)]);
            }
            if (!reached) {
                break;
            }
        }
        // Every insert here needs a new block.
        QVERIFY(edit != 0 || failures > 0);
    }
};

// Runs with QCoreApplication, so no display is needed. The moc output is included after it because
// the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestStepStore)
#include "tst_step_store.moc"
