// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "login_widget.h"

#include "accessible_factory.h"
#include "connectivity_watcher.h"
#include "hint_label_accessible.h"
#include "http_request.h"
#include "login_controller.h"
#include "login_widget_accessible.h"
#include "qr_auth_logging.h"
#include "qr_state_frame.h"
#include "renderer_watchdog.h"
#include "web_view.h"
#include "webchannel_client.h"
#include "zfont_size_manager.h"

#include <QAccessible>
#include <QFile>
#include <QHideEvent>
#include <QLabel>
#include <QMap>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineScript>

using namespace QR_AUTH;

namespace {

// Builds the login view and wires its parts together; the decisions are left to the controller.
// News from the page, the web channel client, the frame and the connectivity watcher goes to the
// controller, and its signals come back as hints, page loads and reloads. A hint takes one path:
// setHint() hands the type to the QR frame, sets the two labels and then tells assistive
// technology what changed. The view keeps no hint of its own: the language change and the busy
// test read the frame's state back.
constexpr int TitleSizeType = 5;
constexpr int TipSizeType = 7;
constexpr int LabelWeight = 57;

} // namespace

// The controller takes two of the helpers, so they are made before it. initUI() has to run before
// the other two init methods, which use m_webView and would otherwise meet a null pointer.
LoginWidget::LoginWidget(QWidget* parent)
    : QWidget(parent)
{
    // Before any child exists, so that each gets its interface from the factory.
    AccessibleFactory::acquire();
    m_httpRequest = new HttpRequest(this);
    m_webChannelClient = new WebChannelClient(this);
    // Has to stay a direct child of this widget: LoginWidgetAccessible::isBusy() looks for the
    // frame among the direct children only.
    m_qrStateFrame = new QrStateFrame(this);
    m_controller = new LoginController(m_webChannelClient, m_httpRequest, this);

    initUI();
    initConnect();
    initWebchannel();

    // Last, so that signals the controller sends from here on have their receivers; one sent
    // before initConnect() would be lost.
    m_controller->start();
}

LoginWidget::~LoginWidget()
{
    // Pairs with the acquire() in the constructor. The child widgets still exist here, as
    // QWidget's destructor deletes them after this body.
    AccessibleFactory::release();
}

void LoginWidget::initUI()
{
    m_webView = new WebView(this);
    m_webView->setFixedSize(135, 135);
    // The web view is not added to the layout; its place is left to the frame, which at 145 by 145
    // is 10 pixels larger each way than the view's 135 by 135.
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
    // Only the frame gets an alignment, as its size is fixed; the labels take the full width, over
    // which their text wraps and is centred.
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
    connect(m_webView, &QWebEngineView::loadFinished, m_controller, &LoginController::onPageLoadFinished);
    connect(m_webView, &WebView::scriptError, m_controller, &LoginController::onScriptError);
    connect(m_webView, &WebView::renderProcessTerminated, m_controller,
            &LoginController::onRendererTerminated);
    connect(m_webChannelClient, &WebChannelClient::notifyqrcodeChanged, m_qrStateFrame,
            &QrStateFrame::onQrcodeChanged);
    // The report names no page: the one on screen when it comes is asked.
    connect(m_webChannelClient, &WebChannelClient::notifyQRCodeLoadFinished, m_controller, [this] {
        m_controller->onQrcodeLoadFinished(m_webView->url());
    });
    connect(m_qrStateFrame, &QrStateFrame::requestReload, this, &LoginWidget::loadQrUrl);
    connect(m_qrStateFrame, &QrStateFrame::snapshotFailed, m_controller, &LoginController::onSnapshotFailed);

    // setHint() is overloaded, so the cast has to pick the HintType version.
    connect(m_controller, &LoginController::hintChanged, this,
            static_cast<void (LoginWidget::*)(HintType)>(&LoginWidget::setHint));
    connect(m_controller, &LoginController::authFinished, this, &LoginWidget::authFinished);
    connect(m_controller, &LoginController::loadPageRequested, m_webView,
            [this](const QUrl& url, quint64 cycle, bool renewProfile) {
                // The order counts: a renewed profile has to be in place before the cookies are
                // cleared, and both come before the load, so that the page starts from what these
                // steps leave. A reload skips them and goes straight to the view.
                if (renewProfile)
                    m_webView->renewProfile();
                m_webView->clearCookie();
                m_webView->loadQrPage(url, cycle);
            });
    connect(m_controller, &LoginController::reloadPageRequested, m_webView, &WebView::reloadQrPage);
    connect(m_controller, &LoginController::snapshotCancelRequested, m_qrStateFrame,
            &QrStateFrame::cancelSnapshot);

    ConnectivityWatcher* watcher = m_controller->connectivityWatcher();
    connect(watcher, &ConnectivityWatcher::connectivityChanged, this, &LoginWidget::onConnectivityChanged);
    connect(watcher, &ConnectivityWatcher::sleeping, this, [this] {
        onPrepareForSleep(true);
    });
    connect(watcher, &ConnectivityWatcher::woke, this, [this] {
        onPrepareForSleep(false);
    });

    // Whatever the flow's state, a renderer that hangs is ended, and the flow takes its death from there.
    m_rendererWatchdog = new RendererWatchdog(m_webView, this);
    m_rendererWatchdog->start();
}

void LoginWidget::initWebchannel()
{
    QString source;
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    // If the resource cannot be opened, the source stays empty and the set-up goes on with it.
    if (file.open(QIODevice::ReadOnly)) {
        source = QString::fromUtf8(file.readAll());
        file.close();
    }

    QWebEngineScript script;
    script.setName(QStringLiteral("qwebchannel.js"));
    script.setSourceCode(source);
    // The page's own scripts run in the main world too and can use what this script defines; in
    // another world it would be hidden from them.
    script.setWorldId(QWebEngineScript::MainWorld);
    // Runs before the page's own scripts, which may need QWebChannel as soon as they start.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(false);

    auto* channel = new QWebChannel(this);
    // The page reaches the object under this name, so a change here has to be matched there. It is
    // registered before the view gets the channel, since a page that has already set up its side
    // does not learn of objects added later.
    channel->registerObject(QStringLiteral("client"), m_webChannelClient);
    // Only in the page's own script collection, once: the profile's is shared by every view of the
    // process, and does not reach a renderer that replaces a terminated one.
    m_webView->setWebChannel(channel, script);
}

void LoginWidget::setHint(HintType type)
{
    qCInfo(PVO_QR_ATUH) << "Set hint:" << int(type);

    // Built anew at each call, so that tr() uses the translation installed at that moment; a
    // static map would keep the first language after onLanguageChanged().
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

    // Before the texts: the other setHint() ends in updateAccessibility(), whose busy test reads
    // the frame's state. In the reverse order it would judge the previous hint.
    updateQrStateFrame(type);
    // A type without an entry gets the empty lines of HT_NONE.
    setHint(hints.value(type, hints.value(HT_NONE)));
}

void LoginWidget::setHint(const QPair<QString, QString>& hint)
{
    // Read before they are overwritten, as the notifications need the old texts.
    const QString previousTitle = m_titleLabel->text();
    const QString previousTip = m_tipLabel->text();
    m_titleLabel->setText(hint.first);
    m_tipLabel->setText(hint.second);
    // A hidden label takes no room in the layout, so an empty tip leaves no blank line.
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
    // From HT_GETTING_QRCODE to HT_SCAN_QRCODE busy goes from true to false and one event is sent;
    // on to HT_AUTH_SUCCESS it stays false and none is.
    if (busy != m_accessibleBusy) {
        m_accessibleBusy = busy;
        QAccessible::State changed;
        // Marks which state changed, not its new value, so it is set to true also when busy ends.
        changed.busy = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void LoginWidget::updateQrStateFrame(HintType type)
{
    m_qrStateFrame->setState(type);
}

void LoginWidget::showEvent(QShowEvent* event)
{
    m_controller->showEvent();
    QWidget::showEvent(event);
}

void LoginWidget::hideEvent(QHideEvent* event)
{
    m_controller->hideEvent();
    QWidget::hideEvent(event);
}

void LoginWidget::loadQrUrl()
{
    m_controller->loadQrUrl();
}

// This slot and the next only feed the watcher; a change in connectivity comes back through its
// signal to onConnectivityChanged().
void LoginWidget::onNetworkPropertiesChanged(QVariantMap properties)
{
    m_controller->connectivityWatcher()->takeNetworkManagerProperties(properties);
}

void LoginWidget::onNetworkManagerPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                                    const QStringList& invalidated)
{
    m_controller->connectivityWatcher()->takePropertiesChanged(interface, changed, invalidated);
}

void LoginWidget::onConnectivityChanged(int connectivity)
{
    m_controller->onConnectivityChanged(connectivity);
}

void LoginWidget::onPrepareForSleep(bool sleep)
{
    qCInfo(PVO_QR_ATUH) << "System prepare for sleep:" << sleep;
    m_controller->onPrepareForSleep(sleep);
}

void LoginWidget::onLanguageChanged()
{
    // Sets the same hint again to have its texts translated afresh.
    setHint(m_qrStateFrame->state());
}
