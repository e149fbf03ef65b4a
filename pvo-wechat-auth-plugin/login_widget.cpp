// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "login_widget.h"

#include "accessible_factory.h"
#include "constants.h"
#include "desktop_services.h"
#include "hint_label_accessible.h"
#include "http_request.h"
#include "login_widget_accessible.h"
#include "plugin_model.h"
#include "qr_auth_logging.h"
#include "qr_state_frame.h"
#include "web_view.h"
#include "webchannel_client.h"
#include "zconfig_helper.h"
#include "zfont_size_manager.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QFile>
#include <QFutureWatcher>
#include <QHideEvent>
#include <QLabel>
#include <QMap>
#include <QShowEvent>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QtConcurrent>

using namespace QR_AUTH;

namespace {

using namespace DesktopServices;

const QString Unbind = QStringLiteral("unbind");

constexpr int FullConnectivity = 4;
constexpr int StartDelayMs = 1;
constexpr int LoadUrlTimeoutMs = 10000;
constexpr int LoadingPeriodMs = 10000;
constexpr int ReloadAfterFailureMs = 2000;
constexpr int MaxAutomaticReloads = 3;
constexpr int JsErrorDelayMs = 2000;
constexpr int MaxJsErrorReloads = 2;
constexpr int ReloadAfterConnectedMs = 2000;
constexpr int ReadConnectivityAfterWakeMs = 3000;
// A page that hangs after showing its code leaves a dead code on screen; it is
// found by a trivial script its renderer must answer (a cheap asynchronous call).
constexpr int RendererCheckMs = 3000;
// The GUI thread never waits for the system network service; a read that has
// no answer by then counts as one from an absent service.
constexpr int ConnectivityReadTimeoutMs = 1000;

constexpr int TitleSizeType = 5;
constexpr int TipSizeType = 7;
constexpr int LabelWeight = 57;

// Automatic reloads after failed page loads, shared by every login view of the process.
int s_loadRetryTimes = 0;

const QMap<int, HintType> s_authStateToHint = {
    { WebChannelClient::AS_YRAID_UNBIND_WECHAT, HT_YRAID_UNBOUND_WECHAT },
    { WebChannelClient::AS_WECHAT_UNBIND_YRAID, HT_WECHAT_MISMATCH },
    { WebChannelClient::AS_WECHAT_YRAID_DISMATCH_TERMINAL_YRAID, HT_WECHAT_MISMATCH },
    { WebChannelClient::AS_SERVER_ERROR, HT_VERIFY_FAILED },
    { WebChannelClient::AS_UBID_INVALID, HT_YRAID_UNBOUND_LOCAL },
    { WebChannelClient::AS_SESSION_STATE_MISMATCH, HT_VERIFY_FAILED },
    { WebChannelClient::AS_NO_RECHECK_KEY, HT_VERIFY_FAILED },
};

} // namespace

LoginWidget::LoginWidget(QWidget* parent)
    : QWidget(parent)
{
    // Before any child exists, so that each gets its interface from the factory.
    AccessibleFactory::acquire();
    m_httpRequest = new HttpRequest(this);
    m_webChannelClient = new WebChannelClient(this);
    m_qrStateFrame = new QrStateFrame(this);
    m_loadingTimer = new QTimer(this);
    m_loadUrlTimer = new QTimer(this);
    m_jsErrorTimer = new QTimer(this);
    m_reloadAfterConnectedTimer = new QTimer(this);
    m_wakeTimer = new QTimer(this);
    m_rendererCheckTimer = new QTimer(this);

    initUI();
    initConnect();
    initWebchannel();

    setHint(HT_GETTING_QRCODE);

    // Nothing is loaded before the widget is shown; the start waits for this
    // answer if it has not come by then.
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

LoginWidget::~LoginWidget()
{
    AccessibleFactory::release();
}

void LoginWidget::initUI()
{
    m_webView = new WebView(this);
    m_webView->setFixedSize(135, 135);
    m_qrStateFrame->setWebView(m_webView);
    m_qrStateFrame->setFixedSize(145, 145);

    m_titleLabel = new QLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    Zek::Widget::ZFontSizeManager::instance()->bind(m_titleLabel, TitleSizeType, LabelWeight);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setWordWrap(true);

    m_tipLabel = new QLabel(this);
    m_tipLabel->setObjectName(QStringLiteral("tipLabel"));
    Zek::Widget::ZFontSizeManager::instance()->bind(m_tipLabel, TipSizeType, LabelWeight);
    m_tipLabel->setAlignment(Qt::AlignCenter);
    m_tipLabel->setWordWrap(true);

    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setLayout(layout);
    layout->addWidget(m_qrStateFrame, 0, Qt::AlignHCenter);
    layout->addSpacing(10);
    layout->addWidget(m_titleLabel, 0);
    layout->addSpacing(5);
    layout->addWidget(m_tipLabel, 0);
}

void LoginWidget::initConnect()
{
    connect(m_webView, &QWebEngineView::loadStarted, this, [] {
        qCDebug(PVO_QR_ATUH) << "Web page load started";
    });
    connect(m_webView, &QWebEngineView::loadFinished, this, &LoginWidget::onLoadFinished);
    connect(m_webView, &WebView::requestReloadBecouseJsError, this, &LoginWidget::onJsError);
    connect(m_httpRequest, &HttpRequest::loginSuccess, this, &LoginWidget::onLoginSuccess);
    connect(m_httpRequest, &HttpRequest::loginFailed, this, &LoginWidget::onLoginFailed);
    connect(m_webChannelClient, &WebChannelClient::authStateChanged, this, &LoginWidget::onAuthStateChanged);
    connect(m_webChannelClient, &WebChannelClient::notifyQRCodeLoadFinished, this,
            &LoginWidget::onQrcodeLoadFinished);
    connect(m_webChannelClient, &WebChannelClient::notifyqrcodeChanged, m_qrStateFrame,
            &QrStateFrame::onQrcodeChanged);
    connect(m_qrStateFrame, &QrStateFrame::requestReload, this, &LoginWidget::loadQrUrl);
    QDBusConnection::systemBus().connect(
        NetworkManagerService, NetworkManagerPath, PropertiesInterface, PropertiesChangedSignal, this,
        SLOT(onNetworkManagerPropertiesChanged(QString, QVariantMap, QStringList)));
    // NetworkManager before 1.32.
    QDBusConnection::systemBus().connect(NetworkManagerService, NetworkManagerPath, NetworkManagerInterface,
                                         NetworkManagerPropertiesChanged, this,
                                         SLOT(onNetworkPropertiesChanged(QVariantMap)));

    m_loadingTimer->setInterval(LoadingPeriodMs);
    m_loadingTimer->setSingleShot(true);
    connect(m_loadingTimer, &QTimer::timeout, this, &LoginWidget::onLoadingTimeout);

    m_loadUrlTimer->setInterval(LoadUrlTimeoutMs);
    m_loadUrlTimer->setSingleShot(true);
    connect(m_loadUrlTimer, &QTimer::timeout, this, &LoginWidget::onLoadUrlTimeout);

    // One timer each: a burst of script errors, of connectivity changes or of
    // wakes leads to one reaction, never to loads back to back.
    m_jsErrorTimer->setInterval(JsErrorDelayMs);
    m_jsErrorTimer->setSingleShot(true);
    connect(m_jsErrorTimer, &QTimer::timeout, this, &LoginWidget::onJsErrorDelay);
    m_reloadAfterConnectedTimer->setInterval(ReloadAfterConnectedMs);
    m_reloadAfterConnectedTimer->setSingleShot(true);
    connect(m_reloadAfterConnectedTimer, &QTimer::timeout, this, [this] {
        qCInfo(PVO_QR_ATUH) << "Delay load url after network connected, current network connectivity:"
                            << m_connectivity;
        if (m_connectivity == FullConnectivity)
            loadQrUrl();
    });
    m_wakeTimer->setInterval(ReadConnectivityAfterWakeMs);
    m_wakeTimer->setSingleShot(true);
    connect(m_wakeTimer, &QTimer::timeout, this, [this] {
        // An unreadable property reads as 0.
        readConnectivity([this](bool valid, int connectivity, bool fresh) {
            if (fresh)
                onConnectivityChanged(valid ? connectivity : 0);
        });
    });
    connect(m_qrStateFrame, &QrStateFrame::snapshotFailed, this, &LoginWidget::onSnapshotFailed);
    m_rendererCheckTimer->setInterval(RendererCheckMs);
    connect(m_rendererCheckTimer, &QTimer::timeout, m_webView, &WebView::endRendererIfHung);

    QDBusConnection::systemBus().connect(LogindService, LogindPath, LogindManagerInterface,
                                         LogindPrepareForSleep, this, SLOT(onPrepareForSleep(bool)));

    connect(m_webView, &WebView::renderProcessTerminated, this, &LoginWidget::onRenderProcessTerminated);
}

void LoginWidget::initWebchannel()
{
    QString source;
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (file.open(QIODevice::ReadOnly)) {
        source = QString::fromUtf8(file.readAll());
        file.close();
    }

    QWebEngineScript script;
    script.setName(QStringLiteral("qwebchannel.js"));
    script.setSourceCode(source);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(false);
    QWebEngineProfile::defaultProfile()->scripts()->insert(script);

    auto* channel = new QWebChannel(this);
    channel->registerObject(QStringLiteral("client"), m_webChannelClient);
    // The view also gives every page the script of its own, which a renderer
    // that replaces a terminated one still runs.
    m_webView->setWebChannel(channel, script);
}

void LoginWidget::setHint(HintType type)
{
    qCInfo(PVO_QR_ATUH) << "Set hint:" << int(type);

    const QMap<int, QPair<QString, QString>> hints = {
        { HT_NONE, { QString(), QString() } },
        { HT_AUTH_SUCCESS, { tr("Authentication Success"), QString() } },
        { HT_GETTING_QRCODE, { tr("Getting QR code now"), QString() } },
        { HT_SCAN_QRCODE, { tr("Login with WeChat"), QString() } },
        { HT_NETWORK_FAILURE,
          { tr("Network Connection Failure"),
            tr("Please check the network connection status, or use other ways to log in") } },
        { HT_SERVER_ABNORMAL, { tr("Server access is abnormal, please refresh and try again"), QString() } },
        { HT_QRCODE_FAILED, { tr("Failed to get QR code, please refresh and try again"), QString() } },
        { HT_YRAID_UNBOUND_LOCAL, { tr("YRA ID is not bound to the local account"), QString() } },
        { HT_YRAID_UNBOUND_WECHAT, { tr("YRA ID is not bound to WeChat"), QString() } },
        { HT_WECHAT_MISMATCH, { tr("Verification failed, WeChat does not match"), QString() } },
        { HT_VERIFY_FAILED, { tr("Verification failed, please refresh and try again"), QString() } },
    };

    updateQrStateFrame(type);
    setHint(hints.value(type, hints.value(HT_NONE)));
}

void LoginWidget::setHint(const QPair<QString, QString>& hint)
{
    const QString previousTitle = m_titleLabel->text();
    const QString previousTip = m_tipLabel->text();
    m_titleLabel->setText(hint.first);
    m_tipLabel->setText(hint.second);
    m_tipLabel->setVisible(!hint.second.isEmpty());
    updateAccessibility(previousTitle, previousTip);
}

void LoginWidget::updateAccessibility(const QString& previousTitle, const QString& previousTip)
{
    // What a screen reader reads of the hint: the view is described by both
    // lines, the QR area by the title.
    const QString title = m_titleLabel->text();
    const QString tip = m_tipLabel->text();
    setAccessibleDescription(tip.isEmpty() ? title : title + QLatin1Char('\n') + tip);
    m_qrStateFrame->setAccessibleDescription(title);
    HintLabelAccessible::notifyTextChanged(m_titleLabel, previousTitle);
    HintLabelAccessible::notifyTextChanged(m_tipLabel, previousTip);

    const bool busy = LoginWidgetAccessible::isBusy(this);
    if (busy != m_accessibleBusy) {
        m_accessibleBusy = busy;
        QAccessible::State changed;
        changed.busy = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void LoginWidget::updateQrStateFrame(HintType type)
{
    m_qrStateFrame->setState(type);
    // Only a code on screen is checked: a load has its own time-out, and an
    // error hint or an outcome keeps no page that matters.
    if (type == HT_SCAN_QRCODE) {
        if (!m_rendererCheckTimer->isActive())
            m_rendererCheckTimer->start();
    } else {
        m_rendererCheckTimer->stop();
    }
}

void LoginWidget::showWebView()
{
    setHint(HT_SCAN_QRCODE);
}

void LoginWidget::showLoadingView()
{
    setHint(HT_GETTING_QRCODE);
    m_loadingTimer->start();
}

void LoginWidget::showNetworkErrorView()
{
    // A running loading period still waits for the network.
    if (m_qrStateFrame->state() == HT_GETTING_QRCODE && m_loadingTimer->isActive())
        return;
    setHint(HT_NETWORK_FAILURE);
}

void LoginWidget::showEvent(QShowEvent* event)
{
    QTimer::singleShot(StartDelayMs, this, [this] {
        if (m_startupReadPending) {
            m_startWaitsForConnectivity = true;
            return;
        }
        startAfterShow();
    });
    QWidget::showEvent(event);
}

void LoginWidget::startAfterShow()
{
    // Logged once the value it goes by is known: the first read may still have
    // been under way when the widget was shown.
    qCInfo(PVO_QR_ATUH) << "Network connectivity:" << m_connectivity;
    if (m_connectivity == FullConnectivity)
        loadQrUrl();
    else
        showLoadingView();
}

void LoginWidget::readConnectivity(const std::function<void(bool, int, bool)>& done)
{
    // A read answers for the moment it was sent: a value stored after that
    // (a change signal, sleep, a later read) is newer and wins.
    const quint64 version = ++m_connectivityVersion;
    QDBusMessage message = QDBusMessage::createMethodCall(SystemNetworkService, SystemNetworkPath,
                                                          PropertiesInterface, PropertiesGetMethod);
    message << SystemNetworkInterface << ConnectivityProperty;
    const QDBusPendingCall call = QDBusConnection::systemBus().asyncCall(message, ConnectivityReadTimeoutMs);
    auto* watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, version, done] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        const bool fresh = version == m_connectivityVersion;
        if (reply.type() == QDBusMessage::ErrorMessage) {
            const QDBusError error(reply);
            // Absent or not answering: as an invalid interface. Any other error
            // is a failed read, which reads as 0.
            const bool absent = error.type() == QDBusError::ServiceUnknown
                || error.type() == QDBusError::Disconnected || error.type() == QDBusError::NoReply
                || error.type() == QDBusError::Timeout || error.type() == QDBusError::TimedOut
                || error.name() == NameHasNoOwnerError;
            done(!absent, 0, fresh);
            return;
        }
        const QVariant value = reply.arguments().isEmpty()
            ? QVariant()
            : reply.arguments().constFirst().value<QDBusVariant>().variant();
        done(true, value.toInt(), fresh);
    });
}

void LoginWidget::storeConnectivity(int connectivity)
{
    m_connectivity = connectivity;
    ++m_connectivityVersion;
}

void LoginWidget::hideEvent(QHideEvent* event)
{
    setHint(HT_GETTING_QRCODE);
    QWidget::hideEvent(event);
}

void LoginWidget::loadQrUrl()
{
    setHint(HT_GETTING_QRCODE);
    qCInfo(PVO_QR_ATUH) << "Going to load qrcode url";
    if (m_loadState == LS_LOADING) {
        qCInfo(PVO_QR_ATUH) << "Qrcode url is loading, do nothing";
        return;
    }

    // The page on screen is replaced: until the new one is loaded, what it
    // reports is not the new page's, and its load time-out no longer counts.
    m_awaitingPageLoad = true;
    m_loadUrlTimer->stop();
    m_qrStateFrame->cancelSnapshot();
    m_loadElapsedTimer.start();
    m_loadState = LS_LOADING;

    // The binding id is looked up for the user who is current now; the page
    // loaded with it belongs to that user.
    const PluginModel& model = PluginModel::ref();
    const uid_t uid = model.uid;
    const QString userName = model.currentUser;
    const QFuture<QString> future = QtConcurrent::run(&WebChannelClient::getUBID, uid);
    // The watcher goes with this widget when the lookup outlives it; the lookup
    // itself needs nothing of the widget.
    auto* watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher, uid, userName] {
        qCInfo(PVO_QR_ATUH) << "Get ubid finished";
        watcher->deleteLater();
        onUbidFinished(watcher->result(), uid, userName);
    });
    watcher->setFuture(future);
}

void LoginWidget::onUbidFinished(const QString& ubid, uid_t uid, const QString& userName)
{
    if (ubid.isEmpty()) {
        m_loadState = LS_FAILED;
        setHint(m_connectivity == FullConnectivity ? HT_QRCODE_FAILED : HT_NETWORK_FAILURE);
        return;
    }
    if (ubid == Unbind) {
        m_loadState = LS_FAILED;
        setHint(HT_YRAID_UNBOUND_LOCAL);
        return;
    }

    const QString sessionState = m_webChannelClient->refreshSessionState();
    m_pageUser = PageUser { true, uid, userName, sessionState };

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
        m_loadState = LS_FAILED;
        setHint(HT_SERVER_ABNORMAL);
        return;
    }
    m_loadUrlTimer->start();

    // A new page: its own reports and script errors count from here, and a
    // reaction to the replaced page's error has nothing left to reload.
    ++m_loadCycle;
    m_awaitingPageLoad = false;
    m_jsErrorsGivenUp = false;
    m_jsErrorTimer->stop();
    m_qrStateFrame->cancelSnapshot();

    // The binding id comes from outside: its reserved characters must not change
    // the query. Letters, digits and "-._~" pass unchanged.
    const QString address = baseUrl + QLatin1String("?state=") + sessionState + QLatin1String("&ubid=")
        + QString::fromLatin1(QUrl::toPercentEncoding(ubid));
    qCInfo(PVO_QR_ATUH) << "Load url:" << address;
    m_webView->clearCookie();
    m_webView->loadQrPage(QUrl(address, QUrl::TolerantMode));
}

void LoginWidget::onLoadFinished(bool ok)
{
    if (ok) {
        qCInfo(PVO_QR_ATUH) << "Load url successful";
        s_loadRetryTimes = 0;
        return;
    }

    qCWarning(PVO_QR_ATUH) << "Load url failed, retry times:" << s_loadRetryTimes;
    if (!takeAutomaticReload())
        return;
    QTimer::singleShot(ReloadAfterFailureMs, m_webView, &WebView::reloadQrPage);
}

bool LoginWidget::takeAutomaticReload()
{
    if (s_loadRetryTimes >= MaxAutomaticReloads || m_rendererTerminations > MaxAutomaticReloads) {
        qCWarning(PVO_QR_ATUH) << "Finally load url failed, show error hint";
        setHint(HT_SERVER_ABNORMAL);
        m_loadState = LS_FAILED;
        s_loadRetryTimes = 1;
        m_rendererTerminations = 0;
        return false;
    }
    ++s_loadRetryTimes;
    return true;
}

void LoginWidget::onRenderProcessTerminated()
{
    // Only a page that is being loaded or shows its code matters; an outcome or
    // an error hint stays, and its refresh loads the page anew.
    const HintType current = m_qrStateFrame->state();
    if (current != HT_GETTING_QRCODE && current != HT_SCAN_QRCODE)
        return;
    ++m_rendererTerminations;

    // A page load under way fails with its renderer, and the failed load's own
    // handling counts and reloads it.
    if (m_webView->isLoadingPage()) {
        setHint(HT_GETTING_QRCODE);
        return;
    }

    // The dead page's code must not stay on screen. A terminated renderer counts
    // as a failed load.
    m_loadUrlTimer->stop();
    if (m_loadState != LS_LOADING)
        m_loadState = LS_FAILED;
    if (!takeAutomaticReload())
        return;
    setHint(HT_GETTING_QRCODE);
    if (m_connectivity != FullConnectivity) {
        showNetworkErrorView();
        return;
    }
    QTimer::singleShot(ReloadAfterFailureMs, this, [this] {
        // A load begun since (a refresh, the network) already brings a new renderer.
        if (!m_webView->isRenderProcessGone())
            return;
        qCInfo(PVO_QR_ATUH) << "Load url again after the render process terminated";
        if (m_loadState == LS_LOADING)
            m_loadState = LS_FAILED;
        loadQrUrl();
    });
}

void LoginWidget::onJsError()
{
    // The page that is being replaced, or one whose errors were given up on:
    // its errors are only logged (by the page), they start nothing.
    if (m_awaitingPageLoad || m_jsErrorsGivenUp)
        return;

    m_jsErrorReload = true;
    m_jsErrorCycle = m_loadCycle;
    m_loadState = LS_FAILED;
    // One reaction per page, however many errors it writes meanwhile.
    if (m_jsErrorTimer->isActive())
        return;
    qCWarning(PVO_QR_ATUH) << "Request reloading page, because occur js error";
    m_jsErrorTimer->start();
}

void LoginWidget::onJsErrorDelay()
{
    qCInfo(PVO_QR_ATUH) << "Delay load url after js error, current network connectivity:" << m_connectivity;
    const int retried = m_jsErrorRetryCount++;
    if (retried >= MaxJsErrorReloads) {
        setHint(m_connectivity == FullConnectivity ? HT_SERVER_ABNORMAL : HT_NETWORK_FAILURE);
        m_jsErrorRetryCount = 0;
        // The page stays as it is: its further errors reload nothing.
        m_jsErrorsGivenUp = true;
    } else if (m_connectivity == FullConnectivity) {
        loadQrUrl();
    }
}

void LoginWidget::onSnapshotFailed()
{
    // A blank is never shown as the code to scan.
    if (m_qrStateFrame->state() != HT_SCAN_QRCODE)
        return;
    qCWarning(PVO_QR_ATUH) << "QR code snapshot stayed blank, show error hint";
    m_loadState = LS_FAILED;
    setHint(HT_QRCODE_FAILED);
}

void LoginWidget::onQrcodeLoadFinished()
{
    qCInfo(PVO_QR_ATUH) << "QRCode load finished, elapsed time: " << m_loadElapsedTimer.elapsed() << "ms";
    if (m_awaitingPageLoad) {
        qCInfo(PVO_QR_ATUH) << "The report is from the page being replaced, ignore it";
        return;
    }

    if (m_jsErrorReload) {
        m_jsErrorReload = false;
        if (m_jsErrorCycle == m_loadCycle) {
            // The page that erred reports in: its QR code is not shown, and the
            // load time-out keeps running in case no reload follows.
            m_loadState = LS_LOADED;
            return;
        }
        // A page loaded after the error: show its code, but it was loaded
        // because of a script error, so the error count goes on.
        m_loadUrlTimer->stop();
        m_rendererTerminations = 0;
        if (m_loadState == LS_LOADING)
            showWebView();
        m_loadState = LS_LOADED;
        return;
    }

    m_loadUrlTimer->stop();
    m_rendererTerminations = 0;
    if (m_loadState == LS_LOADING)
        showWebView();
    m_loadState = LS_LOADED;
    m_jsErrorRetryCount = 0;
}

bool LoginWidget::isCurrentUser(const PageUser& user)
{
    const PluginModel& model = PluginModel::ref();
    return user.valid && user.uid == model.uid && user.name == model.currentUser;
}

void LoginWidget::rejectForChangedUser()
{
    qCWarning(PVO_QR_ATUH) << "The QR code was loaded for another user, ignore this login";
    m_loadState = LS_IDLE;
    setHint(HT_VERIFY_FAILED);
}

void LoginWidget::onAuthStateChanged(int authState, const QString& key)
{
    qCInfo(PVO_QR_ATUH) << "Authentication state changed:" << authState;

    if (authState == WebChannelClient::AS_SUCCESSFUL) {
        // The page was loaded with the binding id of the user current at that
        // time; a scan of it must not log in anyone else.
        if (!isCurrentUser(m_pageUser)) {
            rejectForChangedUser();
            return;
        }
        m_pendingChecks.append(m_pageUser);
        m_httpRequest->checkAuthResult(m_webChannelClient->sessionState(), key);
        return;
    }

    if (m_loadState == LS_LOADING)
        m_loadState = LS_FAILED;
    setHint(s_authStateToHint.value(authState, HT_VERIFY_FAILED));
}

bool LoginWidget::takeCheckAnswer()
{
    if (m_pendingChecks.isEmpty())
        return false;

    // An answer does not say which check it belongs to: it counts for the
    // current user only when every check still waiting is one of theirs.
    const PageUser first = m_pendingChecks.constFirst();
    bool forCurrentUser = true;
    bool oneUser = true;
    for (const PageUser& user : qAsConst(m_pendingChecks)) {
        forCurrentUser = forCurrentUser && isCurrentUser(user);
        oneUser = oneUser && user.valid && user.uid == first.uid && user.name == first.name;
    }
    m_pendingChecks.removeFirst();
    // Checks of several users were waiting: which ones remain is unknown, so
    // none of their answers can be trusted for anyone.
    if (!oneUser) {
        for (PageUser& user : m_pendingChecks)
            user = PageUser();
    }
    return forCurrentUser;
}

void LoginWidget::onLoginSuccess()
{
    qCInfo(PVO_QR_ATUH) << "Login success";
    if (!takeCheckAnswer()) {
        rejectForChangedUser();
        return;
    }

    setHint(HT_AUTH_SUCCESS);
    m_loadState = LS_IDLE;
    emit authFinished(true);
}

void LoginWidget::onLoginFailed()
{
    qCInfo(PVO_QR_ATUH) << "Login failed";
    takeCheckAnswer();
    m_loadState = LS_IDLE;
    setHint(HT_VERIFY_FAILED);
}

void LoginWidget::onLoadUrlTimeout()
{
    // A page that never reported may hang its renderer, which later loads would
    // go to.
    m_webView->endRendererIfHung();
    const HintType current = m_qrStateFrame->state();
    qCInfo(PVO_QR_ATUH) << "Load url timeout, curren hint type:" << int(current);
    m_loadState = LS_FAILED;
    if (current != HT_GETTING_QRCODE)
        return;
    // The flow ends here; the user's refresh starts anew.
    m_rendererTerminations = 0;
    if (m_connectivity == FullConnectivity)
        setHint(HT_SERVER_ABNORMAL);
    else
        showNetworkErrorView();
}

void LoginWidget::onLoadingTimeout()
{
    readConnectivity([this](bool valid, int connectivity, bool fresh) {
        if (valid && fresh)
            storeConnectivity(connectivity);
        onLoadingPeriodRead();
    });
}

void LoginWidget::onLoadingPeriodRead()
{
    const HintType current = m_qrStateFrame->state();
    qCInfo(PVO_QR_ATUH) << "Loading timeout, curren hint type:" << int(current)
                        << ", network connectivity:" << m_connectivity;
    if (current != HT_GETTING_QRCODE)
        return;
    if (m_connectivity == FullConnectivity)
        loadQrUrl();
    else
        showNetworkErrorView();
}

void LoginWidget::onNetworkPropertiesChanged(QVariantMap properties)
{
    const auto it = properties.constFind(QLatin1String(ConnectivityProperty));
    if (it != properties.constEnd())
        takeNetworkManagerConnectivity(it->toInt());
}

void LoginWidget::onNetworkManagerPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                                    const QStringList& invalidated)
{
    if (interface != NetworkManagerInterface)
        return;
    const auto it = changed.constFind(QLatin1String(ConnectivityProperty));
    if (it != changed.constEnd())
        takeNetworkManagerConnectivity(it->toInt());
    else if (invalidated.contains(QLatin1String(ConnectivityProperty)))
        readNetworkManagerConnectivity();
}

void LoginWidget::takeNetworkManagerConnectivity(int connectivity)
{
    ++m_networkManagerVersion;
    if (connectivity == m_networkManagerConnectivity)
        return;
    m_networkManagerConnectivity = connectivity;
    onConnectivityChanged(connectivity);
}

void LoginWidget::readNetworkManagerConnectivity()
{
    // One read at a time: invalidations while it waits read once more after its answer.
    if (m_networkManagerReadPending) {
        m_networkManagerReadAgain = true;
        return;
    }
    m_networkManagerReadPending = true;
    const quint64 version = ++m_networkManagerVersion;
    QDBusMessage message = QDBusMessage::createMethodCall(NetworkManagerService, NetworkManagerPath,
                                                          PropertiesInterface, PropertiesGetMethod);
    message << NetworkManagerInterface << ConnectivityProperty;
    const QDBusPendingCall call = QDBusConnection::systemBus().asyncCall(message, ConnectivityReadTimeoutMs);
    auto* watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, version] {
        watcher->deleteLater();
        m_networkManagerReadPending = false;
        const QDBusMessage reply = watcher->reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            qCWarning(PVO_QR_ATUH) << "Read NetworkManager connectivity failed:" << reply.errorMessage();
        } else if (version == m_networkManagerVersion) {
            // Else a value that came meanwhile is newer than this answer.
            takeNetworkManagerConnectivity(
                reply.arguments().constFirst().value<QDBusVariant>().variant().toInt());
        }
        if (m_networkManagerReadAgain) {
            m_networkManagerReadAgain = false;
            readNetworkManagerConnectivity();
        }
    });
}

void LoginWidget::onConnectivityChanged(int connectivity)
{
    qCInfo(PVO_QR_ATUH) << "Connectivity changed, " << m_connectivity << " --> " << connectivity;
    if (connectivity == m_connectivity)
        return;

    const int previous = m_connectivity;
    storeConnectivity(connectivity);
    if (previous == FullConnectivity) {
        setHint(HT_NETWORK_FAILURE);
    } else if (connectivity == FullConnectivity && isVisible()) {
        setHint(HT_GETTING_QRCODE);
        // Counted from the last change of a burst.
        m_reloadAfterConnectedTimer->start();
    }
}

void LoginWidget::onPrepareForSleep(bool sleep)
{
    qCInfo(PVO_QR_ATUH) << "System prepare for sleep:" << sleep;
    if (sleep) {
        // Forced down, so that waking with the network takes the reconnect path; NetworkManager's
        // next value counts, whatever it said before.
        storeConnectivity(0);
        m_networkManagerConnectivity = -1;
        return;
    }
    m_wakeTimer->start();
}

void LoginWidget::onLanguageChanged()
{
    setHint(m_qrStateFrame->state());
}
