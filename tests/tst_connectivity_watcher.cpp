// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

// ConnectivityWatcher against the NetworkManager, logind and system network stand-ins: NetworkManager
// before 1.32 sends its own "PropertiesChanged" and the standard one for a change (the stand-in sends
// both), 1.42 only the standard one, whose invalidated list may name "Connectivity" without a value.
// Each change is announced once, whichever signal carries it.
#include "connectivity_watcher.h"

#include "desktop_services.h"
#include "stand_in_services.h"
#include "test_environment.h"

#include <QSignalSpy>
#include <QtTest>

using PvoTest::MockService;
using namespace DesktopServices;

class TestConnectivityWatcher : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void bothSignalsOneAnnouncement();
    void oneSignal_data();
    void oneSignal();
    void invalidatedIsReadAfresh();
    void otherInterfacesIgnored();
    void sleepAndWake();
    void readsTheSystemNetworkService();

private:
    bool emitStandard(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

    PvoTest::StandInServices m_services;
    std::unique_ptr<ConnectivityWatcher> m_watcher;
    std::unique_ptr<QSignalSpy> m_changes;
};

void TestConnectivityWatcher::initTestCase()
{
    QVERIFY2(
        m_services.start({ MockService::NetworkManager, MockService::Logind, MockService::SystemNetwork }),
        qPrintable(m_services.errorString()));
}

void TestConnectivityWatcher::init()
{
    // QtTest calls init() before each test function and each data row. The new watcher has
    // announced nothing yet, so a value seen by the watcher before it does not count as known.
    m_watcher.reset(new ConnectivityWatcher);
    m_changes.reset(new QSignalSpy(m_watcher.get(), &ConnectivityWatcher::connectivityChanged));
    // The watcher's match rules reach the bus before the first signal.
    QTest::qWait(200);
}

void TestConnectivityWatcher::cleanupTestCase()
{
    // The spy and the watcher go before the services, so the watcher does not see them leave the
    // bus.
    m_changes.reset();
    m_watcher.reset();
    m_services.stop();
}

bool TestConnectivityWatcher::emitStandard(const QString& interface, const QVariantMap& changed,
                                           const QStringList& invalidated)
{
    return m_services.networkManager()->emitSignal(
        PropertiesInterface, QStringLiteral("PropertiesChanged"), QStringLiteral("sa{sv}as"),
        { interface, changed, invalidated }, QString(NetworkManagerPath));
}

void TestConnectivityWatcher::bothSignalsOneAnnouncement()
{
    // Neighbouring values differ, so each step is a real change and must add exactly one
    // announcement.
    for (const unsigned int value : { 2u, 4u, 1u }) {
        const int before = m_changes->size();
        QVERIFY(m_services.networkManager()->setConnectivity(value));
        QTRY_COMPARE(m_changes->size(), before + 1);
        // The first announcement may come from either signal. The pause gives the other one time
        // to arrive, and a second announcement would then show in the count.
        QTest::qWait(500);
        QCOMPARE(m_changes->size(), before + 1);
        QCOMPARE(m_changes->constLast().at(0).toInt(), int(value));
    }
}

void TestConnectivityWatcher::oneSignal_data()
{
    QTest::addColumn<bool>("standard");
    QTest::newRow("the standard signal (NetworkManager 1.42)") << true;
    QTest::newRow("NetworkManager's own signal") << false;
}

void TestConnectivityWatcher::oneSignal()
{
    QFETCH(bool, standard);
    // The values are unsigned because D-Bus carries them as type u; the announced value is
    // compared as an int.
    const QVariantMap changed { { QStringLiteral("Connectivity"), 3u }, { QStringLiteral("State"), 70u } };
    QVERIFY(standard ? emitStandard(NetworkManagerInterface, changed, {})
                     : m_services.networkManager()->emitSignal(
                         NetworkManagerInterface, NetworkManagerPropertiesChanged, QStringLiteral("a{sv}"),
                         { changed }, QString(NetworkManagerPath)));
    QTRY_COMPARE(m_changes->size(), 1);
    QCOMPARE(m_changes->constFirst().at(0).toInt(), 3);

    // A map without "Connectivity" announces nothing.
    QVERIFY(emitStandard(NetworkManagerInterface, { { QStringLiteral("State"), 20u } }, {}));
    // Nothing can be waited for when no announcement is due, so the count is read again after a
    // fixed pause.
    QTest::qWait(500);
    QCOMPARE(m_changes->size(), 1);
}

void TestConnectivityWatcher::invalidatedIsReadAfresh()
{
    // The property now holds 2, and the signals sent by hand below leave it there.
    QVERIFY(m_services.networkManager()->setConnectivity(2));
    QTRY_COMPARE(m_changes->size(), 1);
    // A value by a signal alone (the property still reads 2), then a change without its value: the
    // watcher reads NetworkManager's property.
    QVERIFY(emitStandard(NetworkManagerInterface, { { QStringLiteral("Connectivity"), 3u } }, {}));
    QTRY_COMPARE(m_changes->size(), 2);
    // The value announced last was 3 and the property reads 2, so the fresh read is a change and
    // makes the third announcement.
    QVERIFY(emitStandard(NetworkManagerInterface, {}, { QStringLiteral("Connectivity") }));
    QTRY_COMPARE(m_changes->size(), 3);
    QCOMPARE(m_changes->constLast().at(0).toInt(), 2);

    // After sleep the same value counts again.
    m_watcher->forgetNetworkManagerValue();
    // The same signal with the same property value 2 is announced only because the remembered
    // value was dropped just before.
    QVERIFY(emitStandard(NetworkManagerInterface, {}, { QStringLiteral("Connectivity") }));
    QTRY_COMPARE(m_changes->size(), 4);
    QCOMPARE(m_changes->constLast().at(0).toInt(), 2);
}

void TestConnectivityWatcher::otherInterfacesIgnored()
{
    // Connectivity is named both as changed and as invalidated, so neither path may react to a
    // foreign interface.
    QVERIFY(emitStandard(QStringLiteral("org.freedesktop.NetworkManager.Device"),
                         { { QStringLiteral("Connectivity"), 1u } }, { QStringLiteral("Connectivity") }));
    QTest::qWait(500);
    QCOMPARE(m_changes->size(), 0);
}

void TestConnectivityWatcher::sleepAndWake()
{
    QSignalSpy sleeping(m_watcher.get(), &ConnectivityWatcher::sleeping);
    QSignalSpy woke(m_watcher.get(), &ConnectivityWatcher::woke);
    QVERIFY(m_services.logind()->emitPrepareForSleep(true));
    QTRY_COMPARE(sleeping.size(), 1);
    // The two directions share one D-Bus signal with a bool, so each step also checks that the
    // other spy did not move.
    QCOMPARE(woke.size(), 0);
    QVERIFY(m_services.logind()->emitPrepareForSleep(false));
    QTRY_COMPARE(woke.size(), 1);
    QCOMPARE(sleeping.size(), 1);
}

void TestConnectivityWatcher::readsTheSystemNetworkService()
{
    QVERIFY(m_services.systemNetwork()->setConnectivity(3));
    bool answered = false;
    bool valid = false;
    int value = -1;
    // The answer comes through a callback; valid and value mean something only once answered is
    // true, which is why it is waited for first.
    m_watcher->readConnectivity([&](bool v, int c) {
        answered = true;
        valid = v;
        value = c;
    });
    QTRY_VERIFY(answered);
    QVERIFY(valid);
    QCOMPARE(value, 3);
}

PVO_WEBENGINE_TEST_MAIN(TestConnectivityWatcher)
#include "tst_connectivity_watcher.moc"
