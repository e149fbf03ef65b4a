// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "web_view.h"

#include "page_request_interceptor.h"
#include "qr_auth_logging.h"
#include "web_storage_folder.h"

#include <QApplication>
#include <QAuthenticator>
#include <QChildEvent>
#include <QDialog>
#include <QEvent>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineCertificateError>
#include <QWebEngineClientCertificateSelection>
#include <QWebEngineCookieStore>
#include <QWebEngineDownloadItem>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineProfile>
#include <QWebEngineQuotaRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWindow>

#include <sys/types.h>

namespace {

// How long the page has to answer its document mark (a renderer that does not
// answer at all is RendererWatchdog's).
constexpr int DocumentAnswerMs = 1000;

// What the first script of every document writes to the console (in a world of
// its own, which the page cannot reach): the console messages that follow are
// that document's. Random per process, so that no page can write it.
const QString& documentMarker()
{
    static const QString marker
        = QStringLiteral("pvo-document-created-%1")
              .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
    return marker;
}
// Loads of the configured page after navigations away from it, per page the
// login view loads; past them the page counts as broken (a script error).
constexpr int MaxForeignReloads = 3;

int defaultPort(const QString& scheme)
{
    if (scheme == QLatin1String("https"))
        return 443;
    if (scheme == QLatin1String("http"))
        return 80;
    return -1;
}

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(defaultPort(a.scheme())) == b.port(defaultPort(b.scheme()));
}

// Input a display surface never passes on, whatever the device: presses in
// any form (the engine turns a double-click into a press), wheel turns, the
// keyboard, hover, touch, tablets, gestures, drag and drop, and the requests
// for a menu or a tooltip (the page's titles would show in a window over the
// lock screen). Only a release, which starts nothing, goes through.
bool isRefusedInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::FocusIn:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::HoverLeave:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::TabletEnterProximity:
    case QEvent::TabletLeaveProximity:
    case QEvent::TabletTrackingChange:
    case QEvent::Gesture:
    case QEvent::GestureOverride:
    case QEvent::NativeGesture:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
    case QEvent::ContextMenu:
    case QEvent::ToolTip:
    case QEvent::WhatsThis:
        return true;
    default:
        return false;
    }
}

// A page may write any number of console messages of any length: the log
// takes the first few of each page, whatever their level, each cut, and counts
// the rest.
constexpr int LoggedMessagesPerPage = 5;

} // namespace

WebPage::WebPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent)
{
    connect(this, &QWebEnginePage::loadStarted, this, &WebPage::countUnloggedErrors);
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, QWebEnginePage::Feature feature) {
                qCInfo(PVO_QR_ATUH) << "Permission denied:" << feature << "origin:" << originOf(origin);
                setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
            });
    connect(this, &QWebEnginePage::fullScreenRequested, this, [](QWebEngineFullScreenRequest request) {
        qCInfo(PVO_QR_ATUH) << "Full screen request rejected, origin:" << originOf(request.origin());
        request.reject();
    });
    connect(this, &QWebEnginePage::quotaRequested, this, [](QWebEngineQuotaRequest request) {
        qCInfo(PVO_QR_ATUH) << "Storage quota request rejected, origin:" << originOf(request.origin());
        request.reject();
    });
    connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
            [](QWebEngineRegisterProtocolHandlerRequest request) {
                qCInfo(PVO_QR_ATUH) << "Protocol handler request rejected, origin:"
                                    << originOf(request.origin());
                request.reject();
            });
    connect(this, &QWebEnginePage::selectClientCertificate, this,
            [](QWebEngineClientCertificateSelection selection) {
                qCInfo(PVO_QR_ATUH) << "Client certificate request answered with none, origin:"
                                    << originOf(selection.host());
                selection.selectNone();
            });
    // An authenticator left null cancels the request; no dialog is shown.
    connect(this, &QWebEnginePage::authenticationRequired, this,
            [](const QUrl& url, QAuthenticator* authenticator) {
                qCInfo(PVO_QR_ATUH) << "Authentication request cancelled, origin:" << originOf(url);
                *authenticator = QAuthenticator();
            });
    connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
            [](const QUrl& url, QAuthenticator* authenticator, const QString&) {
                qCInfo(PVO_QR_ATUH) << "Proxy authentication request cancelled, origin:" << originOf(url);
                *authenticator = QAuthenticator();
            });
    connect(profile, &QWebEngineProfile::downloadRequested, this, &WebPage::onDownloadRequested);
}

WebPage::~WebPage()
{
    countUnloggedErrors();
}

void WebPage::countUnloggedErrors()
{
    if (m_pageErrors > LoggedMessagesPerPage) {
        qCWarning(PVO_QR_ATUH) << "JavaScript console messages not logged for the page:"
                               << m_pageErrors - LoggedMessagesPerPage;
    }
    m_pageErrors = 0;
}

void WebPage::setAllowedOrigin(const QUrl& url)
{
    m_allowedOrigin = url;
}

QString WebPage::originOf(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return url.scheme() + QLatin1Char(':');
    QString origin = url.scheme() + QLatin1String("://") + url.host(QUrl::FullyEncoded);
    if (url.port() != -1)
        origin += QLatin1Char(':') + QString::number(url.port());
    return origin;
}

QWebEngineScript WebPage::documentScript()
{
    QWebEngineScript script;
    script.setName(QStringLiteral("pvo-document-created"));
    script.setSourceCode(QStringLiteral("console.info(\"%1\");").arg(documentMarker()));
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(false);
    return script;
}

void WebPage::javaScriptConsoleMessage(QWebEnginePage::JavaScriptConsoleMessageLevel level,
                                       const QString& message, int lineNumber, const QString& sourceID)
{
    // The renderer reports a document's console in order: what came before the
    // marker is the replaced document's.
    if (level == QWebEnginePage::InfoMessageLevel && message == documentMarker()) {
        m_documentTag = m_nextDocumentTag;
        return;
    }
    // The base class writes every message to the log (category "js"): it gets
    // only those within the page's budget, cut.
    const bool logged = ++m_pageErrors <= LoggedMessagesPerPage;
    const QString text = logged ? pageText(message) : QString();
    if (level == QWebEnginePage::ErrorMessageLevel) {
        if (logged) {
            qCWarning(PVO_QR_ATUH) << "JavaScript Error:" << text << "at line" << lineNumber << "in"
                                   << pageText(sourceID);
        }
        emit requestReloadBecouseJsError();
        emit scriptError(m_documentTag);
    }
    if (logged)
        QWebEnginePage::javaScriptConsoleMessage(level, text, lineNumber, pageText(sourceID));
}

// Dialogs of the page would open over the lock screen and take the keyboard:
// each is answered as dismissed without a window.
void WebPage::javaScriptAlert(const QUrl& securityOrigin, const QString&)
{
    qCInfo(PVO_QR_ATUH) << "JavaScript alert dismissed, origin:" << originOf(securityOrigin);
}

bool WebPage::javaScriptConfirm(const QUrl& securityOrigin, const QString&)
{
    qCInfo(PVO_QR_ATUH) << "JavaScript confirm dismissed, origin:" << originOf(securityOrigin);
    return false;
}

bool WebPage::javaScriptPrompt(const QUrl& securityOrigin, const QString&, const QString&, QString*)
{
    qCInfo(PVO_QR_ATUH) << "JavaScript prompt dismissed, origin:" << originOf(securityOrigin);
    return false;
}

QWebEnginePage* WebPage::createWindow(QWebEnginePage::WebWindowType type)
{
    qCInfo(PVO_QR_ATUH) << "New window refused:" << type;
    return nullptr;
}

QStringList WebPage::chooseFiles(QWebEnginePage::FileSelectionMode, const QStringList&, const QStringList&)
{
    qCInfo(PVO_QR_ATUH) << "File chooser refused";
    return QStringList();
}

bool WebPage::certificateError(const QWebEngineCertificateError& error)
{
    qCWarning(PVO_QR_ATUH) << "Certificate error, refused:" << error.error() << error.errorDescription()
                           << "origin:" << originOf(error.url());
    return false;
}

bool WebPage::acceptNavigationRequest(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame)
{
    if (isMainFrame && !m_allowedOrigin.isEmpty() && !sameOrigin(url, m_allowedOrigin)) {
        qCWarning(PVO_QR_ATUH) << "Navigation refused:" << originOf(url) << type
                               << "allowed origin:" << originOf(m_allowedOrigin);
        return false;
    }
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

void WebPage::onDownloadRequested(QWebEngineDownloadItem* download)
{
    if (download->page() != this)
        return;
    qCInfo(PVO_QR_ATUH) << "Download cancelled, origin:" << originOf(download->url());
    download->cancel();
}

WebView::WebView(QWidget* parent)
    : QWebEngineView(parent)
{
    setContextMenuPolicy(Qt::NoContextMenu);
    setFocusPolicy(Qt::NoFocus);
    setAcceptDrops(false);

    // The page does not use the default profile, but the process's other
    // users of the engine may: it keeps nothing in the user's profile folder
    // either.
    QWebEngineProfile* defaultProfile = QWebEngineProfile::defaultProfile();
    WebStorageFolder::applyTo(defaultProfile);
    defaultProfile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    defaultProfile->setHttpCacheType(QWebEngineProfile::NoCache);
    m_profile = makeProfile();
    setPage(makePage());

    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        connect(app, &QApplication::focusChanged, this, &WebView::onFocusChanged);
}

WebView::~WebView()
{
    // A page must go before its profile (the engine warns, and keeps the
    // profile's data, otherwise); both are children of this view.
    delete page();
}

QWebEngineProfile* WebView::makeProfile()
{
    // No storage name: off the record, everything held in memory and gone
    // with the profile.
    auto* profile = new QWebEngineProfile(this);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile->setHttpCacheType(QWebEngineProfile::NoCache);
    profile->setUrlRequestInterceptor(new PageRequestInterceptor(profile));
    return profile;
}

void WebView::renewProfile()
{
    QWebEnginePage* oldPage = page();
    QWebEngineProfile* oldProfile = m_profile;
    m_profile = makeProfile();
    m_loading = false;
    setPage(makePage());
    delete oldPage;
    delete oldProfile;
    qCInfo(PVO_QR_ATUH) << "Web profile renewed";
}

WebPage* WebView::makePage()
{
    auto* page = new WebPage(m_profile, this);
    QWebEngineSettings* settings = page->settings();
    settings->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    settings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    settings->setAttribute(QWebEngineSettings::AllowWindowActivationFromJavaScript, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    settings->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    settings->setAttribute(QWebEngineSettings::TouchIconsEnabled, false);
    settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    settings->setAttribute(QWebEngineSettings::AllowGeolocationOnInsecureOrigins, false);
    settings->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    settings->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);

    // The page's own script collection, unlike the profile's, also reaches a
    // renderer that replaces a terminated one.
    page->scripts().insert(WebPage::documentScript());
    page->setNextDocumentTag(m_loadTag);
    if (!m_channelScript.isNull())
        page->scripts().insert(m_channelScript);
    if (m_channel)
        page->setWebChannel(m_channel);

    connect(page, &WebPage::requestReloadBecouseJsError, this, &WebView::requestReloadBecouseJsError);
    connect(page, &WebPage::scriptError, this, &WebView::scriptError);
    connect(page, &QWebEnginePage::urlChanged, this, &WebView::onUrlChanged);
    connect(page, &QWebEnginePage::loadStarted, this, [this] {
        m_loading = true;
        m_documentMarked = false;
    });
    connect(page, &QWebEnginePage::loadFinished, this, [this, page](bool ok) {
        m_loading = false;
        if (!ok || page != this->page() || m_pageUrl.isEmpty() || !sameOrigin(page->url(), m_pageUrl))
            return;
        m_documentMarked = true;
        ++m_documents;
        page->runJavaScript(QStringLiteral("window.pvoDocument = %1;").arg(m_documents),
                            QWebEngineScript::ApplicationWorld);
    });
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this, page](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                if (page != this->page())
                    return;
                qCWarning(PVO_QR_ATUH)
                    << "Render process terminated, status:" << status << "exit code:" << exitCode;
                m_renderProcessGone = true;
                emit renderProcessTerminated(int(status), exitCode);
            });
    return page;
}

void WebView::clearCookie()
{
    QWebEngineProfile* profile = page()->profile();
    // Qt 5.15 clears the HTTP cache by recreating the profile's network context:
    // a load started right after it may never be sent (about one in five in a
    // loop of clear and load). The profile keeps no HTTP cache, so there is
    // nothing to clear then.
    if (profile->httpCacheType() != QWebEngineProfile::NoCache)
        profile->clearHttpCache();
    profile->clearAllVisitedLinks();
    profile->cookieStore()->deleteAllCookies();
    profile->cookieStore()->deleteSessionCookies();
}

void WebView::setWebChannel(QWebChannel* channel, const QWebEngineScript& channelScript)
{
    m_channel = channel;
    m_channelScript = channelScript;
    QWebEngineScriptCollection& scripts = page()->scripts();
    const QList<QWebEngineScript> old = scripts.findScripts(channelScript.name());
    for (const QWebEngineScript& script : old)
        scripts.remove(script);
    scripts.insert(channelScript);
    page()->setWebChannel(channel);
}

void WebView::onUrlChanged(const QUrl& url)
{
    // A new page starts with no address.
    if (m_pageUrl.isEmpty() || url.isEmpty() || sameOrigin(url, m_pageUrl))
        return;
    reloadAfterLeaving(WebPage::originOf(url));
}

void WebView::reloadAfterLeaving(const QString& what)
{
    if (m_foreignReloads >= MaxForeignReloads) {
        qCWarning(PVO_QR_ATUH) << "Page left its origin again, give it up:" << what;
        emit requestReloadBecouseJsError();
        emit scriptError(m_loadTag);
        return;
    }
    ++m_foreignReloads;
    qCWarning(PVO_QR_ATUH) << "Page left its origin, load it again:" << what;
    // Not from inside the engine's own signal.
    QTimer::singleShot(0, this, &WebView::reloadQrPage);
}

void WebView::loadQrPage(const QUrl& url, quint64 tag)
{
    m_foreignReloads = 0;
    m_pageUrl = url;
    m_renderProcessGone = false;
    m_loadTag = tag;
    static_cast<WebPage*>(page())->setNextDocumentTag(tag);
    static_cast<WebPage*>(page())->setAllowedOrigin(url);
    load(url);
}

void WebView::reloadQrPage()
{
    if (m_pageUrl.isEmpty()) {
        reload();
        return;
    }
    m_renderProcessGone = false;
    load(m_pageUrl);
}

void WebView::checkDocument()
{
    const qint64 pid = page()->renderProcessPid();
    if (m_renderProcessGone || pid <= 0)
        return;
    const quint64 probe = ++m_probesSent;
    const quint64 document = m_documents;
    // The engine may call back while it destroys the page: the answer goes to
    // a record of its own, not to the view.
    std::shared_ptr<ProbeAnswer> answered = m_probesAnswered;
    page()->runJavaScript(QStringLiteral("window.pvoDocument || 0"), QWebEngineScript::ApplicationWorld,
                          [answered, probe](const QVariant& mark) {
                              if (answered->probe < probe)
                                  *answered = ProbeAnswer { probe, mark.toULongLong() };
                          });
    QTimer::singleShot(DocumentAnswerMs, this, [this, probe, document, pid] {
        if (m_renderProcessGone || page()->renderProcessPid() != pid)
            return;
        if (m_probesAnswered->probe == probe && document != 0 && document == m_documents && !m_loading
            && m_documentMarked && m_probesAnswered->document != document)
            reloadAfterLeaving(QStringLiteral("a document of its own"));
    });
}

bool WebView::isAllowedPageAddress(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

bool WebView::isInside(const QWidget* widget) const
{
    return widget && (widget == this || isAncestorOf(widget));
}

void WebView::takeChild(QObject* child)
{
    child->installEventFilter(this);
    auto* widget = qobject_cast<QWidget*>(child);
    if (!widget)
        return;
    if (widget->isWindow()) {
        // The engine's own dialogs (a page's before-unload question, a colour
        // chooser) are parented to the view: never on screen, dismissed at once.
        if (auto* dialog = qobject_cast<QDialog*>(widget)) {
            qCInfo(PVO_QR_ATUH) << "Web engine dialog dismissed:" << dialog->metaObject()->className();
            dialog->setAttribute(Qt::WA_DontShowOnScreen, true);
            QTimer::singleShot(0, dialog, &QDialog::reject);
        }
        return;
    }
    widget->setFocusPolicy(Qt::NoFocus);
    widget->setAcceptDrops(false);
}

void WebView::watchWindow()
{
    QWindow* handle = window()->windowHandle();
    if (!handle || handle == m_watchedWindow)
        return;
    if (m_watchedWindow)
        disconnect(m_watchedWindow, &QWindow::focusObjectChanged, this, nullptr);
    m_watchedWindow = handle;
    // In a window that is not active, a focus request only makes its widget
    // the window's focus widget, which gets the focus when the window is
    // activated: no focus change is signalled, so the window's own record is
    // watched (outside the view too: on Wayland a window may stay inactive
    // from its first show to the engine's first request).
    connect(handle, &QWindow::focusObjectChanged, this, [this](QObject* object) {
        auto* widget = qobject_cast<QWidget*>(object);
        if (!widget || widget->window() != window() || QApplication::focusWidget() == widget)
            return;
        if (!isInside(widget)) {
            m_outsideFocus = widget;
            return;
        }
        keepFocusOut(widget, nullptr);
    });
}

void WebView::keepFocusOut(QWidget* inside, QWidget* old)
{
    // The engine gives its render widget the focus (on a load, a new renderer,
    // a page's focus()): hand it back, so keys never reach the page.
    QWidget* back = (old && !isInside(old) && old->window() == window()) ? old : m_outsideFocus.data();
    qCDebug(PVO_QR_ATUH) << "Keyboard focus kept out of the web view";
    if (back && back->window() == window() && back->isVisible() && back->isEnabled())
        back->setFocus(Qt::OtherFocusReason);
    else
        inside->clearFocus();
}

void WebView::onFocusChanged(QWidget* old, QWidget* now)
{
    if (!now)
        return;
    if (!isInside(now)) {
        if (now->window() == window()) {
            m_outsideFocus = now;
            watchWindow();
        }
        return;
    }
    keepFocusOut(now, old);
}

bool WebView::event(QEvent* e)
{
    // The engine renders into a child widget that it creates (and may replace);
    // that child, not the view, receives the user's input. Re-installing on a
    // child that already has the filter only moves it to the front.
    if (e->type() == QEvent::ChildPolished) {
        auto* childEvent = static_cast<QChildEvent*>(e);
        if (childEvent->child())
            takeChild(childEvent->child());
    }
    if (e->type() == QEvent::ChildPolished || e->type() == QEvent::Show)
        watchWindow();
    // The engine hands the page's tooltips to the view; none is shown.
    if (e->type() == QEvent::ToolTip || e->type() == QEvent::WhatsThis)
        return true;
    return QWebEngineView::event(e);
}

bool WebView::eventFilter(QObject* watched, QEvent* e)
{
    if (isRefusedInput(e->type()))
        return true;
    return QObject::eventFilter(watched, e);
}
