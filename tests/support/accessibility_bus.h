// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include "test_environment.h"

#include <QString>

#include <memory>

class QProcess;
class QTemporaryDir;

namespace PvoTest {

// A session bus of the test's own with at-spi2-core's accessibility bus on it, for reading the test's
// widgets through AT-SPI as a screen reader does.
//
// startSessionBus() runs in main(), before the application object exists: it starts a private session
// dbus-daemon, points DBUS_SESSION_BUS_ADDRESS of this process at it and sets
// QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1. startAccessibilityBus() runs once the application exists and has
// created its accessibility bridge: it starts at-spi-bus-launcher on that session bus and waits until
// Qt's bridge is active.
//
// The order matters with Qt 5.15: when org.a11y.Bus is already on the session bus as the bridge reads
// its state (on a zero timer after its creation), the bridge turns itself on before its asynchronous
// GetAddress call has connected it to the accessibility bus, registers with an unconnected connection
// ("Error in contacting registry ... Not connected to D-Bus server") and never tries again. A bus that
// appears later is picked up through Qt's service watcher, and the bridge connects first, then
// registers.
class AccessibilityBus
{
public:
    AccessibilityBus();
    ~AccessibilityBus();

    bool startSessionBus();
    bool startAccessibilityBus(int timeoutMs = 15000);
    void stop();

    // The private runtime directory (the launcher's socket folder), and the session bus.
    QString runtimeDir() const;
    QString sessionBusAddress() const { return m_sessionAddress; }
    QString errorString() const { return m_errorString; }

private:
    bool fail(const QString& message);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_sessionBus;
    std::unique_ptr<QProcess> m_launcher;
    QString m_sessionAddress;
    QString m_errorString;
};

// The bus of PVO_ACCESSIBILITY_TEST_MAIN; null in other programs.
AccessibilityBus* accessibilityBus();
void setAccessibilityBus(AccessibilityBus* bus);

} // namespace PvoTest

// PVO_WEBENGINE_TEST_MAIN with a session bus of the test's own, ready for the accessibility bus.
#define PVO_ACCESSIBILITY_TEST_MAIN(TestObject)                                                              \
    int main(int argc, char* argv[])                                                                         \
    {                                                                                                        \
        PvoTest::prepareWebEngineEnvironment();                                                              \
        PvoTest::AccessibilityBus bus;                                                                       \
        if (!bus.startSessionBus()) {                                                                        \
            qWarning("%s", qPrintable(bus.errorString()));                                                   \
            return 1;                                                                                        \
        }                                                                                                    \
        PvoTest::setAccessibilityBus(&bus);                                                                  \
        QApplication app(argc, argv);                                                                        \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                             \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        const int result = QTest::qExec(&tc, argc, argv);                                                    \
        PvoTest::setAccessibilityBus(nullptr);                                                               \
        return result;                                                                                       \
    }
