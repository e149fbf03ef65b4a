// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace PvoTest {

// Watches a whole (private) bus with dbus-monitor. mark() puts a signal naming a unique marker on the
// bus from a connection of the monitor's own and waits until the monitor has shown it, so that the
// traffic between two marks can be read back: the way to show that something never reached the bus.
class BusMonitor
{
public:
    BusMonitor();
    ~BusMonitor();
    BusMonitor(const BusMonitor&) = delete;
    BusMonitor& operator=(const BusMonitor&) = delete;

    // Watches the bus at address; without one, the bus that DBUS_SYSTEM_BUS_ADDRESS names. True once
    // the monitor shows a first mark.
    bool start(const QString& address = QString());

    // The marker's token, empty when the monitor did not show it within 10 s.
    QString mark();

    // Everything the monitor showed between two marks.
    QString between(const QString& first, const QString& second) const;
    // The header lines of the messages that the connection with this unique name sent between two marks.
    QStringList sentBetween(const QString& first, const QString& second, const QString& sender) const;

private:
    QProcess m_process;
    QString m_connectionName;
    QDBusConnection m_marker { QString() };
    QByteArray m_output;
    int m_markers = 0;
};

} // namespace PvoTest
