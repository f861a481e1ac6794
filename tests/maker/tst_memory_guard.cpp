/*
 * Checks how the memory guard works out what the process may still use, and that step making keeps
 * to it. Group headroom, MemAvailable and address space in use are first read one by one from fake
 * proc and cgroup trees, so the figures don't depend on the machine's own memory; then the
 * combined figure, the smallest room found, is checked. The last test instead lowers the real
 * address-space limit of this process, so it has to put it back before leaving.
 */
#include "maker/generator.h"
#include "maker/memory_guard.h"
#include "maker/random_source.h"

#include <QtTest>
#include <sys/resource.h>

using namespace morva;

Q_DECLARE_METATYPE(std::optional<std::uint64_t>)

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;
// No reading or no limit, which differs from Bytes(0), a limit with no room left.
const std::optional<std::uint64_t> kNone;

// A fake root under data/memory: proc/ and sys/fs/cgroup/ as the kernel shows them.
std::filesystem::path Tree(const QString& name) {
    const QString folder = QFINDTESTDATA(QStringLiteral("data/memory/") + name);
    return std::filesystem::path(folder.toStdString());
}

// Gives rows the exact type of their column, which QTest requires of each value streamed in.
std::optional<std::uint64_t> Bytes(std::uint64_t n) {
    return n;
}

class CountingSource final : public RandomSource {
public:
    void Reseed() override {}
    double Next() override {
        ++draws;
        return inner.Next();
    }
    SeededRandomSource inner{1};
    int draws = 0;
};

} // namespace

class TestMemoryGuard : public QObject {
    Q_OBJECT

private slots:
    void groupHeadroom_data();
    void groupHeadroom();
    void procReadings_data();
    void procReadings();
    void smallestOfAll_data();
    void smallestOfAll();
    void addressSpaceLimitOfThisProcess();
};

void TestMemoryGuard::groupHeadroom_data() {
    QTest::addColumn<QString>("tree");
    QTest::addColumn<std::optional<std::uint64_t>>("headroom");
    // 2 GiB limit less 1 GiB used, of which 256 MiB inactive file pages.
    QTest::newRow("v2: the nearest limited ancestor")
        << QStringLiteral("v2-user-slice") << Bytes(2147483648 - (1073741824 - 268435456));
    QTest::newRow("v2: a parent tighter than the own limit")
        << QStringLiteral("v2-parent-tighter") << Bytes(1610612736 - 1468006400);
    QTest::newRow("v2: a namespaced container's top group")
        << QStringLiteral("v2-container") << Bytes(268435456 - 100000000);
    // Usage above the limit gives zero room, not the huge number an unsigned subtraction would
    // wrap to.
    QTest::newRow("v2: usage past the limit") << QStringLiteral("v2-over-limit") << Bytes(0);
    QTest::newRow("v2: no limit anywhere") << QStringLiteral("v2-unlimited") << kNone;
    QTest::newRow("v2: a group outside the mount") << QStringLiteral("v2-outside-mount") << kNone;
    // Usage of 629145600 alone would be past the limit of 536870912; with 314572800 taken off it
    // first, 222298112 bytes of room are left.
    QTest::newRow("v1: a container's group at the mount's top")
        << QStringLiteral("v1-container") << Bytes(536870912 - (629145600 - 314572800));
    QTest::newRow("v1 beside an empty v2, limit on a parent")
        << QStringLiteral("v1-hybrid") << Bytes(4294967296 - 1073741824);
    QTest::newRow("no cgroup file") << QStringLiteral("no-cgroup") << kNone;
}

void TestMemoryGuard::groupHeadroom() {
    QFETCH(QString, tree);
    QFETCH(std::optional<std::uint64_t>, headroom);
    QCOMPARE(GroupHeadroomBytes(Tree(tree)), headroom);
}

void TestMemoryGuard::procReadings_data() {
    QTest::addColumn<QString>("tree");
    QTest::addColumn<std::optional<std::uint64_t>>("memAvailable");
    QTest::addColumn<std::optional<std::uint64_t>>("inUse");
    // statm counts in pages, so the expected bytes follow the machine's page size: 25600 pages of
    // 4096 bytes make 104857600.
    const auto pageSize = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    QTest::newRow("meminfo and statm")
        << QStringLiteral("v2-user-slice") << Bytes(8000000ull * 1024) << Bytes(25600 * pageSize);
    QTest::newRow("status when statm is missing")
        << QStringLiteral("no-cgroup") << Bytes(2000000ull * 1024) << Bytes(204800ull * 1024);
    QTest::newRow("neither statm nor status")
        << QStringLiteral("v2-container") << Bytes(8000000ull * 1024) << kNone;
}

void TestMemoryGuard::procReadings() {
    QFETCH(QString, tree);
    QFETCH(std::optional<std::uint64_t>, memAvailable);
    QFETCH(std::optional<std::uint64_t>, inUse);
    QCOMPARE(MemAvailableBytes(Tree(tree)), memAvailable);
    QCOMPARE(AddressSpaceInUseBytes(Tree(tree)), inUse);
}

// Rows differ in which reading is the smallest. For v2-user-slice MemAvailable is 8192000000, so
// the group's 1342177280 wins until an address-space limit leaves less, such as 64 MiB.
void TestMemoryGuard::smallestOfAll_data() {
    QTest::addColumn<QString>("tree");
    QTest::addColumn<std::optional<std::uint64_t>>("addressSpaceLimit");
    QTest::addColumn<qulonglong>("available");
    const auto pageSize = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    const std::uint64_t inUse = 25600 * pageSize;
    QTest::newRow("the group's headroom")
        << QStringLiteral("v2-user-slice") << kNone << qulonglong{1342177280};
    QTest::newRow("the address-space limit less what is in use")
        << QStringLiteral("v2-user-slice") << Bytes(inUse + 64 * kMiB) << qulonglong{64 * kMiB};
    QTest::newRow("an address space used past its limit")
        << QStringLiteral("v2-user-slice") << Bytes(inUse / 2) << qulonglong{0};
    QTest::newRow("MemAvailable") << QStringLiteral("no-cgroup") << kNone
                                  << qulonglong{2000000ull * 1024};
    QTest::newRow("the limit less VmSize")
        << QStringLiteral("no-cgroup") << Bytes(204800ull * 1024 + 1'000'000'000)
        << qulonglong{1'000'000'000};
    QTest::newRow("a container's group")
        << QStringLiteral("v2-container") << kNone << qulonglong{168435456};
}

void TestMemoryGuard::smallestOfAll() {
    QFETCH(QString, tree);
    QFETCH(std::optional<std::uint64_t>, addressSpaceLimit);
    QFETCH(qulonglong, available);
    // The cast gives both sides one type, as QCOMPARE needs; std::uint64_t can be a different type
    // of the same width.
    QCOMPARE(qulonglong{AvailableMemoryBytes(Tree(tree), addressSpaceLimit)}, available);
}

// The real limit, lowered for the test and restored after it: a count that MemAvailable
// would allow is refused before a single draw, a small one still made.
void TestMemoryGuard::addressSpaceLimitOfThisProcess() {
    rlimit saved{};
    QVERIFY(getrlimit(RLIMIT_AS, &saved) == 0);
    const std::optional<std::uint64_t> inUse = AddressSpaceInUseBytes("/");
    QVERIFY(inUse);
    constexpr std::uint64_t kRoom = 128 * kMiB;
    if (saved.rlim_cur != RLIM_INFINITY && saved.rlim_cur < *inUse + kRoom) {
        QSKIP("the address space is already limited below the test's room");
    }
    // Without this, the refusal below could come from scarce memory instead of the lowered limit.
    if (!CanHoldSteps(10'000'000, MemAvailableBytes("/").value_or(0))) {
        QSKIP("too little memory for 10^7 steps even without the limit");
    }
    // A failed QVERIFY returns from the function at once, so a destructor puts the limit back on
    // that way out too.
    struct Restore {
        rlimit limit;
        ~Restore() { setrlimit(RLIMIT_AS, &limit); }
    } restore{saved};
    rlimit lowered = saved;
    // Only the soft limit changes; with the hard limit left alone, an ordinary process may raise
    // it again.
    lowered.rlim_cur = *inUse + kRoom;
    QVERIFY(setrlimit(RLIMIT_AS, &lowered) == 0);

    QCOMPARE(AddressSpaceLimitBytes(), std::optional<std::uint64_t>(lowered.rlim_cur));
    const std::uint64_t available = AvailableMemoryBytes();
    // Address space in use may have grown since inUse was read, so a little less than the full
    // room is accepted.
    QVERIFY2(available <= kRoom && available > kRoom - 16 * kMiB,
             qPrintable(QString::number(available)));

    CountingSource random;
    QVERIFY(!MakeSteps(10'000'000, random)); // 200 MB of records
    QCOMPARE(random.draws, 0);
    // At the same record size this takes 2 MB, well within the 128 MiB of room.
    const auto small = MakeSteps(100'000, random);
    QVERIFY(small);
    QCOMPARE(small->size(), std::size_t{100'000});
}

// No widgets are used, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(TestMemoryGuard)
#include "tst_memory_guard.moc"
