// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "private_system_bus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <sys/prctl.h>
#include <sys/types.h>

namespace PvoTest {

namespace {

// The daemon runs as our child and dies with the test process, so a test that crashes or is killed
// by its time-out leaves no bus behind.
class BusProcess : public QProcess
{
public:
    using QProcess::QProcess;

protected:
    // Runs in the child between fork and exec, and the setting survives the exec of the daemon.
    // The kernel sends the signal when the thread that forked ends, so start() belongs on a thread
    // that lives as long as the bus is needed.
    void setupChildProcess() override { ::prctl(PR_SET_PDEATHSIG, SIGTERM); }
};

} // namespace

PrivateSystemBus::PrivateSystemBus(QObject* parent)
    : QObject(parent)
{
}

PrivateSystemBus::~PrivateSystemBus()
{
    stop();
}

QString PrivateSystemBus::configFile()
{
    return QStringLiteral(PVO_SOURCE_DIR "/dev/dbus/system-bus.conf");
}

bool PrivateSystemBus::start(int timeoutMs)
{
    // A second call keeps the running daemon and returns without repeating the check of
    // systemBus() below.
    if (isRunning()) {
        return true;
    }
    m_errorString.clear();

    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) {
        return fail(QStringLiteral("dbus-daemon not found"));
    }
    if (!QFile::exists(configFile())) {
        return fail(QStringLiteral("bus configuration missing: %1").arg(configFile()));
    }
    // Each start gets a directory of its own, so the sockets of parallel test processes cannot
    // collide. It has to outlive the daemon, which creates its socket inside.
    m_socketDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/pvo-bus-XXXXXX"));
    if (!m_socketDir->isValid()) {
        return fail(QStringLiteral("cannot create a directory for the bus socket"));
    }

    m_daemon = std::make_unique<BusProcess>();
    m_daemon->start(daemon,
                    { QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                      QStringLiteral("--print-pid=1"), QStringLiteral("--config-file=") + configFile(),
                      QStringLiteral("--address=unix:dir=") + m_socketDir->path() });
    // The daemon prints its address, then its pid, each on a line of its own.
    QDeadlineTimer deadline(timeoutMs);
    QByteArray output;
    // Counts line ends, not lines, because a read can end in the middle of one: after
    // "unix:...\n12" there is one line end, so the loop goes on and never takes 12 for the whole
    // pid.
    while (output.count('\n') < 2) {
        if (m_daemon->state() == QProcess::NotRunning || deadline.hasExpired()) {
            // Read before stopDaemon(), which destroys the process object together with its
            // buffered output.
            const QString stderrText = QString::fromLocal8Bit(m_daemon->readAllStandardError()).trimmed();
            stopDaemon(1000);
            return fail(QStringLiteral("dbus-daemon did not report its address: %1").arg(stderrText));
        }
        // Short waits let the loop look at the daemon's state and the deadline again: with 4000 ms
        // left it waits at most 100 ms, with 30 ms left at most 30. The lower limit of 1 keeps out
        // negative values, since -1 would wait without end.
        m_daemon->waitForReadyRead(int(qBound<qint64>(1, deadline.remainingTime(), 100)));
        output += m_daemon->readAllStandardOutput();
    }
    const QStringList lines = QString::fromLocal8Bit(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);

    bool pidOk = false;
    m_pid = lines.at(1).trimmed().toLongLong(&pidOk);
    m_address = lines.at(0).trimmed();
    if (!pidOk || m_pid <= 0 || !m_address.startsWith(QLatin1String("unix:"))) {
        m_pid = 0;
        stopDaemon(1000);
        return fail(QStringLiteral("unexpected output of dbus-daemon: %1").arg(lines.join(QLatin1Char(' '))));
    }
    // Has to come before the check below, which may be the first use of systemBus() and so fix the
    // address that Qt connects to.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.toLocal8Bit());

    // Without an application object the check is skipped, and true then means only that the daemon
    // reported its address and pid. A caller can use systemBusIsPrivate() later.
    if (QCoreApplication::instance() && !systemBusIsPrivate()) {
        return fail(QStringLiteral("QDBusConnection::systemBus() is not connected to the private bus; "
                                   "start the bus before anything uses the system bus"));
    }
    return true;
}

void PrivateSystemBus::stop(int timeoutMs)
{
    // The daemon goes first, while its socket directory still exists. Clearing the pid makes
    // isRunning() and systemBusIsPrivate() false, whereas address() keeps the last address.
    stopDaemon(timeoutMs);
    m_pid = 0;
    m_socketDir.reset();
}

void PrivateSystemBus::stopDaemon(int timeoutMs)
{
    // Makes repeated calls harmless: the failure paths of start() stop the daemon with a 1000 ms
    // limit, then fail() comes here again through stop().
    if (!m_daemon) {
        return;
    }
    if (m_daemon->state() != QProcess::NotRunning) {
        m_daemon->terminate();
        if (!m_daemon->waitForFinished(timeoutMs)) {
            // A daemon that ignores SIGTERM costs the caller up to timeoutMs plus this further
            // second.
            m_daemon->kill();
            m_daemon->waitForFinished(1000);
        }
    }
    m_daemon.reset();
}

bool PrivateSystemBus::isRunning() const
{
    // The pid is set only once both output lines have been read, so a daemon that is still
    // starting does not count as running.
    return m_pid > 0 && m_daemon && m_daemon->state() == QProcess::Running;
}

QString PrivateSystemBus::address() const
{
    return m_address;
}

qint64 PrivateSystemBus::pid() const
{
    return m_pid;
}

QString PrivateSystemBus::errorString() const
{
    return m_errorString;
}

bool PrivateSystemBus::systemBusIsPrivate() const
{
    if (m_pid <= 0) {
        return false;
    }
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        return false;
    }
    // The bus driver answers with the pid of the daemon itself.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
    call << QStringLiteral("org.freedesktop.DBus");
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    // D-Bus carries the pid as an unsigned 32-bit number, hence toUInt() before widening to the
    // type of m_pid. Another bus would report its own daemon's pid, and an error reply or a
    // time-out after 5 s also gives false.
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        && qint64(reply.arguments().constFirst().toUInt()) == m_pid;
}

bool PrivateSystemBus::fail(const QString& message)
{
    m_errorString = message;
    // stop() leaves m_errorString alone, so the message outlasts the cleanup.
    stop();
    return false;
}

} // namespace PvoTest
