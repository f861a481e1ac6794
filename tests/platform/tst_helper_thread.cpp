#include "platform/helper_thread.h"

#include <QtTest>
#include <sched.h>
#include <thread>

using namespace morva;

class TestHelperThread : public QObject {
    Q_OBJECT

private slots:
    // A helper thread that finds itself on its maker's processor moves off it, and stays free
    // to run on every processor it was allowed.
    void leavingAProcessorLeavesTheThreadFree() {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        QCOMPARE(sched_getaffinity(0, sizeof allowed, &allowed), 0);
        if (CPU_COUNT(&allowed) < 2) {
            QSKIP("needs two processors");
        }
        int before = -1;
        int after = -1;
        bool sameMask = false;
        std::thread([&] {
            before = sched_getcpu();
            LeaveProcessor(before);
            after = sched_getcpu();
            cpu_set_t now;
            CPU_ZERO(&now);
            sameMask = sched_getaffinity(0, sizeof now, &now) == 0 && CPU_EQUAL(&now, &allowed);
        }).join();
        QVERIFY(before >= 0);
        QVERIFY(after != before);
        QVERIFY(sameMask);
    }
};

QTEST_GUILESS_MAIN(TestHelperThread)
#include "tst_helper_thread.moc"
