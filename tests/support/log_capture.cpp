// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "log_capture.h"

#include "message_level.h"

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>

namespace PvoTest {

namespace {

// One handler serves all captures; the registry and every capture's entries share this lock.
QMutex s_mutex;
// Holds the captures that exist now, in order of creation. The list does not own them: a capture
// adds itself in its constructor and takes itself out in its destructor.
QList<LogCapture*> s_captures;
// The handler that was in place before the first capture. It is set only while at least one
// capture exists.
QtMessageHandler s_previousHandler = nullptr;

// Category and type must be equal in full; only the text comparison depends on match. With Prefix,
// the text "load" finds "load failed"; with Exact it does not.
bool matches(const LogCapture::Entry& entry, const QString& category, QtMsgType type, const QString& text,
             LogCapture::Match match)
{
    if (entry.type != type || entry.category != category) {
        return false;
    }
    return match == LogCapture::Match::Exact ? entry.message == text : entry.message.startsWith(text);
}

} // namespace

LogCapture::LogCapture(bool forward)
    : m_forward(forward)
{
    QMutexLocker locker(&s_mutex);
    // Only the first capture installs the handler. A second install would return handleMessage
    // itself as the previous handler, and a forwarded line would then call itself without end.
    if (s_captures.isEmpty()) {
        s_previousHandler = qInstallMessageHandler(&LogCapture::handleMessage);
    }
    s_captures.append(this);
}

LogCapture::~LogCapture()
{
    QMutexLocker locker(&s_mutex);
    s_captures.removeOne(this);
    // The saved handler goes back only with the last capture, so the remaining ones keep receiving
    // lines whichever is destroyed first.
    if (s_captures.isEmpty()) {
        qInstallMessageHandler(s_previousHandler);
        s_previousHandler = nullptr;
    }
}

// Runs in the thread that logs. Under the lock it stores the line in each keeping capture and
// collects whom to call; the calls follow once the lock is released.
void LogCapture::handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    QtMessageHandler forwardTo = nullptr;
    QList<Listener> listeners;
    Entry written;
    {
        QMutexLocker locker(&s_mutex);
        // The values follow the order of Entry's fields. File and function may be null where the
        // build keeps no context, and fromUtf8() turns null into an empty string; a null category
        // becomes "default".
        const Entry entry { QString::fromUtf8(context.category ? context.category : "default"),
                            type,
                            message,
                            QString::fromUtf8(context.file),
                            context.line,
                            QString::fromUtf8(context.function) };
        bool forward = s_captures.isEmpty();
        for (LogCapture* capture : qAsConst(s_captures)) {
            if (capture->m_keep) {
                capture->m_entries.append(entry);
            }
            // The listener is copied, so setListener() in another thread cannot change it while it
            // is being called.
            if (capture->m_listener) {
                listeners.append(capture->m_listener);
            }
            // One forwarding capture is enough, and the line is still passed on once: with
            // captures set to false, true and true, the previous handler gets it a single time.
            forward = forward || capture->m_forward;
        }
        if (!listeners.isEmpty()) {
            written = entry;
        }
        if (forward) {
            forwardTo = s_previousHandler;
        }
    }
    // Outside the lock: the previous handler and the listeners may log themselves, and a fatal message
    // does not return.
    for (const Listener& listener : qAsConst(listeners)) {
        listener(written);
    }
    if (forwardTo) {
        forwardTo(type, context, message);
    }
}

void LogCapture::setForwarding(bool forward)
{
    QMutexLocker locker(&s_mutex);
    m_forward = forward;
}

void LogCapture::setKeeping(bool keep)
{
    QMutexLocker locker(&s_mutex);
    m_keep = keep;
}

void LogCapture::setListener(const Listener& listener)
{
    QMutexLocker locker(&s_mutex);
    m_listener = listener;
}

// Returns a copy taken under the lock, so the caller can walk it while other threads go on
// logging.
QList<LogCapture::Entry> LogCapture::entries() const
{
    QMutexLocker locker(&s_mutex);
    return m_entries;
}

void LogCapture::clear()
{
    QMutexLocker locker(&s_mutex);
    m_entries.clear();
}

// Takes no lock of its own: count() locks s_mutex, which is not recursive, so locking here too
// would deadlock.
bool LogCapture::contains(const QString& category, QtMsgType type, const QString& text, Match match) const
{
    return count(category, type, text, match) > 0;
}

int LogCapture::count(const QString& category, QtMsgType type, const QString& text, Match match) const
{
    QMutexLocker locker(&s_mutex);
    return int(std::count_if(m_entries.cbegin(), m_entries.cend(), [&](const Entry& entry) {
        return matches(entry, category, type, text, match);
    }));
}

bool LogCapture::anyContains(const QString& substring) const
{
    QMutexLocker locker(&s_mutex);
    return std::any_of(m_entries.cbegin(), m_entries.cend(), [&substring](const Entry& entry) {
        return entry.message.contains(substring);
    });
}

QStringList LogCapture::messages(const QString& category) const
{
    QMutexLocker locker(&s_mutex);
    QStringList texts;
    for (const Entry& entry : m_entries) {
        if (entry.category == category)
            texts << entry.message;
    }
    return texts;
}

QStringList LogCapture::messages(const QString& category, QtMsgType type) const
{
    QMutexLocker locker(&s_mutex);
    QStringList texts;
    for (const Entry& entry : m_entries) {
        if (entry.category == category && entry.type == type)
            texts << entry.message;
    }
    return texts;
}

// Builds each text from the level name and the message, for instance a name "warning" and a
// message "no network" give "warning: no network".
QStringList LogCapture::lines(const QString& category) const
{
    QMutexLocker locker(&s_mutex);
    QStringList texts;
    for (const Entry& entry : m_entries) {
        if (entry.category == category)
            texts << QLatin1String(messageLevelName(entry.type)) + QStringLiteral(": ") + entry.message;
    }
    return texts;
}

QString LogCapture::dump() const
{
    QMutexLocker locker(&s_mutex);
    QString text;
    for (const Entry& entry : m_entries) {
        // The three texts go into one arg() call, which replaces all markers in a single pass.
        // With chained calls, a "%1" inside a logged message could be taken for a marker.
        text += QStringLiteral("%1 %2: %3\n")
                    .arg(entry.category, QLatin1String(messageLevelName(entry.type)), entry.message);
    }
    return text;
}

} // namespace PvoTest
