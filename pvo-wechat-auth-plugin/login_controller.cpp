// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "login_controller.h"

#include "connectivity_watcher.h"
#include "constants.h"
#include "http_request.h"
#include "load_cycle.h"
#include "plugin_model.h"
#include "qr_auth_logging.h"
#include "web_view.h"
#include "webchannel_client.h"
#include "zconfig_helper.h"

#include <QMap>
#include <QTimer>
#include <QUrlQuery>

using namespace QR_AUTH;
using T = LoginTransitions;

namespace {

const QString Unbind = QStringLiteral("unbind");

constexpr int FullConnectivity = 4;
constexpr int StartDelayMs = 1;
constexpr int MaxAutomaticReloads = 3;
constexpr int MaxJsErrorReloads = 2;
constexpr int ReadConnectivityAfterWakeMs = 3000;

const QMap<int, HintType> s_authStateToHint = {
    { WebChannelClient::AS_YRAID_UNBIND_WECHAT, HT_YRAID_UNBOUND_WECHAT },
    { WebChannelClient::AS_WECHAT_UNBIND_YRAID, HT_WECHAT_MISMATCH },
    { WebChannelClient::AS_WECHAT_YRAID_DISMATCH_TERMINAL_YRAID, HT_WECHAT_MISMATCH },
    { WebChannelClient::AS_SERVER_ERROR, HT_VERIFY_FAILED },
    { WebChannelClient::AS_UBID_INVALID, HT_YRAID_UNBOUND_LOCAL },
    { WebChannelClient::AS_SESSION_STATE_MISMATCH, HT_VERIFY_FAILED },
    { WebChannelClient::AS_NO_RECHECK_KEY, HT_VERIFY_FAILED },
};

QTimer* singleShotTimer(const char* name, int intervalMs, QObject* parent)
{
    auto* timer = new QTimer(parent);
    timer->setObjectName(QLatin1String(name));
    timer->setInterval(intervalMs);
    timer->setSingleShot(true);
    return timer;
}

} // namespace

LoginController::LoginController(WebChannelClient* client, HttpRequest* checker, QObject* parent)
    : QObject(parent)
    , m_client(client)
    , m_checker(checker)
{
    m_watcher = new ConnectivityWatcher(this);
    m_cycle = new LoadCycle(0, 0, QString(), this);

    m_loadingTimer = singleShotTimer("loadingTimer", 10000, this);
    connect(m_loadingTimer, &QTimer::timeout, this, &LoginController::onLoadingTimeout);

    // One timer each: a burst of connectivity changes or of wakes leads to one reaction.
    m_reconnectTimer = singleShotTimer("reconnectTimer", 2000, this);
    connect(m_reconnectTimer, &QTimer::timeout, this, [this] {
        qCInfo(PVO_QR_ATUH) << "Delay load url after network connected, current network connectivity:"
                            << m_connectivity;
        apply(T::ReconnectDue);
    });
    m_wakeTimer = singleShotTimer("wakeTimer", ReadConnectivityAfterWakeMs, this);
    connect(m_wakeTimer, &QTimer::timeout, this, [this] {
        // An unreadable property reads as 0.
        readConnectivity([this](bool valid, int connectivity, bool fresh) {
            if (fresh)
                onConnectivityChanged(valid ? connectivity : 0);
        });
    });

    connect(m_checker, &HttpRequest::loginSuccess, this, &LoginController::onLoginSuccess);
    connect(m_checker, &HttpRequest::loginFailed, this, &LoginController::onLoginFailed);
    connect(m_client, &WebChannelClient::authStateChanged, this, &LoginController::onAuthStateChanged);
}

void LoginController::start()
{
    setHint(HT_GETTING_QRCODE);
    // Nothing is loaded before the view is shown; the start waits for this answer if it has not come by
    // then.
    m_startupReadPending = true;
    readConnectivity([this](bool valid, int connectivity, bool fresh) {
        m_startupReadPending = false;
        if (!valid)
            qCWarning(PVO_QR_ATUH) << "System network dbus is invalid";
        else if (fresh)
            m_connectivity = connectivity;
        if (m_startWaitsForConnectivity) {
            m_startWaitsForConnectivity = false;
            startAfterShow();
        }
    });
}

LoginTransitions::State LoginController::state() const
{
    return m_cycle->state();
}

quint64 LoginController::cycleId() const
{
    return m_cycle->id();
}

bool LoginController::online() const
{
    return m_connectivity == FullConnectivity;
}

void LoginController::setHint(HintType hint)
{
    m_hint = hint;
    emit hintChanged(hint);
}

void LoginController::apply(T::Event event)
{
    const T::Row* row = T::find(state(), event, online(), m_hint);
    if (!row)
        return;
    // The counted actions: past the automatic reloads the flow gives up.
    if (row->action == T::ScheduleReload || row->action == T::ScheduleRevive
        || row->action == T::CountRendererDeath) {
        if (row->action != T::ScheduleReload)
            ++m_rendererTerminations;
        if (!takeAutomaticReload()) {
            row = T::find(state(), T::ReloadsUsedUp, online(), m_hint);
            if (!row)
                return;
        }
    }
    const T::State from = state();
    if (row->to != T::SameState)
        m_cycle->setState(row->to);
    if (row->hint == T::NetworkErrorView) {
        // A running loading period still waits for the network.
        if (!(m_hint == HT_GETTING_QRCODE && m_loadingTimer->isActive()))
            setHint(HT_NETWORK_FAILURE);
    } else if (row->hint == T::AuthStateHint) {
        setHint(m_authStateHint);
    } else if (row->hint != T::KeepHint) {
        setHint(HintType(row->hint));
    }
    emit transitioned(from, row->event, state(), m_hint);
    perform(*row);
}

void LoginController::perform(const T::Row& row)
{
    switch (row.action) {
    case T::NoAction:
        break;
    case T::KeepLoading:
        qCInfo(PVO_QR_ATUH) << "Going to load qrcode url";
        qCInfo(PVO_QR_ATUH) << "Qrcode url is loading, do nothing";
        break;
    case T::StartCycle:
        qCInfo(PVO_QR_ATUH) << "Going to load qrcode url";
        startCycle();
        break;
    case T::LoadPage:
        m_cycle->pageLoaded(row.delayMs);
        emit snapshotCancelRequested();
        qCInfo(PVO_QR_ATUH) << "Load url:" << m_pageAddressText;
        emit loadPageRequested(m_pageAddress, m_cycle->id(), m_renewProfile);
        m_rendererDiedSinceLoad = false;
        break;
    case T::ScheduleReload:
        m_cycle->scheduleReload(row.delayMs);
        break;
    case T::ResetReloads:
        m_loadRetryTimes = 0;
        break;
    case T::ScheduleErrorReaction:
        if (m_cycle->scheduleErrorReaction(row.delayMs))
            qCWarning(PVO_QR_ATUH) << "Request reloading page, because occur js error";
        break;
    case T::StopLoadTimeout:
        m_cycle->stopLoadTimeout();
        break;
    case T::ShowCode:
        m_cycle->stopLoadTimeout();
        m_rendererTerminations = 0;
        // A page loaded because another erred: the count goes on.
        if (m_cycle->cause() == LoadCycle::Cause::Load)
            m_jsErrorRetryCount = 0;
        break;
    case T::ScheduleRevive:
        m_cycle->scheduleRevive(row.delayMs);
        break;
    case T::CountRendererDeath:
        m_cycle->stopLoadTimeout();
        break;
    case T::GiveUp:
        m_loadRetryTimes = 1;
        m_rendererTerminations = 0;
        break;
    case T::GiveUpErrors:
        m_jsErrorRetryCount = 0;
        break;
    case T::ResetRendererDeaths:
        m_rendererTerminations = 0;
        break;
    case T::EmitAuthFinished:
        emit authFinished(true);
        break;
    case T::StartReconnectDelay:
        // Counted from the last change of a burst.
        m_reconnectTimer->start(row.delayMs);
        break;
    case T::StartLoadingPeriod:
        m_loadingTimer->start(row.delayMs);
        break;
    case T::RefreshNow:
        if (row.event == T::ReviveDue)
            qCInfo(PVO_QR_ATUH) << "Load url again after the render process terminated";
        m_nextCause = row.event == T::ErrorReactionDue ? LoadCycle::Cause::ScriptErrorReaction
                                                       : LoadCycle::Cause::Load;
        loadQrUrl();
        m_nextCause = LoadCycle::Cause::Load;
        break;
    }
}

bool LoginController::takeAutomaticReload()
{
    if (m_loadRetryTimes >= MaxAutomaticReloads || m_rendererTerminations > MaxAutomaticReloads) {
        qCWarning(PVO_QR_ATUH) << "Finally load url failed, show error hint";
        return false;
    }
    ++m_loadRetryTimes;
    return true;
}

void LoginController::loadQrUrl()
{
    apply(T::Refresh);
}

void LoginController::startCycle()
{
    // The binding id is looked up for the user who is current now; the page loaded with it belongs to
    // that user. What the replaced cycle had under way goes with it.
    const PluginModel& model = PluginModel::ref();
    LoadCycle* previous = m_cycle;
    m_cycle = new LoadCycle(++m_lastCycleId, model.uid, model.currentUser, this);
    m_cycle->setState(T::LookingUp);
    m_cycle->setCause(m_nextCause);
    disconnect(previous, nullptr, this, nullptr);
    previous->deleteLater();
    emit snapshotCancelRequested();

    connect(m_cycle, &LoadCycle::bindingLookedUp, this, &LoginController::onBindingLookedUp);
    connect(m_cycle, &LoadCycle::loadTimedOut, this, &LoginController::onLoadTimeout);
    connect(m_cycle, &LoadCycle::reloadDue, this, &LoginController::reloadPageRequested);
    connect(m_cycle, &LoadCycle::errorReactionDue, this, &LoginController::onErrorReactionDue);
    connect(m_cycle, &LoadCycle::reviveDue, this, [this] {
        apply(T::ReviveDue);
    });
    m_cycle->lookUpBinding();
}

void LoginController::onBindingLookedUp(const QString& ubid)
{
    if (ubid.isEmpty()) {
        apply(T::BindingEmpty);
        return;
    }
    if (ubid == Unbind) {
        apply(T::BindingUnbound);
        return;
    }

    // Another user's page, and the first page after a renderer's death, start in a new web profile:
    // nothing the previous page stored reaches them.
    m_renewProfile
        = (m_pageUser.valid && (m_pageUser.uid != m_cycle->uid() || m_pageUser.name != m_cycle->userName()))
        || m_rendererDiedSinceLoad;
    const QString sessionState = m_client->refreshSessionState();
    m_pageUser = PageUser { true, m_cycle->uid(), m_cycle->userName(), sessionState };
    m_cycle->setSessionState(sessionState);

    const PluginModel& model = PluginModel::ref();
    const QString baseUrl
        = ZConfigHelper::instance()
              ->getConfig(model.getZConfigAppId(), PvoConstants::ConfigName, QString(),
                          PvoConstants::QrcodeUrlKey, QString(PvoConstants::DefaultQrcodeUrl))
              .toString();
    const QUrl base(baseUrl, QUrl::TolerantMode);
    if (!WebView::isAllowedPageAddress(base)) {
        qCWarning(PVO_QR_ATUH)
            << "Refuse to load qrcode url, it is neither https nor http to a loopback address:"
            << WebPage::originOf(base);
        apply(T::AddressRefused);
        return;
    }
    // The binding id comes from outside: its reserved characters must not change the query. Letters,
    // digits and "-._~" pass unchanged.
    const QString address = baseUrl + QLatin1String("?state=") + sessionState + QLatin1String("&ubid=")
        + QString::fromLatin1(QUrl::toPercentEncoding(ubid));
    m_pageAddressText = address;
    m_pageAddress = QUrl(address, QUrl::TolerantMode);
    apply(T::BindingFound);
}

void LoginController::onPageLoadFinished(bool ok)
{
    // A load of the page being replaced is not this cycle's.
    if (!m_cycle->hasPage())
        return;
    if (ok) {
        qCInfo(PVO_QR_ATUH) << "Load url successful";
        apply(T::PageLoaded);
        return;
    }
    qCWarning(PVO_QR_ATUH) << "Load url failed, retry times:" << m_loadRetryTimes;
    apply(T::PageLoadFailed);
}

void LoginController::onScriptError(quint64 cycle)
{
    // The page that is being replaced, or one of an earlier cycle: its errors are only logged (by the
    // page), they start nothing.
    if (cycle != m_cycle->id() || !m_cycle->hasPage())
        return;
    apply(T::ScriptError);
}

void LoginController::onErrorReactionDue()
{
    qCInfo(PVO_QR_ATUH) << "Delay load url after js error, current network connectivity:" << m_connectivity;
    const int retried = m_jsErrorRetryCount++;
    apply(retried >= MaxJsErrorReloads ? T::ErrorsUsedUp : T::ErrorReactionDue);
}

void LoginController::onQrcodeLoadFinished(const QUrl& pageUrl)
{
    qCInfo(PVO_QR_ATUH) << "QRCode load finished, elapsed time: " << m_cycle->elapsedMs() << "ms";
    if (!m_cycle->hasPage()) {
        qCInfo(PVO_QR_ATUH) << "The report is from the page being replaced, ignore it";
        return;
    }
    // A page of another session state on screen: the replaced page navigated itself after this cycle's
    // load began, and took its place. Its code is not this cycle's (a scan of it cannot log in): the
    // cycle's address is loaded again.
    const QString pageState = QUrlQuery(pageUrl).queryItemValue(QStringLiteral("state"));
    if (!pageState.isEmpty() && pageState != m_cycle->sessionState()) {
        qCWarning(PVO_QR_ATUH) << "The report is from a page of another session, load the page again";
        emit reloadPageRequested();
        return;
    }
    apply(T::Report);
}

void LoginController::onRendererTerminated()
{
    m_rendererDiedSinceLoad = true;
    apply(T::RendererDied);
}

void LoginController::onSnapshotFailed()
{
    // A blank is never shown as the code to scan.
    if (m_hint != HT_SCAN_QRCODE)
        return;
    qCWarning(PVO_QR_ATUH) << "QR code snapshot stayed blank, show error hint";
    apply(T::SnapshotBlank);
}

void LoginController::onLoadTimeout()
{
    qCInfo(PVO_QR_ATUH) << "Load url timeout, curren hint type:" << int(m_hint);
    apply(T::LoadTimeout);
}

void LoginController::showEvent()
{
    m_visible = true;
    QTimer::singleShot(StartDelayMs, this, [this] {
        if (m_startupReadPending) {
            m_startWaitsForConnectivity = true;
            return;
        }
        startAfterShow();
    });
}

void LoginController::hideEvent()
{
    m_visible = false;
    apply(T::Hidden);
}

void LoginController::startAfterShow()
{
    // Logged once the value it goes by is known: the first read may still have been under way when the
    // view was shown.
    qCInfo(PVO_QR_ATUH) << "Network connectivity:" << m_connectivity;
    apply(T::StartAfterShow);
}

void LoginController::readConnectivity(const std::function<void(bool, int, bool)>& done)
{
    // A read answers for the moment it was sent: a value stored after that (a change signal, sleep, a
    // later read) is newer and wins.
    const quint64 version = ++m_connectivityVersion;
    m_watcher->readConnectivity([this, version, done](bool valid, int connectivity) {
        done(valid, connectivity, version == m_connectivityVersion);
    });
}

void LoginController::storeConnectivity(int connectivity)
{
    m_connectivity = connectivity;
    ++m_connectivityVersion;
}

void LoginController::onLoadingTimeout()
{
    readConnectivity([this](bool valid, int connectivity, bool fresh) {
        if (valid && fresh)
            storeConnectivity(connectivity);
        qCInfo(PVO_QR_ATUH) << "Loading timeout, curren hint type:" << int(m_hint)
                            << ", network connectivity:" << m_connectivity;
        apply(T::LoadingPeriodOver);
    });
}

void LoginController::onConnectivityChanged(int connectivity)
{
    qCInfo(PVO_QR_ATUH) << "Connectivity changed, " << m_connectivity << " --> " << connectivity;
    if (connectivity == m_connectivity)
        return;

    const int previous = m_connectivity;
    storeConnectivity(connectivity);
    if (previous == FullConnectivity)
        apply(T::ConnectivityLost);
    else if (connectivity == FullConnectivity && m_visible)
        apply(T::ConnectivityRegained);
}

void LoginController::onPrepareForSleep(bool sleep)
{
    if (sleep) {
        // Forced down, so that waking with the network takes the reconnect path; NetworkManager's next
        // value counts, whatever it said before.
        storeConnectivity(0);
        m_watcher->forgetNetworkManagerValue();
        return;
    }
    m_wakeTimer->start();
}

bool LoginController::isCurrentUser(const PageUser& user)
{
    const PluginModel& model = PluginModel::ref();
    return user.valid && user.uid == model.uid && user.name == model.currentUser;
}

void LoginController::rejectForChangedUser()
{
    qCWarning(PVO_QR_ATUH) << "The QR code was loaded for another user, ignore this login";
    apply(T::LoginRejected);
}

void LoginController::onAuthStateChanged(int authState, const QString& key)
{
    qCInfo(PVO_QR_ATUH) << "Authentication state changed:" << authState;

    if (authState == WebChannelClient::AS_SUCCESSFUL) {
        // The page was loaded with the binding id of the user current at that time; a scan of it must not
        // log in anyone else.
        if (!isCurrentUser(m_pageUser)) {
            rejectForChangedUser();
            return;
        }
        // A report set aside by the checker (its page's check is pending or was confirmed) has no answer
        // to wait for.
        if (m_checker->checkAuthResult(m_client->sessionState(), key))
            m_pendingChecks.append(m_pageUser);
        return;
    }

    m_authStateHint = s_authStateToHint.value(authState, HT_VERIFY_FAILED);
    apply(T::AuthError);
}

bool LoginController::takeCheckAnswer()
{
    if (m_pendingChecks.isEmpty())
        return false;

    // An answer does not say which check it belongs to: it counts for the current user only when every
    // check still waiting is one of theirs.
    const PageUser first = m_pendingChecks.constFirst();
    bool forCurrentUser = true;
    bool oneUser = true;
    for (const PageUser& user : qAsConst(m_pendingChecks)) {
        forCurrentUser = forCurrentUser && isCurrentUser(user);
        oneUser = oneUser && user.valid && user.uid == first.uid && user.name == first.name;
    }
    m_pendingChecks.removeFirst();
    // Checks of several users were waiting: which ones remain is unknown, so none of their answers can be
    // trusted for anyone.
    if (!oneUser) {
        for (PageUser& user : m_pendingChecks)
            user = PageUser();
    }
    return forCurrentUser;
}

void LoginController::onLoginSuccess()
{
    qCInfo(PVO_QR_ATUH) << "Login success";
    if (!takeCheckAnswer()) {
        rejectForChangedUser();
        return;
    }
    apply(T::LoginSucceeded);
}

void LoginController::onLoginFailed()
{
    qCInfo(PVO_QR_ATUH) << "Login failed";
    takeCheckAnswer();
    apply(T::LoginFailed);
}
