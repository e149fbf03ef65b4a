// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QProcess;
class QTemporaryDir;

namespace PvoTest {

// A private dbus-daemon of type system (dev/dbus/system-bus.conf) for one test process, so that tests
// never reach the machine's system bus.
//
// start() points DBUS_SYSTEM_BUS_ADDRESS of this process at the private bus. Qt creates and caches
// QDBusConnection::systemBus() on its first use and never reconnects it, so start the bus before
// anything touches the system bus: in initTestCase() (QTEST_MAIN has created the application by then)
// or in main(). With an application object, start() also checks that QDBusConnection::systemBus() is
// connected to this bus and fails when the connection was made earlier to another bus.
//
// The destructor stops the daemon. DBUS_SYSTEM_BUS_ADDRESS keeps naming the stopped bus afterwards, so
// that late users fail instead of reaching the machine's bus. One private bus per process.
class PrivateSystemBus : public QObject
{
    Q_OBJECT

public:
    explicit PrivateSystemBus(QObject* parent = nullptr);
    ~PrivateSystemBus() override;

    // Starts the daemon and sets DBUS_SYSTEM_BUS_ADDRESS; true when the bus is up (and, with an
    // application object, QDBusConnection::systemBus() is connected to it). Waits at most timeoutMs.
    bool start(int timeoutMs = 10000);
    // Terminates the daemon and waits until it is gone (SIGKILL after timeoutMs). Stop the mocks first.
    void stop(int timeoutMs = 5000);

    bool isRunning() const;
    QString address() const;
    qint64 pid() const;
    QString errorString() const;

    // True when QDBusConnection::systemBus() is connected to this bus: the bus it reaches is run by the
    // daemon that start() launched.
    bool systemBusIsPrivate() const;

    static QString configFile();

private:
    bool fail(const QString& message);
    void stopDaemon(int timeoutMs);

    std::unique_ptr<QProcess> m_daemon;
    std::unique_ptr<QTemporaryDir> m_socketDir;
    QString m_address;
    qint64 m_pid = 0;
    QString m_errorString;
};

} // namespace PvoTest
