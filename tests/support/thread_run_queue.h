// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QtGlobal>

namespace PvoTest {

// How long one thread has been ready to run but waiting for a CPU (its run-queue wait, the second field of
// Linux's /proc/thread-self/schedstat). Subtracted from a wall-clock time, it leaves what the thread itself
// spent: its own work and its blocking calls count in full, the machine's other processes do not.
class ThreadRunQueue
{
public:
    // The reader of the calling thread, opened on its first use there and kept until the thread ends.
    static const ThreadRunQueue& current();

    ThreadRunQueue(const ThreadRunQueue&) = delete;
    ThreadRunQueue& operator=(const ThreadRunQueue&) = delete;

    bool isAvailable() const { return m_fd >= 0; }
    // The thread's run-queue wait since it started, in microseconds; 0 when it cannot be read.
    // May be called from any thread: it always reads the thread that opened it.
    qint64 waitedUs() const;

private:
    ThreadRunQueue();
    ~ThreadRunQueue();

    int m_fd = -1;
};

// The own part of a wall-clock stretch in which the thread waited waitedUs for a CPU.
inline qint64 ownPart(qint64 wallUs, qint64 waitedUs)
{
    return qBound<qint64>(0, wallUs - waitedUs, wallUs);
}

} // namespace PvoTest
