// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

// Script errors on the QR page, with full connectivity and without it. With full connectivity each error
// is answered 2 s later by a new load and the third in a row gives up; an error before the page's report
// keeps that page's code off the screen, and the page that the error's reload brings is shown, whichever
// came first. Without full connectivity the reactions load nothing, the third shows the network hint, and
// a page that errs before its report, with no reload to follow, ends at the load time-out instead of
// leaving the spinner on screen.
#include "login_flow_host.h"
#include "mock_service.h"
#include "online_login_service.h"
#include "real_time_bound.h"
#include "test_environment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QtTest>

using PvoTest::LoginFlowHost;
using PvoTest::PageMode;

namespace {

constexpr int FullConnectivity = 4;
constexpr int NoConnectivity = 0;

const QString ErrorLine = QStringLiteral("Request reloading page, because occur js error");

QString reactionLine(int connectivity)
{
    return QStringLiteral("Delay load url after js error, current network connectivity: %1")
        .arg(connectivity);
}

void addConnectivityRows()
{
    QTest::addColumn<int>("connectivity");
    QTest::newRow("full connectivity") << FullConnectivity;
    QTest::newRow("no connectivity") << NoConnectivity;
}

} // namespace

class TestHostLoginFlowJsErrors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    // Full connectivity only; the rows of the two tables below that lose it come after those that keep it,
    // so that the connectivity comes back once.
    void errorAfterReport();
    void threeErrorsBeforeReports();
    void errorBeforeReport_data();
    void errorBeforeReport();
    void threeErrorsAfterReports_data();
    void threeErrorsAfterReports();

private:
    bool goOffline();
    bool restoreFullConnectivity();

    LoginFlowHost m_host;
    bool m_offline = false;
};

void TestHostLoginFlowJsErrors::initTestCase()
{
    QVERIFY2(m_host.start(), qPrintable(m_host.errorString()));
    QVERIFY2(m_host.initAndShow(), qPrintable(m_host.errorString()));
    QVERIFY(m_host.waitForQrCodeOrRefresh());
}

// Announcing sleep forces the stored connectivity to 0 without any hint; no wake follows in the case.
bool TestHostLoginFlowJsErrors::goOffline()
{
    if (!m_host.logind()->emitPrepareForSleep(true)
        || !m_host.waitForLine(QtInfoMsg, QStringLiteral("System prepare for sleep: true")))
        return false;
    m_offline = true;
    return m_host.title() == PvoTest::Hint::scanQrCode();
}

// The way the network comes back: a change to full connectivity reloads 2 s later. The network service
// reports full connectivity all along, so the change goes through another value.
bool TestHostLoginFlowJsErrors::restoreFullConnectivity()
{
    m_host.log().clear();
    const int loads = m_host.pageLoadCount();
    if (!m_host.networkManager()->setConnectivity(1)
        || !m_host.waitForLine(QtInfoMsg, QStringLiteral("Connectivity changed,  0  -->  1"))
        || !m_host.networkManager()->setConnectivity(FullConnectivity))
        return false;
    m_offline = false;
    return m_host.waitForPageLoads(loads + 1, 2000 + PvoTest::LoadAllowanceMs) && m_host.waitForQrCode();
}

// Every case starts from a clean load with full connectivity, which also sets the error count back to 0.
void TestHostLoginFlowJsErrors::init()
{
    QVERIFY(m_host.service()->setPageMode(PageMode::Normal));
    if (m_offline)
        QVERIFY(restoreFullConnectivity());
    QVERIFY(m_host.showFreshPage());
    m_host.log().clear();
}

void TestHostLoginFlowJsErrors::errorAfterReport()
{
    // The code is on screen when the page errs: the reload 2 s later must bring a new code on screen, not
    // leave the spinner.
    const QString erring = m_host.lastPageState();
    const int loads = m_host.pageLoadCount();
    // Timed from before the error: the reaction's delay starts when the plugin sees it, never earlier.
    QElapsedTimer clock;
    clock.start();
    QVERIFY(m_host.service()->triggerJsError());
    QVERIFY(m_host.waitForLine(QtWarningMsg, ErrorLine));
    QCOMPARE(m_host.title(), PvoTest::Hint::scanQrCode());

    // The reload comes 2 s after the error.
    QVERIFY(m_host.waitForPageLoads(loads + 1, 2000 + PvoTest::LoadAllowanceMs));
    QVERIFY2(clock.elapsed() >= 1500, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(m_host.waitForQrCode());
    QVERIFY(m_host.lastPageState() != erring);

    QVERIFY(m_host.service()->confirm().ok);
    QVERIFY(m_host.waitForAuthCalls(1));
    QCOMPARE(m_host.authCalls().size(), 1);
    m_host.clearAuthCalls();
}

void TestHostLoginFlowJsErrors::threeErrorsBeforeReports()
{
    // Every page errs before it reports: two reloads, then the server hint; the count starts again.
    QVERIFY(m_host.service()->setPageMode(PageMode::JsErrorBefore));
    const int loads = m_host.pageLoadCount();
    m_host.hideContent();
    m_host.showContent();

    QVERIFY(m_host.waitForTitle(PvoTest::Hint::serverAbnormal(), 30000));
    QCOMPARE(m_host.lineCount(QtInfoMsg, reactionLine(FullConnectivity)), 3);
    QCOMPARE(m_host.look(), LoginFlowHost::Look::Placeholder);
    QCOMPARE(m_host.pageLoadCount(), loads + 3);
    QCOMPARE(m_host.lineCount(QtWarningMsg, ErrorLine), 3);
    QVERIFY(!m_host.hasLine(QtInfoMsg, QStringLiteral("Set hint: 3")));

    QTest::qWait(2500);
    QCOMPARE(m_host.pageLoadCount(), loads + 3);
    QCOMPARE(m_host.title(), PvoTest::Hint::serverAbnormal());

    // The count was reset: the next erring page reloads again.
    m_host.log().clear();
    QVERIFY(m_host.service()->setPageMode(PageMode::JsErrorBefore, 1));
    QVERIFY(m_host.service()->setPageMode(PageMode::Normal));
    m_host.clickRefresh();
    QVERIFY(m_host.waitForPageLoads(loads + 5, 2000 + PvoTest::LoadAllowanceMs));
    QVERIFY(m_host.waitForQrCode());
    QCOMPARE(m_host.pageLoadCount(), loads + 5);
    QCOMPARE(m_host.lineCount(QtInfoMsg, reactionLine(FullConnectivity)), 1);
}

void TestHostLoginFlowJsErrors::errorBeforeReport_data()
{
    addConnectivityRows();
}

void TestHostLoginFlowJsErrors::errorBeforeReport()
{
    QFETCH(int, connectivity);
    const bool full = connectivity == FullConnectivity;
    QVERIFY(m_host.service()->setPageMode(PageMode::JsErrorBefore, 1));
    const int loads = m_host.pageLoadCount();
    // Timed from before the load begins: the load time-out starts with it, never earlier.
    QElapsedTimer clock;
    if (full) {
        clock.start();
        m_host.hideContent();
        m_host.showContent();
    } else {
        // Showing the view again would read the network service afresh: reach a hint with a refresh button
        // instead (the page reports a server error), and refresh while the connectivity is not full.
        QVERIFY(goOffline());
        QVERIFY(m_host.service()->queueOutcome(QStringLiteral("AS_SERVER_ERROR")).ok);
        QVERIFY(m_host.waitForTitle(PvoTest::Hint::verifyFailed()));
        m_host.log().clear();
        clock.start();
        m_host.clickRefresh();
    }
    QVERIFY(m_host.waitForPageLoads(loads + 1));

    // The page errs, then reports its code: the report is held back.
    QVERIFY(m_host.waitForLine(QtWarningMsg, ErrorLine));
    QVERIFY(m_host.waitForLine(QtInfoMsg, QStringLiteral("QRCode load finished, elapsed time: "),
                               PvoTest::LogCapture::Match::Prefix));
    QCOMPARE(m_host.title(), PvoTest::Hint::gettingQrCode());
    QCOMPARE(m_host.look(), LoginFlowHost::Look::Spinner);
    const QString erring = m_host.lastPageState();

    if (full) {
        // 2 s after the error a new load with a new state, whose code is shown, and that page is live: a
        // scan of it logs in.
        QVERIFY(m_host.waitForPageLoads(loads + 2, 2000 + PvoTest::LoadAllowanceMs));
        QCOMPARE(m_host.lineCount(QtWarningMsg, ErrorLine), 1);
        QVERIFY(m_host.waitForQrCode());
        QVERIFY(m_host.lastPageState() != erring);
        QVERIFY(m_host.service()->confirm().ok);
        QVERIFY(m_host.waitForAuthCalls(1));
        QCOMPARE(m_host.authCalls().size(), 1);
        m_host.clearAuthCalls();
        return;
    }

    // Without network the reaction loads nothing: its line is its only trace.
    QVERIFY(m_host.waitForLine(QtInfoMsg, reactionLine(connectivity), PvoTest::LogCapture::Match::Exact, 1,
                               2000 + PvoTest::LoadAllowanceMs));
    QCOMPARE(m_host.lineCount(QtWarningMsg, ErrorLine), 1);
    // The reaction loaded nothing, and the load time-out still bounds the wait: about 10 s after the load
    // the network hint replaces the spinner.
    QCOMPARE(m_host.title(), PvoTest::Hint::gettingQrCode());
    QVERIFY(m_host.waitForTitle(PvoTest::Hint::networkFailure(), 10000 + PvoTest::LoadAllowanceMs));
    QVERIFY2(clock.elapsed() >= 9500, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(m_host.hasLine(QtInfoMsg, QStringLiteral("Load url timeout, curren hint type: 2")));
    QCOMPARE(m_host.look(), LoginFlowHost::Look::NetworkError);
    QCOMPARE(m_host.pageLoadCount(), loads + 1);
}

void TestHostLoginFlowJsErrors::threeErrorsAfterReports_data()
{
    addConnectivityRows();
}

void TestHostLoginFlowJsErrors::threeErrorsAfterReports()
{
    // Each page shows its code and then errs. With full connectivity the first two errors bring a new page
    // with its code on screen; without it they load nothing and the code stays. The third gives up.
    QFETCH(int, connectivity);
    const bool full = connectivity == FullConnectivity;
    if (!full)
        QVERIFY(goOffline());
    const int loads = m_host.pageLoadCount();
    for (int error = 1; error <= 3; ++error) {
        QVERIFY(m_host.service()->triggerJsError());
        QVERIFY(m_host.waitForLine(QtWarningMsg, ErrorLine, PvoTest::LogCapture::Match::Exact, error));
        if (error == 3)
            break;
        if (full) {
            // Each reaction is a reload 2 s after the error.
            QVERIFY(m_host.waitForPageLoads(loads + error, 2000 + PvoTest::LoadAllowanceMs));
            QVERIFY2(m_host.waitForQrCode(), qPrintable(m_host.title()));
        } else {
            // Without network the reaction loads nothing: its line is its only trace.
            QVERIFY(m_host.waitForLine(QtInfoMsg, reactionLine(connectivity),
                                       PvoTest::LogCapture::Match::Exact, error,
                                       2000 + PvoTest::LoadAllowanceMs));
            QTest::qWait(300);
            QCOMPARE(m_host.title(), PvoTest::Hint::scanQrCode());
            QCOMPARE(m_host.pageLoadCount(), loads);
        }
    }

    if (full) {
        QVERIFY(m_host.waitForTitle(PvoTest::Hint::serverAbnormal(), 2000 + PvoTest::LoadAllowanceMs));
        // Given up: no reload follows.
        QTest::qWait(2500);
        QCOMPARE(m_host.pageLoadCount(), loads + 2);
        return;
    }
    QVERIFY(m_host.waitForTitle(PvoTest::Hint::networkFailure(), 2000 + PvoTest::LoadAllowanceMs));
    QCOMPARE(m_host.tip(), PvoTest::Hint::networkFailureTip());
    QVERIFY(m_host.tipShown());
    QCOMPARE(m_host.look(), LoginFlowHost::Look::NetworkError);
    QCOMPARE(m_host.pageLoadCount(), loads);
}

PVO_WEBENGINE_TEST_MAIN(TestHostLoginFlowJsErrors)
#include "tst_host_login_flow_js_errors.moc"
