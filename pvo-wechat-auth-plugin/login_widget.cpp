#include "login_widget.h"

#include "constants.h"
#include "http_request.h"
#include "plugin_model.h"
#include "qr_auth_logging.h"
#include "qr_state_frame.h"
#include "web_view.h"
#include "webchannel_client.h"
#include "zconfig_helper.h"
#include "zfont_size_manager.h"

#include <QDBusConnection>
#include <QDBusInterface>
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

const QString SystemNetworkService = QStringLiteral("org.orvane.service.SystemNetwork");
const QString SystemNetworkPath = QStringLiteral("/org/orvane/service/SystemNetwork");
const QString SystemNetworkInterface = QStringLiteral("org.orvane.service.SystemNetwork");
const QString NetworkManagerService = QStringLiteral("org.freedesktop.NetworkManager");
const QString NetworkManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString NetworkManagerInterface = QStringLiteral("org.freedesktop.NetworkManager");
const QString LogindService = QStringLiteral("org.freedesktop.login1");
const QString LogindPath = QStringLiteral("/org/freedesktop/login1");
const QString LogindInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString ConnectivityProperty = QStringLiteral("Connectivity");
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
    m_httpRequest = new HttpRequest(this);
    m_webChannelClient = new WebChannelClient(this);
    m_qrStateFrame = new QrStateFrame(this);
    m_systemNetworkInter = new QDBusInterface(SystemNetworkService, SystemNetworkPath, SystemNetworkInterface,
                                              QDBusConnection::systemBus(), this);
    m_connectivity = 0;
    m_loadState = LS_IDLE;
    m_loadingTimer = new QTimer(this);
    m_loadUrlTimer = new QTimer(this);
    m_jsErrorReload = false;
    m_jsErrorRetryCount = 0;

    initUI();
    initConnect();
    initWebchannel();

    setHint(HT_GETTING_QRCODE);

    if (m_systemNetworkInter->isValid())
        m_connectivity = m_systemNetworkInter->property("Connectivity").toInt();
    else
        qCWarning(PVO_QR_ATUH) << "System network dbus is invalid";
}

LoginWidget::~LoginWidget() = default;

void LoginWidget::initUI()
{
    m_webView = new WebView(this);
    m_webView->setFixedSize(135, 135);
    m_qrStateFrame->setWebView(m_webView);
    m_qrStateFrame->setFixedSize(145, 145);

    m_titleLabel = new QLabel(this);
    Zek::Widget::ZFontSizeManager::instance()->bind(m_titleLabel, TitleSizeType, LabelWeight);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setWordWrap(true);

    m_tipLabel = new QLabel(this);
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
    connect(m_webView, &QWebEngineView::loadFinished, this, [this](bool ok) {
        onLoadFinished(ok);
    });
    connect(m_webView, &WebView::requestReloadBecouseJsError, this, [this] {
        onJsError();
    });
    connect(m_httpRequest, &HttpRequest::loginSuccess, this, [this] {
        onLoginSuccess();
    });
    connect(m_httpRequest, &HttpRequest::loginFailed, this, [this](int) {
        onLoginFailed();
    });
    connect(m_webChannelClient, &WebChannelClient::authStateChanged, this,
            [this](int authState, const QString& key) {
                onAuthStateChanged(authState, key);
            });
    connect(m_webChannelClient, &WebChannelClient::notifyQRCodeLoadFinished, this, [this] {
        onQrcodeLoadFinished();
    });
    connect(m_webChannelClient, &WebChannelClient::notifyqrcodeChanged, m_qrStateFrame,
            &QrStateFrame::onQrcodeChanged);
    connect(m_qrStateFrame, &QrStateFrame::requestReload, this, &LoginWidget::loadQrUrl);
    QDBusConnection::systemBus().connect(NetworkManagerService, NetworkManagerPath, NetworkManagerInterface,
                                         QStringLiteral("PropertiesChanged"), this,
                                         SLOT(onNetworkPropertiesChanged(QVariantMap)));

    m_loadingTimer->setInterval(LoadingPeriodMs);
    m_loadingTimer->setSingleShot(true);
    connect(m_loadingTimer, &QTimer::timeout, this, [this] {
        onLoadingTimeout();
    });

    m_loadUrlTimer->setInterval(LoadUrlTimeoutMs);
    m_loadUrlTimer->setSingleShot(true);
    connect(m_loadUrlTimer, &QTimer::timeout, this, [this] {
        onLoadUrlTimeout();
    });

    QDBusConnection::systemBus().connect(LogindService, LogindPath, LogindInterface,
                                         QStringLiteral("PrepareForSleep"), this,
                                         SLOT(onPrepareForSleep(bool)));

    connect(m_webView, &WebView::renderProcessTerminated, this, [this] {
        onRenderProcessTerminated();
    });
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
    m_titleLabel->setText(hint.first);
    m_tipLabel->setText(hint.second);
    m_tipLabel->setVisible(!hint.second.isEmpty());
}

void LoginWidget::updateQrStateFrame(HintType type)
{
    m_qrStateFrame->setState(type);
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
    qCInfo(PVO_QR_ATUH) << "Network connectivity:" << m_connectivity;
    QTimer::singleShot(StartDelayMs, this, [this] {
        if (m_connectivity == FullConnectivity)
            loadQrUrl();
        else
            showLoadingView();
    });
    QWidget::showEvent(event);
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

    ++m_loadCycle;
    m_loadElapsedTimer.start();
    m_loadState = LS_LOADING;

    // The binding id is looked up for the user who is current now; the page
    // loaded with it belongs to that user.
    const PluginModel& model = PluginModel::ref();
    const uid_t uid = model.uid;
    const QString userName = model.currentUser;
    const QFuture<QString> future = QtConcurrent::run(&WebChannelClient::lookUpUbid, uid);
    auto* watcher = new QFutureWatcher<QString>;
    connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher, uid, userName] {
        qCInfo(PVO_QR_ATUH) << "Get ubid finished";
        watcher->deleteLater();
        onUbidFinished(watcher->result(), uid, userName);
    });
    // The handler above goes with this widget; the watcher, which has no
    // parent, must still go when a lookup ends after the widget.
    connect(watcher, &QFutureWatcher<QString>::finished, watcher, &QObject::deleteLater);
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
    if (s_loadRetryTimes >= MaxAutomaticReloads) {
        qCWarning(PVO_QR_ATUH) << "Finally load url failed, show error hint";
        setHint(HT_SERVER_ABNORMAL);
        m_loadState = LS_FAILED;
        s_loadRetryTimes = 1;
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
    qCWarning(PVO_QR_ATUH) << "Request reloading page, because occur js error";
    m_jsErrorReload = true;
    m_jsErrorCycle = m_loadCycle;
    m_loadState = LS_FAILED;

    QTimer::singleShot(JsErrorDelayMs, this, [this] {
        qCInfo(PVO_QR_ATUH) << "Delay load url after js error, current network connectivity:"
                            << m_connectivity;
        const int retried = m_jsErrorRetryCount++;
        if (retried >= MaxJsErrorReloads) {
            setHint(m_connectivity == FullConnectivity ? HT_SERVER_ABNORMAL : HT_NETWORK_FAILURE);
            m_jsErrorRetryCount = 0;
        } else if (m_connectivity == FullConnectivity) {
            loadQrUrl();
        }
    });
}

void LoginWidget::onQrcodeLoadFinished()
{
    qCInfo(PVO_QR_ATUH) << "QRCode load finished, elapsed time: " << m_loadElapsedTimer.elapsed() << "ms";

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
        if (m_loadState == LS_LOADING)
            showWebView();
        m_loadState = LS_LOADED;
        return;
    }

    m_loadUrlTimer->stop();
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
    if (m_connectivity == FullConnectivity)
        setHint(HT_SERVER_ABNORMAL);
    else
        showNetworkErrorView();
}

void LoginWidget::onLoadingTimeout()
{
    if (m_systemNetworkInter->isValid())
        m_connectivity = m_systemNetworkInter->property("Connectivity").toInt();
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
    const auto it = properties.constFind(ConnectivityProperty);
    if (it != properties.constEnd())
        onConnectivityChanged(it->toInt());
}

void LoginWidget::onConnectivityChanged(int connectivity)
{
    qCInfo(PVO_QR_ATUH) << "Connectivity changed, " << m_connectivity << " --> " << connectivity;
    if (connectivity == m_connectivity)
        return;

    const int previous = m_connectivity;
    m_connectivity = connectivity;
    if (previous == FullConnectivity) {
        setHint(HT_NETWORK_FAILURE);
    } else if (connectivity == FullConnectivity && isVisible()) {
        setHint(HT_GETTING_QRCODE);
        QTimer::singleShot(ReloadAfterConnectedMs, this, [this] {
            qCInfo(PVO_QR_ATUH) << "Delay load url after network connected, current network connectivity:"
                                << m_connectivity;
            if (m_connectivity == FullConnectivity)
                loadQrUrl();
        });
    }
}

void LoginWidget::onPrepareForSleep(bool sleep)
{
    qCInfo(PVO_QR_ATUH) << "System prepare for sleep:" << sleep;
    if (sleep) {
        // Forced down, so that waking with the network takes the reconnect path.
        m_connectivity = 0;
        return;
    }
    QTimer::singleShot(ReadConnectivityAfterWakeMs, this, [this] {
        onConnectivityChanged(m_systemNetworkInter->property("Connectivity").toInt());
    });
}

void LoginWidget::onLanguageChanged()
{
    setHint(m_qrStateFrame->state());
}
