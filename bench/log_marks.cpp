// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "log_marks.h"

#include "gui_heartbeat.h"

#include <QEventLoop>
#include <QTimer>

#include <cstdio>

namespace PvoBench {

using PvoTest::nowUs;

namespace {

const QString PluginCategory = QStringLiteral("org.orvane.kal.shell.qr-auth");

} // namespace

LogMarks::LogMarks(const QStringList& prefixes, QObject* parent)
    : QObject(parent)
    , m_prefixes(prefixes)
{
    m_capture.setKeeping(false);
    m_capture.setListener([this](const PvoTest::LogCapture::Entry& entry) {
        onLine(entry);
    });
}

LogMarks::~LogMarks()
{
    // The listener holds this, and m_capture, declared first, is destroyed last: a line arriving
    // in between would reach a mutex and hashes that are already gone.
    m_capture.setListener(nullptr);
}

void LogMarks::onLine(const PvoTest::LogCapture::Entry& entry)
{
    if (entry.type != QtDebugMsg && entry.type != QtInfoMsg) {
        const QByteArray text = entry.message.toLocal8Bit();
        std::fprintf(stderr, "%s: %s\n", qPrintable(entry.category), text.constData());
    }
    if (entry.category != PluginCategory)
        return;
    // Taken once and before the lock, so that waiting for the mutex does not shift the mark and
    // prefixes matching the same line share one time.
    const qint64 now = nowUs();
    for (const QString& prefix : qAsConst(m_prefixes)) {
        if (!entry.message.startsWith(prefix))
            continue;
        {
            QMutexLocker locker(&m_mutex);
            m_last.insert(prefix, now);
            ++m_count[prefix];
        }
        // Emitted after the mutex is released: a directly connected slot may call last() or
        // count(), which would deadlock on this non-recursive mutex.
        emit marked(prefix);
    }
}

qint64 LogMarks::last(const QString& prefix) const
{
    QMutexLocker locker(&m_mutex);
    return m_last.value(prefix);
}

int LogMarks::count(const QString& prefix) const
{
    QMutexLocker locker(&m_mutex);
    return m_count.value(prefix);
}

void LogMarks::clear()
{
    QMutexLocker locker(&m_mutex);
    m_last.clear();
    m_count.clear();
}

bool LogMarks::waitFor(const QString& prefix, int timeoutMs)
{
    if (count(prefix) > 0)
        return true;
    QEventLoop loop;
    // Queued, because the line may come from another thread, and because a quit() made before
    // exec() would be lost. A line written between the check below and exec() leaves an event that
    // the loop still delivers.
    connect(
        this, &LogMarks::marked, &loop,
        [&loop, &prefix](const QString& marked) {
            if (marked == prefix)
                loop.quit();
        },
        Qt::QueuedConnection);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (count(prefix) == 0)
        loop.exec();
    return count(prefix) > 0;
}

} // namespace PvoBench
