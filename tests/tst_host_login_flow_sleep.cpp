// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

// Sleep and wake announced by logind: 3 s after waking the view reads the system network service, takes
// the change from 0, and with full connectivity loads a new page 2 s later; a network that comes back
// later is followed by NetworkManager's signals, as Debian 12's NetworkManager and an older one send them.
#include "login_flow_host.h"
#include "mock_service.h"
#include "online_login_service.h"
#include "real_time_bound.h"
#include "test_environment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QtTest>

using PvoTest::LoginFlowHost;

class TestHostLoginFlowSleep : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sleepAndWake_data() { PvoTest::addNetworkManagerRows(); }
    void sleepAndWake();
    void wakeWithoutNetwork();
    void networkBackLaterAfterWake_data() { PvoTest::addNetworkManagerRows(); }
    void networkBackLaterAfterWake();

private:
    LoginFlowHost m_host;
};

void TestHostLoginFlowSleep::initTestCase()
{
    QVERIFY2(m_host.start(), qPrintable(m_host.errorString()));
    QVERIFY2(m_host.initAndShow(), qPrintable(m_host.errorString()));
    QVERIFY(m_host.waitForQrCodeOrRefresh());
}

void TestHostLoginFlowSleep::sleepAndWake()
{
    QFETCH(PvoTest::NetworkManagerSignals, flavour);
    QVERIFY2(m_host.useNetworkManager(flavour), qPrintable(m_host.errorString()));
    const QString before = m_host.lastPageState();
    const int loads = m_host.pageLoadCount();
    m_host.log().clear();

    QVERIFY(m_host.logind()->emitPrepareForSleep(true));
    QVERIFY(m_host.waitForLine(QtInfoMsg, QStringLiteral("System prepare for sleep: true")));
    // Going to sleep changes nothing on screen and writes no change line.
    QCOMPARE(m_host.title(), PvoTest::Hint::scanQrCode());
    QVERIFY(!m_host.hasLine(QtInfoMsg, QStringLiteral("Connectivity changed, "),
                            PvoTest::LogCapture::Match::Prefix));

    // Timed from before the wake: the plugin's timers start when it sees it, never earlier. The change
    // and the load are seen late by as much as the machine delays the test, so only times counted from
    // here bound them from below.
    QElapsedTimer clock;
    clock.start();
    QVERIFY(m_host.logind()->emitPrepareForSleep(false));
    QVERIFY(m_host.waitForLine(QtInfoMsg, QStringLiteral("System prepare for sleep: false")));
    // The read 3 s after the wake finds full connectivity: a change from 0, so a load follows.
    QVERIFY(m_host.waitForTitle(PvoTest::Hint::gettingQrCode(), 3000 + PvoTest::LoadAllowanceMs));
    const qint64 changedAt = clock.elapsed();
    QVERIFY2(changedAt >= 2800 && changedAt < 3000 + PvoTest::LoadAllowanceMs,
             qPrintable(QString::number(changedAt)));
    PVO_REAL_TIME_LESS(changedAt, 4500);
    QVERIFY(m_host.hasLine(QtInfoMsg, QStringLiteral("Connectivity changed,  0  -->  4")));
    QCOMPARE(m_host.look(), LoginFlowHost::Look::Spinner);

    // The load 2 s after the change: no sooner than the read's 3 s and the delay's 2 s, each less the
    // 5% a coarse timer may fire early.
    QVERIFY(m_host.waitForPageLoads(loads + 1, 2000 + PvoTest::LoadAllowanceMs));
    const qint64 loadedAt = clock.elapsed();
    QVERIFY2(loadedAt >= 4750, qPrintable(QString::number(loadedAt)));
    PVO_REAL_TIME_LESS(loadedAt - changedAt, 3000);
    const QString after = m_host.lastPageState();
    QVERIFY(after != before);
    QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9]{32}$")).match(after).hasMatch());
    QVERIFY(m_host.waitForQrCode());
    QTest::qWait(3000);
    QCOMPARE(m_host.pageLoadCount(), loads + 1);
}

void TestHostLoginFlowSleep::wakeWithoutNetwork()
{
    // Waking into a machine without network: 0 to 1 is a change between two offline values, nothing more.
    QVERIFY(m_host.waitForQrCodeOrRefresh());
    QVERIFY(m_host.systemNetwork()->setConnectivity(1));
    const int loads = m_host.pageLoadCount();
    m_host.log().clear();
    QVERIFY(m_host.logind()->emitPrepareForSleep(true));
    QVERIFY(m_host.logind()->emitPrepareForSleep(false));
    QVERIFY(m_host.waitForLine(QtInfoMsg, QStringLiteral("Connectivity changed,  0  -->  1"),
                               PvoTest::LogCapture::Match::Exact, 1, 6000));
    QTest::qWait(2500);
    QVERIFY(!m_host.hasLine(QtInfoMsg, QStringLiteral("Set hint:"), PvoTest::LogCapture::Match::Prefix));
    QCOMPARE(m_host.title(), PvoTest::Hint::scanQrCode());
    QCOMPARE(m_host.pageLoadCount(), loads);
}

void TestHostLoginFlowSleep::networkBackLaterAfterWake()
{
    // A laptop whose Wi-Fi takes longer than the re-read after waking: the re-read finds no network, and
    // NetworkManager's report 8 s after the wake brings a fresh code, once.
    QFETCH(PvoTest::NetworkManagerSignals, flavour);
    QVERIFY2(m_host.useNetworkManager(flavour), qPrintable(m_host.errorString()));
    // Online again after the previous case (which may reload 2 s later).
    QVERIFY2(m_host.setNetwork(4), qPrintable(m_host.errorString()));
    QTest::qWait(2500);
    QVERIFY(m_host.waitForQrCode());
    const int loads = m_host.pageLoadCount();
    const QString before = m_host.lastPageState();

    QVERIFY(m_host.logind()->emitPrepareForSleep(true));
    QVERIFY(m_host.waitForLine(QtInfoMsg, QStringLiteral("System prepare for sleep: true")));
    QVERIFY2(m_host.setNetwork(1), qPrintable(m_host.errorString()));
    m_host.log().clear();
    QVERIFY(m_host.logind()->emitPrepareForSleep(false));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(m_host.waitForLine(QtInfoMsg, QStringLiteral("System prepare for sleep: false")));
    QTest::qWait(int(qMax<qint64>(0, 8000 - clock.elapsed())));
    QCOMPARE(m_host.pageLoadCount(), loads);

    QVERIFY2(m_host.setNetwork(4), qPrintable(m_host.errorString()));
    QVERIFY(m_host.waitForPageLoads(loads + 1));
    QVERIFY2(clock.elapsed() >= 9800, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(m_host.waitForQrCode());
    QVERIFY(m_host.lastPageState() != before);
    QTest::qWait(3000);
    QCOMPARE(m_host.pageLoadCount(), loads + 1);
}

PVO_WEBENGINE_TEST_MAIN(TestHostLoginFlowSleep)
#include "tst_host_login_flow_sleep.moc"
