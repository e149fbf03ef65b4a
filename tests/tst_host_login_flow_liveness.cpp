// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

// Liveness under random interleavings. Each round throws random events at the real plugin in its host, at
// random moments: the renderer killed, a script error, the page navigating itself to a slow answer, the
// network lost or regained, sleep and wake, the view hidden and shown, refresh pressed, a new code
// announced. Then the world heals (network back, awake, shown, normal pages), and within 45 s the view must
// show a QR code under "Login with WeChat" (the test presses refresh when the view offers it), and a scan of
// the code on screen must log in.
//
// The seed is printed; PVO_LIVENESS_SEED replays one and PVO_LIVENESS_ROUNDS sets the number of rounds
// (20 by default, with a fresh seed each run). Each round is a row of its own, with the events drawn from
// the seed and the round's number; a round that failed goes into the table of regressions.
#include "login_flow_host.h"
#include "online_login_service.h"
#include "shell_guard.h"
#include "test_environment.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

using PvoTest::LoginFlowHost;
using PvoTest::PageMode;
using PvoTest::PageModeOptions;
using PvoTest::ShellGuard;

namespace {

constexpr int RecoveryMs = 45000;

enum Event {
    KillRenderer,
    ScriptError,
    SlowSelfNavigation,
    NetworkLost,
    NetworkRegained,
    Sleep,
    Wake,
    Hide,
    Show,
    PressRefresh,
    NewCode,
    EventCount
};

const char* eventName(int event)
{
    static const char* const names[] = { "kill-renderer",
                                         "script-error",
                                         "slow-self-navigation",
                                         "network-lost",
                                         "network-regained",
                                         "sleep",
                                         "wake",
                                         "hide",
                                         "show",
                                         "refresh",
                                         "new-code" };
    return names[event];
}

} // namespace

class TestHostLoginFlowLiveness : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void randomRounds_data();
    void randomRounds();
    void cleanupTestCase();

private:
    void throwEvent(int event, QRandomGenerator& random);
    void heal();
    // Waits for a QR code under "Login with WeChat" that stays on screen, pressing refresh when the view
    // offers it; the session state of the page shown, empty on time-out.
    QString waitForSettledCode(int timeoutMs);
    static QString stateOf(const QString& pageUrl);

    LoginFlowHost m_host;
    unsigned int m_networkManagerConnectivity = 4;
    bool m_asleep = false;
    QStringList m_roundEvents;
    qint64 m_slowest = 0;
    QString m_slowestRound;
    int m_rounds = 0;
    int m_events = 0;
};

void TestHostLoginFlowLiveness::initTestCase()
{
    QVERIFY2(m_host.start(), qPrintable(m_host.errorString()));
    QVERIFY2(m_host.initAndShow(), qPrintable(m_host.errorString()));
    QVERIFY(m_host.waitForQrCodeOrRefresh());
}

void TestHostLoginFlowLiveness::randomRounds_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("round");
    // Set for a regression whose round still fails at times, with what is known of it.
    QTest::addColumn<QString>("open");

    bool given = false;
    const quint32 seed = qEnvironmentVariable("PVO_LIVENESS_SEED").toUInt(&given);
    bool roundsGiven = false;
    const int rounds = qEnvironmentVariableIntValue("PVO_LIVENESS_ROUNDS", &roundsGiven);
    const quint32 runSeed = given ? seed : QRandomGenerator::system()->generate();
    qInfo("liveness seed %u, %d rounds (replay: PVO_LIVENESS_SEED=%u)", runSeed, roundsGiven ? rounds : 20,
          runSeed);
    for (int round = 1; round <= (roundsGiven ? rounds : 20); ++round)
        QTest::addRow("seed %u round %d", runSeed, round) << runSeed << round << QString();

    // Regressions: rounds that once failed.
    // The page on screen navigated itself (slow answer) just after a new cycle's load began, and its own
    // address replaced the new one: its code was shown as the cycle's, and a scan of it was refused.
    // It also failed at times in a second way: a scan just as the other session's page arrived went to
    // the page being replaced, and the development service counted it delivered, so the reload never
    // got it.
    QTest::newRow("regression: seed 1060837579 round 62") << 1060837579u << 62 << QString();
    // A loading period's read stored full connectivity without a change to react to while the network
    // failure showed; NetworkManager's full connectivity then was no change either, and the view stayed.
    QTest::newRow("regression: seed 2947026860 round 29") << 2947026860u << 29 << QString();
}

void TestHostLoginFlowLiveness::throwEvent(int event, QRandomGenerator& random)
{
    m_roundEvents.append(QString::fromLatin1(eventName(event)));
    switch (event) {
    case KillRenderer: {
        const qint64 pid = ShellGuard::renderProcessPid(m_host.content());
        if (pid > 0)
            ::kill(pid_t(pid), SIGKILL);
        break;
    }
    case ScriptError:
        m_host.service()->triggerJsError();
        break;
    case SlowSelfNavigation: {
        PageModeOptions slow;
        slow.ms = 500 + int(random.bounded(4500));
        m_host.service()->setPageMode(PageMode::Slow, 1, slow);
        m_host.service()->control("POST", QStringLiteral("act"),
                                  { { QStringLiteral("act"), QStringLiteral("navigate") },
                                    { QStringLiteral("arg"), ShellGuard::pageUrl(m_host.content()) } });
        break;
    }
    case NetworkLost:
        m_networkManagerConnectivity = random.bounded(4u);
        m_host.networkManager()->setConnectivity(m_networkManagerConnectivity);
        break;
    case NetworkRegained:
        m_networkManagerConnectivity = 4;
        m_host.networkManager()->setConnectivity(4);
        break;
    case Sleep:
        m_asleep = true;
        m_host.logind()->emitPrepareForSleep(true);
        break;
    case Wake:
        m_asleep = false;
        m_host.logind()->emitPrepareForSleep(false);
        break;
    case Hide:
        m_host.hideContent();
        break;
    case Show:
        m_host.showContent();
        break;
    case PressRefresh:
        if (m_host.refreshButton() && m_host.refreshButton()->isVisible())
            m_host.clickRefresh();
        else
            m_roundEvents.last() += QStringLiteral("(no button)");
        break;
    case NewCode:
        m_host.service()->triggerRedraw();
        break;
    }
}

void TestHostLoginFlowLiveness::heal()
{
    m_host.service()->setPageMode(PageMode::Normal);
    m_host.showContent();
    if (m_networkManagerConnectivity != 4) {
        m_networkManagerConnectivity = 4;
        m_host.networkManager()->setConnectivity(4);
    }
    if (m_asleep) {
        m_asleep = false;
        m_host.logind()->emitPrepareForSleep(false);
    }
}

QString TestHostLoginFlowLiveness::stateOf(const QString& pageUrl)
{
    return QUrlQuery(QUrl(pageUrl)).queryItemValue(QStringLiteral("state"));
}

QString TestHostLoginFlowLiveness::waitForSettledCode(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer sinceRefresh;
    QElapsedTimer settled;
    int loads = m_host.pageLoadCount();
    while (clock.elapsed() < timeoutMs) {
        QTest::qWait(100);
        const bool code = m_host.title() == PvoTest::Hint::scanQrCode()
            && m_host.look() == LoginFlowHost::Look::QrCode
            && !LoginFlowHost::isPureWhite(m_host.qrSnapshot());
        if (!code || m_host.pageLoadCount() != loads) {
            settled.invalidate();
            loads = m_host.pageLoadCount();
        } else if (!settled.isValid()) {
            settled.start();
        } else if (settled.elapsed() >= 2500) {
            return stateOf(ShellGuard::pageUrl(m_host.content()));
        }
        if (!code && m_host.refreshButton() && m_host.refreshButton()->isVisible()
            && (!sinceRefresh.isValid() || sinceRefresh.elapsed() > 2000)) {
            m_host.clickRefresh();
            sinceRefresh.start();
        }
    }
    return QString();
}

void TestHostLoginFlowLiveness::randomRounds()
{
    QFETCH(quint32, seed);
    QFETCH(int, round);
    QFETCH(QString, open);
    if (!open.isEmpty())
        QSKIP(qPrintable(open));
    QRandomGenerator random(seed ^ (quint32(round) * 0x9e3779b9u));

    // Each round starts from a page just loaded, as the shell's next showing of its login screen does.
    m_host.hideContent();
    m_host.showContent();
    m_roundEvents.clear();
    const int count = 3 + int(random.bounded(5));
    for (int i = 0; i < count; ++i) {
        QTest::qWait(int(random.bounded(1500)));
        throwEvent(int(random.bounded(int(EventCount))), random);
    }
    QTest::qWait(int(random.bounded(1500)));

    heal();
    QElapsedTimer recovery;
    recovery.start();
    const QString state = waitForSettledCode(RecoveryMs);
    const qint64 took = recovery.elapsed();
    const QString summary = QStringLiteral("round %1 of seed %2: %3")
                                .arg(round)
                                .arg(seed)
                                .arg(m_roundEvents.join(QLatin1Char(' ')));
    QVERIFY2(!state.isEmpty(),
             qPrintable(summary + QStringLiteral("; no code within 45 s, title: ") + m_host.title()));

    const int before = m_host.authCalls().size();
    QVERIFY2(m_host.service()->confirm(state).ok, qPrintable(summary));
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     return m_host.authCalls().size() == before + 1;
                 },
                 15000),
             qPrintable(summary + QStringLiteral("; the scan did not log in, title: ") + m_host.title()));
    QCOMPARE(m_host.authCalls().constLast().account, QStringLiteral("alice"));
    qInfo("%s; code settled %lld ms after healing", qPrintable(summary), took);
    ++m_rounds;
    m_events += count;
    if (took > m_slowest) {
        m_slowest = took;
        m_slowestRound = summary;
    }
}

void TestHostLoginFlowLiveness::cleanupTestCase()
{
    qInfo("%d rounds passed, %d events; slowest recovery %lld ms (%s)", m_rounds, m_events, m_slowest,
          qPrintable(m_slowestRound));
}

PVO_WEBENGINE_TEST_MAIN(TestHostLoginFlowLiveness)
#include "tst_host_login_flow_liveness.moc"
