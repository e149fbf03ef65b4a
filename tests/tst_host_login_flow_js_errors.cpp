// Script errors on the QR page with full connectivity: each is answered 2 s later by a new load, the third
// in a row gives up. An error before the page's report keeps that page's code off the screen; the page that
// the error's reload brings is shown, whichever came first.
#include "login_flow_host.h"
#include "online_login_service.h"
#include "test_environment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QtTest>

using PvoTest::LoginFlowHost;
using PvoTest::PageMode;

namespace {

const QString ErrorLine = QStringLiteral("Request reloading page, because occur js error");
const QString ReactionLine = QStringLiteral("Delay load url after js error, current network connectivity: 4");

} // namespace

class TestHostLoginFlowJsErrors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void errorBeforeReport();
    void errorAfterReport();
    void threeErrorsBeforeReports();
    void threeErrorsAfterReports();

private:
    bool freshPage();

    LoginFlowHost m_host;
};

void TestHostLoginFlowJsErrors::initTestCase()
{
    QVERIFY2(m_host.start(), qPrintable(m_host.errorString()));
    QVERIFY2(m_host.initAndShow(), qPrintable(m_host.errorString()));
    QVERIFY(m_host.waitForQrCode());
}

bool TestHostLoginFlowJsErrors::freshPage()
{
    const int loads = m_host.pageLoadCount();
    m_host.hideContent();
    m_host.showContent();
    return m_host.waitForPageLoads(loads + 1) && m_host.waitForQrCode();
}

// Every case starts from a clean load, which also sets the error count back to 0.
void TestHostLoginFlowJsErrors::init()
{
    QVERIFY(m_host.service()->setPageMode(PageMode::Normal));
    QVERIFY(freshPage());
    m_host.log().clear();
}

void TestHostLoginFlowJsErrors::errorBeforeReport()
{
    QVERIFY(m_host.service()->setPageMode(PageMode::JsErrorBefore, 1));
    const int loads = m_host.pageLoadCount();
    m_host.hideContent();
    m_host.showContent();

    // The page errs, then reports its code: the report is held back.
    QVERIFY(m_host.waitForLine(QtWarningMsg, ErrorLine));
    QVERIFY(m_host.waitForLine(QtInfoMsg, QStringLiteral("QRCode load finished, elapsed time: "),
                               PvoTest::LogCapture::Match::Prefix));
    QCOMPARE(m_host.pageLoadCount(), loads + 1);
    QCOMPARE(m_host.title(), LoginFlowHost::gettingQrCode());
    QCOMPARE(m_host.look(), LoginFlowHost::Look::Spinner);
    const QString erring = m_host.lastPageState();

    // 2 s after the error a new load with a new state, whose code is shown.
    QVERIFY(m_host.waitForLine(QtInfoMsg, ReactionLine, PvoTest::LogCapture::Match::Exact, 1, 5000));
    QVERIFY(m_host.waitForPageLoads(loads + 2));
    QVERIFY(m_host.waitForQrCode(8000));
    QVERIFY(m_host.lastPageState() != erring);
    QCOMPARE(m_host.lineCount(QtWarningMsg, ErrorLine), 1);

    // That page is live: a scan of it logs in.
    QVERIFY(m_host.service()->confirm().ok);
    QTRY_COMPARE_WITH_TIMEOUT(m_host.authCalls().size(), 1, 15000);
    m_host.clearAuthCalls();
}

void TestHostLoginFlowJsErrors::errorAfterReport()
{
    // The code is on screen when the page errs: the reload 2 s later must bring a new code on screen, not
    // leave the spinner.
    const QString erring = m_host.lastPageState();
    const int loads = m_host.pageLoadCount();
    QVERIFY(m_host.service()->triggerJsError());
    QVERIFY(m_host.waitForLine(QtWarningMsg, ErrorLine));
    QCOMPARE(m_host.title(), LoginFlowHost::scanQrCode());

    QElapsedTimer clock;
    clock.start();
    QVERIFY(m_host.waitForLine(QtInfoMsg, ReactionLine, PvoTest::LogCapture::Match::Exact, 1, 5000));
    QVERIFY2(clock.elapsed() >= 1500, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(m_host.waitForPageLoads(loads + 1));
    QVERIFY(m_host.waitForQrCode(8000));
    QVERIFY(m_host.lastPageState() != erring);

    QVERIFY(m_host.service()->confirm().ok);
    QTRY_COMPARE_WITH_TIMEOUT(m_host.authCalls().size(), 1, 15000);
    m_host.clearAuthCalls();
}

void TestHostLoginFlowJsErrors::threeErrorsBeforeReports()
{
    // Every page errs before it reports: two reloads, then the server hint; the count starts again.
    QVERIFY(m_host.service()->setPageMode(PageMode::JsErrorBefore));
    const int loads = m_host.pageLoadCount();
    m_host.hideContent();
    m_host.showContent();

    QVERIFY(m_host.waitForLine(QtInfoMsg, ReactionLine, PvoTest::LogCapture::Match::Exact, 3, 15000));
    QVERIFY(m_host.waitForTitle(LoginFlowHost::serverAbnormal(), 2000));
    QCOMPARE(m_host.look(), LoginFlowHost::Look::Placeholder);
    QCOMPARE(m_host.pageLoadCount(), loads + 3);
    QCOMPARE(m_host.lineCount(QtWarningMsg, ErrorLine), 3);
    QVERIFY(!m_host.hasLine(QtInfoMsg, QStringLiteral("Set hint: 3")));

    QTest::qWait(2500);
    QCOMPARE(m_host.pageLoadCount(), loads + 3);
    QCOMPARE(m_host.title(), LoginFlowHost::serverAbnormal());

    // The count was reset: the next erring page reloads again.
    m_host.log().clear();
    QVERIFY(m_host.service()->setPageMode(PageMode::JsErrorBefore, 1));
    QVERIFY(m_host.service()->setPageMode(PageMode::Normal));
    m_host.clickRefresh();
    QVERIFY(m_host.waitForLine(QtInfoMsg, ReactionLine, PvoTest::LogCapture::Match::Exact, 1, 5000));
    QVERIFY(m_host.waitForQrCode(8000));
    QCOMPARE(m_host.pageLoadCount(), loads + 5);
}

void TestHostLoginFlowJsErrors::threeErrorsAfterReports()
{
    // Each page shows its code and then errs: the first two errors bring a new page with its code on screen,
    // the third gives up.
    const int loads = m_host.pageLoadCount();
    for (int error = 1; error <= 3; ++error) {
        QVERIFY(m_host.service()->triggerJsError());
        QVERIFY(m_host.waitForLine(QtWarningMsg, ErrorLine, PvoTest::LogCapture::Match::Exact, error));
        QVERIFY(m_host.waitForLine(QtInfoMsg, ReactionLine, PvoTest::LogCapture::Match::Exact, error, 5000));
        if (error < 3) {
            QVERIFY(m_host.waitForPageLoads(loads + error));
            QVERIFY2(m_host.waitForQrCode(8000), qPrintable(m_host.title()));
        }
    }
    QVERIFY(m_host.waitForTitle(LoginFlowHost::serverAbnormal(), 2000));
    QTest::qWait(2500);
    QCOMPARE(m_host.pageLoadCount(), loads + 2);
}

PVO_WEBENGINE_TEST_MAIN(TestHostLoginFlowJsErrors)
#include "tst_host_login_flow_js_errors.moc"
