// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

// NetworkManager's connectivity changes while the view is shown and while it is hidden, and while it
// shows the network failure, each with NetworkManager as Debian 12 ships it (the standard
// PropertiesChanged only) and as before 1.32 (both signals for one change, which react once).
#include "login_flow_host.h"
#include "mock_service.h"
#include "online_login_service.h"
#include "real_time_bound.h"
#include "test_environment.h"

#include <QApplication>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QtTest>

using PvoTest::LoginFlowHost;

class TestHostLoginFlowNetwork : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sameValueChangesNothing_data() { PvoTest::addNetworkManagerRows(); }
    void sameValueChangesNothing();
    void lostAndRegainedWhileVisible_data() { PvoTest::addNetworkManagerRows(); }
    void lostAndRegainedWhileVisible();
    void regainedAndLostWithinTwoSeconds_data() { PvoTest::addNetworkManagerRows(); }
    void regainedAndLostWithinTwoSeconds();
    void lostAndRegainedWhileHidden_data() { PvoTest::addNetworkManagerRows(); }
    void lostAndRegainedWhileHidden();
    void shownOffline_data() { PvoTest::addNetworkManagerRows(); }
    void shownOffline();
    void invalidatedConnectivityIsRead();
    void otherInterfacesIgnored();

private:
    // Runs NetworkManager's stand-in as the row names it.
    void useFlavour();
    bool setConnectivity(unsigned int value);
    // Sets NetworkManager's "Connectivity" without a signal, then sends the standard PropertiesChanged
    // that names it invalidated.
    bool invalidateConnectivity(unsigned int value);
    // No page load beyond count in a while after the last reaction.
    bool noFurtherLoad(int count);

    LoginFlowHost m_host;
};

void TestHostLoginFlowNetwork::initTestCase()
{
    QVERIFY2(m_host.start(), qPrintable(m_host.errorString()));
    QVERIFY2(m_host.initAndShow(), qPrintable(m_host.errorString()));
    QVERIFY(m_host.waitForQrCodeOrRefresh());
}

void TestHostLoginFlowNetwork::useFlavour()
{
    QFETCH(PvoTest::NetworkManagerSignals, flavour);
    QVERIFY2(m_host.useNetworkManager(flavour), qPrintable(m_host.errorString()));
}

bool TestHostLoginFlowNetwork::noFurtherLoad(int count)
{
    // Longer than the 2 s reload delay: a second reaction to the same change would have loaded by then.
    QTest::qWait(3000);
    return m_host.pageLoadCount() == count;
}

bool TestHostLoginFlowNetwork::invalidateConnectivity(unsigned int value)
{
    PvoTest::MockService* nm = m_host.networkManager();
    const QString iface = nm->interfaceName();
    const QString mockInterface = QStringLiteral("org.freedesktop.DBus.Mock");
    return nm->addMethod(mockInterface, QStringLiteral("PvoSetQuietly"), QStringLiteral("u"), QString(),
                         QStringLiteral("self.props['%1']['Connectivity'] = dbus.UInt32(args[0])").arg(iface))
        && nm->callMock(QStringLiteral("PvoSetQuietly"), { value }, nm->objectPath()).type()
        == QDBusMessage::ReplyMessage
        && nm->dbusProperty(iface, QStringLiteral("Connectivity")).toUInt() == value
        && nm->emitSignal(QStringLiteral("org.freedesktop.DBus.Properties"),
                          QStringLiteral("PropertiesChanged"), QStringLiteral("sa{sv}as"),
                          { iface, QVariantMap(), QStringList { QStringLiteral("Connectivity") } });
}

bool TestHostLoginFlowNetwork::setConnectivity(unsigned int value)
{
    const int seen = m_host.lineCount(QtInfoMsg, QStringLiteral("Connectivity changed, "),
                                      PvoTest::LogCapture::Match::Prefix);
    return m_host.networkManager()->setConnectivity(value)
        && m_host.waitForLine(QtInfoMsg, QStringLiteral("Connectivity changed, "),
                              PvoTest::LogCapture::Match::Prefix, seen + 1, 5000);
}

void TestHostLoginFlowNetwork::sameValueChangesNothing()
{
    useFlavour();
    if (QTest::currentTestFailed())
        return;
    const int loads = m_host.pageLoadCount();
    m_host.log().clear();
    QVERIFY(m_host.networkManager()->setConnectivity(4));
    QVERIFY(noFurtherLoad(loads));
    QVERIFY(!m_host.hasLine(QtInfoMsg, QStringLiteral("Set hint:"), PvoTest::LogCapture::Match::Prefix));
    QCOMPARE(m_host.title(), PvoTest::Hint::scanQrCode());
}

void TestHostLoginFlowNetwork::lostAndRegainedWhileVisible()
{
    useFlavour();
    if (QTest::currentTestFailed())
        return;
    m_host.log().clear();
    const int loads = m_host.pageLoadCount();
    const QString before = m_host.lastPageState();
    QVERIFY(setConnectivity(1));
    QVERIFY(m_host.hasLine(QtInfoMsg, QStringLiteral("Connectivity changed,  4  -->  1")));
    QCOMPARE(m_host.title(), PvoTest::Hint::networkFailure());
    QCOMPARE(m_host.tip(), PvoTest::Hint::networkFailureTip());
    QVERIFY(m_host.tipShown());
    QCOMPARE(m_host.look(), LoginFlowHost::Look::NetworkError);

    // Timed from before the change: the delay starts when the plugin sees it, never earlier.
    QElapsedTimer clock;
    clock.start();
    QVERIFY(setConnectivity(4));
    QCOMPARE(m_host.title(), PvoTest::Hint::gettingQrCode());
    QVERIFY(!m_host.tipShown());
    QCOMPARE(m_host.look(), LoginFlowHost::Look::Spinner);
    // The load comes 2 s after the change.
    QVERIFY(m_host.waitForPageLoads(loads + 1, 2000 + PvoTest::LoadAllowanceMs));
    QVERIFY2(clock.elapsed() >= 1800, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(m_host.waitForQrCode());
    QVERIFY(m_host.lastPageState() != before);
    // One change, one reload, whichever signals carried it.
    QVERIFY(noFurtherLoad(loads + 1));
    QCOMPARE(m_host.lineCount(QtInfoMsg, QStringLiteral("Delay load url after network connected"),
                              PvoTest::LogCapture::Match::Prefix),
             1);
}

void TestHostLoginFlowNetwork::regainedAndLostWithinTwoSeconds()
{
    useFlavour();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(setConnectivity(1));
    QCOMPARE(m_host.title(), PvoTest::Hint::networkFailure());
    const int loads = m_host.pageLoadCount();
    m_host.log().clear();

    QVERIFY(setConnectivity(4));
    QCOMPARE(m_host.title(), PvoTest::Hint::gettingQrCode());
    QVERIFY(setConnectivity(1));
    QCOMPARE(m_host.title(), PvoTest::Hint::networkFailure());
    // The delayed load finds the network gone again and loads nothing: not 2 s after the change, nor later.
    QTest::qWait(3000);
    QVERIFY(!m_host.hasLine(QtInfoMsg, QStringLiteral("Going to load qrcode url")));
    QCOMPARE(m_host.pageLoadCount(), loads);
    QCOMPARE(m_host.title(), PvoTest::Hint::networkFailure());

    QVERIFY(setConnectivity(4));
    QVERIFY(m_host.waitForPageLoads(loads + 1));
    QVERIFY(m_host.waitForQrCode());
    QVERIFY(noFurtherLoad(loads + 1));
}

void TestHostLoginFlowNetwork::lostAndRegainedWhileHidden()
{
    useFlavour();
    if (QTest::currentTestFailed())
        return;
    m_host.hideContent();
    QCOMPARE(m_host.title(), PvoTest::Hint::gettingQrCode());
    const int loads = m_host.pageLoadCount();

    // Lost while hidden: the network hint at once.
    QVERIFY(setConnectivity(2));
    QCOMPARE(m_host.title(), PvoTest::Hint::networkFailure());
    QCOMPARE(m_host.look(), LoginFlowHost::Look::NetworkError);

    // Regained while hidden: only remembered.
    m_host.log().clear();
    QVERIFY(setConnectivity(4));
    QVERIFY(m_host.hasLine(QtInfoMsg, QStringLiteral("Connectivity changed,  2  -->  4")));
    QTest::qWait(2500);
    QCOMPARE(m_host.title(), PvoTest::Hint::networkFailure());
    QVERIFY(!m_host.hasLine(QtInfoMsg, QStringLiteral("Delay load url after network connected"),
                            PvoTest::LogCapture::Match::Prefix));
    QCOMPARE(m_host.pageLoadCount(), loads);

    // Shown again, the view loads at once.
    m_host.showContent();
    QVERIFY(m_host.waitForPageLoads(loads + 1));
    QVERIFY(m_host.waitForQrCode());
    QVERIFY(m_host.hasLine(QtInfoMsg, QStringLiteral("Network connectivity: 4")));
    QVERIFY(noFurtherLoad(loads + 1));
}

void TestHostLoginFlowNetwork::shownOffline()
{
    useFlavour();
    if (QTest::currentTestFailed())
        return;
    // Shown while both services say there is no network: the loading period ends at the network failure.
    m_host.hideContent();
    QVERIFY2(m_host.setNetwork(1), qPrintable(m_host.errorString()));
    QVERIFY(m_host.waitForTitle(PvoTest::Hint::networkFailure()));
    const int loads = m_host.pageLoadCount();
    const QString before = m_host.lastPageState();
    m_host.log().clear();
    m_host.showContent();
    // The loading period waits for the network, then gives up.
    QVERIFY(m_host.waitForTitle(PvoTest::Hint::gettingQrCode()));
    QVERIFY(m_host.waitForTitle(PvoTest::Hint::networkFailure(), 10000 + PvoTest::LoadAllowanceMs));
    QVERIFY(m_host.hasLine(QtInfoMsg, QStringLiteral("Network connectivity: 1")));
    QCOMPARE(m_host.tip(), PvoTest::Hint::networkFailureTip());
    QCOMPARE(m_host.look(), LoginFlowHost::Look::NetworkError);
    QCOMPARE(m_host.pageLoadCount(), loads);

    // The network returns: a fresh code without the user doing anything.
    QElapsedTimer clock;
    clock.start();
    QVERIFY2(m_host.setNetwork(4), qPrintable(m_host.errorString()));
    QVERIFY(m_host.waitForPageLoads(loads + 1, 2000 + PvoTest::LoadAllowanceMs));
    QVERIFY2(clock.elapsed() >= 1800, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(m_host.waitForQrCode());
    QVERIFY(m_host.lastPageState() != before);
    QVERIFY(noFurtherLoad(loads + 1));
}

void TestHostLoginFlowNetwork::invalidatedConnectivityIsRead()
{
    QVERIFY2(m_host.useNetworkManager(PvoTest::NetworkManagerSignals::Standard),
             qPrintable(m_host.errorString()));
    // The standard signal may name "Connectivity" as invalidated, without its value: read afresh.
    const int loads = m_host.pageLoadCount();
    QVERIFY(invalidateConnectivity(1));
    QVERIFY(m_host.waitForTitle(PvoTest::Hint::networkFailure()));
    QCOMPARE(m_host.look(), LoginFlowHost::Look::NetworkError);

    QVERIFY(invalidateConnectivity(4));
    QVERIFY(m_host.waitForTitle(PvoTest::Hint::gettingQrCode()));
    QVERIFY(m_host.waitForPageLoads(loads + 1));
    QVERIFY(m_host.waitForQrCode());
    QVERIFY(noFurtherLoad(loads + 1));
}

void TestHostLoginFlowNetwork::otherInterfacesIgnored()
{
    QVERIFY2(m_host.useNetworkManager(PvoTest::NetworkManagerSignals::Standard),
             qPrintable(m_host.errorString()));
    // A "Connectivity" of another interface of NetworkManager's object is not the manager's.
    const int loads = m_host.pageLoadCount();
    m_host.log().clear();
    PvoTest::MockService* nm = m_host.networkManager();
    QVERIFY(nm->emitSignal(QStringLiteral("org.freedesktop.DBus.Properties"),
                           QStringLiteral("PropertiesChanged"), QStringLiteral("sa{sv}as"),
                           { QStringLiteral("org.freedesktop.NetworkManager.Device"),
                             QVariantMap { { QStringLiteral("Connectivity"), 1u } }, QStringList() }));
    QVERIFY(noFurtherLoad(loads));
    QCOMPARE(m_host.title(), PvoTest::Hint::scanQrCode());
    QVERIFY(!m_host.hasLine(QtInfoMsg, QStringLiteral("Connectivity changed, "),
                            PvoTest::LogCapture::Match::Prefix));
}

PVO_WEBENGINE_TEST_MAIN(TestHostLoginFlowNetwork)
#include "tst_host_login_flow_network.moc"
