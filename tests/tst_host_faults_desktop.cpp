// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

// The desktop's D-Bus services as a broken world runs them, driven through the real plugin: the accounts
// service and the system network service hung, vanished or answering the wrong type. Every row starts a
// fresh root object as a login screen does, times each call of the shell into the plugin, follows the flow
// to its outcome and measures the GUI thread's largest gap with a 5 ms heartbeat. A bare QWebEngineView's
// first show is measured beside the plugin's. Calls and gaps are judged on the thread's own time (see
// GuiHeartbeat), so that a loaded machine does not read as a blocked thread; their bounds are judged in the
// program's perf run, while the functional run checks that a faulty service never holds the thread for a
// D-Bus time-out.
#include "engine_cost.h"
#include "gui_heartbeat.h"
#include "login_flow_host.h"
#include "mock_service.h"
#include "online_login_service.h"
#include "own_timer.h"
#include "real_time_bound.h"
#include "test_environment.h"

#include "login_module_interface_v2.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using PvoTest::GuiHeartbeat;
using PvoTest::LogCapture;
using PvoTest::LoginFlowHost;
using PvoTest::MockService;
using PvoTest::OwnTimer;

namespace {

const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// Longer than any time-out of the plugin or of D-Bus.
constexpr double HangSeconds = 40;

enum class Fault { Healthy, Hung, Absent, WrongType };

} // namespace

Q_DECLARE_METATYPE(Fault)

class TestHostFaultsDesktop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void accountsFaults_data();
    void accountsFaults();
    void systemNetworkFaults_data();
    void systemNetworkFaults();

private:
    // wrongAnswer: the Python code of a Get of the wrong type.
    bool applyFault(MockService* mock, Fault fault, const QString& path, const QString& wrongAnswer);
    bool startLoginScreen(OwnTimer::Cost* shellCalls, OwnTimer::Cost* show);
    bool isPluginEnabled();
    qint64 healthyBoundMs() const;

    LoginFlowHost m_host;
    qint64 m_bareViewShowMs = -1; // own
    qint64 m_bareViewShowWallMs = -1;
};

void TestHostFaultsDesktop::initTestCase()
{
    QVERIFY2(m_host.start(), qPrintable(m_host.errorString()));

    // What the web engine itself costs the GUI thread at a view's first show, without the plugin.
    const PvoTest::EngineCost bare = PvoTest::bareViewFirstShow();
    QVERIFY(bare.ownMs >= 0);
    m_bareViewShowMs = bare.ownMs;
    m_bareViewShowWallMs = bare.wallMs;
    qInfo("bare QWebEngineView, first show: largest gap %lld ms own (%lld ms wall)", m_bareViewShowMs,
          m_bareViewShowWallMs);
}

// A healthy flow pauses the thread at most 50 ms beyond what the web engine alone cost a bare view's first
// show on this machine at the start of the run: the engine's own work is in the flow's gaps too, and one
// sample of it on a loaded machine varies by more than the few ms between the two.
qint64 TestHostFaultsDesktop::healthyBoundMs() const
{
    return GuiHeartbeat::healthyBoundMs() + m_bareViewShowMs;
}

bool TestHostFaultsDesktop::applyFault(MockService* mock, Fault fault, const QString& path,
                                       const QString& wrongAnswer)
{
    // Every row begins with a healthy stand-in.
    mock->stop();
    if (!mock->start())
        return false;
    switch (fault) {
    case Fault::Healthy:
        return true;
    case Fault::Hung:
        return mock->makeMethodHang(PropertiesInterface, QStringLiteral("Get"), QStringLiteral("ss"),
                                    QStringLiteral("v"), HangSeconds,
                                    QStringLiteral("ret = dbus.Boolean(True)"), path);
    case Fault::Absent:
        mock->stop();
        return true;
    case Fault::WrongType:
        return mock->addMethod(PropertiesInterface, QStringLiteral("Get"), QStringLiteral("ss"),
                               QStringLiteral("v"), wrongAnswer, path);
    }
    return false;
}

// The shell's side of a login screen: callbacks, init(), two user switches, then the content shown. Returns
// the longest of the shell's calls into the plugin (own and wall time each), and how long the show kept the
// thread.
bool TestHostFaultsDesktop::startLoginScreen(OwnTimer::Cost* shellCalls, OwnTimer::Cost* show)
{
    if (!m_host.reloadPlugin())
        return false;
    m_host.log().clear();
    OwnTimer::Cost longest;
    const auto keepLongest = [&longest](const OwnTimer::Cost& cost) {
        longest.wallMs = qMax(longest.wallMs, cost.wallMs);
        longest.ownMs = qMax(longest.ownMs, cost.ownMs);
    };
    keepLongest(OwnTimer::time([this] {
        m_host.connectShell();
    }));
    keepLongest(OwnTimer::time([this] {
        m_host.module()->init();
    }));
    keepLongest(OwnTimer::time([this] {
        m_host.changeUser(QStringLiteral("bob"), 1001);
    }));
    keepLongest(OwnTimer::time([this] {
        m_host.changeUser(QStringLiteral("alice"), 1000);
    }));
    *shellCalls = longest;
    bool shown = false;
    *show = OwnTimer::time([this, &shown] {
        shown = m_host.showInWindow();
    });
    return shown;
}

bool TestHostFaultsDesktop::isPluginEnabled()
{
    const QString answer = m_host.module()->message(QStringLiteral(R"({"CmdType": "IsPluginEnabled"})"));
    return QJsonDocument::fromJson(answer.toUtf8())
        .object()
        .value("Data")
        .toObject()
        .value("IsPluginEnabled")
        .toBool();
}

void TestHostFaultsDesktop::accountsFaults_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<bool>("enabled"); // the answer to "IsPluginEnabled"
    QTest::addColumn<QString>("title"); // where the flow ends
    QTest::addColumn<QString>("warning"); // of "IsPluginEnabled"
    QTest::addColumn<int>("outcomeWithinMs");

    QTest::newRow("healthy") << Fault::Healthy << true << PvoTest::Hint::scanQrCode() << "" << 15000;
    // The binding-id lookup on its worker gives up at the D-Bus time-out of 25 s.
    QTest::newRow("hung") << Fault::Hung << false << PvoTest::Hint::qrcodeFailed()
                          << "Account service did not answer within 800 ms, use default value" << 35000;
    QTest::newRow("absent") << Fault::Absent << false << PvoTest::Hint::qrcodeFailed()
                            << "Account interface is invalid, use default value" << 15000;
    QTest::newRow("wrong type") << Fault::WrongType << false << PvoTest::Hint::qrcodeFailed() << "" << 15000;
}

void TestHostFaultsDesktop::accountsFaults()
{
    QFETCH(Fault, fault);
    QFETCH(bool, enabled);
    QFETCH(QString, title);
    QFETCH(QString, warning);
    QFETCH(int, outcomeWithinMs);

    // A number for every property: no locale, no UUID, no boolean.
    QVERIFY(applyFault(m_host.accounts(), fault, MockService::userPath(1000),
                       QStringLiteral("ret = dbus.Int32(1, variant_level=1)")));
    OwnTimer::Cost shellCalls;
    OwnTimer::Cost show;
    QVERIFY2(startLoginScreen(&shellCalls, &show), qPrintable(m_host.errorString()));

    GuiHeartbeat heartbeat;
    heartbeat.start();
    bool answer = true;
    const OwnTimer::Cost enabledCall = OwnTimer::time([this, &answer] {
        answer = isPluginEnabled();
    });
    QCOMPARE(answer, enabled);
    if (!warning.isEmpty())
        QVERIFY(m_host.hasLine(QtWarningMsg, warning));
    if (fault == Fault::Healthy)
        QVERIFY(m_host.waitForQrCode(outcomeWithinMs));
    else
        QVERIFY(m_host.waitForTitle(title, outcomeWithinMs));
    QCOMPARE(m_host.title(), title);
    // Nothing was reported to the shell.
    QCOMPARE(m_host.authCalls().size(), 0);
    heartbeat.stop();

    // Own time, wall time in brackets.
    qInfo("accounts %s: shell calls %lld (%lld) ms at most, IsPluginEnabled %lld (%lld) ms, show %lld (%lld) "
          "ms (bare view %lld (%lld) ms), largest gap of the flow %lld (%lld) ms",
          QTest::currentDataTag(), shellCalls.ownMs, shellCalls.wallMs, enabledCall.ownMs, enabledCall.wallMs,
          show.ownMs, show.wallMs, m_bareViewShowMs, m_bareViewShowWallMs, heartbeat.largestOwnGapMs(),
          heartbeat.largestWallGapMs());
    const qint64 bound = fault == Fault::Healthy ? healthyBoundMs() : 1100;
    PVO_REAL_TIME_LESS(shellCalls.ownMs, bound);
    PVO_REAL_TIME_LESS(enabledCall.ownMs, bound);
    PVO_REAL_TIME_LESS(heartbeat.largestOwnGapMs(), bound);
    // Whatever the load, a faulty service never holds the thread for a D-Bus time-out (25 s).
    if (fault != Fault::Healthy) {
        QVERIFY2(shellCalls.ownMs < bound + PvoTest::LoadAllowanceMs,
                 qPrintable(QString::number(shellCalls.ownMs)));
        QVERIFY2(enabledCall.ownMs < bound + PvoTest::LoadAllowanceMs,
                 qPrintable(QString::number(enabledCall.ownMs)));
        QVERIFY2(heartbeat.largestOwnGapMs() < bound + PvoTest::LoadAllowanceMs,
                 qPrintable(QString::number(heartbeat.largestOwnGapMs())));
    }
}

void TestHostFaultsDesktop::systemNetworkFaults_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<bool>("invalidWarning"); // "System network dbus is invalid" at the start

    QTest::newRow("healthy") << Fault::Healthy << false;
    QTest::newRow("hung") << Fault::Hung << true;
    QTest::newRow("absent") << Fault::Absent << true;
    QTest::newRow("wrong type") << Fault::WrongType << false;
}

// A healthy service gives full connectivity: the code at once, and after a sleep and a wake a fresh page.
// Any fault reads as no network: the loading period, then the network hint; the wake's read changes nothing.
void TestHostFaultsDesktop::systemNetworkFaults()
{
    QFETCH(Fault, fault);
    QFETCH(bool, invalidWarning);

    QVERIFY(applyFault(m_host.accounts(), Fault::Healthy, QString(), QString()));
    QVERIFY(applyFault(m_host.systemNetwork(), fault, QString(),
                       QStringLiteral("ret = dbus.String('full', variant_level=1)")));
    OwnTimer::Cost shellCalls;
    OwnTimer::Cost show;
    // Timed from before the screen starts: its loading period begins there, never earlier.
    QElapsedTimer clock;
    clock.start();
    QVERIFY2(startLoginScreen(&shellCalls, &show), qPrintable(m_host.errorString()));

    GuiHeartbeat heartbeat;
    heartbeat.start();
    if (fault == Fault::Healthy) {
        QVERIFY(m_host.waitForQrCode());
    } else {
        QVERIFY(m_host.waitForTitle(PvoTest::Hint::networkFailure(), 10000 + PvoTest::LoadAllowanceMs));
        QVERIFY2(clock.elapsed() >= 9500, qPrintable(QString::number(clock.elapsed())));
    }
    QCOMPARE(m_host.hasLine(QtWarningMsg, QStringLiteral("System network dbus is invalid")), invalidWarning);

    // Sleep and wake: 3 s later the service is read again.
    const int loads = m_host.pageLoadCount();
    m_host.log().clear();
    QVERIFY(m_host.logind()->emitPrepareForSleep(true));
    QVERIFY(m_host.logind()->emitPrepareForSleep(false));
    if (fault == Fault::Healthy) {
        // A change from 0: the spinner, then a load.
        QVERIFY(m_host.waitForTitle(PvoTest::Hint::gettingQrCode(), 3000 + PvoTest::LoadAllowanceMs));
    } else {
        // The read finds no network again: no change on screen, its log line is its only trace.
        QVERIFY(m_host.waitForLine(QtInfoMsg, QStringLiteral("Connectivity changed,  0  -->  0"),
                                   LogCapture::Match::Exact, 1, 3000 + PvoTest::LoadAllowanceMs));
    }
    if (fault == Fault::Healthy) {
        QVERIFY(m_host.waitForPageLoads(loads + 1));
        QVERIFY(m_host.waitForQrCode());
    } else {
        QTest::qWait(2500);
        QCOMPARE(m_host.pageLoadCount(), loads);
        QCOMPARE(m_host.title(), PvoTest::Hint::networkFailure());
    }
    heartbeat.stop();

    // Own time, wall time in brackets.
    qInfo("system network %s: shell calls %lld (%lld) ms at most, show %lld (%lld) ms (bare view %lld (%lld) "
          "ms), largest gap of the flow %lld (%lld) ms",
          QTest::currentDataTag(), shellCalls.ownMs, shellCalls.wallMs, show.ownMs, show.wallMs,
          m_bareViewShowMs, m_bareViewShowWallMs, heartbeat.largestOwnGapMs(), heartbeat.largestWallGapMs());
    const qint64 bound = fault == Fault::Healthy ? healthyBoundMs() : 1100;
    PVO_REAL_TIME_LESS(shellCalls.ownMs, bound);
    PVO_REAL_TIME_LESS(heartbeat.largestOwnGapMs(), bound);
    if (fault != Fault::Healthy) {
        QVERIFY2(shellCalls.ownMs < bound + PvoTest::LoadAllowanceMs,
                 qPrintable(QString::number(shellCalls.ownMs)));
        QVERIFY2(heartbeat.largestOwnGapMs() < bound + PvoTest::LoadAllowanceMs,
                 qPrintable(QString::number(heartbeat.largestOwnGapMs())));
    }
}

PVO_WEBENGINE_TEST_MAIN(TestHostFaultsDesktop)
#include "tst_host_faults_desktop.moc"
