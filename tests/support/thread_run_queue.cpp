// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "thread_run_queue.h"

#include <QtDebug>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace PvoTest {

namespace {

constexpr char SchedStatPath[] = "/proc/thread-self/schedstat";

// Once per process, so that a log shows why its own times equal its wall times.
void warnUnavailable(const char* reason)
{
    static std::atomic_bool warned { false };
    if (!warned.exchange(true))
        qWarning("%s is not readable (%s): own gaps and call times are wall-clock times", SchedStatPath,
                 reason);
}

// "<ns on a CPU> <ns waiting on a run queue> <timeslices>"; the wait in microseconds, -1 if unreadable.
qint64 readWaitUs(int fd)
{
    char text[96];
    const ssize_t size = ::pread(fd, text, sizeof text - 1, 0);
    if (size <= 0) {
        warnUnavailable(size < 0 ? std::strerror(errno) : "empty");
        return -1;
    }
    text[size] = '\0';
    char* end = nullptr;
    std::strtoull(text, &end, 10);
    const char* wait = end;
    const unsigned long long waitNs = std::strtoull(wait, &end, 10);
    if (end == wait) {
        warnUnavailable("no run-queue wait in it");
        return -1;
    }
    return qint64(waitNs / 1000);
}

} // namespace

const ThreadRunQueue& ThreadRunQueue::current()
{
    static thread_local ThreadRunQueue reader;
    return reader;
}

ThreadRunQueue::ThreadRunQueue()
{
    // thread-self resolves to the opening thread; the descriptor keeps reading that thread's figures.
    m_fd = ::open(SchedStatPath, O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) {
        warnUnavailable(std::strerror(errno));
        return;
    }
    if (readWaitUs(m_fd) < 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

ThreadRunQueue::~ThreadRunQueue()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

qint64 ThreadRunQueue::waitedUs() const
{
    return m_fd < 0 ? 0 : qMax<qint64>(0, readWaitUs(m_fd));
}

} // namespace PvoTest
