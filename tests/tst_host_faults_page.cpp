// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

// The QR page as a broken world serves it, driven through the real plugin, the development service and
// the D-Bus stand-ins: a page that reports late while the next cycle looks its binding id up, a report held
// back while the reload's lookup outlasts the load time-out, a flood of script errors, a page whose code
// stays white, and bursts of connectivity changes. Each ends with the new page's code on screen (or the
// failure hint with a working refresh), a bounded number of loads and log lines, and a GUI thread that never
// waits long.
#include "gui_heartbeat.h"
#include "login_flow_host.h"
#include "mock_service.h"
#include "online_login_service.h"
#include "real_time_bound.h"
#include "test_environment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include <memory>

using PvoTest::GuiHeartbeat;
using PvoTest::LogCapture;
using PvoTest::LoginFlowHost;
using PvoTest::PageMode;
using PvoTest::PageModeOptions;

namespace {

const QString ErrorLine = QStringLiteral("Request reloading page, because occur js error");
const QString ReactionLine = QStringLiteral("Delay load url after js error, current network connectivity: 4");
const QString BindCheck = QStringLiteral("LocalBindCheck");
const QString BindCheckCode
    = QStringLiteral("ret = self.answer_bind_check(self.sync_state, args[0], args[1])");

} // namespace

class TestHostFaultsPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void lateReportDuringNextLookupIsIgnored();
    void heldBackReportDoesNotTimeOutTheReload();
    void scriptErrorFlood();
    void pageStringsAreBounded_data();
    void pageStringsAreBounded();
    void whiteGrabsEndAtTheFailureHint();
    void connectivityBursts();
    void sleepBurst();

private:
    bool slowBindingLookups(double seconds);
    bool restoreBindingLookups();
    // Index of the count-th plugin line (1-based) that starts with prefix, -1 if none.
    int lineIndex(const QString& prefix, int count = 1);
    QList<int> lineIndexes(const QString& prefix);
    // Runs a trivial script in the view's page and waits for its result, or for the end of its renderer.
    bool waitForRendererAnswer(int timeoutMs = 60000);

    LoginFlowHost m_host;
    GuiHeartbeat m_heartbeat;
};

void TestHostFaultsPage::initTestCase()
{
    QVERIFY2(m_host.start(), qPrintable(m_host.errorString()));
    QVERIFY2(m_host.initAndShow(), qPrintable(m_host.errorString()));
    QVERIFY(m_host.waitForQrCodeOrRefresh());
}

bool TestHostFaultsPage::slowBindingLookups(double seconds)
{
    return m_host.syncHelper()->makeMethodHang(m_host.syncHelper()->interfaceName(), BindCheck,
                                               QStringLiteral("ss"), QStringLiteral("s"), seconds,
                                               BindCheckCode);
}

bool TestHostFaultsPage::restoreBindingLookups()
{
    return m_host.syncHelper()->addMethod(m_host.syncHelper()->interfaceName(), BindCheck,
                                          QStringLiteral("ss"), QStringLiteral("s"), BindCheckCode);
}

QList<int> TestHostFaultsPage::lineIndexes(const QString& prefix)
{
    QList<int> indexes;
    const QList<LogCapture::Entry> entries = m_host.log().entries();
    for (int i = 0; i < entries.size(); ++i) {
        if (entries.at(i).category == LoginFlowHost::pluginCategory()
            && entries.at(i).message.startsWith(prefix))
            indexes.append(i);
    }
    return indexes;
}

int TestHostFaultsPage::lineIndex(const QString& prefix, int count)
{
    return lineIndexes(prefix).value(count - 1, -1);
}

void TestHostFaultsPage::init()
{
    QVERIFY(m_host.service()->setPageMode(PageMode::Normal));
    QVERIFY(restoreBindingLookups());
    QVERIFY(m_host.showFreshPage());
    m_host.log().clear();
    m_heartbeat.start();
}

void TestHostFaultsPage::cleanup()
{
    m_heartbeat.stop();
    qInfo("largest gap of the GUI thread: %lld ms own (%lld ms wall)", m_heartbeat.largestOwnGapMs(),
          m_heartbeat.largestWallGapMs());
    QVERIFY(restoreBindingLookups());
}

bool TestHostFaultsPage::waitForRendererAnswer(int timeoutMs)
{
    auto* view = m_host.content() ? m_host.content()->findChild<QWebEngineView*>() : nullptr;
    if (!view)
        return false;
    // A renderer that the plugin ends meanwhile (it ends one that stops answering) delivers nothing more
    // either.
    if (view->page()->renderProcessPid() == 0)
        return true;
    // Shared with the script's callback, which may come after this function has given up.
    const auto answered = std::make_shared<bool>(false);
    QMetaObject::Connection ended
        = connect(view->page(), &QWebEnginePage::renderProcessTerminated, this, [answered] {
              *answered = true;
          });
    view->page()->runJavaScript(QStringLiteral("0"), [answered](const QVariant&) {
        *answered = true;
    });
    const bool done = QTest::qWaitFor(
        [answered] {
            return *answered;
        },
        timeoutMs);
    disconnect(ended);
    return done;
}

// Review fault 1: the erring page reports more than 2 s after its error, while the reload's binding-id
// lookup is under way. That report is the old page's: the view must wait for the new page's own report and
// show the new page's code.
void TestHostFaultsPage::lateReportDuringNextLookupIsIgnored()
{
    PageModeOptions late;
    late.ms = 4000;
    QVERIFY(m_host.service()->setPageMode(PageMode::JsErrorBefore, 1, late));
    QVERIFY(slowBindingLookups(5));
    const int loads = m_host.pageLoadCount();
    m_host.hideContent();
    m_host.showContent();

    QVERIFY(m_host.waitForPageLoads(loads + 1, 10000));
    const QString erring = m_host.lastPageState();
    QVERIFY(m_host.waitForLine(QtWarningMsg, ErrorLine, LogCapture::Match::Exact, 1, 5000));
    QVERIFY(m_host.waitForLine(QtInfoMsg, ReactionLine, LogCapture::Match::Exact, 1, 5000));
    // The erring page reports while the next lookup still runs.
    QVERIFY(m_host.waitForLine(QtInfoMsg, QStringLiteral("QRCode load finished, elapsed time: "),
                               LogCapture::Match::Prefix, 1, 8000));
    QCOMPARE(m_host.pageLoadCount(), loads + 1);
    QCOMPARE(m_host.title(), PvoTest::Hint::gettingQrCode());

    QVERIFY(m_host.waitForPageLoads(loads + 2, 10000));
    QVERIFY(m_host.lastPageState() != erring);
    QVERIFY(m_host.waitForQrCode(8000));

    // The code went on screen for the new page only: every switch to it and every snapshot cycle come
    // after that page's load.
    const int newPageLoad = lineIndex(QStringLiteral("Load url:"), 2);
    QVERIFY(newPageLoad >= 0);
    const QList<int> shown = lineIndexes(QStringLiteral("Set hint: 3"));
    QVERIFY(!shown.isEmpty());
    QVERIFY2(shown.first() > newPageLoad, qPrintable(m_host.log().dump()));
    QVERIFY(lineIndexes(QStringLiteral("Handle qrcode changed")).first() > newPageLoad);
    QCOMPARE(m_host.title(), PvoTest::Hint::scanQrCode());

    // That page is live: a scan of it logs in.
    QVERIFY(restoreBindingLookups());
    QVERIFY(m_host.service()->confirm().ok);
    QVERIFY(m_host.waitForAuthCalls(1));
    QCOMPARE(m_host.authCalls().size(), 1);
    m_host.clearAuthCalls();
}

// Review fault 2: the erring page's report is held back, and the reload's lookup takes longer than what is
// left of that page's 10 s load time-out. The time-out belongs to the page being replaced and must not show
// "Server access is abnormal" over the new page, which loads fine.
void TestHostFaultsPage::heldBackReportDoesNotTimeOutTheReload()
{
    QVERIFY(m_host.service()->setPageMode(PageMode::JsErrorBefore, 1));
    const int loads = m_host.pageLoadCount();
    m_host.hideContent();
    m_host.showContent();
    QVERIFY(m_host.waitForPageLoads(loads + 1));
    QVERIFY(m_host.waitForLine(QtWarningMsg, ErrorLine, LogCapture::Match::Exact, 1, 5000));
    // The lookup of the reload takes 9 s: it ends after the erring page's load time-out would have.
    QVERIFY(slowBindingLookups(9));
    QVERIFY(m_host.waitForLine(QtInfoMsg, QStringLiteral("QRCode load finished, elapsed time: "),
                               LogCapture::Match::Prefix, 1, 5000));
    QVERIFY(m_host.waitForLine(QtInfoMsg, ReactionLine, LogCapture::Match::Exact, 1, 5000));

    QVERIFY(m_host.waitForPageLoads(loads + 2, 15000));
    QVERIFY(m_host.waitForQrCode(8000));
    QVERIFY(!m_host.hasLine(QtInfoMsg, QStringLiteral("Load url timeout, curren hint type:"),
                            LogCapture::Match::Prefix));
    QVERIFY(!m_host.hasLine(QtInfoMsg, QStringLiteral("Set hint: 6")));

    QVERIFY(restoreBindingLookups());
    QVERIFY(m_host.service()->confirm().ok);
    QVERIFY(m_host.waitForAuthCalls(1));
    QCOMPARE(m_host.authCalls().size(), 1);
    m_host.clearAuthCalls();
}

// Every page writes 20,000 script errors of 10 kB before it reports: two reloads, then the server hint, and
// nothing more; the log stays small.
void TestHostFaultsPage::scriptErrorFlood()
{
    PageModeOptions flood;
    flood.errorKind = QStringLiteral("console");
    flood.message = QString(10000, QLatin1Char('e'));
    flood.countErrors = 20000;
    QVERIFY(m_host.service()->setPageMode(PageMode::JsErrorBefore, 0, flood));
    const int loads = m_host.pageLoadCount();
    QElapsedTimer clock;
    clock.start();
    m_host.hideContent();
    m_host.showContent();

    QVERIFY(m_host.waitForTitle(PvoTest::Hint::serverAbnormal(), 90000));
    const qint64 gaveUpAfter = clock.elapsed();
    QTest::qWait(5000);
    // At most the first page and two reloads. Each page's own errors count, not those the replaced page
    // still writes while a reload loads: a renderer busy with the flood for long enough (10 s without an
    // answer) is ended instead, and the load time-out ends that cycle. A renderer busy with the flood may
    // also serve a reload late, or drop it for the next one, so the service sees at most as many.
    const int started = m_host.lineCount(QtInfoMsg, QStringLiteral("Load url:"), LogCapture::Match::Prefix);
    QVERIFY2(started >= 1 && started <= 3, qPrintable(QString::number(started)));
    QVERIFY(m_host.pageLoadCount() - loads <= 3);
    QCOMPARE(m_host.title(), PvoTest::Hint::serverAbnormal());
    QVERIFY(m_host.lineCount(QtWarningMsg, ErrorLine) <= 3);
    QVERIFY(m_host.lineCount(QtInfoMsg, ReactionLine) <= 3);

    qint64 bytes = 0;
    int lines = 0;
    for (const LogCapture::Entry& entry : m_host.log().entries()) {
        bytes += entry.category.size() + entry.message.size();
        ++lines;
    }
    const int scriptLines
        = m_host.lineCount(QtWarningMsg, QStringLiteral("JavaScript Error:"), LogCapture::Match::Prefix);
    qInfo(
        "20,000 errors of 10 kB per page: gave up after %lld ms, %d loads started (%d served), %d log lines "
        "(%d script errors logged), %lld characters of log",
        gaveUpAfter, started, m_host.pageLoadCount() - loads, lines, scriptLines, bytes);
    QVERIFY2(bytes < 256 * 1024, qPrintable(QString::number(bytes)));
    // A handful of lines per page, then one count for the rest.
    QVERIFY2(scriptLines <= 3 * 5, qPrintable(QString::number(scriptLines)));

    // The refresh starts a clean cycle, once the flooding pages are done. A renderer busy with a flood
    // serves the next load only after it, and delivers the flood's messages after that load has begun:
    // counted against the refresh's page, they would reload it as an erring page (the flake this program
    // had on a loaded machine). So the loads the cycle started are let through, then the renderer must
    // answer a script, which it does after the messages before it.
    QVERIFY(m_host.service()->setPageMode(PageMode::Normal));
    m_host.waitForPageLoads(loads + 3, 15000);
    QVERIFY(waitForRendererAnswer());
    // The rest of a page's errors is counted once the next page has begun.
    QVERIFY(m_host.hasLine(QtWarningMsg,
                           QStringLiteral("JavaScript console messages not logged for the page:"),
                           LogCapture::Match::Prefix));
    const int served = m_host.pageLoadCount();
    m_host.clickRefresh();
    QVERIFY(m_host.waitForPageLoads(served + 1, 30000));
    QVERIFY(m_host.waitForQrCode(30000));
}

void TestHostFaultsPage::pageStringsAreBounded_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("size");
    // The line that counts, at the next load, what was not logged.
    QTest::addColumn<QString>("counted");

    const QString console = QStringLiteral("JavaScript console messages not logged for the page: ");
    constexpr int MiB = 1024 * 1024;
    QTest::newRow("console.log") << "log" << 100 << MiB << console;
    QTest::newRow("console.debug") << "debug" << 100 << MiB << console;
    QTest::newRow("console.info") << "info" << 100 << MiB << console;
    QTest::newRow("console.warn") << "warn" << 100 << MiB << console;
    QTest::newRow("console.error") << "error" << 100 << MiB << console;
    // Two outcomes per round, with six texts of 256 KiB between them: as many outcomes as the console rows'
    // messages, and about as many MiB (1 MiB texts took the renderer minutes on two busy cores).
    QTest::newRow("channel arguments")
        << "channel" << 70 << MiB / 4 << "Auth callbacks not logged for the page: ";
}

// About 100 MiB of strings from the page, through the console at every level or as the texts of its
// outcomes, give a log of a few KiB: each text is cut, and each page has a small budget of lines.
void TestHostFaultsPage::pageStringsAreBounded()
{
    QFETCH(QString, level);
    QFETCH(int, count);
    QFETCH(int, size);
    QFETCH(QString, counted);

    // A shell may log the engine's console category ("js") at every level.
    QLoggingCategory::setFilterRules(QStringLiteral("js.debug=true\njs.info=true"));
    const auto restoreRules = qScopeGuard([] {
        QLoggingCategory::setFilterRules(QString());
    });
    const QString state = m_host.lastPageState();
    const QJsonObject flood { { QStringLiteral("count"), count },
                              { QStringLiteral("size"), size },
                              { QStringLiteral("level"), level } };
    QVERIFY(m_host.service()->act(QStringLiteral("log-flood"),
                                  QString::fromUtf8(QJsonDocument(flood).toJson(QJsonDocument::Compact)),
                                  state));
    QTRY_COMPARE_WITH_TIMEOUT(m_host.service()->actReports(QStringLiteral("log-flood"), state),
                              QStringList { QStringLiteral("written %1").arg(count) }, 120000);
    // What the engine still delivers after the page's report.
    QTest::qWait(2000);

    qint64 bytes = 0;
    int lines = 0;
    for (const LogCapture::Entry& entry : m_host.log().entries()) {
        bytes += entry.category.size() + entry.message.size();
        ++lines;
    }
    const qint64 strings = qint64(count) * size * (level == QLatin1String("channel") ? 6 : 1);
    fprintf(stderr, "%s: %lld MiB of page strings, %d log lines, %lld characters of log\n", qPrintable(level),
            strings / (1024 * 1024), lines, bytes);
    QVERIFY2(bytes < 64 * 1024, qPrintable(QString::number(bytes)));

    // Everything arrived, and what was not logged is counted once the next page loads. A loaded machine
    // delivers the last of the flood after that load has begun: it is counted at the load after.
    const bool channel = level == QLatin1String("channel");
    const QtMsgType countType = channel ? QtInfoMsg : QtWarningMsg;
    QVERIFY2(m_host.showFreshPage(), qPrintable(m_host.title()));
    QStringList countLines = m_host.lines(countType, counted);
    QVERIFY2(!countLines.isEmpty(), qPrintable(m_host.log().dump()));
    const int expected = (channel ? 2 * count : count) - 10;
    const auto notLogged = [&countLines, &counted] {
        int sum = 0;
        for (const QString& line : countLines)
            sum += line.mid(counted.size()).toInt();
        return sum;
    };
    if (notLogged() < expected) {
        QVERIFY2(m_host.showFreshPage(), qPrintable(m_host.title()));
        countLines = m_host.lines(countType, counted);
    }
    QVERIFY2(notLogged() >= expected, qPrintable(countLines.join(QLatin1Char('\n'))));
}

// A page that reports a code it never draws: the snapshots stay white, and the view must end at the failure
// hint with its refresh button, never at a white square under "Login with WeChat".
void TestHostFaultsPage::whiteGrabsEndAtTheFailureHint()
{
    PageModeOptions white;
    white.reportFirst = true;
    QVERIFY(m_host.service()->setPageMode(PageMode::White, 2, white));
    int loads = m_host.pageLoadCount();
    // A first such page replaces the code on screen: a slow machine (the sanitizer build) may still grab the
    // last frame of the page before it once it is shown. The second one follows a page that was white.
    m_host.hideContent();
    m_host.showContent();
    QVERIFY(m_host.waitForPageLoads(loads + 1));
    // It reports: the code's title, then within 1.2 s of snapshots the failure hint as a rule.
    QVERIFY(!m_host.waitForTitleOf({ PvoTest::Hint::scanQrCode(), PvoTest::Hint::qrcodeFailed() }).isEmpty());
    m_host.waitForTitle(PvoTest::Hint::qrcodeFailed(), 3000);

    bool whiteShown = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [this, &whiteShown] {
        if (m_host.title() == PvoTest::Hint::scanQrCode() && m_host.isBlank(m_host.qrSnapshot()))
            whiteShown = true;
    });
    watch.start(5);
    m_host.log().clear();
    loads = m_host.pageLoadCount();
    m_host.hideContent();
    m_host.showContent();
    QVERIFY(m_host.waitForPageLoads(loads + 1));
    QVERIFY(m_host.waitForTitle(PvoTest::Hint::qrcodeFailed(), 8000));
    QCOMPARE(m_host.look(), LoginFlowHost::Look::Placeholder);
    QVERIFY(m_host.overlayShown());
    QVERIFY(m_host.hasLine(QtInfoMsg, QStringLiteral("QrCode refresh completed. Count is  10")));
    QTest::qWait(500);
    QCOMPARE(m_host.title(), PvoTest::Hint::qrcodeFailed());

    // The refresh works: a new page, whose code is shown.
    m_host.clickRefresh();
    QVERIFY(m_host.waitForPageLoads(loads + 2));
    QVERIFY(m_host.waitForQrCode());
    QVERIFY(!whiteShown);
}

// 200 connectivity changes in a burst, 20 times: one page load after each burst, the new page's code on
// screen, never two loads back to back.
void TestHostFaultsPage::connectivityBursts()
{
    const int runs = 20;
    const int changes = 200;
    const int start = m_host.pageLoadCount();
    QList<qint64> gaps;
    for (int run = 1; run <= runs; ++run) {
        const QString before = m_host.lastPageState();
        QElapsedTimer burst;
        burst.start();
        // The stand-in's controls block this thread; the plugin handles the signals afterwards.
        for (int i = 1; i <= changes; ++i)
            QVERIFY(m_host.networkManager()->setConnectivity(i % 2 ? 1 : 4));
        const qint64 burstMs = burst.elapsed();
        GuiHeartbeat heartbeat;
        heartbeat.start();
        QVERIFY2(m_host.waitForPageLoads(start + run, 30000), qPrintable(QString::number(run)));
        QVERIFY2(m_host.waitForQrCode(30000), qPrintable(QString::number(run)));
        QVERIFY(m_host.lastPageState() != before);
        QCOMPARE(m_host.pageLoadCount(), start + run);
        gaps.append(heartbeat.largestOwnGapMs());
        qInfo("run %d: %d changes in %lld ms, 1 load, largest gap %lld ms own (%lld ms wall)", run, changes,
              burstMs, heartbeat.largestOwnGapMs(), heartbeat.largestWallGapMs());
    }
    QTest::qWait(2500);
    QCOMPARE(m_host.pageLoadCount(), start + runs);
    QCOMPARE(m_host.title(), PvoTest::Hint::scanQrCode());
}

// Sleep and wake announced 100 times in a row: one read of the system network service 3 s after the last
// wake, one change, one page load.
void TestHostFaultsPage::sleepBurst()
{
    const int loads = m_host.pageLoadCount();
    for (int i = 0; i < 50; ++i) {
        QVERIFY(m_host.logind()->emitPrepareForSleep(true));
        QVERIFY(m_host.logind()->emitPrepareForSleep(false));
    }
    QElapsedTimer clock;
    clock.start();
    QVERIFY(m_host.waitForLine(QtInfoMsg, QStringLiteral("System prepare for sleep: false"),
                               LogCapture::Match::Exact, 50, 15000));
    // The read 3 s after the last wake: a change from 0, the spinner, then one load.
    QVERIFY(m_host.waitForTitle(PvoTest::Hint::gettingQrCode(), 3000 + PvoTest::LoadAllowanceMs));
    QVERIFY2(clock.elapsed() >= 2500, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(m_host.waitForPageLoads(loads + 1));
    QVERIFY(m_host.waitForQrCode());
    QTest::qWait(3500);
    QCOMPARE(m_host.lineCount(QtInfoMsg, QStringLiteral("Connectivity changed, "), LogCapture::Match::Prefix),
             1);
    QCOMPARE(m_host.pageLoadCount(), loads + 1);
}

PVO_WEBENGINE_TEST_MAIN(TestHostFaultsPage)
#include "tst_host_faults_page.moc"
