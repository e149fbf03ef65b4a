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
#include <QThread>

#include <cerrno>
#include <csignal>
#include <sys/types.h>

namespace PvoTest {

namespace {

// The daemon forks away from us, so it cannot be waited for; it counts as gone once it no longer
// exists or is a zombie that init has not reaped yet.
bool processGone(qint64 pid)
{
    if (::kill(static_cast<pid_t>(pid), 0) != 0) {
        return errno == ESRCH;
    }
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return true;
    }
    const QByteArray line = stat.readAll();
    const int end = line.lastIndexOf(')');
    return end >= 0 && end + 2 < line.size() && line.at(end + 2) == 'Z';
}

bool waitUntilGone(qint64 pid, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!processGone(pid)) {
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(5);
    }
    return true;
}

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
    m_socketDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/pvo-bus-XXXXXX"));
    if (!m_socketDir->isValid()) {
        return fail(QStringLiteral("cannot create a directory for the bus socket"));
    }

    QProcess launcher;
    launcher.start(daemon,
                   { QStringLiteral("--fork"), QStringLiteral("--print-address=1"),
                     QStringLiteral("--print-pid=1"), QStringLiteral("--config-file=") + configFile(),
                     QStringLiteral("--address=unix:dir=") + m_socketDir->path() });
    if (!launcher.waitForFinished(timeoutMs)) {
        launcher.kill();
        launcher.waitForFinished(1000);
        return fail(QStringLiteral("dbus-daemon did not report its address in time"));
    }
    const QString stderrText = QString::fromLocal8Bit(launcher.readAllStandardError()).trimmed();
    const QStringList lines = QString::fromLocal8Bit(launcher.readAllStandardOutput())
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (launcher.exitStatus() != QProcess::NormalExit || launcher.exitCode() != 0 || lines.size() < 2) {
        return fail(QStringLiteral("dbus-daemon failed: %1").arg(stderrText));
    }

    bool pidOk = false;
    m_pid = lines.at(1).trimmed().toLongLong(&pidOk);
    m_address = lines.at(0).trimmed();
    if (!pidOk || m_pid <= 0 || !m_address.startsWith(QLatin1String("unix:"))) {
        m_pid = 0;
        return fail(QStringLiteral("unexpected output of dbus-daemon: %1").arg(lines.join(QLatin1Char(' '))));
    }
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.toLocal8Bit());

    if (QCoreApplication::instance() && !systemBusIsPrivate()) {
        return fail(QStringLiteral("QDBusConnection::systemBus() is not connected to the private bus; "
                                   "start the bus before anything uses the system bus"));
    }
    return true;
}

void PrivateSystemBus::stop(int timeoutMs)
{
    if (m_pid <= 0) {
        return;
    }
    if (!processGone(m_pid)) {
        ::kill(static_cast<pid_t>(m_pid), SIGTERM);
        if (!waitUntilGone(m_pid, timeoutMs)) {
            ::kill(static_cast<pid_t>(m_pid), SIGKILL);
            waitUntilGone(m_pid, 1000);
        }
    }
    m_pid = 0;
    m_socketDir.reset();
}

bool PrivateSystemBus::isRunning() const
{
    return m_pid > 0 && !processGone(m_pid);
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
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        && qint64(reply.arguments().constFirst().toUInt()) == m_pid;
}

bool PrivateSystemBus::fail(const QString& message)
{
    m_errorString = message;
    stop();
    return false;
}

} // namespace PvoTest
