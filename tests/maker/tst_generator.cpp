#include "maker/generator.h"
#include "maker/memory_guard.h"
#include "maker/random_source.h"

#include <QtTest>
#include <array>
#include <chrono>
#include <cmath>
#include <deque>
#include <limits>
#include <memory>

using namespace morva;

Q_DECLARE_METATYPE(morva::StepRecord)
Q_DECLARE_METATYPE(std::vector<double>)
Q_DECLARE_METATYPE(std::vector<morva::StepRecord>)

namespace {

constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();

// Gives the u values a test chose, in order, and notes whether each draw had a reseed
// before it since the previous draw.
class ScriptedRandomSource final : public RandomSource {
public:
    explicit ScriptedRandomSource(std::vector<double> values)
        : values_(values.begin(), values.end()) {}

    void Reseed() override { reseeded_ = true; }
    double Next() override {
        everyDrawReseeded = everyDrawReseeded && reseeded_;
        reseeded_ = false;
        ++draws;
        if (values_.empty()) {
            ranOut = true;
            return 0.0;
        }
        const double u = values_.front();
        values_.pop_front();
        return u;
    }
    std::size_t Left() const { return values_.size(); }

    int draws = 0;
    bool ranOut = false;
    bool everyDrawReseeded = true;

private:
    std::deque<double> values_;
    bool reseeded_ = false;
};

std::unique_ptr<RandomSource> SourceNamed(const QString& name) {
    if (name == QStringLiteral("clock")) {
        return std::make_unique<ClockRandomSource>();
    }
    return std::make_unique<SeededRandomSource>(20261222);
}

void AddSourceRows() {
    QTest::addColumn<QString>("source");
    QTest::newRow("seeded") << QStringLiteral("seeded");
    QTest::newRow("clock") << QStringLiteral("clock");
}

constexpr double kBelowOne = 0x1.fffffffffffffp-1;

// A clock that gives the readings a test chose, round and round.
struct ScriptedClock {
    static inline std::vector<std::uint64_t> readings;
    static inline std::size_t next = 0;
    static std::uint64_t Read() { return readings[next++ % readings.size()]; }
};

} // namespace

class TestGenerator : public QObject {
    Q_OBJECT

private slots:
    void stepsStayInTheirLimits_data() { AddSourceRows(); }
    void stepsStayInTheirLimits();
    void kindShares_data() { AddSourceRows(); }
    void kindShares();
    void makeShapeEndsHalfAsLikely_data() { AddSourceRows(); }
    void makeShapeEndsHalfAsLikely();
    void makeShapeRounding_data();
    void makeShapeRounding();
    void passesRunInOrder();
    void consecutiveDrawsAreFresh();
    void reseedStirsTheReadingIn();
    void sameSeedSameSteps();
    void clockIsTheSystemClock();
    void refusedCounts_data();
    void refusedCounts();
    void canHoldSteps_data();
    void canHoldSteps();
};

void TestGenerator::stepsStayInTheirLimits() {
    QFETCH(QString, source);
    const std::unique_ptr<RandomSource> random = SourceNamed(source);
    const auto steps = MakeSteps(200'000, *random);
    QVERIFY(steps);
    QCOMPARE(steps->size(), std::size_t{200'000});

    int squaresPastTheBound = 0;
    for (const StepRecord& s : *steps) {
        const QByteArray where = QByteArray::number(s.Kind) + ' ' + QByteArray::number(s.Height) +
                                 ' ' + QByteArray::number(s.Width) + ' ' +
                                 QByteArray::number(s.Left) + ' ' + QByteArray::number(s.Top);
        QVERIFY2(s.Kind == 0 || s.Kind == 1 || s.Kind == 3 || s.Kind == 4 || s.Kind == 5, where);
        QVERIFY2(s.Height >= 500 && s.Height <= 5500, where);
        QVERIFY2(s.Width >= 500 && s.Width <= 5500, where);
        QVERIFY2(s.Left >= 120 && s.Left <= 5120, where);
        QVERIFY2(s.Top >= 240 && s.Top <= 5240, where);
        QVERIFY2(s.Height + s.Top < 6000, where);
        if (s.Kind == 0 || s.Kind == 4) {
            QVERIFY2(s.Width + s.Left < 6000, where);
        } else {
            QVERIFY2(s.Width == s.Height, where);
            squaresPastTheBound += s.Width + s.Left >= 6000 ? 1 : 0;
        }
    }
    // Square kinds take their width after the repair, so some of them reach past the bound.
    QVERIFY(squaresPastTheBound > 0);
}

void TestGenerator::kindShares() {
    QFETCH(QString, source);
    const std::unique_ptr<RandomSource> random = SourceNamed(source);
    constexpr int n = 1'000'000;
    const auto steps = MakeSteps(n, *random);
    QVERIFY(steps);
    std::array<int, 6> counts{};
    for (const StepRecord& s : *steps) {
        ++counts.at(static_cast<std::size_t>(s.Kind));
    }
    const std::array<double, 6> expected{0.10, 0.40, 0.0, 0.20, 0.20, 0.10};
    QCOMPARE(counts[2], 0);
    for (std::size_t kind = 0; kind < counts.size(); ++kind) {
        const double p = expected[kind];
        const double share = counts[kind] / static_cast<double>(n);
        // Six standard deviations: a true share never fails, a wrong one by a point does.
        const double bound = 6.0 * std::sqrt(p * (1.0 - p) / n);
        QVERIFY2(std::abs(share - p) <= bound,
                 qPrintable(QStringLiteral("kind %1: %2").arg(kind).arg(share)));
    }
}

void TestGenerator::makeShapeEndsHalfAsLikely() {
    QFETCH(QString, source);
    const std::unique_ptr<RandomSource> random = SourceNamed(source);
    constexpr int n = 5'000'000;
    std::vector<int> counts(5001);
    for (int i = 0; i < n; ++i) {
        const std::optional<std::int32_t> v = MakeShape(*random, 5000, 120);
        QVERIFY(v && *v >= 120 && *v <= 5120);
        ++counts[static_cast<std::size_t>(*v - 120)];
    }
    const double inner = (n - counts.front() - counts.back()) / 4999.0;
    const double ends = (counts.front() + counts.back()) / 2.0;
    // About 500 draws at each end against 1000 in each inner value; sd of the ratio ~0.02.
    QVERIFY2(std::abs(ends / inner - 0.5) < 0.15, qPrintable(QString::number(ends / inner)));
    QVERIFY(counts.front() > 0 && counts.back() > 0);
}

void TestGenerator::makeShapeRounding_data() {
    QTest::addColumn<double>("u");
    QTest::addColumn<int>("rndMax");
    QTest::addColumn<int>("rndMin");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("expected");

    QTest::newRow("zero") << 0.0 << 5000 << 500 << true << 500;
    QTest::newRow("half of the first step rounds to even 0")
        << 0.5 / 5000 << 5000 << 0 << true << 0;
    QTest::newRow("just above half") << 0.50001 / 5000 << 5000 << 0 << true << 1;
    QTest::newRow("0.5 -> 0") << 0.125 << 4 << 0 << true << 0;
    QTest::newRow("1.5 -> 2") << 0.375 << 4 << 0 << true << 2;
    QTest::newRow("2.5 -> 2") << 0.625 << 4 << 0 << true << 2;
    QTest::newRow("3.5 -> 4") << 0.875 << 4 << 0 << true << 4;
    QTest::newRow("just below one reaches the maximum") << kBelowOne << 5000 << 240 << true << 5240;
    QTest::newRow("rounded before the offset") << 0.625 << 4 << 10 << true << 12;
    QTest::newRow("top of the range") << kBelowOne << 5000 << kMax32 - 5000 << true << kMax32;
    QTest::newRow("overflow") << kBelowOne << 5000 << kMax32 - 4999 << false << 0;
    QTest::newRow("negative overflow") << 0.5 << -5000 << kMin32 << false << 0;
}

void TestGenerator::makeShapeRounding() {
    QFETCH(double, u);
    QFETCH(int, rndMax);
    QFETCH(int, rndMin);
    QFETCH(bool, ok);
    QFETCH(int, expected);
    ScriptedRandomSource random({u});
    const std::optional<std::int32_t> v = MakeShape(random, rndMax, rndMin);
    QCOMPARE(v.has_value(), ok);
    if (ok) {
        QCOMPARE(*v, expected);
    }
    QVERIFY(random.everyDrawReseeded);
}

// Every draw of the three passes, in the order they are taken: the whole draw pass first,
// then the repairs step by step, then the square rule.
void TestGenerator::passesRunInOrder() {
    ScriptedRandomSource random({
        // step 1: kind 2.25 -> Oval -> Square; height 1500, width 4500, left 2620, top 740
        0.45,
        0.2,
        0.8,
        0.5,
        0.1,
        // step 2: kind 0.25 -> Rectangle; height 5000, width 1500, left 620, top 1740
        0.05,
        0.9,
        0.2,
        0.1,
        0.3,
        // step 1 repair: 4500 + 2620 too wide -> width 2000, left 3120
        0.3,
        0.6,
        // step 2 repair: 5000 + 1740 too tall -> 5000 + 1000 is still not below 6000 ->
        // height 1000, top 740
        0.9,
        0.152,
        0.1,
        0.1,
    });
    const auto steps = MakeSteps(2, random);
    QVERIFY(steps);
    QVERIFY(!random.ranOut);
    QCOMPARE(random.Left(), std::size_t{0});
    QVERIFY(random.everyDrawReseeded);
    QCOMPARE(steps->size(), std::size_t{2});
    // Kind, height, width, top, left; the square takes its height as width.
    QCOMPARE(steps->at(0), (StepRecord{1, 1500, 1500, 740, 3120}));
    QCOMPARE(steps->at(1), (StepRecord{0, 1000, 1500, 740, 620}));
}

void TestGenerator::consecutiveDrawsAreFresh() {
    ClockRandomSource random;
    double previous = -1.0;
    for (int i = 0; i < 1'000'000; ++i) {
        random.Reseed();
        const double u = random.Next();
        QVERIFY(u >= 0.0 && u < 1.0);
        QVERIFY2(u != previous, qPrintable(QStringLiteral("draw %1 repeats").arg(i)));
        previous = u;
    }
    // Two sources made one after the other do not share a sequence either.
    ClockRandomSource a;
    ClockRandomSource b;
    a.Reseed();
    b.Reseed();
    QVERIFY(a.Next() != b.Next());
}

// A reseed adds the spread reading to the counter and never restarts it: the draws are
// those of one counter fed every reading, also while a reading stands or comes back.
void TestGenerator::reseedStirsTheReadingIn() {
    const std::vector<std::uint64_t> readings{0, 0, 5, 5, 5, 7, 5, 5, 1000, 1000, 1001, 0, 0, 7, 7};
    ScriptedClock::readings = readings;
    ScriptedClock::next = 0;
    ClockRandomSource source(42, &ScriptedClock::Read);
    SplitMix64 expected(42);
    double previous = -1.0;
    for (std::size_t i = 0; i < 3 * readings.size(); ++i) {
        source.Reseed();
        expected.Add(SpreadClockReading(readings[i % readings.size()]));
        const double u = source.Next();
        QCOMPARE(u, expected.NextUnit());
        QVERIFY(u != previous);
        previous = u;
    }
}

// Tests and baselines rest on a seeded source giving the same problem every time.
void TestGenerator::sameSeedSameSteps() {
    SeededRandomSource a(7);
    SeededRandomSource b(7);
    SeededRandomSource other(8);
    const auto first = MakeSteps(1000, a);
    const auto second = MakeSteps(1000, b);
    const auto third = MakeSteps(1000, other);
    QVERIFY(first && second && third);
    QVERIFY(*first == *second);
    QVERIFY(*first != *third);
}

// The reseeds read the system clock: each reading is no later than the wall clock's second
// after it and at most one behind the one before it (a tick can come late); and it turns
// with the second.
void TestGenerator::clockIsTheSystemClock() {
    const auto wallSeconds = [] {
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    const std::uint64_t first = SystemClockSeconds();
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        const std::int64_t before = wallSeconds();
        const auto reading = static_cast<std::int64_t>(SystemClockSeconds());
        const std::int64_t after = wallSeconds();
        QVERIFY2(before - 1 <= reading && reading <= after,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(before).arg(reading).arg(after)));
        if (static_cast<std::uint64_t>(reading) != first) {
            break;
        }
        QVERIFY(timer.elapsed() < 10'000);
    }
}

void TestGenerator::refusedCounts_data() {
    QTest::addColumn<int>("count");
    QTest::newRow("zero") << 0;
    QTest::newRow("negative") << -1;
    QTest::newRow("lowest") << kMin32;
    QTest::newRow("more than memory holds") << kMax32;
}

void TestGenerator::refusedCounts() {
    QFETCH(int, count);
    if (count == kMax32 && CanHoldSteps(count, AvailableMemoryBytes())) {
        QSKIP("this machine can hold 2^31 steps");
    }
    ScriptedRandomSource random({});
    QVERIFY(!MakeSteps(count, random));
    QCOMPARE(random.draws, 0);
}

void TestGenerator::canHoldSteps_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<qulonglong>("available");
    QTest::addColumn<bool>("holds");
    QTest::newRow("one step, one byte") << 1 << qulonglong{1} << false;
    QTest::newRow("no memory") << 1 << qulonglong{0} << false;
    QTest::newRow("small") << 1000 << qulonglong{1'000'000} << true;
    QTest::newRow("at three quarters") << 30 << qulonglong{800} << true;
    QTest::newRow("past three quarters") << 31 << qulonglong{800} << false;
    QTest::newRow("most steps, 24 GB") << kMax32 << qulonglong{24} * 1024 * 1024 * 1024 << false;
    QTest::newRow("zero") << 0 << qulonglong{1'000'000} << false;
    QTest::newRow("negative") << -5 << qulonglong{1'000'000} << false;
}

void TestGenerator::canHoldSteps() {
    QFETCH(int, count);
    QFETCH(qulonglong, available);
    QFETCH(bool, holds);
    QCOMPARE(CanHoldSteps(count, available), holds);
}

QTEST_GUILESS_MAIN(TestGenerator)
#include "tst_generator.moc"
