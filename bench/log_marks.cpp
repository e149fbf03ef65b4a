#include "log_marks.h"

#include "heartbeat.h"

#include <QEventLoop>
#include <QTimer>

#include <cstdio>

namespace PvoBench {

namespace {

LogMarks* s_marks = nullptr;
const char PluginCategory[] = "org.orvane.kal.shell.qr-auth";

} // namespace

LogMarks::LogMarks(const QStringList& prefixes, QObject* parent)
    : QObject(parent)
    , m_prefixes(prefixes)
{
    s_marks = this;
    m_previous = qInstallMessageHandler(&LogMarks::handleMessage);
}

LogMarks::~LogMarks()
{
    qInstallMessageHandler(m_previous);
    s_marks = nullptr;
}

void LogMarks::handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg) {
        const QByteArray text = message.toLocal8Bit();
        std::fprintf(stderr, "%s: %s\n", context.category ? context.category : "default", text.constData());
    }
    LogMarks* marks = s_marks;
    if (!marks || !context.category || qstrcmp(context.category, PluginCategory) != 0)
        return;
    const qint64 now = nowUs();
    for (const QString& prefix : qAsConst(marks->m_prefixes)) {
        if (!message.startsWith(prefix))
            continue;
        {
            QMutexLocker locker(&marks->m_mutex);
            marks->m_last.insert(prefix, now);
            ++marks->m_count[prefix];
        }
        emit marks->marked(prefix);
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
