// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

// The plugin's log lines whose texts are fixed (administrators and their tools read them), each checked
// once, against the scenario that writes it, through the shell's interface. The flow tests judge the same
// flows by what the shell and the service see; only this program reads the fixed texts.
//
// Every scenario runs once, in initTestCase(), in the order of scenarioNames(); each keeps the plugin's
// lines it wrote. The table names the scenario, the level and the text of each line.
#include "login_flow_host.h"
#include "mock_service.h"
#include "online_login_service.h"
#include "real_time_bound.h"
#include "test_environment.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QMap>
#include <QtTest>

using PvoTest::LogCapture;
using PvoTest::LoginFlowHost;
using PvoTest::PageMode;

// Drives one hosted plugin through a series of login scenarios and then looks up expected lines in
// the log each one left. The scenarios run through run() before the first table row is tested;
// fixedLine() triggers nothing and only searches the stored entries, so a row costs no waiting.
// All scenarios share one host and inherit the state the previous one left, which makes their
// order part of the test. The metatype declarations let the match mode and the message level
// travel through Qt Test's data columns.
Q_DECLARE_METATYPE(PvoTest::LogCapture::Match)
Q_DECLARE_METATYPE(QtMsgType)

class TestHostLogLines : public QObject
{
    Q_OBJECT

private slots:
    // A failed host start ends the whole program here, while a failed scenario is only noted, so
    // the rows of the other scenarios still get their own verdict.
    void initTestCase();
    void fixedLine_data();
    void fixedLine();

private:
    // Runs one scenario; false when it did not reach its end.
    bool run(const QString& scenario);

    // Kept for the whole run: page loads, authentication calls and connectivity carry over between
    // scenarios.
    LoginFlowHost m_host;
    // Lines by scenario name, in the order written, from the last attempt only.
    QMap<QString, QList<LogCapture::Entry>> m_lines;
    // Scenarios whose last attempt did not reach its end; each of their rows fails, even when its
    // line was written.
    QStringList m_failed;
};

namespace {

// "start" has to be first because it initializes and shows the content, and "network back" needs
// the offline state that "network lost" leaves. A new name also needs a branch in run().
QStringList scenarioNames()
{
    return { QStringLiteral("start"),          QStringLiteral("scan"),
             QStringLiteral("verify failure"), QStringLiteral("user change"),
             QStringLiteral("network lost"),   QStringLiteral("network back"),
             QStringLiteral("sleep and wake"), QStringLiteral("script error"),
             QStringLiteral("loading slowly"), QStringLiteral("loading offline"),
             QStringLiteral("failed loads"),   QStringLiteral("never reported") };
}

} // namespace

void TestHostLogLines::initTestCase()
{
    // The debug lines are written only with this rule.
    QLoggingCategory::setFilterRules(LoginFlowHost::pluginCategory() + QStringLiteral(".debug=true"));
    // Started after the filter rule is set, so debug lines of the first scenario are captured too.
    QVERIFY2(m_host.start(), qPrintable(m_host.errorString()));
    for (const QString& scenario : scenarioNames()) {
        // Four failing loads 2 s apart race the cycle's 10 s time-out, which a loaded machine can let win:
        // the same end on screen, without the give-up line. That scenario gets three tries.
        const int tries = scenario == QLatin1String("failed loads") ? 3 : 1;
        // A scenario with one try ends after it either way. "failed loads" repeats when it stops
        // early or ends without the give-up line; its third try is accepted without that line, and
        // the missing text then fails in its own row.
        for (int attempt = 1; attempt <= tries; ++attempt) {
            // Drops what earlier scenarios and tries wrote, so the give-up check below and the
            // stored lines concern this try alone.
            m_host.log().clear();
            const bool reached = run(scenario);
            if (reached
                && (attempt == tries
                    || m_host.hasLine(QtWarningMsg,
                                      QStringLiteral("Finally load url failed, show error hint"))))
                break;
            if (!reached && attempt == tries)
                m_failed.append(scenario);
        }
        // The capture also holds other categories, which are left out here.
        for (const LogCapture::Entry& entry : m_host.log().entries()) {
            if (entry.category == LoginFlowHost::pluginCategory())
                m_lines[scenario].append(entry);
        }
    }
}

bool TestHostLogLines::run(const QString& scenario)
{
    // Taken before the event, because the waits expect a running total: with 3 loads so far, loads
    // + 1 waits for the fourth.
    const int loads = m_host.pageLoadCount();
    if (scenario == QLatin1String("start"))
        return m_host.initAndShow() && m_host.waitForQrCode();
    if (scenario == QLatin1String("scan")) {
        const int calls = m_host.authCalls().size();
        return m_host.service()->confirm().ok && m_host.waitForAuthCalls(calls + 1)
            && m_host.waitForTitle(PvoTest::Hint::authSuccess());
    }
    // The refusal travels in the body of a successful HTTP reply; its code 1 and "refused"
    // reappear in the warning the table expects.
    if (scenario == QLatin1String("verify failure")) {
        // The check answers that the login is refused.
        return m_host.showFreshPage()
            && m_host.service()->setCheckReply(200, R"({"result": false, "code": 1, "msg": "refused"})")
            && m_host.service()->confirm().ok && m_host.waitForTitle(PvoTest::Hint::verifyFailed());
    }
    // Announces alice again, so later scenarios keep the user that "start" logged.
    if (scenario == QLatin1String("user change")) {
        m_host.changeUser(QStringLiteral("alice"), PvoTest::MockDefaults::uid);
        return m_host.showFreshPage();
    }
    if (scenario == QLatin1String("network lost")) {
        return m_host.networkManager()->setConnectivity(1)
            && m_host.waitForTitle(PvoTest::Hint::networkFailure());
    }
    // The reload after reconnecting is delayed, hence 2000 ms on top of the load allowance.
    if (scenario == QLatin1String("network back")) {
        return m_host.networkManager()->setConnectivity(4)
            && m_host.waitForPageLoads(loads + 1, 2000 + PvoTest::LoadAllowanceMs) && m_host.waitForQrCode();
    }
    if (scenario == QLatin1String("sleep and wake")) {
        return m_host.logind()->emitPrepareForSleep(true) && m_host.logind()->emitPrepareForSleep(false)
            && m_host.waitForPageLoads(loads + 1, 5000 + PvoTest::LoadAllowanceMs) && m_host.waitForQrCode();
    }
    if (scenario == QLatin1String("script error")) {
        return m_host.service()->triggerJsError()
            && m_host.waitForPageLoads(loads + 1, 2000 + PvoTest::LoadAllowanceMs) && m_host.waitForQrCode();
    }
    if (scenario == QLatin1String("loading slowly")) {
        // Shown again while its page still loads: no second load.
        PvoTest::PageModeOptions slow;
        // Long enough for the content to be hidden and shown again before the page is done.
        slow.ms = 2500;
        if (!m_host.service()->setPageMode(PageMode::Slow, 1, slow))
            return false;
        m_host.hideContent();
        m_host.showContent();
        // Only once the service has seen the request does the second hide and show fall into a
        // running load.
        if (!m_host.waitForPageLoads(loads + 1))
            return false;
        m_host.hideContent();
        m_host.showContent();
        // Counted after the code is up: with 5 loads before, the total must be exactly 6, so a
        // repeated request fails the scenario.
        return m_host.waitForQrCode() && m_host.pageLoadCount() == loads + 1;
    }
    if (scenario == QLatin1String("failed loads")) {
        if (!m_host.service()->setPageMode(PageMode::Fail))
            return false;
        m_host.clickRefresh();
        m_host.hideContent();
        m_host.showContent();
        // Four failing loads, matching retry times 0 to 3 in the table, at 2000 ms each. The
        // result is kept instead of returned, so the page mode is restored first.
        const bool gaveUp = m_host.waitForPageLoads(loads + 4, 4 * 2000 + PvoTest::LoadAllowanceMs)
            && m_host.waitForTitle(PvoTest::Hint::serverAbnormal());
        // Restoring comes first in the expression and so runs even when the give-up was not seen;
        // otherwise the next try or scenario would still meet failing pages.
        return m_host.service()->setPageMode(PageMode::Normal) && gaveUp;
    }
    if (scenario == QLatin1String("never reported")) {
        if (!m_host.service()->setPageMode(PageMode::NeverReport, 1))
            return false;
        m_host.clickRefresh();
        // The page is requested but its code is never reported, so the hint appears only after the
        // 10 s time-out.
        return m_host.waitForPageLoads(loads + 1)
            && m_host.waitForTitle(PvoTest::Hint::serverAbnormal(), 10000 + PvoTest::LoadAllowanceMs);
    }
    if (scenario == QLatin1String("loading offline")) {
        // Lost while hidden (the hint at once), then shown: the loading period, whose end reads the system
        // network service, then the hint again.
        m_host.hideContent();
        if (!m_host.systemNetwork()->setConnectivity(1) || !m_host.networkManager()->setConnectivity(1)
            || !m_host.waitForTitle(PvoTest::Hint::networkFailure()))
            return false;
        m_host.showContent();
        // The loading title must be seen first: the failure title is already showing from before,
        // and waiting for it alone would succeed at once.
        const bool hinted = m_host.waitForTitle(PvoTest::Hint::gettingQrCode())
            && m_host.waitForTitle(PvoTest::Hint::networkFailure(), 10000 + PvoTest::LoadAllowanceMs);
        // Both services go back online before the outcome is examined, so a missed hint does not
        // leave later scenarios offline.
        return m_host.systemNetwork()->setConnectivity(4) && m_host.networkManager()->setConnectivity(4)
            && hinted && m_host.waitForPageLoads(loads + 1, 2000 + PvoTest::LoadAllowanceMs)
            && m_host.waitForQrCode();
    }
    return false;
}

void TestHostLogLines::fixedLine_data()
{
    // The order of the columns must match the order in which the row helper streams its values.
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QtMsgType>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<LogCapture::Match>("match");

    const auto exact = LogCapture::Match::Exact;
    // For lines that end in values that vary, such as an identity, an address or an elapsed time.
    const auto prefix = LogCapture::Match::Prefix;
    // The tag joins scenario and text, as in "scan: Login success", so a failing row names its
    // line.
    const auto row = [](const char* scenario, QtMsgType type, const QString& text, LogCapture::Match match) {
        QTest::addRow("%s: %s", scenario, qPrintable(text))
            << QString::fromLatin1(scenario) << type << text << match;
    };

    // The shell hands over its callbacks, then shows the view: the plugin asks for the properties, reads
    // the network, looks the binding identity up, loads the page and shows its code.
    row("start", QtInfoMsg, QStringLiteral("Get pvo properties"), exact);
    // The doubled space belongs to the text: QDebug puts a space between streamed items, after a
    // literal that already ends in one. It also adds the quotes around strings such as "alice".
    row("start", QtInfoMsg, QStringLiteral("App type:  2"), exact);
    row("start", QtInfoMsg, QStringLiteral("Current user:  \"alice\" , uid: 1000"), exact);
    row("start", QtInfoMsg, QStringLiteral("Network connectivity: 4"), exact);
    row("start", QtInfoMsg, QStringLiteral("Going to load qrcode url"), exact);
    row("start", QtInfoMsg, QStringLiteral("UUID:"), prefix);
    row("start", QtInfoMsg, QStringLiteral("YRAID:"), prefix);
    row("start", QtInfoMsg, QStringLiteral("UBID is "), prefix);
    row("start", QtInfoMsg, QStringLiteral("Get ubid finished"), exact);
    row("start", QtInfoMsg, QStringLiteral("Load url: \""), prefix);
    row("start", QtDebugMsg, QStringLiteral("Web page load started"), exact);
    row("start", QtInfoMsg, QStringLiteral("Load url successful"), exact);
    row("start", QtInfoMsg, QStringLiteral("QRCode load finished, elapsed time: "), prefix);
    row("start", QtInfoMsg, QStringLiteral("Set hint: 3"), exact);
    row("start", QtInfoMsg, QStringLiteral("Handle qrcode changed"), exact);

    // A confirmed scan: the page's callback, the check, the report to the shell.
    row("scan", QtInfoMsg, QStringLiteral("Auth state:"), prefix);
    row("scan", QtInfoMsg, QStringLiteral("Authentication state changed: 0"), exact);
    row("scan", QtInfoMsg, QStringLiteral("Check login result, url:"), prefix);
    row("scan", QtDebugMsg, QStringLiteral("Check result:"), prefix);
    row("scan", QtInfoMsg, QStringLiteral("Check login result success"), exact);
    row("scan", QtInfoMsg, QStringLiteral("Login success"), exact);
    row("scan", QtInfoMsg, QStringLiteral("Set hint: 1"), exact);
    row("scan", QtInfoMsg, QStringLiteral("Authenticate finished, is successful: true"), exact);

    row("verify failure", QtWarningMsg,
        QStringLiteral("Check login result failed, code:  1 , msg: \"refused\""), exact);
    row("verify failure", QtInfoMsg, QStringLiteral("Login failed"), exact);
    row("verify failure", QtInfoMsg, QStringLiteral("Set hint: 11"), exact);

    row("user change", QtInfoMsg, QStringLiteral("Current user changed:  \"alice\" , uid: 1000"), exact);

    row("network lost", QtInfoMsg, QStringLiteral("Connectivity changed,  4  -->  1"), exact);
    row("network lost", QtInfoMsg, QStringLiteral("Set hint: 5"), exact);
    row("network back", QtInfoMsg, QStringLiteral("Connectivity changed,  1  -->  4"), exact);
    row("network back", QtInfoMsg,
        QStringLiteral("Delay load url after network connected, current network connectivity: 4"), exact);

    row("sleep and wake", QtInfoMsg, QStringLiteral("System prepare for sleep: true"), exact);
    row("sleep and wake", QtInfoMsg, QStringLiteral("System prepare for sleep: false"), exact);
    // run() sets no connectivity in this scenario; the step from 0 to 4 has to follow from the two
    // sleep signals alone.
    row("sleep and wake", QtInfoMsg, QStringLiteral("Connectivity changed,  0  -->  4"), exact);

    row("script error", QtWarningMsg, QStringLiteral("JavaScript Error:"), prefix);
    row("script error", QtWarningMsg, QStringLiteral("Request reloading page, because occur js error"),
        exact);
    row("script error", QtInfoMsg,
        QStringLiteral("Delay load url after js error, current network connectivity: 4"), exact);

    row("loading slowly", QtInfoMsg, QStringLiteral("Qrcode url is loading, do nothing"), exact);

    // Gives four rows, 0 to 3, one for each load the scenario waits for.
    for (int retry = 0; retry < 4; ++retry) {
        row("failed loads", QtWarningMsg, QStringLiteral("Load url failed, retry times: %1").arg(retry),
            exact);
    }
    row("failed loads", QtWarningMsg, QStringLiteral("Finally load url failed, show error hint"), exact);
    row("failed loads", QtInfoMsg, QStringLiteral("Set hint: 6"), exact);

    // Compared letter for letter, "curren" included.
    row("never reported", QtInfoMsg, QStringLiteral("Load url timeout, curren hint type: 2"), exact);

    row("loading offline", QtInfoMsg, QStringLiteral("Network connectivity: 1"), exact);
    row("loading offline", QtInfoMsg,
        QStringLiteral("Loading timeout, curren hint type: 2 , network connectivity: 1"), exact);
}

void TestHostLogLines::fixedLine()
{
    QFETCH(QString, scenario);
    QFETCH(QtMsgType, type);
    QFETCH(QString, text);
    QFETCH(LogCapture::Match, match);

    // Catches a mistyped scenario in the table, which would otherwise look like a line that was
    // not written.
    QVERIFY2(scenarioNames().contains(scenario), qPrintable(scenario));
    QStringList written;
    bool found = false;
    // Level and text must match in the same entry; the right text at another level does not count.
    // Every message is collected as well, to show in a failure what was written instead.
    for (const LogCapture::Entry& entry : m_lines.value(scenario)) {
        written.append(entry.message);
        if (entry.type == type
            && (match == LogCapture::Match::Exact ? entry.message == text : entry.message.startsWith(text)))
            found = true;
    }
    // Tested before the line itself, so the report says that the flow stopped early, not just that
    // a text is absent.
    if (m_failed.contains(scenario))
        QFAIL(qPrintable(QStringLiteral("the scenario did not reach its end; it wrote:\n")
                         + written.join('\n')));
    QVERIFY2(found, qPrintable(written.join(QLatin1Char('\n'))));
}

PVO_WEBENGINE_TEST_MAIN(TestHostLogLines)
#include "tst_host_log_lines.moc"
