// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QMetaObject>
#include <QtGlobal>

#include <atomic>
#include <memory>
#include <sys/types.h>

namespace PvoTest {

// What one thread did with its time, as Linux counts it: its time on a CPU and its run-queue wait (the
// two first fields of /proc/thread-self/schedstat), and the times it blocked. A stretch of wall-clock time
// less the wait leaves what the thread itself spent: its own work and its blocking calls count in full,
// the machine's other processes do not. On a virtual machine whose host is overcommitted, the host also
// takes the CPU away from a running thread (steal time): Linux leaves that out of the run time and out of
// the wait, so it is told apart where the thread blocked nowhere but in its event loop's idle waits.
class ThreadRunQueue
{
public:
    struct Sample
    {
        bool known = false; // false: the kernel reports nothing; every own time is the wall time
        qint64 waitedUs = 0;
        qint64 ranUs = 0;
        // Voluntary context switches (the thread slept: a blocking call, a lock, a page read from disk)
        // outside its event loop's idle waits; -1 when unknown, which counts as a stretch that blocked.
        qint64 blockingSwitches = -1;
        // Time in the event loop's idle waits.
        qint64 idleUs = 0;
    };

    // The reader of the calling thread, opened on its first use there and kept until the thread ends. The
    // idle waits are seen from then on, on the main thread once the application exists.
    static const ThreadRunQueue& current();

    ThreadRunQueue(const ThreadRunQueue&) = delete;
    ThreadRunQueue& operator=(const ThreadRunQueue&) = delete;

    bool isAvailable() const { return m_fd >= 0; }
    // The thread's figures since it started. May be called from any thread: it always reads the thread
    // that opened it.
    Sample sample() const;

private:
    ThreadRunQueue();
    ~ThreadRunQueue();

    class IdleWatch;

    qint64 voluntarySwitches() const;
    void onAboutToBlock();
    void onWoken();

    int m_fd = -1;
    int m_statusFd = -1;
    pid_t m_tid = 0;
    std::unique_ptr<IdleWatch> m_idleWatch;
    QMetaObject::Connection m_aboutToBlock;
    // Written on the thread, read from any.
    std::atomic<qint64> m_idleUs { 0 };
    std::atomic<qint64> m_idleSwitches { 0 };
    // On the thread only: where the idle wait under way began, or -1.
    qint64 m_blockedAtUs = -1;
    qint64 m_blockedAtSwitches = 0;
};

// The own part of a wall-clock stretch of wallUs between two samples of one thread: the wall time less the
// run-queue wait; and where the thread did not block but in idle waits, no more than its run time and
// those waits (what is left is the host's).
inline qint64 ownPart(qint64 wallUs, const ThreadRunQueue::Sample& from, const ThreadRunQueue::Sample& to)
{
    if (!from.known || !to.known)
        return wallUs;
    const qint64 notWaiting = qBound<qint64>(0, wallUs - (to.waitedUs - from.waitedUs), wallUs);
    if (from.blockingSwitches < 0 || to.blockingSwitches != from.blockingSwitches)
        return notWaiting;
    return qBound<qint64>(0, (to.ranUs - from.ranUs) + (to.idleUs - from.idleUs), notWaiting);
}

} // namespace PvoTest
