// Script errors on the QR page without full connectivity: the reactions load nothing, the third shows the
// network hint; and a page that errs before its report, with no reload to follow, ends at the load
// time-out instead of leaving the spinner on screen.
#include "login_flow_host.h"
#include "mock_service.h"
#include "online_login_service.h"
#include "test_environment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QtTest>

using PvoTest::LoginFlowHost;
using PvoTest::PageMode;

namespace {

const QString ErrorLine = QStringLiteral("Request reloading page, because occur js error");
const QString ReactionLine = QStringLiteral("Delay load url after js error, current network connectivity: 0");

} // namespace

class TestHostLoginFlowJsErrorsOffline : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void threeErrorsWithoutFullConnectivity();
    void erringPageWithoutReloadEndsAtTimeout();

private:
    LoginFlowHost m_host;
};

void TestHostLoginFlowJsErrorsOffline::initTestCase()
{
    QVERIFY2(m_host.start(), qPrintable(m_host.errorString()));
    QVERIFY2(m_host.initAndShow(), qPrintable(m_host.errorString()));
    QVERIFY(m_host.waitForQrCode());

    // Announcing sleep forces the stored connectivity to 0 without any hint; no wake follows in this test.
    QVERIFY(m_host.logind()->emitPrepareForSleep(true));
    QVERIFY(m_host.waitForLine(QtInfoMsg, QStringLiteral("System prepare for sleep: true")));
    QCOMPARE(m_host.title(), LoginFlowHost::scanQrCode());
}

void TestHostLoginFlowJsErrorsOffline::threeErrorsWithoutFullConnectivity()
{
    const int loads = m_host.pageLoadCount();
    for (int error = 1; error <= 2; ++error) {
        QVERIFY(m_host.service()->triggerJsError());
        QVERIFY(m_host.waitForLine(QtWarningMsg, ErrorLine, PvoTest::LogCapture::Match::Exact, error));
        QVERIFY(m_host.waitForLine(QtInfoMsg, ReactionLine, PvoTest::LogCapture::Match::Exact, error, 5000));
        QTest::qWait(300);
        QCOMPARE(m_host.title(), LoginFlowHost::scanQrCode());
        QCOMPARE(m_host.pageLoadCount(), loads);
    }
    QVERIFY(m_host.service()->triggerJsError());
    QVERIFY(m_host.waitForLine(QtInfoMsg, ReactionLine, PvoTest::LogCapture::Match::Exact, 3, 6000));
    QVERIFY(m_host.waitForTitle(LoginFlowHost::networkFailure(), 1000));
    QCOMPARE(m_host.tip(), LoginFlowHost::networkFailureTip());
    QVERIFY(m_host.tipShown());
    QCOMPARE(m_host.look(), LoginFlowHost::Look::NetworkError);
    QCOMPARE(m_host.pageLoadCount(), loads);
}

void TestHostLoginFlowJsErrorsOffline::erringPageWithoutReloadEndsAtTimeout()
{
    // Reach a hint with a refresh button: the page reports a server error.
    QVERIFY(m_host.service()->queueOutcome(QStringLiteral("AS_SERVER_ERROR")).ok);
    QVERIFY(m_host.waitForTitle(LoginFlowHost::verifyFailed()));

    // The user refreshes while the connectivity is not full; the new page errs before it reports, and the
    // error's reaction loads nothing.
    QVERIFY(m_host.service()->setPageMode(PageMode::JsErrorBefore, 1));
    m_host.log().clear();
    const int loads = m_host.pageLoadCount();
    m_host.clickRefresh();
    QVERIFY(m_host.waitForPageLoads(loads + 1));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(m_host.waitForLine(QtWarningMsg, ErrorLine));
    QVERIFY(m_host.waitForLine(QtInfoMsg, ReactionLine, PvoTest::LogCapture::Match::Exact, 1, 5000));
    QCOMPARE(m_host.title(), LoginFlowHost::gettingQrCode());

    // The load time-out still bounds the wait: about 10 s after the load the network hint replaces the
    // spinner.
    QVERIFY(m_host.waitForLine(QtInfoMsg, QStringLiteral("Load url timeout, curren hint type: 2"),
                               PvoTest::LogCapture::Match::Exact, 1, 12000));
    QVERIFY2(clock.elapsed() >= 8500, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(m_host.waitForTitle(LoginFlowHost::networkFailure(), 1000));
    QCOMPARE(m_host.look(), LoginFlowHost::Look::NetworkError);
    QCOMPARE(m_host.pageLoadCount(), loads + 1);
}

PVO_WEBENGINE_TEST_MAIN(TestHostLoginFlowJsErrorsOffline)
#include "tst_host_login_flow_js_errors_offline.moc"
