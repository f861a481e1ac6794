/*
 * Checks how the step store turns live shapes into integer step records and how its list and
 * current step change under edits. Most tests build a store with ReplaceSteps or ResetStore, move
 * the current step if needed, run an operation and compare whole records along with the position.
 * Steps count from 1, and LoadStepIntoLiveShape and CommitLiveShape work on the current one. No
 * state is shared between tests: each makes its own store and shapes.
 */
#include "problem/live_shape.h"
#include "problem/step_store.h"

#include <QtTest>
#include <limits>

using namespace morva;

// Lets a StepRecord be a column of a test table, which QtTest holds as a QVariant. It has to stand
// outside any namespace and before the first addColumn or QFETCH that names the type.
Q_DECLARE_METATYPE(morva::StepRecord)

namespace {

// Remembers the order in which properties were set.
class RecordingShape final : public LiveShape {
public:
    // Setters log first and then pass the value on here, so a commit from this shape reads back
    // what a preset or load has set.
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

// Top comes before left, as in StepRecord, while a step line in the problem file has left first.
StepRecord Rec(int kind, int height, int width, int top, int left) {
    return StepRecord{kind, height, width, top, left};
}

// Steps 1..n whose Kind is the step number, easy to follow through a removal.
std::vector<StepRecord> Numbered(int n) {
    std::vector<StepRecord> records;
    for (int i = 1; i <= n; ++i) {
        // Step 2 is Rec(2, 200, 200, 20, 20): every field differs from step to step, so a record
        // mixed from two steps would show.
        records.push_back(Rec(i, 100 * i, 100 * i, 10 * i, 10 * i));
    }
    return records;
}

// With Numbered input the result tells which steps are left and in what order, e.g. 1, 3 after
// step 2 of three is removed.
QList<int> Kinds(const StepStore& store) {
    QList<int> kinds;
    for (const StepRecord& r : store.Records()) {
        kinds << r.Kind;
    }
    return kinds;
}

} // namespace

// QtTest runs the private slots; one ending in _data fills the table for the slot of the same
// name, which then runs once per row.
class TestStepStore : public QObject {
    Q_OBJECT

private slots:
    void commitRoundsHalvesToEven_data() {
        QTest::addColumn<float>("live");
        QTest::addColumn<int>("stored");
        // Together with the next row this rules out plain half-up rounding: 662.5 goes down to 662
        // and 663.5 up to 664, the even neighbour each time.
        QTest::newRow("662.5") << 662.5f << 662;
        QTest::newRow("663.5") << 663.5f << 664;
        QTest::newRow("-0.5") << -0.5f << 0;
        QTest::newRow("-1.5") << -1.5f << -2;
        QTest::newRow("2.5") << 2.5f << 2;
        QTest::newRow("0.4999") << 0.4999f << 0;
        QTest::newRow("-247.5 (a drag to the corner)") << -247.5f << -248;
        QTest::newRow("2^24") << 16777216.0f << 16777216;
        // Casting a float outside the range of int is undefined in C++, so the expected limits,
        // and 0 for NaN, must come from an explicit check before the conversion.
        QTest::newRow("beyond 32 bits saturates") << 1e12f << std::numeric_limits<int>::max();
        QTest::newRow("below 32 bits saturates") << -1e12f << std::numeric_limits<int>::min();
        QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN() << 0;
    }
    void commitRoundsHalvesToEven() {
        QFETCH(float, live);
        QFETCH(int, stored);
        StepStore store;
        store.ResetStore();
        PlainLiveShape shape;
        shape.SetShape(3);
        // The same value goes into all four measures, so a field rounded by another rule fails the
        // comparison.
        shape.SetHeight(live);
        shape.SetWidth(live);
        shape.SetTop(live);
        shape.SetLeft(live);
        store.CommitLiveShape(shape);
        QCOMPARE(store.Record(1), Rec(3, stored, stored, stored, stored));
    }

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

        // Without this the log would hold the first preset's five sets as well, and the comparison
        // with order would fail.
        shape.sets.clear();
        BlankStepShape(shape);
        QCOMPARE(shape.sets, order);
        // The current step is still 1, so this commit overwrites the record of the first preset
        // instead of adding a step.
        store.CommitLiveShape(shape);
        QCOMPARE(store.Record(1), Rec(1, 675, 675, 240, 120));
    }

    void loadSetsShapeHeightWidthTopLeftAndCommitGivesItBack_data() {
        QTest::addColumn<StepRecord>("record");
        QTest::newRow("ordinary") << Rec(4, 1234, 2345, 777, 333);
        QTest::newRow("negative position") << Rec(0, 500, 500, -250, -1);
        // Up to 2^24 a float holds every integer exactly, so load and commit lose nothing;
        // 16777217 would already come back as 16777216.
        QTest::newRow("2^24 either side") << Rec(5, 16777216, 0, -16777216, 16777216);
    }
    void loadSetsShapeHeightWidthTopLeftAndCommitGivesItBack() {
        QFETCH(StepRecord, record);
        StepStore store;
        store.ReplaceSteps({record});
        RecordingShape shape;
        store.LoadStepIntoLiveShape(shape);
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(shape.sets, (QStringList{QStringLiteral("Shape"), QStringLiteral("Height"),
                                          QStringLiteral("Width"), QStringLiteral("Top"),
                                          QStringLiteral("Left")}));
        store.CommitLiveShape(shape);
        QCOMPARE(store.Record(1), record);
    }

    void resetGivesOneZeroedStepAndKeepsThePath() {
        StepStore store;
        // A store that was never reset or filled has no steps, and its current step is 0, outside
        // the range that starts at 1.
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
        // ReplaceSteps leaves the store on step 2, so it is moved to 1 to tell staying put from
        // standing on the last step.
        store.SetCurrentStep(1);
        store.AppendStep();
        QCOMPARE(store.StepCount(), 3);
        QCOMPARE(store.CurrentStep(), 1);
        QCOMPARE(store.Record(2), Numbered(2)[1]);
        QCOMPARE(store.Record(3), StepRecord{});
    }

    void removeStep_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("current");
        QTest::addColumn<QList<int>>("kindsAfter");
        QTest::addColumn<int>("currentAfter");
        // Removing the last step moves the position back, 3 to 2. In the other rows with a
        // following step, the number stays and that step slides into its place.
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
            // Kinds count from 1 and the vector from 0: kind 3 is element 2, Rec(3, 300, 300, 30,
            // 30).
            expected.push_back(Numbered(count)[static_cast<std::size_t>(kind - 1)]);
        }
        QVERIFY(std::ranges::equal(store.Records(), expected));
    }

    // Inserting the removed record at its place gives back the store as it was, wherever
    // the step stood.
    void insertStepTakesBackARemoval_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("current");
        // Counts start at 2, so the removal always leaves at least one step.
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
        // Copied by value before the removal, as the store no longer holds the record afterwards.
        const StepRecord removed = store.Record(current);
        store.RemoveStep();
        store.InsertStep(current, removed);
        QCOMPARE(store.StepCount(), count);
        // Matters most for the last step: removing 3 of 3 leaves the position at 2, and the insert
        // must bring it to 3.
        QCOMPARE(store.CurrentStep(), current);
        QVERIFY(std::ranges::equal(store.Records(), Numbered(count)));
    }

    void insertStepAtTheEndsAndSetRecord() {
        StepStore store;
        store.ReplaceSteps(Numbered(2));
        // Position 3 in a store of two is one past the end, so the record is appended; position 1
        // puts the next one in front. The position follows each insert and ends at 1.
        store.InsertStep(3, Rec(9, 1, 2, 3, 4));
        store.InsertStep(1, Rec(8, 5, 6, 7, 8));
        QCOMPARE(Kinds(store), (QList<int>{8, 1, 2, 9}));
        QCOMPARE(store.CurrentStep(), 1);
        // Step 3 is not the current one, which shows that SetRecord writes in place without moving
        // the position.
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
        // An uncommitted edit of the current step, which is also the copy's target. The copy must
        // change the record and leave this 999.5 alone.
        shape.SetHeight(999.5f);

        store.CopyStepRecord(1, 3);
        QCOMPARE(store.Record(3), Numbered(3)[0]);
        QCOMPARE(store.Record(1), Numbered(3)[0]);
        QCOMPARE(store.Record(2), Numbered(3)[1]);
        QCOMPARE(shape.Height(), 999.5f);

        // Source and target are the same step, so nothing may change.
        store.CopyStepRecord(2, 2);
        QCOMPARE(store.Record(2), Numbered(3)[1]);
        QCOMPARE(store.StepCount(), 3);
        QCOMPARE(store.CurrentStep(), 3);
    }
};

// Runs under a QCoreApplication, so no display is needed. The moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestStepStore)
#include "tst_step_store.moc"
