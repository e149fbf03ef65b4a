// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "host_log.h"

#include "message_level.h"

#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QTime>

#include <cstdio>
#include <cstdlib>

namespace {

// Gathers the host's own lines and Qt's messages into one stream: both end in write(), which
// prints to stdout, keeps the latest lines and emits lineAdded. Once installMessageHandler() has
// run, handleMessage() receives the Qt messages and also watches the plugin's category for hint
// lines, which it turns into pluginHintApplied. The mutex guards stdout and the history, as
// messages can come from several threads.
const char PluginCategory[] = "org.orvane.kal.shell.qr-auth";
const QString HintPrefix = QStringLiteral("Set hint: ");

constexpr int HistoryLines = 400;

QMutex s_outputMutex;
QStringList s_history;

QString stamped(const QString& text)
{
    return QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz")) + QLatin1Char(' ') + text;
}

} // namespace

HostLog::HostLog(QObject* parent)
    : QObject(parent)
{
}

HostLog* HostLog::instance()
{
    // Lives until exit: messages may still arrive while the application winds down.
    static HostLog* log = new HostLog;
    return log;
}

void HostLog::installMessageHandler()
{
    instance();
    qInstallMessageHandler(&HostLog::handleMessage);
}

void HostLog::host(const QString& text)
{
    write(stamped(QStringLiteral("host: ") + text));
}

QStringList HostLog::history() const
{
    QMutexLocker locker(&s_outputMutex);
    return s_history;
}

void HostLog::write(const QString& line)
{
    {
        // Held for this block only: a slot of lineAdded may log or read the history, which would
        // deadlock under the lock.
        QMutexLocker locker(&s_outputMutex);
        const QByteArray bytes = line.toUtf8();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        s_history.append(line);
        if (s_history.size() > HistoryLines)
            s_history.removeFirst();
    }
    // From another thread the connection is queued to the pane on the GUI thread.
    emit lineAdded(line);
}

void HostLog::handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QString category = QString::fromUtf8(context.category ? context.category : "default");
    HostLog* log = instance();
    log->write(
        stamped(QStringLiteral("%1 %2: %3").arg(QLatin1String(messageLevelName(type)), category, message)));

    if (category == QLatin1String(PluginCategory) && message.startsWith(HintPrefix)) {
        bool ok = false;
        // "Set hint: 3" gives 3; text that is not a number is just logged.
        const int hint = message.mid(HintPrefix.size()).trimmed().toInt(&ok);
        if (ok) {
            // Queued, so receivers run from the event loop and not inside the plugin's logging
            // call.
            QMetaObject::invokeMethod(
                log,
                [log, hint] {
                    emit log->pluginHintApplied(hint);
                },
                Qt::QueuedConnection);
        }
    }
    // Comes after write(), so the fatal line is already out.
    if (type == QtFatalMsg)
        std::abort();
}
