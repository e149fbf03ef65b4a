// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

// Each load cycle is one value: what happens to an earlier cycle's page (its errors, its renderer's death,
// its report) cannot strand the view. Four ways the view used to stop for good, or to show a failure it
// then took back:
// - the renderer dies while a page loads and the stored connectivity is not full: refreshing must load
//   again;
// - the renderer dies while the shown page navigates itself to a slow answer: the reloaded page's code
//   must come on screen;
// - a page that errs and reports in the last 2 s of its load time-out: the reaction to the error reloads,
//   and the server failure hint never shows;
// - the page on screen floods the console and the user refreshes: the new page's code comes, whatever the
//   replaced page still writes until it is gone.
#include "login_flow_host.h"
#include "online_login_service.h"
#include "real_time_bound.h"
#include "shell_guard.h"
#include "test_environment.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QUrlQuery>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <sys/types.h>

using PvoTest::LoginFlowHost;
using PvoTest::PageMode;
using PvoTest::PageModeOptions;
using PvoTest::ShellGuard;

class TestHostLoginFlowCycles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void rendererDiesDuringLoadWhileOffline();
    void rendererDiesWhilePageNavigatesItself();
    void erringPageReportsLate();
    void floodingPageReplacedByRefresh();
    void pageNavigatesToAnotherSession();

private:
    bool goOffline();
    bool restoreFullConnectivity();
    qint64 waitForRenderer(qint64 other = 0);
    bool refresh();
    // Runs until the QR code is on screen (or timeoutMs passed); true when the title was never title
    // meanwhile.
    bool waitForQrCodeNeverShowing(const QString& title, int timeoutMs, bool* codeShown);

    LoginFlowHost m_host;
    bool m_offline = false;
};

void TestHostLoginFlowCycles::initTestCase()
{
    QVERIFY2(m_host.start(), qPrintable(m_host.errorString()));
    QVERIFY2(m_host.initAndShow(), qPrintable(m_host.errorString()));
    QVERIFY(m_host.waitForQrCodeOrRefresh());
}

void TestHostLoginFlowCycles::init()
{
    QVERIFY(m_host.service()->setPageMode(PageMode::Normal));
    if (m_offline)
        QVERIFY(restoreFullConnectivity());
    QVERIFY(m_host.showFreshPage());
    m_host.clearAuthCalls();
    m_host.log().clear();
}

// Announcing sleep forces the stored connectivity to 0 without a hint, as on a machine without the system
// network service.
bool TestHostLoginFlowCycles::goOffline()
{
    if (!m_host.logind()->emitPrepareForSleep(true)
        || !m_host.waitForLine(QtInfoMsg, QStringLiteral("System prepare for sleep: true")))
        return false;
    m_offline = true;
    return true;
}

bool TestHostLoginFlowCycles::restoreFullConnectivity()
{
    const int loads = m_host.pageLoadCount();
    if (!m_host.networkManager()->setConnectivity(1)
        || !m_host.waitForLine(QtInfoMsg, QStringLiteral("Connectivity changed,  0  -->  1"))
        || !m_host.networkManager()->setConnectivity(4))
        return false;
    m_offline = false;
    return m_host.waitForPageLoads(loads + 1) && m_host.waitForQrCode();
}

qint64 TestHostLoginFlowCycles::waitForRenderer(qint64 other)
{
    qint64 pid = 0;
    (void)QTest::qWaitFor(
        [&] {
            pid = ShellGuard::renderProcessPid(m_host.content());
            return pid > 0 && pid != other;
        },
        15000);
    return pid > 0 && pid != other ? pid : 0;
}

// The refresh the view offers with an error hint, or the same entry point while it offers none.
bool TestHostLoginFlowCycles::refresh()
{
    if (m_host.refreshButton() && m_host.refreshButton()->isVisible()) {
        m_host.clickRefresh();
        return true;
    }
    return QMetaObject::invokeMethod(m_host.content(), "loadQrUrl");
}

bool TestHostLoginFlowCycles::waitForQrCodeNeverShowing(const QString& title, int timeoutMs, bool* codeShown)
{
    bool seen = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        if (m_host.title() == title)
            seen = true;
    });
    watch.start(20);
    *codeShown = m_host.waitForQrCode(timeoutMs);
    watch.stop();
    return !seen && m_host.title() != title;
}

void TestHostLoginFlowCycles::rendererDiesDuringLoadWhileOffline()
{
    QVERIFY(goOffline());
    // The page loads but has not reported when its renderer dies.
    QVERIFY(m_host.service()->setPageMode(PageMode::NeverReport, 1));
    const qint64 before = waitForRenderer();
    const int loads = m_host.pageLoadCount();
    QVERIFY(refresh());
    QVERIFY(m_host.waitForPageLoads(loads + 1));
    QVERIFY(m_host.waitForLine(QtInfoMsg, QStringLiteral("Load url successful")));
    const qint64 pid = waitForRenderer();
    QVERIFY(pid);
    QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
    QVERIFY2(m_host.waitForTitle(PvoTest::Hint::networkFailure()), qPrintable(m_host.title()));
    qInfo("renderers %lld, then %lld killed during the load", before, pid);

    // The user refreshes: a new cycle loads, and its code comes on screen.
    QVERIFY(refresh());
    QVERIFY2(m_host.waitForPageLoads(loads + 2), qPrintable(m_host.title()));
    QVERIFY2(m_host.waitForQrCode(), qPrintable(m_host.title()));
    QVERIFY(!m_host.hasLine(QtInfoMsg, QStringLiteral("Qrcode url is loading, do nothing")));
    QVERIFY(m_host.scanLogsIn());
}

void TestHostLoginFlowCycles::rendererDiesWhilePageNavigatesItself()
{
    const qint64 pid = waitForRenderer();
    QVERIFY(pid);
    const int loads = m_host.pageLoadCount();
    // The page goes to its own address, which the service answers only after 8 s.
    QVERIFY(m_host.service()->setPageMode(PageMode::Slow, 1, [] {
        PageModeOptions slow;
        slow.ms = 8000;
        return slow;
    }()));
    bool ok = false;
    m_host.service()->control("POST", QStringLiteral("act"),
                              { { QStringLiteral("act"), QStringLiteral("navigate") },
                                { QStringLiteral("arg"), ShellGuard::pageUrl(m_host.content()) } },
                              &ok);
    QVERIFY(ok);
    QVERIFY(m_host.waitForPageLoads(loads + 1));
    QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
    QVERIFY(m_host.waitForTitle(PvoTest::Hint::gettingQrCode(), 5000));

    // A fresh page comes, and its code is shown, not "Getting QR code now" for good.
    QVERIFY2(m_host.waitForQrCode(30000), qPrintable(m_host.title()));
    QVERIFY(waitForRenderer(pid));
    QVERIFY(m_host.scanLogsIn());
}

void TestHostLoginFlowCycles::erringPageReportsLate()
{
    // The page errs at once and then reports, both in the last 2 s of the 10 s load time-out, so that the
    // reaction to the error comes after it. The page is answered late for that; how long the page then
    // takes to run depends on the machine, so an attempt whose error came outside the last 2 s is tried
    // again with the answer moved.
    const QString timeoutLine = QStringLiteral("Load url timeout, curren hint type:");
    int answerMs = 8000;
    for (int attempt = 1; attempt <= 4; ++attempt) {
        QVERIFY(m_host.showFreshPage());
        m_host.log().clear();
        PageModeOptions late;
        late.answerMs = answerMs;
        QVERIFY(m_host.service()->setPageMode(PageMode::JsErrorBefore, 1, late));
        const int loads = m_host.pageLoadCount();
        m_host.hideContent();
        m_host.showContent();
        // Seen late, the load makes the time to the error look shorter, never longer.
        QVERIFY(m_host.waitForPageLoads(loads + 1));
        QElapsedTimer sinceLoad;
        sinceLoad.start();
        const QString errorLine = QStringLiteral("Request reloading page, because occur js error");
        QVERIFY(QTest::qWaitFor(
            [&] {
                return m_host.hasLine(QtWarningMsg, errorLine)
                    || m_host.hasLine(QtInfoMsg, timeoutLine, PvoTest::LogCapture::Match::Prefix);
            },
            20000));
        const qint64 erredAt = sinceLoad.elapsed();
        if (erredAt < 8200 || m_host.hasLine(QtInfoMsg, timeoutLine, PvoTest::LogCapture::Match::Prefix)) {
            // Too early, or the time-out came first: the case did not arise.
            qInfo("attempt %d: answered after %d ms, error or time-out %lld ms after the load", attempt,
                  answerMs, erredAt);
            answerMs += erredAt < 8200 ? 9000 - int(erredAt) : -1500;
            continue;
        }

        bool codeShown = false;
        QVERIFY2(waitForQrCodeNeverShowing(PvoTest::Hint::serverAbnormal(), 20000, &codeShown),
                 "the server failure hint showed");
        QVERIFY2(codeShown, qPrintable(m_host.title()));
        qInfo("the error came %lld ms after the load", erredAt);
        // The erring page and the reload its error asked for.
        QCOMPARE(m_host.pageLoadCount(), loads + 2);
        QVERIFY(!m_host.hasLine(QtInfoMsg, timeoutLine, PvoTest::LogCapture::Match::Prefix));
        QVERIFY(m_host.scanLogsIn());
        return;
    }
    QSKIP("the page never erred in the last 2 s of its load time-out on this machine");
}

void TestHostLoginFlowCycles::floodingPageReplacedByRefresh()
{
    // The next page shows its code, then writes errors without end; the one after it is answered 3 s late,
    // so the flooding page stays on screen, erring, while the new cycle loads. 400 errors a second: many
    // times the page's budget of lines, and few enough that two busy cores still load the next page.
    PageModeOptions flood;
    flood.errorKind = QStringLiteral("console");
    flood.countErrors = 20;
    flood.repeatMs = 50;
    QVERIFY(m_host.service()->setPageMode(PageMode::JsErrorAfter, 1, flood));
    PageModeOptions late;
    late.answerMs = 3000;
    QVERIFY(m_host.service()->setPageMode(PageMode::Normal, 1, late));
    const int loads = m_host.pageLoadCount();
    m_host.hideContent();
    m_host.showContent();
    QVERIFY(m_host.waitForPageLoads(loads + 1));
    QVERIFY(m_host.waitForLine(QtWarningMsg, QStringLiteral("JavaScript Error:"),
                               PvoTest::LogCapture::Match::Prefix));
    m_host.log().clear();
    QVERIFY(refresh());

    bool codeShown = false;
    QVERIFY2(waitForQrCodeNeverShowing(PvoTest::Hint::serverAbnormal(), 30000, &codeShown),
             "the server failure hint showed");
    QVERIFY2(codeShown, qPrintable(m_host.title()));
    // Only the refresh's own load: the replaced page's errors started no reaction.
    QCOMPARE(m_host.lineCount(QtInfoMsg, QStringLiteral("Load url:"), PvoTest::LogCapture::Match::Prefix), 1);
    QCOMPARE(m_host.lineCount(QtInfoMsg, QStringLiteral("Delay load url after js error"),
                              PvoTest::LogCapture::Match::Prefix),
             0);
    QCOMPARE(m_host.pageLoadCount(), loads + 2);
    QTest::qWait(3000);
    QCOMPARE(m_host.title(), PvoTest::Hint::scanQrCode());
    QVERIFY(m_host.scanLogsIn());
}

void TestHostLoginFlowCycles::pageNavigatesToAnotherSession()
{
    // The page on screen goes to the address of an earlier page (same origin, another session state), as
    // the replaced page's address reached the new page in the liveness test's seed 1060837579, round 62.
    // That page's code is not the cycle's, and a scan of it would be refused: the view loads the cycle's
    // address again, and its code logs in.
    const QString earlierUrl = ShellGuard::pageUrl(m_host.content());
    const QString earlier = m_host.lastPageState();
    QVERIFY(m_host.showFreshPage());
    const QString current = m_host.lastPageState();
    QVERIFY(current != earlier);
    const int loads = m_host.pageLoadCount();
    bool ok = false;
    m_host.service()->control("POST", QStringLiteral("act"),
                              { { QStringLiteral("state"), current },
                                { QStringLiteral("act"), QStringLiteral("navigate") },
                                { QStringLiteral("arg"), earlierUrl } },
                              &ok);
    QVERIFY(ok);
    // The page's own navigation loads the earlier session's page; the view then loads the cycle's again.
    QVERIFY(QTest::qWaitFor(
        [&] {
            const QList<PvoTest::PageLoad> seen = m_host.service()->pageLoads().mid(loads);
            return std::any_of(seen.cbegin(), seen.cend(), [&](const PvoTest::PageLoad& load) {
                return load.state == current;
            });
        },
        10000 + PvoTest::LoadAllowanceMs));
    QVERIFY2(m_host.waitForQrCode(), qPrintable(m_host.title()));
    QTest::qWait(1000);
    QVERIFY2(m_host.waitForQrCode(), qPrintable(m_host.title()));
    const QString shown
        = QUrlQuery(QUrl(ShellGuard::pageUrl(m_host.content()))).queryItemValue(QStringLiteral("state"));
    QCOMPARE(shown, current);
    const int before = m_host.authCalls().size();
    QVERIFY(m_host.service()->confirm(shown).ok);
    QTRY_COMPARE_WITH_TIMEOUT(m_host.authCalls().size(), before + 1, 15000);
}

PVO_WEBENGINE_TEST_MAIN(TestHostLoginFlowCycles)
#include "tst_host_login_flow_cycles.moc"
