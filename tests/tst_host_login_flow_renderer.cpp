// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

// The QR page's renderer process dies (SIGKILL of renderProcessPid(), as a crash or the out-of-memory
// killer would) or hangs in a script that never yields. The view never keeps a dead page's code on
// screen, loads a fresh page with a working web channel by itself, and counts a terminated renderer as a
// failed load; the keyboard focus stays in the shell throughout.
#include "engine_cost.h"
#include "gui_heartbeat.h"
#include "login_flow_host.h"
#include "online_login_service.h"
#include "real_time_bound.h"
#include "shell_guard.h"
#include "test_environment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QLineEdit>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

using PvoTest::GuiHeartbeat;
using PvoTest::LogCapture;
using PvoTest::LoginFlowHost;
using PvoTest::ShellGuard;

class TestHostLoginFlowRenderer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void killedWithCodeShownThenDuringReload();
    void killedAtEveryLoad();
    void killedAfterEveryLoadBeforeReport();
    void hungWithCodeShown_data();
    void hungWithCodeShown();
    void hungRendererRecoveredByRefresh();

private:
    qint64 waitForRenderer(qint64 other = 0, int timeoutMs = 15000);
    void killRenderer(qint64 pid);
    void checkKeysStayInShell();

    LoginFlowHost m_host;
    ShellGuard* m_shell = nullptr;
    // What the engine alone costs the GUI thread while a bare view shows the QR page (perf runs).
    PvoTest::EngineCost m_bareView { 0, 0 };
};

void TestHostLoginFlowRenderer::initTestCase()
{
    QVERIFY2(m_host.start(), qPrintable(m_host.errorString()));
    // Only a perf run judges the bound it sets; a functional run logs the bound without it.
    if (PvoTest::judgesRealTime()) {
        // As the code is shown below: 2 s after the load, for 7 s.
        m_bareView = PvoTest::bareViewShowingQrPage(2000, 7000);
        QVERIFY(m_bareView.ownMs >= 0);
        qInfo("bare view showing the QR page: largest gap %lld ms own (%lld ms wall)", m_bareView.ownMs,
              m_bareView.wallMs);
    }
    QVERIFY2(m_host.initAndShow(), qPrintable(m_host.errorString()));
    m_shell = new ShellGuard(m_host.window(), this);
    QVERIFY(m_shell->focusLineEdit());
}

void TestHostLoginFlowRenderer::init()
{
    QVERIFY(m_host.service()->setPageMode(PvoTest::PageMode::Normal));
    if (!m_host.waitForQrCode(2000)) {
        m_host.clickRefresh();
        QVERIFY2(m_host.waitForQrCode(), qPrintable(m_host.title()));
    }
    m_host.clearAuthCalls();
    m_host.log().clear();
}

// The renderer of the page on screen, once it runs (and, if given, is not other).
qint64 TestHostLoginFlowRenderer::waitForRenderer(qint64 other, int timeoutMs)
{
    qint64 pid = 0;
    (void)QTest::qWaitFor(
        [&] {
            pid = ShellGuard::renderProcessPid(m_host.content());
            return pid > 0 && pid != other;
        },
        timeoutMs);
    if (pid <= 0 || pid == other)
        qWarning("renderer pid %lld (other %lld), page %s", pid, other,
                 qPrintable(ShellGuard::pageUrl(m_host.content())));
    return pid > 0 && pid != other ? pid : 0;
}

void TestHostLoginFlowRenderer::killRenderer(qint64 pid)
{
    QVERIFY(pid > 0);
    QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
}

void TestHostLoginFlowRenderer::checkKeysStayInShell()
{
    QVERIFY(m_shell->typeIntoShell(QStringLiteral("secret")));
    QVERIFY(m_shell->strayWindows().isEmpty());
}

void TestHostLoginFlowRenderer::killedWithCodeShownThenDuringReload()
{
    const QString firstState = m_host.lastPageState();
    const qint64 first = waitForRenderer();
    QVERIFY(first);
    const int loads = m_host.pageLoadCount();

    killRenderer(first);
    // The dead page's code goes at once.
    QVERIFY(QTest::qWaitFor(
        [this] {
            return m_host.title() == PvoTest::Hint::gettingQrCode()
                && m_host.look() == LoginFlowHost::Look::Spinner;
        },
        3000 + PvoTest::LoadAllowanceMs));
    // Logged, with its cause, before the view changed.
    QVERIFY(m_host.hasLine(
        QtWarningMsg,
        QStringLiteral("Render process terminated, status: QWebEnginePage::KilledTerminationStatus"),
        LogCapture::Match::Prefix));
    checkKeysStayInShell();

    // Again while the reload it began is under way.
    QVERIFY(m_host.waitForPageLoads(loads + 1));
    const qint64 second = waitForRenderer(first);
    QVERIFY(second);
    killRenderer(second);
    QElapsedTimer sinceSecondKill;
    sinceSecondKill.start();

    QVERIFY2(m_host.waitForQrCode(30000 + PvoTest::LoadAllowanceMs), qPrintable(m_host.title()));
    PVO_REAL_TIME_LESS(sinceSecondKill.elapsed(), 30000);
    qInfo("fresh QR code %lld ms after the second kill", sinceSecondKill.elapsed());
    QVERIFY(m_host.lastPageState() != firstState);
    QVERIFY(waitForRenderer(second));
    checkKeysStayInShell();
    QVERIFY(m_host.scanLogsIn());
    QCOMPARE(m_host.authCalls().last().account, QStringLiteral("alice"));
}

void TestHostLoginFlowRenderer::killedAtEveryLoad()
{
    // Each renderer that comes up is killed at once. A terminated renderer counts as a failed load:
    // after the automatic reloads (or at the load time-out) the view ends at the server failure hint. (A kill
    // in the middle of a navigation may hit a renderer that the navigation was leaving anyway; that load then
    // succeeds, and the next renderer is killed.)
    qint64 pid = waitForRenderer();
    int kills = 0;
    while (m_host.title() != PvoTest::Hint::serverAbnormal() && kills < 12) {
        QVERIFY(pid);
        killRenderer(pid);
        ++kills;
        qint64 next = 0;
        QVERIFY(QTest::qWaitFor(
            [&] {
                next = ShellGuard::renderProcessPid(m_host.content());
                return (next > 0 && next != pid) || m_host.title() == PvoTest::Hint::serverAbnormal();
            },
            15000));
        pid = next;
    }
    QVERIFY(m_host.waitForTitle(PvoTest::Hint::serverAbnormal(), 5000));
    qInfo("server failure hint after %d kills", kills);
    QVERIFY2(kills >= 4, qPrintable(QString::number(kills)));
    // The reload budget or the load time-out (which the automatic reloads do not restart) ends it.
    QCOMPARE(m_host.lineCount(QtWarningMsg, QStringLiteral("Finally load url failed, show error hint"))
                 + m_host.lineCount(QtInfoMsg, QStringLiteral("Load url timeout, curren hint type: 2")),
             1);
    QTest::qWait(3000);
    QCOMPARE(m_host.title(), PvoTest::Hint::serverAbnormal());
    QVERIFY(m_host.qrSnapshot().isNull() || m_host.look() != LoginFlowHost::Look::QrCode);
    checkKeysStayInShell();

    // The user's refresh then works.
    m_host.clickRefresh();
    QVERIFY2(m_host.waitForQrCode(), qPrintable(m_host.title()));
    QVERIFY(m_host.scanLogsIn());
}

void TestHostLoginFlowRenderer::killedAfterEveryLoadBeforeReport()
{
    // Every page loads, but its renderer dies before the page reports its code. A successful load does not
    // make that a new start: past the automatic reloads the view ends at the server failure hint.
    QVERIFY(m_host.service()->setPageMode(PvoTest::PageMode::NeverReport));
    qint64 pid = waitForRenderer();
    int kills = 0;
    int loaded = m_host.lineCount(QtInfoMsg, QStringLiteral("Load url successful"));
    QElapsedTimer sinceFirstKill;
    sinceFirstKill.start();
    while (m_host.title() != PvoTest::Hint::serverAbnormal() && kills < 10) {
        QVERIFY(pid);
        killRenderer(pid);
        ++kills;
        // The next page's load has finished (or the flow gave up); its renderer is killed in turn.
        QVERIFY(QTest::qWaitFor(
            [&] {
                return m_host.lineCount(QtInfoMsg, QStringLiteral("Load url successful")) > loaded
                    || m_host.title() == PvoTest::Hint::serverAbnormal();
            },
            15000));
        loaded = m_host.lineCount(QtInfoMsg, QStringLiteral("Load url successful"));
        QVERIFY(m_host.look() != LoginFlowHost::Look::QrCode);
        if (m_host.title() != PvoTest::Hint::serverAbnormal())
            pid = waitForRenderer(pid);
    }
    qInfo("server failure hint after %d kills, %lld ms after the first", kills, sinceFirstKill.elapsed());
    // The code shown, then three automatic reloads: the fourth termination gives up.
    QCOMPARE(kills, 4);
    QCOMPARE(m_host.lineCount(QtWarningMsg, QStringLiteral("Finally load url failed, show error hint")), 1);
    const int loads = m_host.pageLoadCount();
    QTest::qWait(4000);
    QCOMPARE(m_host.title(), PvoTest::Hint::serverAbnormal());
    QCOMPARE(m_host.pageLoadCount(), loads);
    checkKeysStayInShell();

    // The user's refresh starts a normal cycle.
    QVERIFY(m_host.service()->setPageMode(PvoTest::PageMode::Normal));
    m_host.clickRefresh();
    QVERIFY2(m_host.waitForQrCode(), qPrintable(m_host.title()));
    QVERIFY(m_host.scanLogsIn());
}

void TestHostLoginFlowRenderer::hungWithCodeShown_data()
{
    QTest::addColumn<int>("hangs");
    QTest::newRow("once") << 1;
    // Each fresh code starts the count anew: a page that hangs every time it was shown never ends the flow.
    QTest::newRow("after every fresh code") << 4;
}

void TestHostLoginFlowRenderer::hungWithCodeShown()
{
    QFETCH(int, hangs);
    qint64 pid = waitForRenderer();
    QVERIFY(pid);

    // While the code is shown the renderer is checked; a healthy one is left alone, at little cost to the
    // GUI thread beyond the engine's own. (Measured once the frame's snapshots of the new code are taken.)
    QTest::qWait(2000);
    GuiHeartbeat heartbeat;
    heartbeat.start();
    QTest::qWait(7000);
    heartbeat.stop();
    qInfo("largest gap of the GUI thread with the code shown %lld ms own (%lld ms wall)",
          heartbeat.largestOwnGapMs(), heartbeat.largestWallGapMs());
    PVO_REAL_TIME_LESS(heartbeat.largestOwnGapMs(), GuiHeartbeat::healthyBoundMs() + m_bareView.ownMs);
    QCOMPARE(ShellGuard::renderProcessPid(m_host.content()), pid);
    QCOMPARE(m_host.title(), PvoTest::Hint::scanQrCode());
    QCOMPARE(m_host.lineCount(QtWarningMsg, QStringLiteral("Render process does not answer, end it, pid:"),
                              LogCapture::Match::Prefix),
             0);

    for (int hang = 0; hang < hangs; ++hang) {
        const QString state = m_host.lastPageState();
        bool ok = false;
        m_host.service()->control("POST", QStringLiteral("act"),
                                  { { QStringLiteral("act"), QStringLiteral("hang") } }, &ok);
        QVERIFY(ok);
        QElapsedTimer sinceHang;
        sinceHang.start();
        // A renderer is ended only when it has answered nothing for 10 s: the hung page's code goes then,
        // and a fresh page brings a new one. (The page takes the act at its next poll; the perf run judges
        // the 20 s.)
        QVERIFY(m_host.waitForTitle(PvoTest::Hint::gettingQrCode(), 20000 + PvoTest::LoadAllowanceMs));
        const qint64 gone = sinceHang.elapsed();
        PVO_REAL_TIME_LESS(gone, 20000);
        QVERIFY(m_host.look() != LoginFlowHost::Look::QrCode);
        // The code comes back by itself; on a loaded machine, whose renderer may draw it later than the
        // snapshot's last try, the refresh button that the view offers then brings it.
        const bool back
            = PvoTest::judgesRealTime() ? m_host.waitForQrCode(15000) : m_host.waitForQrCodeOrRefresh(15000);
        QVERIFY2(back, qPrintable(m_host.title()));
        qInfo("hang %d: code gone after %lld ms, fresh code after %lld ms", hang + 1, gone,
              sinceHang.elapsed());
        QVERIFY(m_host.lastPageState() != state);
        QVERIFY(m_host.hasLine(QtWarningMsg,
                               QStringLiteral("Render process does not answer, end it, pid: %1").arg(pid)));
        QTRY_VERIFY_WITH_TIMEOUT(::kill(pid_t(pid), 0) != 0, 10000);
        pid = waitForRenderer(pid);
        QVERIFY(pid);
    }
    QCOMPARE(m_host.lineCount(QtWarningMsg, QStringLiteral("Finally load url failed, show error hint")), 0);
    checkKeysStayInShell();
    QVERIFY(m_host.scanLogsIn());
}

void TestHostLoginFlowRenderer::hungRendererRecoveredByRefresh()
{
    // The service serves a page whose script never yields.
    QVERIFY(m_host.service()
                ->control("POST", QStringLiteral("page-mode"),
                          { { QStringLiteral("mode"), QStringLiteral("hang") } })
                .value(QStringLiteral("sticky"))
                .toObject()
                .value(QStringLiteral("mode"))
            == QStringLiteral("hang"));
    const qint64 before = waitForRenderer();
    m_host.clickRefresh();
    QVERIFY(m_host.waitForTitle(PvoTest::Hint::gettingQrCode(), 5000));
    QVERIFY(m_host.waitForTitle(PvoTest::Hint::serverAbnormal(), 20000));
    const qint64 hung = ShellGuard::renderProcessPid(m_host.content());
    QVERIFY(hung > 0);
    checkKeysStayInShell();

    // A refresh while the service still serves the hanging page ends the same way.
    m_host.clickRefresh();
    QVERIFY(m_host.waitForTitle(PvoTest::Hint::gettingQrCode(), 5000));
    QVERIFY(m_host.waitForTitle(PvoTest::Hint::serverAbnormal(), 20000));
    const qint64 hungAgain = ShellGuard::renderProcessPid(m_host.content());

    // The administrator fixes the page; the user's refresh brings a fresh renderer and a code.
    QVERIFY(m_host.service()->setPageMode(PvoTest::PageMode::Normal));
    m_host.clickRefresh();
    QVERIFY2(m_host.waitForQrCode(), qPrintable(m_host.title()));
    const qint64 after = waitForRenderer();
    qInfo("renderers: before %lld, hung %lld, hung again %lld, after %lld", before, hung, hungAgain, after);
    QVERIFY(after != hung && after != hungAgain);
    // The hung renderers are gone.
    QTRY_VERIFY_WITH_TIMEOUT(::kill(pid_t(hung), 0) != 0, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(::kill(pid_t(hungAgain), 0) != 0, 10000);
    checkKeysStayInShell();
    QVERIFY(m_host.scanLogsIn());
}

PVO_WEBENGINE_TEST_MAIN(TestHostLoginFlowRenderer)
#include "tst_host_login_flow_renderer.moc"
