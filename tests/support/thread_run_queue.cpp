// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "thread_run_queue.h"

#include "gui_heartbeat.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <QtDebug>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace PvoTest {

namespace {

constexpr char SchedStatPath[] = "/proc/thread-self/schedstat";
constexpr char StatusPath[] = "/proc/thread-self/status";

pid_t currentTid()
{
    return pid_t(::syscall(SYS_gettid));
}

// Once per process, so that a log shows why its own times equal its wall times.
void warnUnavailable(const char* reason)
{
    static std::atomic_bool warned { false };
    if (!warned.exchange(true))
        qWarning("%s is not readable (%s): own gaps and call times are wall-clock times", SchedStatPath,
                 reason);
}

// "<ns on a CPU> <ns waiting on a run queue> <timeslices>", in microseconds; false if unreadable.
bool readSchedStat(int fd, qint64* ranUs, qint64* waitedUs)
{
    char text[96];
    const ssize_t size = ::pread(fd, text, sizeof text - 1, 0);
    if (size <= 0) {
        warnUnavailable(size < 0 ? std::strerror(errno) : "empty");
        return false;
    }
    text[size] = '\0';
    char* end = nullptr;
    const unsigned long long ranNs = std::strtoull(text, &end, 10);
    const char* wait = end;
    const unsigned long long waitNs = std::strtoull(wait, &end, 10);
    if (end == wait) {
        warnUnavailable("no run-queue wait in it");
        return false;
    }
    *ranUs = qint64(ranNs / 1000);
    *waitedUs = qint64(waitNs / 1000);
    return true;
}

} // namespace

class ThreadRunQueue::IdleWatch : public QObject
{
public:
    explicit IdleWatch(ThreadRunQueue* reader)
        : m_reader(reader)
    {
    }

    bool eventFilter(QObject*, QEvent*) override
    {
        m_reader->onWoken();
        return false;
    }

private:
    ThreadRunQueue* m_reader;
};

const ThreadRunQueue& ThreadRunQueue::current()
{
    static thread_local ThreadRunQueue reader;
    return reader;
}

ThreadRunQueue::ThreadRunQueue()
    : m_tid(currentTid())
{
    // thread-self resolves to the opening thread; the descriptors keep reading that thread's figures.
    m_fd = ::open(SchedStatPath, O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) {
        warnUnavailable(std::strerror(errno));
        return;
    }
    qint64 ran = 0;
    qint64 waited = 0;
    if (!readSchedStat(m_fd, &ran, &waited)) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_statusFd = ::open(StatusPath, O_RDONLY | O_CLOEXEC);
    // An idle wait runs from the dispatcher's aboutToBlock to the first event delivered after it (its
    // awake comes only after the events it woke for were handled). The application's event filters see
    // the events of the main thread alone: elsewhere every idle wait counts as a blocking one, and own
    // times are the wall time less the wait.
    QCoreApplication* app = QCoreApplication::instance();
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (app && dispatcher && app->thread() == QThread::currentThread()) {
        m_idleWatch = std::make_unique<IdleWatch>(this);
        app->installEventFilter(m_idleWatch.get());
        m_aboutToBlock = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock,
                                          m_idleWatch.get(), [this] {
                                              onAboutToBlock();
                                          });
    }
}

ThreadRunQueue::~ThreadRunQueue()
{
    QObject::disconnect(m_aboutToBlock);
    if (m_statusFd >= 0)
        ::close(m_statusFd);
    if (m_fd >= 0)
        ::close(m_fd);
}

qint64 ThreadRunQueue::voluntarySwitches() const
{
    if (currentTid() == m_tid) {
        rusage usage {};
        return ::getrusage(RUSAGE_THREAD, &usage) == 0 ? qint64(usage.ru_nvcsw) : -1;
    }
    // From another thread: the line "voluntary_ctxt_switches:\t<n>" of the thread's status.
    char text[4096];
    const ssize_t size = m_statusFd < 0 ? -1 : ::pread(m_statusFd, text, sizeof text - 1, 0);
    if (size <= 0)
        return -1;
    text[size] = '\0';
    static constexpr char Key[] = "voluntary_ctxt_switches:";
    const char* line = std::strstr(text, Key);
    return line ? qint64(std::strtoll(line + sizeof Key - 1, nullptr, 10)) : -1;
}

void ThreadRunQueue::onAboutToBlock()
{
    m_blockedAtUs = nowUs();
    m_blockedAtSwitches = voluntarySwitches();
}

void ThreadRunQueue::onWoken()
{
    if (m_blockedAtUs < 0)
        return;
    const qint64 switches = voluntarySwitches();
    if (switches >= 0 && m_blockedAtSwitches >= 0) {
        m_idleUs += nowUs() - m_blockedAtUs;
        m_idleSwitches += switches - m_blockedAtSwitches;
    }
    m_blockedAtUs = -1;
}

ThreadRunQueue::Sample ThreadRunQueue::sample() const
{
    Sample sample;
    if (m_fd < 0 || !readSchedStat(m_fd, &sample.ranUs, &sample.waitedUs))
        return sample;
    const qint64 switches = voluntarySwitches();
    sample.blockingSwitches = switches < 0 ? -1 : switches - m_idleSwitches;
    sample.idleUs = m_idleUs;
    sample.known = true;
    return sample;
}

} // namespace PvoTest
