// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

// The heartbeat's own gaps and the call timer against what really kept the thread: sleeping and busy work
// on it count in full, time in which it was ready but another thread held its CPU does not.
#include "gui_heartbeat.h"
#include "own_timer.h"
#include "thread_run_queue.h"

#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <ctime>
#include <memory>
#include <pthread.h>
#include <sched.h>
#include <thread>

using PvoTest::GuiHeartbeat;
using PvoTest::OwnTimer;
using PvoTest::ThreadRunQueue;

namespace {

enum class Work {
    Sleep, // 200 ms in a blocking call
    Busy, // 200 ms of the thread's own CPU time
    SharedBusy, // 100 ms of its own CPU time on a CPU that a busy thread shares with it
    BusyThenSleep, // 100 ms of its own CPU time, then 100 ms in a blocking call
};

qint64 threadCpuUs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// Busy on this thread until it has run for ms itself, however long the machine makes that take.
void spinFor(int ms)
{
    const qint64 end = threadCpuUs() + qint64(ms) * 1000;
    while (threadCpuUs() < end) { }
}

bool pinTo(pthread_t thread, int cpu)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return pthread_setaffinity_np(thread, sizeof set, &set) == 0;
}

// A thread that keeps one CPU busy until it is destroyed.
class Competitor
{
public:
    explicit Competitor(int cpu)
        : m_thread([this, cpu] {
            m_pinned = pinTo(pthread_self(), cpu);
            m_running = true;
            while (!m_stop) { }
        })
    {
        while (!m_running)
            std::this_thread::yield();
    }
    ~Competitor()
    {
        m_stop = true;
        m_thread.join();
    }
    bool pinned() const { return m_pinned; }

private:
    std::atomic_bool m_stop { false };
    std::atomic_bool m_running { false };
    std::atomic_bool m_pinned { false };
    std::thread m_thread;
};

} // namespace

Q_DECLARE_METATYPE(Work)

class TestGuiHeartbeat : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void gapOfWork_data();
    void gapOfWork();
};

void TestGuiHeartbeat::initTestCase()
{
    // Without the kernel's figure every own time is the wall time (the harness says so once): nothing to
    // test.
    if (!ThreadRunQueue::current().isAvailable())
        QSKIP("no run-queue wait on this kernel");
}

void TestGuiHeartbeat::gapOfWork_data()
{
    QTest::addColumn<Work>("work");
    QTest::addColumn<int>("minOwnMs"); // the work's own length, whatever the machine's load
    QTest::addColumn<int>(
        "maxOwnMs"); // -1: no bound (the wake-up's own cost is not bounded on a busy machine)
    QTest::addColumn<int>("minWaitMs"); // wall less own at least

    QTest::newRow("sleeping on the thread") << Work::Sleep << 200 << -1 << 0;
    QTest::newRow("busy on the thread") << Work::Busy << 200 << -1 << 0;
    // Half the CPU goes to the competitor: about 200 ms of wall time, 100 of them waiting.
    QTest::newRow("busy on a shared CPU") << Work::SharedBusy << 100 << 150 << 50;
    // A blocking call amid the work counts in full, though the thread ran for half the time only.
    QTest::newRow("busy, then blocked") << Work::BusyThenSleep << 200 << -1 << 0;
}

void TestGuiHeartbeat::gapOfWork()
{
    QFETCH(Work, work);
    QFETCH(int, minOwnMs);
    QFETCH(int, maxOwnMs);
    QFETCH(int, minWaitMs);

    cpu_set_t original;
    QCOMPARE(pthread_getaffinity_np(pthread_self(), sizeof original, &original), 0);
    std::unique_ptr<Competitor> competitor;
    if (work == Work::SharedBusy) {
        const int cpu = sched_getcpu();
        QVERIFY(cpu >= 0);
        QVERIFY(pinTo(pthread_self(), cpu));
        competitor = std::make_unique<Competitor>(cpu);
        QVERIFY(competitor->pinned());
    }

    GuiHeartbeat heartbeat;
    OwnTimer::Cost cost;
    qint64 openOwnGapMs = -1;
    qint64 workUs = 0;
    QTestEventLoop loop;
    heartbeat.start();
    QTimer::singleShot(20, &heartbeat, [&] {
        workUs = PvoTest::nowUs();
        cost = OwnTimer::time([work] {
            if (work == Work::Sleep)
                QThread::msleep(200);
            else
                spinFor(work == Work::Busy ? 200 : 100);
            if (work == Work::BusyThenSleep)
                QThread::msleep(100);
        });
        // Still inside the gap: it counts already.
        openOwnGapMs = heartbeat.largestOwnGapMs();
        QTimer::singleShot(30, &loop, &QTestEventLoop::exitLoop);
    });
    // However long a loaded machine makes the work take, then a few ticks after it: an event loop that waits
    // for its events (QTest::qWait() sleeps in between, which would lengthen the gap).
    loop.enterLoopMSecs(10000);
    QVERIFY(!loop.timeout());
    heartbeat.stop();
    competitor.reset();
    QCOMPARE(pthread_setaffinity_np(pthread_self(), sizeof original, &original), 0);

    const qint64 ownGapMs = heartbeat.largestOwnGapMs();
    const qint64 wallGapMs = heartbeat.largestWallGapMs();
    qInfo("largest gap %lld ms own (%lld ms wall), the call %lld ms own (%lld ms wall)", ownGapMs, wallGapMs,
          cost.ownMs, cost.wallMs);
    QVERIFY2(heartbeat.ticks() >= 3, qPrintable(QString::number(heartbeat.ticks())));
    for (const qint64 own : { ownGapMs, openOwnGapMs, cost.ownMs })
        QVERIFY2(own >= minOwnMs, qPrintable(QString::number(own)));
    QVERIFY(ownGapMs <= wallGapMs);
    QVERIFY(cost.ownMs <= cost.wallMs);
    if (maxOwnMs >= 0) {
        QVERIFY2(ownGapMs < maxOwnMs, qPrintable(QString::number(ownGapMs)));
        QVERIFY2(cost.ownMs < maxOwnMs, qPrintable(QString::number(cost.ownMs)));
    }
    QVERIFY2(wallGapMs - ownGapMs >= minWaitMs, qPrintable(QString::number(wallGapMs - ownGapMs)));
    QVERIFY2(cost.wallMs - cost.ownMs >= minWaitMs, qPrintable(QString::number(cost.wallMs - cost.ownMs)));

    // A window inside the work yields its gap alone.
    const PvoTest::PauseSummary pauses = heartbeat.pauses(workUs, workUs + 1000);
    QCOMPARE(pauses.gaps, 1);
    QCOMPARE(qint64(pauses.largestMs), wallGapMs);
    QCOMPARE(qint64(pauses.ownLargestMs), ownGapMs);
    QCOMPARE(pauses.over50Ms, 1);
    QCOMPARE(pauses.ownOver50Ms, 1);
}

QTEST_GUILESS_MAIN(TestGuiHeartbeat)
#include "tst_gui_heartbeat.moc"
