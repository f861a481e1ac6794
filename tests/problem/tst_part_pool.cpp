#include "problem/part_pool.h"

#include <QtTest>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <unistd.h>
#include <vector>

using morva::file_internal::RunParts;

namespace {

// The most threads any call in this suite asks for.
constexpr unsigned kMostThreads = 12;

// Runs RunParts and checks that every part ran exactly once, all of them before it returned:
// a part is marked when it ends, and a late or doubled one shows after the return.
bool EveryPartOnceBeforeReturn(unsigned threads, unsigned parts, bool slowParts) {
    const auto marks = std::make_unique<std::atomic<int>[]>(parts);
    RunParts(threads, parts, [&](unsigned k) {
        if (slowParts && k % 7 == 3) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        marks[k].fetch_add(1);
    });
    std::vector<int> seen(parts);
    for (unsigned k = 0; k < parts; ++k) {
        seen[k] = marks[k].load();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(slowParts ? 5 : 0));
    for (unsigned k = 0; k < parts; ++k) {
        if (seen[k] != 1 || marks[k].load() != 1) {
            qWarning("threads %u, parts %u: part %u ran %d times by the return, %d after", threads,
                     parts, k, seen[k], marks[k].load());
            return false;
        }
    }
    return true;
}

} // namespace

class TestPartPool : public QObject {
    Q_OBJECT

private slots:
    void everyPartRunsOnceBeforeTheReturn_data() {
        QTest::addColumn<unsigned>("threads");
        QTest::addColumn<unsigned>("parts");
        QTest::addColumn<bool>("slow");
        QTest::newRow("no parts") << 4u << 0u << false;
        QTest::newRow("one part") << 4u << 1u << false;
        QTest::newRow("one thread") << 1u << 9u << false;
        QTest::newRow("more threads than parts") << 8u << 3u << false;
        QTest::newRow("a few parts a thread") << 4u << 16u << false;
        QTest::newRow("slow parts keep helpers busy") << 4u << 40u << true;
        QTest::newRow("more helpers than before") << kMostThreads << 48u << true;
        QTest::newRow("fewer helpers again") << 2u << 8u << true;
    }
    void everyPartRunsOnceBeforeTheReturn() {
        QFETCH(unsigned, threads);
        QFETCH(unsigned, parts);
        QFETCH(bool, slow);
        // Many calls in a row, so that helpers left over from one call meet the next.
        for (int round = 0; round < 200; ++round) {
            QVERIFY2(EveryPartOnceBeforeReturn(threads, parts, slow && round < 5),
                     qPrintable(QStringLiteral("round %1").arg(round)));
        }
    }

    // The helpers are kept: over many calls, parts run on no more threads than the most that
    // one call has asked for, where threads made for each call would be new every time.
    void helpersAreKeptBetweenCalls() {
        std::mutex mutex;
        std::set<pid_t> ranOn;
        for (int round = 0; round < 100; ++round) {
            RunParts(6, 24, [&](unsigned) {
                std::this_thread::sleep_for(std::chrono::microseconds(50));
                const std::lock_guard lock(mutex);
                ranOn.insert(::gettid());
            });
        }
        QVERIFY2(ranOn.size() <= kMostThreads, qPrintable(QString::number(ranOn.size())));
    }

    // The caller's first job runs once, on the calling thread, before the caller takes any
    // part; with helpers it runs beside them (they finish parts meanwhile), alone it runs
    // before every part.
    void callerFirstRunsBesideTheHelpers_data() {
        QTest::addColumn<unsigned>("threads");
        QTest::newRow("helpers") << 4u;
        QTest::newRow("alone") << 1u;
    }
    void callerFirstRunsBesideTheHelpers() {
        QFETCH(unsigned, threads);
        const std::thread::id caller = std::this_thread::get_id();
        constexpr unsigned kParts = 32;
        std::atomic<int> partsDone{0};
        std::atomic<bool> callerTookAPart{false};
        int firstRuns = 0;
        bool firstOnCaller = false;
        bool callerHadTakenAPart = true;
        int partsDoneDuringFirst = -1;
        RunParts(
            threads, kParts,
            [&](unsigned) {
                if (std::this_thread::get_id() == caller) {
                    callerTookAPart = true;
                }
                partsDone.fetch_add(1);
            },
            [&] {
                ++firstRuns;
                firstOnCaller = std::this_thread::get_id() == caller;
                callerHadTakenAPart = callerTookAPart.load();
                // Long enough for helpers, if there are any, to take every part.
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                while (threads > 1 && partsDone.load() < static_cast<int>(kParts) &&
                       std::chrono::steady_clock::now() < until) {
                    std::this_thread::yield();
                }
                partsDoneDuringFirst = partsDone.load();
            });
        QCOMPARE(firstRuns, 1);
        QVERIFY(firstOnCaller);
        QVERIFY(!callerHadTakenAPart);
        QCOMPARE(partsDoneDuringFirst, threads > 1 ? static_cast<int>(kParts) : 0);
        QCOMPARE(partsDone.load(), static_cast<int>(kParts));
    }

    // A part that throws on the calling thread leaves the call once the helpers are done, and
    // the next call runs as if nothing had happened.
    void aThrowOnTheCallingThreadWaitsForTheHelpers() {
        const std::thread::id caller = std::this_thread::get_id();
        std::atomic<int> running{0};
        std::atomic<int> stillRunningAtThrow{0};
        bool thrown = false;
        try {
            RunParts(4, 64, [&](unsigned) {
                running.fetch_add(1);
                if (std::this_thread::get_id() == caller) {
                    running.fetch_sub(1);
                    throw std::runtime_error("part");
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                running.fetch_sub(1);
            });
        } catch (const std::runtime_error&) {
            thrown = true;
            stillRunningAtThrow = running.load();
        }
        QVERIFY(thrown);
        QCOMPARE(stillRunningAtThrow.load(), 0);
        QVERIFY(EveryPartOnceBeforeReturn(4, 64, true));
    }

    // Calls from several threads at once, one of which has the helpers while the others run
    // their parts alone: each still runs all of its own parts and none of another's.
    void callsFromSeveralThreadsAtOnce() {
        constexpr unsigned kCallers = 6;
        constexpr unsigned kParts = 64;
        std::atomic<bool> go{false};
        std::atomic<int> failures{0};
        std::vector<std::thread> callers;
        for (unsigned c = 0; c < kCallers; ++c) {
            callers.emplace_back([&] {
                while (!go.load()) {
                    std::this_thread::yield();
                }
                for (int round = 0; round < 100; ++round) {
                    if (!EveryPartOnceBeforeReturn(4, kParts, round % 10 == 0)) {
                        failures.fetch_add(1);
                    }
                }
            });
        }
        go = true;
        for (std::thread& t : callers) {
            t.join();
        }
        QCOMPARE(failures.load(), 0);
    }
};

QTEST_GUILESS_MAIN(TestPartPool)
#include "tst_part_pool.moc"
