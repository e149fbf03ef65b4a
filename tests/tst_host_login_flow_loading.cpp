// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

// Shown without full connectivity, the view waits 10 s for the network, then reads the system network
// service again: still offline gives the network hint, online loads the page.
#include "login_flow_host.h"
#include "mock_service.h"
#include "online_login_service.h"
#include "real_time_bound.h"
#include "test_environment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QtTest>

using PvoTest::LoginFlowHost;

class TestHostLoginFlowLoading : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void loadingPeriodWithoutNetwork();
    void loadingPeriodWithNetwork();

private:
    LoginFlowHost m_host;
};

void TestHostLoginFlowLoading::initTestCase()
{
    LoginFlowHost::Options options;
    options.connectivity = 1;
    QVERIFY2(m_host.start(options), qPrintable(m_host.errorString()));
}

void TestHostLoginFlowLoading::loadingPeriodWithoutNetwork()
{
    // Timed from before the view is shown: the loading period begins with the show, never earlier.
    QElapsedTimer clock;
    clock.start();
    QVERIFY2(m_host.initAndShow(), qPrintable(m_host.errorString()));
    QCOMPARE(m_host.title(), PvoTest::Hint::gettingQrCode());
    QCOMPARE(m_host.look(), LoginFlowHost::Look::Spinner);
    QVERIFY(m_host.spinnerRunning());

    // Without network the loading period ends at the network hint, 10 s later.
    QVERIFY(m_host.waitForTitle(PvoTest::Hint::networkFailure(), 10000 + PvoTest::LoadAllowanceMs));
    // A coarse timer may end up to 5 % early.
    QVERIFY2(clock.elapsed() >= 9500, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(m_host.title(), PvoTest::Hint::networkFailure());
    QCOMPARE(m_host.tip(), PvoTest::Hint::networkFailureTip());
    QVERIFY(m_host.tipShown());
    QCOMPARE(m_host.look(), LoginFlowHost::Look::NetworkError);
    QVERIFY(!m_host.hasLine(QtInfoMsg, QStringLiteral("Going to load qrcode url")));
    QCOMPARE(m_host.pageLoadCount(), 0);
}

void TestHostLoginFlowLoading::loadingPeriodWithNetwork()
{
    // Shown again: another loading period. Meanwhile the system network service comes online, without any
    // NetworkManager signal; at the period's end the view reads it and loads.
    m_host.hideContent();
    m_host.log().clear();
    QElapsedTimer clock;
    clock.start();
    m_host.showContent();
    QTRY_COMPARE(m_host.title(), PvoTest::Hint::gettingQrCode());
    QVERIFY(m_host.systemNetwork()->setConnectivity(4));
    QTest::qWait(2000);
    QCOMPARE(m_host.title(), PvoTest::Hint::gettingQrCode());
    QCOMPARE(m_host.pageLoadCount(), 0);

    // The period's end reads full connectivity and loads.
    QVERIFY(m_host.waitForPageLoads(1, 10000 + PvoTest::LoadAllowanceMs));
    QVERIFY2(clock.elapsed() >= 9500, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(m_host.waitForQrCode());

    // From the period's end to the code, no hint but the spinner and the code.
    QStringList afterPeriod;
    bool periodOver = false;
    for (const PvoTest::LogCapture::Entry& entry : m_host.log().entries()) {
        if (entry.category != LoginFlowHost::pluginCategory())
            continue;
        if (entry.message.startsWith(QLatin1String("Loading timeout")))
            periodOver = true;
        else if (periodOver && entry.message.startsWith(QLatin1String("Set hint:")))
            afterPeriod.append(entry.message);
    }
    QCOMPARE(afterPeriod, (QStringList { QStringLiteral("Set hint: 2"), QStringLiteral("Set hint: 3") }));
}

PVO_WEBENGINE_TEST_MAIN(TestHostLoginFlowLoading)
#include "tst_host_login_flow_loading.moc"
