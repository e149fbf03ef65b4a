// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "bus_monitor.h"

#include <QDBusMessage>
#include <QDeadlineTimer>

namespace PvoTest {

namespace {

// Pairs a dbus-monitor process with a second connection that sends marker signals to the same bus.
// All captured output accumulates in one buffer, and the tokens that mark() returns are later
// searched for in it to cut out the traffic between two points. start() has to succeed first,
// since it opens the marker connection and launches the process.
int s_monitors = 0;

QString markerText(const QString& token)
{
    return QStringLiteral("string \"%1\"").arg(token);
}

} // namespace

// QtDBus keeps connections by name for the whole process, so the counter gives each monitor its
// own.
BusMonitor::BusMonitor()
    : m_connectionName(QStringLiteral("pvo-bus-monitor-%1").arg(++s_monitors))
{
}

BusMonitor::~BusMonitor()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(3000);
    }
    QDBusConnection::disconnectFromBus(m_connectionName);
}

bool BusMonitor::start(const QString& address)
{
    const QString busAddress = address.isEmpty() ? qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS") : address;
    m_marker = QDBusConnection::connectToBus(busAddress, m_connectionName);
    if (!m_marker.isConnected())
        return false;
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("dbus-monitor"), { QStringLiteral("--address"), busAddress });
    if (!m_process.waitForStarted(5000))
        return false;
    return !mark().isEmpty();
}

QString BusMonitor::mark()
{
    // Zero-padded to six digits, so the first token is pvo-marker-000001.
    const QString token = QStringLiteral("pvo-marker-%1").arg(++m_markers, 6, 10, QLatin1Char('0'));
    const QByteArray seen = markerText(token).toUtf8();
    // The monitor may attach after the first signals: send again until it shows one.
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        QDBusMessage marker = QDBusMessage::createSignal(
            QStringLiteral("/org/pvo/test"), QStringLiteral("org.pvo.test.Marker"), QStringLiteral("Mark"));
        marker << token;
        m_marker.send(marker);
        QDeadlineTimer wait(500);
        while (!wait.hasExpired()) {
            m_process.waitForReadyRead(50);
            m_output += m_process.readAllStandardOutput();
            if (m_output.contains(seen))
                return token;
        }
    }
    return QString();
}

// The slice starts at the first marker's own text and stops before the second's. As mark() may
// send a marker repeatedly, the last showing of each counts.
QString BusMonitor::between(const QString& first, const QString& second) const
{
    const QString text = QString::fromUtf8(m_output);
    const int begin = text.lastIndexOf(markerText(first));
    const int end = text.lastIndexOf(markerText(second));
    if (begin < 0 || end < begin)
        return QStringLiteral("<markers not found>");
    return text.mid(begin, end - begin);
}

QStringList BusMonitor::sentBetween(const QString& first, const QString& second, const QString& sender) const
{
    // A failed lookup comes back as the single entry, so a caller expecting an empty list doesn't
    // mistake missing markers for silence.
    const QString text = between(first, second);
    if (!text.startsWith(markerText(first)))
        return { text };
    // The trailing space keeps :1.1 from matching :1.12.
    const QString senderField = QStringLiteral("sender=") + sender + QLatin1Char(' ');
    QStringList sent;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // Message arguments are indented in the monitor's output; header lines are not.
        const bool header = !line.isEmpty() && !line.startsWith(QLatin1Char(' '));
        if (header && line.contains(senderField))
            sent << line;
    }
    return sent;
}

} // namespace PvoTest
