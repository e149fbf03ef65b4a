// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

// LoginController without a widget, driven the way the view drives it. The table of transitions is walked
// row by row: each row is reached from its state (a state reached through the controller's own inputs, with
// the network and the hint the row asks for), its event is given, and the transition taken, the hint shown
// and what follows are checked against the row. Then the cases that once stranded the view, each as the
// sequence that did it.
#include "login_controller.h"

#include "http_request.h"
#include "load_cycle.h"
#include "login_transitions.h"
#include "plugin_configuration.h"
#include "plugin_model.h"
#include "real_time_bound.h"
#include "stand_in_services.h"
#include "test_environment.h"
#include "webchannel_client.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace QR_AUTH;
using PvoTest::MockService;
using T = LoginTransitions;

Q_DECLARE_METATYPE(const LoginTransitions::Row*)

namespace {

const QString QrcodeUrl = QStringLiteral("http://127.0.0.1:9/qr");
// How long a step waits for a reaction that must come (the flow's delays are 2 s at most): as long as a
// loaded machine may take.
constexpr int ReactionWaitMs = 2000 + PvoTest::LoadAllowanceMs;

struct Transition
{
    int from;
    int event;
    int to;
    int hint;
};

// How a row's state is set up: through which inputs, online or not, and with which hint.
enum class Setup { AsReached, Offline, Hidden, HiddenOffline, ConnectivityLost, NetworkFailureShown };

} // namespace

class TestLoginController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void everyRowIsReachable();
    void walkTheTable_data();
    void walkTheTable();
    void rendererDiesDuringLoadWhileOffline();
    void rendererDiesWhileShownPageLoads();
    void erringPageReportsInLastTwoSeconds();
    void replacedPagesErrorsAreDropped();

private:
    // Brings the controller to state, online; false if it cannot.
    bool reach(T::State state);
    bool applySetup(Setup setup);
    // Gives event as the view or time would; false if it cannot.
    bool give(T::Event event);
    QList<Transition> transitions() const;
    // Whether a transition on event was taken after the first after ones (the first such, into found).
    bool findTransition(int event, int after, Transition* found = nullptr) const;
    bool waitForTransition(int event, int timeoutMs, Transition* found = nullptr, int after = 0);
    QTimer* cycleTimer(const char* name) const;
    static QList<T::State> concreteStates();
    // The setup and state under which find() gives row, if any.
    static bool placeRow(const T::Row& row, T::State* state, Setup* setup);

    PvoTest::StandInServices m_services;
    QTemporaryDir m_configDir;
    std::unique_ptr<QObject> m_parent;
    WebChannelClient* m_client = nullptr;
    HttpRequest* m_checker = nullptr;
    LoginController* m_controller = nullptr;
    std::unique_ptr<QSignalSpy> m_transitions;
    std::unique_ptr<QSignalSpy> m_loads;
    std::unique_ptr<QSignalSpy> m_reloads;
    std::unique_ptr<QSignalSpy> m_finished;
};

void TestLoginController::initTestCase()
{
    QVERIFY2(m_services.start({ MockService::Accounts, MockService::SyncHelper, MockService::SystemNetwork }),
             qPrintable(m_services.errorString()));
    QVERIFY(m_configDir.isValid());
    // The check goes to a closed port: the answers are given by the test.
    const QString error = PvoTest::usePluginConfiguration(m_configDir.path(), QrcodeUrl,
                                                          QStringLiteral("https://127.0.0.1:9/check"));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    PluginModel::ref().appType = PluginModel::Lock;
    PluginModel::ref().currentUser = QString::fromLatin1(PvoTest::MockDefaults::userName);
    PluginModel::ref().uid = PvoTest::MockDefaults::uid;
}

void TestLoginController::init()
{
    QVERIFY(m_services.systemNetwork()->setConnectivity(4));
    QVERIFY(m_services.syncHelper()->setBound(true));
    QVERIFY(m_services.syncHelper()->setUbid(QString::fromLatin1(PvoTest::MockDefaults::ubid)));
    QVERIFY(PvoTest::usePluginConfiguration(m_configDir.path(), QrcodeUrl,
                                            QStringLiteral("https://127.0.0.1:9/check"))
                .isEmpty());
    PluginModel::ref().currentUser = QString::fromLatin1(PvoTest::MockDefaults::userName);
    PluginModel::ref().uid = PvoTest::MockDefaults::uid;
    m_parent.reset(new QObject);
    m_client = new WebChannelClient(m_parent.get());
    m_checker = new HttpRequest(m_parent.get());
    m_controller = new LoginController(m_client, m_checker, m_parent.get());
    m_transitions.reset(new QSignalSpy(m_controller, &LoginController::transitioned));
    m_loads.reset(new QSignalSpy(m_controller, &LoginController::loadPageRequested));
    m_reloads.reset(new QSignalSpy(m_controller, &LoginController::reloadPageRequested));
    m_finished.reset(new QSignalSpy(m_controller, &LoginController::authFinished));
    m_controller->start();
    // The first read of the connectivity.
    QTRY_COMPARE(m_controller->connectivity(), 4);
}

void TestLoginController::cleanup()
{
    m_transitions.reset();
    m_loads.reset();
    m_reloads.reset();
    m_finished.reset();
    m_parent.reset();
}

void TestLoginController::cleanupTestCase()
{
    m_services.stop();
}

QList<Transition> TestLoginController::transitions() const
{
    QList<Transition> list;
    for (const QList<QVariant>& args : *m_transitions)
        list.append({ args.at(0).toInt(), args.at(1).toInt(), args.at(2).toInt(), args.at(3).toInt() });
    return list;
}

bool TestLoginController::findTransition(int event, int after, Transition* found) const
{
    const QList<Transition> list = transitions();
    for (int i = after; i < list.size(); ++i) {
        if (list.at(i).event == event) {
            if (found)
                *found = list.at(i);
            return true;
        }
    }
    return false;
}

bool TestLoginController::waitForTransition(int event, int timeoutMs, Transition* found, int after)
{
    return QTest::qWaitFor(
        [&] {
            return findTransition(event, after, found);
        },
        timeoutMs);
}

QTimer* TestLoginController::cycleTimer(const char* name) const
{
    for (LoadCycle* cycle : m_controller->findChildren<LoadCycle*>()) {
        if (cycle->id() == m_controller->cycleId())
            return cycle->findChild<QTimer*>(QLatin1String(name));
    }
    return nullptr;
}

QList<T::State> TestLoginController::concreteStates()
{
    return { T::Shown, T::Loading,  T::LookingUp, T::LoadingErred, T::ShownErred,
             T::Held,  T::Reviving, T::Failed,    T::Idle };
}

bool TestLoginController::reach(T::State state)
{
    const auto loaded = [this] {
        const int before = m_loads->size();
        m_controller->loadQrUrl();
        return QTest::qWaitFor(
            [&] {
                return m_loads->size() > before;
            },
            10000);
    };
    switch (state) {
    case T::Idle:
        break;
    case T::LookingUp:
        // The lookup's answer comes through the event loop: until then the cycle looks up.
        m_controller->loadQrUrl();
        break;
    case T::Loading:
        if (!loaded())
            return false;
        break;
    case T::Shown:
        if (!reach(T::Loading))
            return false;
        m_controller->onQrcodeLoadFinished();
        break;
    case T::LoadingErred:
        if (!reach(T::Loading))
            return false;
        m_controller->onScriptError(m_controller->cycleId());
        break;
    case T::ShownErred:
        if (!reach(T::Shown))
            return false;
        m_controller->onScriptError(m_controller->cycleId());
        break;
    case T::Held:
        // The reaction to the error loads nothing without full connectivity; the connectivity then comes
        // back while the view is hidden, which only stores it.
        if (!reach(T::LoadingErred))
            return false;
        m_controller->onPrepareForSleep(true);
        if (!waitForTransition(T::ErrorReactionDue, ReactionWaitMs))
            return false;
        m_controller->onConnectivityChanged(4);
        break;
    case T::Reviving:
        if (!reach(T::Shown))
            return false;
        m_controller->onRendererTerminated();
        break;
    case T::Failed:
        if (!reach(T::Loading))
            return false;
        m_controller->onAuthStateChanged(WebChannelClient::AS_WECHAT_UNBIND_YRAID, QString());
        break;
    default:
        return false;
    }
    return m_controller->state() == state;
}

bool TestLoginController::applySetup(Setup setup)
{
    switch (setup) {
    case Setup::AsReached:
        break;
    case Setup::Offline:
        m_controller->onPrepareForSleep(true);
        break;
    case Setup::Hidden:
        m_controller->hideEvent();
        break;
    case Setup::HiddenOffline:
        m_controller->hideEvent();
        m_controller->onPrepareForSleep(true);
        break;
    case Setup::ConnectivityLost:
        m_controller->onConnectivityChanged(1);
        break;
    case Setup::NetworkFailureShown:
        // Brought about once the loading period runs, below.
        break;
    }
    return true;
}

// The hint each setup leaves on screen, given the state's own.
static HintType hintAfter(Setup setup, HintType reached)
{
    switch (setup) {
    case Setup::Hidden:
    case Setup::HiddenOffline:
        return HT_GETTING_QRCODE;
    case Setup::ConnectivityLost:
    case Setup::NetworkFailureShown:
        return HT_NETWORK_FAILURE;
    default:
        return reached;
    }
}

static HintType naturalHint(T::State state)
{
    switch (state) {
    case T::Shown:
    case T::ShownErred:
        return HT_SCAN_QRCODE;
    case T::Failed:
        return HT_WECHAT_MISMATCH;
    default:
        return HT_GETTING_QRCODE;
    }
}

bool TestLoginController::placeRow(const T::Row& row, T::State* state, Setup* setup)
{
    // A load time-out runs only while a page loads.
    const QList<T::State> anyStates = row.event == T::LoadTimeout
        ? QList<T::State> { T::Loading, T::Held, T::LoadingErred }
        : concreteStates();
    const QList<T::State> states = row.from == T::AnyState ? anyStates : QList<T::State> { row.from };
    for (const T::State candidate : states) {
        for (const Setup s : { Setup::AsReached, Setup::Offline, Setup::Hidden, Setup::HiddenOffline,
                               Setup::ConnectivityLost, Setup::NetworkFailureShown }) {
            // NetworkFailureShown: the network failure shows when a read finds full connectivity.
            if (s == Setup::NetworkFailureShown && row.event != T::LoadingPeriodOver)
                continue;
            const bool online
                = s == Setup::AsReached || s == Setup::Hidden || s == Setup::NetworkFailureShown;
            if (T::find(candidate, row.event, online, hintAfter(s, naturalHint(candidate))) == &row) {
                *state = candidate;
                *setup = s;
                return true;
            }
        }
    }
    return false;
}

void TestLoginController::everyRowIsReachable()
{
    // No row is hidden behind an earlier one for every state, network and hint.
    for (const T::Row& row : T::rows()) {
        T::State state;
        Setup setup;
        QVERIFY2(placeRow(row, &state, &setup),
                 qPrintable(QStringLiteral("%1 x %2").arg(T::stateName(row.from), T::eventName(row.event))));
    }
}

void TestLoginController::walkTheTable_data()
{
    QTest::addColumn<const T::Row*>("row");
    // The counted rows' events (ReloadsUsedUp, ErrorsUsedUp) and the slow ones are walked all the same.
    for (const T::Row& row : T::rows()) {
        const QString tag = QStringLiteral("%1 x %2 (%3)")
                                .arg(T::stateName(row.from), T::eventName(row.event),
                                     row.network == T::Online        ? QStringLiteral("online")
                                         : row.network == T::Offline ? QStringLiteral("offline")
                                                                     : QStringLiteral("any network"));
        QTest::newRow(
            qPrintable(tag
                       + (row.showing == T::ShowingGettingQrcode        ? QStringLiteral(", getting")
                              : row.showing == T::ShowingScanQrcode     ? QStringLiteral(", scanning")
                              : row.showing == T::ShowingNetworkFailure ? QStringLiteral(", network failure")
                                                                        : QString())))
            << &row;
    }
}

bool TestLoginController::give(T::Event event)
{
    switch (event) {
    case T::Refresh:
        m_controller->loadQrUrl();
        return true;
    case T::BindingFound:
    case T::BindingEmpty:
    case T::BindingUnbound:
    case T::AddressRefused:
        // The lookup under way answers.
        return true;
    case T::PageLoaded:
        m_controller->onPageLoadFinished(true);
        return true;
    case T::PageLoadFailed:
        m_controller->onPageLoadFinished(false);
        return true;
    case T::ReloadsUsedUp:
        // Past the automatic reloads: three failed loads were counted before the state was reached, and the
        // state's own way of counting one more gives up.
        if (m_controller->state() == T::LoadingErred || m_controller->state() == T::ShownErred)
            m_controller->onRendererTerminated();
        else
            m_controller->onPageLoadFinished(false);
        return true;
    case T::Report:
        m_controller->onQrcodeLoadFinished();
        return true;
    case T::ScriptError:
        m_controller->onScriptError(m_controller->cycleId());
        return true;
    case T::ErrorReactionDue:
    case T::LoadTimeout:
    case T::ReviveDue:
    case T::ReconnectDue:
    case T::LoadingPeriodOver:
        // Time gives it.
        return true;
    case T::ErrorsUsedUp:
        // Three errors, each after the reaction to the one before: with full connectivity each reaction
        // loads a new page first; without it, the page stays.
        for (int error = 0; error < 3; ++error) {
            const int loads = m_loads->size();
            const int reactions = m_transitions->size();
            m_controller->onScriptError(m_controller->cycleId());
            if (error == 2)
                break;
            if (!waitForTransition(T::ErrorReactionDue, ReactionWaitMs, nullptr, reactions))
                return false;
            if (m_controller->connectivity() == 4
                && !QTest::qWaitFor(
                    [&] {
                        return m_loads->size() > loads;
                    },
                    8000))
                return false;
        }
        return true;
    case T::RendererDied:
        m_controller->onRendererTerminated();
        return true;
    case T::SnapshotBlank:
        m_controller->onSnapshotFailed();
        return true;
    case T::AuthError:
        m_controller->onAuthStateChanged(WebChannelClient::AS_YRAID_UNBIND_WECHAT, QString());
        return true;
    case T::LoginSucceeded:
        m_controller->onAuthStateChanged(WebChannelClient::AS_SUCCESSFUL, QStringLiteral("key"));
        emit m_checker->loginSuccess();
        return true;
    case T::LoginFailed:
        m_controller->onAuthStateChanged(WebChannelClient::AS_SUCCESSFUL, QStringLiteral("key"));
        emit m_checker->loginFailed(11);
        return true;
    case T::LoginRejected:
        m_controller->onAuthStateChanged(WebChannelClient::AS_SUCCESSFUL, QStringLiteral("key"));
        PluginModel::ref().currentUser = QStringLiteral("bob");
        emit m_checker->loginSuccess();
        return true;
    case T::ConnectivityLost:
        m_controller->onConnectivityChanged(2);
        return true;
    case T::ConnectivityRegained:
        m_controller->onConnectivityChanged(4);
        return true;
    case T::StartAfterShow:
        m_controller->showEvent();
        return true;
    case T::Hidden:
        m_controller->hideEvent();
        return true;
    }
    return false;
}

void TestLoginController::walkTheTable()
{
    QFETCH(const T::Row*, row);
    T::State from;
    Setup setup;
    QVERIFY(placeRow(*row, &from, &setup));

    // What the event needs before the state is reached.
    switch (row->event) {
    case T::BindingEmpty:
        // A system account's uid: the lookup gives nothing.
        PluginModel::ref().uid = 1;
        break;
    case T::BindingUnbound:
        QVERIFY(m_services.syncHelper()->setUbid(QStringLiteral("unbind")));
        break;
    case T::AddressRefused:
        // The configuration is read through the process's configuration objects, made once.
        QSKIP("a refused page address: tst_host_login_flow_page_address");
    default:
        break;
    }
    if (row->event == T::ReloadsUsedUp) {
        QVERIFY(reach(T::Loading));
        for (int i = 0; i < 3; ++i)
            m_controller->onPageLoadFinished(false);
        switch (from) {
        case T::Loading:
            break;
        case T::LoadingErred:
            m_controller->onScriptError(m_controller->cycleId());
            break;
        case T::Shown:
            m_controller->onQrcodeLoadFinished();
            break;
        case T::ShownErred:
            m_controller->onQrcodeLoadFinished();
            m_controller->onScriptError(m_controller->cycleId());
            break;
        case T::Held:
            m_controller->onScriptError(m_controller->cycleId());
            m_controller->onPrepareForSleep(true);
            QVERIFY(waitForTransition(T::ErrorReactionDue, ReactionWaitMs));
            m_controller->onConnectivityChanged(4);
            break;
        case T::Failed:
            m_controller->onAuthStateChanged(WebChannelClient::AS_WECHAT_UNBIND_YRAID, QString());
            break;
        default:
            QFAIL(T::stateName(from));
        }
    } else {
        QVERIFY2(reach(from), T::stateName(from));
    }
    applySetup(setup);
    // Visible for the rows that need it, without a start of its own: shown while offline, the start only
    // opens a loading period.
    if (row->event == T::ConnectivityRegained || row->event == T::ReconnectDue) {
        m_controller->onPrepareForSleep(true);
        m_controller->showEvent();
        QVERIFY(waitForTransition(T::StartAfterShow, ReactionWaitMs));
        m_controller->onConnectivityChanged(1);
        if (row->event == T::ReconnectDue) {
            m_controller->onConnectivityChanged(4);
            if (row->network == T::Offline)
                QTimer::singleShot(500, m_controller, [this] {
                    m_controller->onConnectivityChanged(1);
                });
        }
    }
    if (row->event == T::LoadingPeriodOver) {
        if (row->network == T::Offline)
            QVERIFY(m_services.systemNetwork()->setConnectivity(1));
        m_controller->onPrepareForSleep(true);
        m_controller->showEvent();
        QVERIFY(waitForTransition(T::StartAfterShow, ReactionWaitMs));
        if (setup == Setup::NetworkFailureShown) {
            // Back and gone again while the period runs: the failure shows, and the reconnect delay
            // finds no network.
            m_controller->onConnectivityChanged(4);
            m_controller->onConnectivityChanged(1);
        }
    }
    QCOMPARE(int(m_controller->state()), int(from));
    const int before = m_transitions->size();
    const quint64 cycle = m_controller->cycleId();
    const int loads = m_loads->size();
    QVERIFY(give(row->event));

    Transition taken;
    const int timeoutMs = row->event == T::LoadTimeout || row->event == T::LoadingPeriodOver ? 15000 : 5000;
    QVERIFY2(waitForTransition(row->event, timeoutMs + PvoTest::LoadAllowanceMs, &taken, before),
             qPrintable(QStringLiteral("no %1 from %2").arg(T::eventName(row->event), T::stateName(from))));
    // Past the script errors, the last reaction comes in an erred state of a later cycle.
    if (row->event != T::ErrorsUsedUp)
        QCOMPARE(T::stateName(T::State(taken.from)), T::stateName(from));
    const T::State to = row->to == T::SameState ? from : row->to;
    QCOMPARE(T::stateName(T::State(taken.to)), T::stateName(to));
    if (row->hint >= 0)
        QCOMPARE(taken.hint, row->hint);
    else if (row->hint == T::NetworkErrorView)
        QVERIFY(taken.hint == HT_NETWORK_FAILURE || taken.hint == HT_GETTING_QRCODE);
    else if (row->hint == T::AuthStateHint)
        QCOMPARE(taken.hint, int(HT_YRAID_UNBOUND_WECHAT));

    // What the row does next.
    switch (row->action) {
    case T::KeepLoading:
        QCOMPARE(m_controller->cycleId(), cycle);
        break;
    case T::StartCycle:
        QVERIFY(m_controller->cycleId() > cycle);
        break;
    case T::RefreshNow:
        QVERIFY(waitForTransition(T::Refresh, ReactionWaitMs, nullptr, before));
        break;
    case T::LoadPage:
        QTRY_VERIFY(m_loads->size() > loads);
        QVERIFY(cycleTimer("loadTimeout")->isActive());
        QCOMPARE(m_loads->constLast().at(1).toULongLong(), m_controller->cycleId());
        break;
    case T::ScheduleReload:
        QTRY_VERIFY_WITH_TIMEOUT(m_reloads->size() > 0, ReactionWaitMs);
        break;
    case T::ScheduleErrorReaction:
        QVERIFY(QTest::qWaitFor(
            [&] {
                return findTransition(T::ErrorReactionDue, before) || findTransition(T::ErrorsUsedUp, before);
            },
            ReactionWaitMs));
        break;
    case T::StopLoadTimeout:
    case T::ShowCode:
    case T::CountRendererDeath:
        QVERIFY(!cycleTimer("loadTimeout")->isActive());
        break;
    case T::ScheduleRevive:
        QVERIFY(!cycleTimer("loadTimeout")->isActive());
        QVERIFY(waitForTransition(T::ReviveDue, ReactionWaitMs, nullptr, before));
        break;
    case T::EmitAuthFinished:
        QCOMPARE(m_finished->size(), 1);
        break;
    case T::StartReconnectDelay:
        // With any network the delay may lead nowhere: its 2 s are waited for, and nothing is required.
        if (row->network == T::AnyNetwork)
            (void)waitForTransition(T::ReconnectDue, 4000, nullptr, before);
        else
            QVERIFY(waitForTransition(T::ReconnectDue, ReactionWaitMs, nullptr, before));
        break;
    case T::StartLoadingPeriod:
        QVERIFY(m_controller->findChild<QTimer*>(QStringLiteral("loadingTimer"))->isActive());
        break;
    default:
        break;
    }
}

void TestLoginController::rendererDiesDuringLoadWhileOffline()
{
    // The page loaded, has not reported, the stored connectivity is not full: the renderer dies.
    QVERIFY(reach(T::Loading));
    m_controller->onPrepareForSleep(true);
    m_controller->onRendererTerminated();
    QCOMPARE(T::stateName(m_controller->state()), T::stateName(T::Failed));
    QCOMPARE(m_controller->hint(), HT_NETWORK_FAILURE);
    // A refresh starts a new cycle, which loads.
    const quint64 cycle = m_controller->cycleId();
    const int loads = m_loads->size();
    m_controller->loadQrUrl();
    QVERIFY(m_controller->cycleId() > cycle);
    QTRY_VERIFY(m_loads->size() > loads);
}

void TestLoginController::rendererDiesWhileShownPageLoads()
{
    // The shown page navigates itself, and its renderer dies meanwhile (the failed load follows).
    QVERIFY(reach(T::Shown));
    const quint64 cycle = m_controller->cycleId();
    m_controller->onRendererTerminated();
    m_controller->onPageLoadFinished(false);
    QCOMPARE(m_controller->hint(), HT_GETTING_QRCODE);
    // A fresh cycle loads, and its report shows the code.
    const int loads = m_loads->size();
    QTRY_VERIFY_WITH_TIMEOUT(m_loads->size() > loads, 6000);
    QVERIFY(m_controller->cycleId() > cycle);
    m_controller->onQrcodeLoadFinished();
    QCOMPARE(m_controller->hint(), HT_SCAN_QRCODE);
    QCOMPARE(T::stateName(m_controller->state()), T::stateName(T::Shown));
    QCOMPARE(m_reloads->size(), 0);
}

void TestLoginController::erringPageReportsInLastTwoSeconds()
{
    QVERIFY(reach(T::Loading));
    const quint64 cycle = m_controller->cycleId();
    QTest::qWait(8500);
    m_controller->onScriptError(cycle);
    m_controller->onQrcodeLoadFinished();
    QList<HintType> hints;
    connect(m_controller, &LoginController::hintChanged, this, [&hints](HintType hint) {
        hints.append(hint);
    });
    // The reaction reloads; the load time-out never shows the server failure hint.
    QVERIFY(waitForTransition(T::ErrorReactionDue, ReactionWaitMs));
    QVERIFY(m_controller->cycleId() > cycle);
    QTest::qWait(1000);
    QVERIFY(!hints.contains(HT_SERVER_ABNORMAL));
    QCOMPARE(transitions().constLast().event == T::LoadTimeout, false);
}

void TestLoginController::replacedPagesErrorsAreDropped()
{
    QVERIFY(reach(T::Shown));
    const quint64 replaced = m_controller->cycleId();
    QVERIFY(reach(T::Loading));
    QVERIFY(m_controller->cycleId() > replaced);
    // The replaced page floods on until the new document is there.
    for (int i = 0; i < 100; ++i)
        m_controller->onScriptError(replaced);
    QCOMPARE(T::stateName(m_controller->state()), T::stateName(T::Loading));
    QVERIFY(!cycleTimer("scriptErrorTimer")->isActive());
    m_controller->onQrcodeLoadFinished();
    QCOMPARE(m_controller->hint(), HT_SCAN_QRCODE);
}

QTEST_GUILESS_MAIN(TestLoginController)
#include "tst_login_controller.moc"
