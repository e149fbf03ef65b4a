// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "accessibility_bus.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace PvoTest {

namespace {

const QString LauncherProgram = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
const QString A11yBusService = QStringLiteral("org.a11y.Bus");

AccessibilityBus* s_bus = nullptr;

} // namespace

AccessibilityBus* accessibilityBus()
{
    return s_bus;
}

void setAccessibilityBus(AccessibilityBus* bus)
{
    s_bus = bus;
}

AccessibilityBus::AccessibilityBus() = default;

AccessibilityBus::~AccessibilityBus()
{
    stop();
}

bool AccessibilityBus::fail(const QString& message)
{
    m_errorString = message;
    return false;
}

QString AccessibilityBus::runtimeDir() const
{
    return m_dir ? m_dir->path() : QString();
}

bool AccessibilityBus::startSessionBus()
{
    m_dir.reset(new QTemporaryDir);
    if (!m_dir->isValid())
        return fail(QStringLiteral("no temporary folder"));
    QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The standard session configuration, but at an address of our own. The launcher and everything it
    // starts live in the private runtime folder, so that tests running side by side never share a socket.
    m_sessionBus.reset(new QProcess);
    m_sessionBus->setProgram(QStringLiteral("dbus-daemon"));
    m_sessionBus->setArguments(
        { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
          QStringLiteral("--address=unix:path=") + m_dir->filePath(QStringLiteral("bus")) });
    m_sessionBus->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_sessionBus->start();
    if (!m_sessionBus->waitForStarted(10000))
        return fail(QStringLiteral("dbus-daemon did not start: ") + m_sessionBus->errorString());
    while (!m_sessionBus->canReadLine()) {
        if (!m_sessionBus->waitForReadyRead(10000))
            return fail(QStringLiteral("dbus-daemon printed no address"));
    }
    m_sessionAddress = QString::fromUtf8(m_sessionBus->readLine()).trimmed();
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_sessionAddress.toUtf8());
    qputenv("XDG_RUNTIME_DIR", m_dir->path().toUtf8());
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    return true;
}

bool AccessibilityBus::startAccessibilityBus(int timeoutMs)
{
    if (m_sessionAddress.isEmpty())
        return fail(QStringLiteral("no session bus"));
    // The bridge exists once something has asked whether accessibility is active. It reads its state on
    // a zero timer after it is created, and that must happen before the bus appears (see the header): a
    // zero timer started now fires after the bridge's.
    QAccessible::isActive();
    bool settled = false;
    QTimer::singleShot(0, [&settled] {
        settled = true;
    });
    if (!QTest::qWaitFor(
            [&settled] {
                return settled;
            },
            5000))
        return fail(QStringLiteral("the event loop did not run"));
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected())
        return fail(QStringLiteral("not connected to the session bus"));
    if (session.interface()->isServiceRegistered(A11yBusService))
        return fail(QStringLiteral("org.a11y.Bus already runs on the test's session bus"));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_sessionAddress);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir->path());
    // The launcher needs no display. at-spi2-core can publish the bus on the X root window (AT_SPI_BUS),
    // where every Qt program on the display that the tests share would pick it up; Debian's launcher did
    // not here, but this one is kept off the display all the same.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    m_launcher.reset(new QProcess);
    m_launcher->setProcessEnvironment(environment);
    m_launcher->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_launcher->start(LauncherProgram, { QStringLiteral("--launch-immediately") });
    if (!m_launcher->waitForStarted(10000))
        return fail(QStringLiteral("at-spi-bus-launcher did not start: ") + m_launcher->errorString());

    const bool active = QTest::qWaitFor(
        [] {
            return QAccessible::isActive();
        },
        timeoutMs);
    if (!active)
        return fail(QStringLiteral("Qt's accessibility bridge did not become active"));
    return true;
}

void AccessibilityBus::stop()
{
    // The launcher ends the accessibility bus and the registry it started; the registry also goes with
    // its bus.
    for (std::unique_ptr<QProcess>* process : { &m_launcher, &m_sessionBus }) {
        if (!*process)
            continue;
        if ((*process)->state() != QProcess::NotRunning) {
            (*process)->terminate();
            if (!(*process)->waitForFinished(5000)) {
                (*process)->kill();
                (*process)->waitForFinished(3000);
            }
        }
        process->reset();
    }
}

} // namespace PvoTest
