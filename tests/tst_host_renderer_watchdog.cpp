// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

// The renderer watchdog judges a hang, not a busy moment. With the code on screen for 90 s, a page that
// keeps its main thread busy for 1.5 s every 10 s, on a machine running twice as many busy loops as it
// has cores, keeps its code: one page load, the same renderer, "Login with WeChat" and the code throughout,
// and a scan of it logs in. (A page that never yields again is ended: tst_host_login_flow_renderer.)
#include "login_flow_host.h"
#include "online_login_service.h"
#include "shell_guard.h"
#include "test_environment.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <vector>

using PvoTest::LoginFlowHost;
using PvoTest::ShellGuard;

class TestHostRendererWatchdog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void busyPageOnBusyMachineKeepsItsCode();
    void cleanup();

private:
    LoginFlowHost m_host;
    std::vector<std::unique_ptr<QProcess>> m_loops;
};

void TestHostRendererWatchdog::initTestCase()
{
    QVERIFY2(m_host.start(), qPrintable(m_host.errorString()));
    QVERIFY2(m_host.initAndShow(), qPrintable(m_host.errorString()));
    QVERIFY(m_host.waitForQrCodeOrRefresh());
}

void TestHostRendererWatchdog::cleanup()
{
    for (const auto& loop : m_loops) {
        loop->kill();
        loop->waitForFinished(5000);
    }
    m_loops.clear();
}

void TestHostRendererWatchdog::busyPageOnBusyMachineKeepsItsCode()
{
    QVERIFY(m_host.showFreshPage());
    const qint64 pid = ShellGuard::renderProcessPid(m_host.content());
    QVERIFY(pid > 0);
    const int loads = m_host.pageLoadCount();
    const QString state = m_host.lastPageState();

    const int loops = 2 * QThread::idealThreadCount();
    for (int i = 0; i < loops; ++i) {
        m_loops.emplace_back(new QProcess);
        m_loops.back()->start(QStringLiteral("/bin/sh"),
                              { QStringLiteral("-c"), QStringLiteral("while :; do :; done") });
        QVERIFY(m_loops.back()->waitForStarted());
    }
    bool ok = false;
    m_host.service()->control("POST", QStringLiteral("act"),
                              { { QStringLiteral("act"), QStringLiteral("busy") },
                                { QStringLiteral("arg"), QStringLiteral("1500/10000") } },
                              &ok);
    QVERIFY(ok);

    int samples = 0;
    int away = 0;
    QString lastAway;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        ++samples;
        if (m_host.title() != PvoTest::Hint::scanQrCode() || m_host.look() != LoginFlowHost::Look::QrCode) {
            ++away;
            lastAway = m_host.title();
        }
    });
    watch.start(100);
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(90000);
    watch.stop();
    cleanup();
    qInfo("%d busy loops; %d samples over %lld ms, %d away from the code (%s)", loops, samples,
          clock.elapsed(), away, qPrintable(lastAway));

    QCOMPARE(away, 0);
    QCOMPARE(m_host.pageLoadCount(), loads);
    QCOMPARE(m_host.lastPageState(), state);
    QCOMPARE(ShellGuard::renderProcessPid(m_host.content()), pid);
    QCOMPARE(m_host.lineCount(QtWarningMsg, QStringLiteral("Render process does not answer, end it, pid:"),
                              PvoTest::LogCapture::Match::Prefix),
             0);
    const int before = m_host.authCalls().size();
    QVERIFY(m_host.service()->confirm(state).ok);
    QTRY_COMPARE_WITH_TIMEOUT(m_host.authCalls().size(), before + 1, 15000);
}

PVO_WEBENGINE_TEST_MAIN(TestHostRendererWatchdog)
#include "tst_host_renderer_watchdog.moc"
