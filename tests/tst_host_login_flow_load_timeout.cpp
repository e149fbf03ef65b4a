// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

// A page that loads but never reports its QR code: 10 s after the address was loaded the view gives up with
// the server hint.
#include "login_flow_host.h"
#include "online_login_service.h"
#include "real_time_bound.h"
#include "test_environment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QtTest>

using PvoTest::LoginFlowHost;
using PvoTest::PageMode;

class TestHostLoginFlowLoadTimeout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void loadTimeout();
    void lateReportAfterTimeoutDoesNotSwitch();
    void hideAndShowDuringLoad();

private:
    LoginFlowHost m_host;
};

void TestHostLoginFlowLoadTimeout::initTestCase()
{
    QVERIFY2(m_host.start(), qPrintable(m_host.errorString()));
    QVERIFY(m_host.service()->setPageMode(PageMode::NeverReport));
}

void TestHostLoginFlowLoadTimeout::loadTimeout()
{
    // Timed from before the load begins: a loaded machine may notice the served page late, but never early.
    QElapsedTimer clock;
    clock.start();
    QVERIFY2(m_host.initAndShow(), qPrintable(m_host.errorString()));
    QVERIFY(m_host.waitForPageLoads(1));
    QCOMPARE(m_host.title(), PvoTest::Hint::gettingQrCode());

    // The page loads but never reports: 10 s after the load began, the server hint.
    QVERIFY(m_host.waitForTitle(PvoTest::Hint::serverAbnormal(), 10000 + PvoTest::LoadAllowanceMs));
    QVERIFY2(clock.elapsed() >= 9500, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(m_host.hasLine(QtInfoMsg, QStringLiteral("Load url successful")));
    QCOMPARE(m_host.look(), LoginFlowHost::Look::Placeholder);
    QVERIFY(m_host.overlayShown());
    QCOMPARE(m_host.pageLoadCount(), 1);
}

void TestHostLoginFlowLoadTimeout::lateReportAfterTimeoutDoesNotSwitch()
{
    // A page that reports after its time-out is not shown: the server hint stays until the user refreshes.
    QObject* client = m_host.webChannelClient();
    QVERIFY(client);
    QVERIFY(QMetaObject::invokeMethod(client, "qrcodeLoadFinished"));
    QVERIFY(m_host.hasLine(QtInfoMsg, QStringLiteral("QRCode load finished, elapsed time: "),
                           PvoTest::LogCapture::Match::Prefix));
    QCOMPARE(m_host.title(), PvoTest::Hint::serverAbnormal());

    QVERIFY(m_host.service()->setPageMode(PageMode::Normal));
    m_host.clickRefresh();
    QVERIFY(m_host.waitForQrCode());
    QCOMPARE(m_host.pageLoadCount(), 2);
}

void TestHostLoginFlowLoadTimeout::hideAndShowDuringLoad()
{
    // A slow page: hidden and shown again while it loads, the view starts no second load.
    PvoTest::PageModeOptions slow;
    slow.ms = 2500;
    QVERIFY(m_host.service()->setPageMode(PageMode::Slow, 1, slow));
    const int loads = m_host.pageLoadCount();
    m_host.log().clear();
    m_host.hideContent();
    m_host.showContent();
    // The service holds its answer for 2.5 s.
    QVERIFY(m_host.waitForPageLoads(loads + 1));
    m_host.hideContent();
    m_host.showContent();
    // The show finds the load under way and starts none: this line is its only trace until the code comes.
    QVERIFY(m_host.waitForLine(QtInfoMsg, QStringLiteral("Qrcode url is loading, do nothing")));
    QCOMPARE(m_host.title(), PvoTest::Hint::gettingQrCode());

    QVERIFY(m_host.waitForQrCode());
    QCOMPARE(m_host.pageLoadCount(), loads + 1);
    QCOMPARE(m_host.lineCount(QtInfoMsg, QStringLiteral("Get ubid finished")), 1);
}

PVO_WEBENGINE_TEST_MAIN(TestHostLoginFlowLoadTimeout)
#include "tst_host_login_flow_load_timeout.moc"
