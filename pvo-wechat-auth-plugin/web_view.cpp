// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "web_view.h"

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

namespace {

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

// Input a display surface never passes on: presses in any form (the engine
// turns a double-click into a press), wheel turns, and the keyboard.
bool isRefusedInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::FocusIn:
        return true;
    default:
        return false;
    }
}

// A page may write any number of errors of any length: the log takes the
// first few of each page, each cut to a few KiB, and counts the rest.
constexpr int LoggedErrorsPerPage = 5;
constexpr int LoggedErrorChars = 4096;

QString boundedText(const QString& text)
{
    if (text.size() <= LoggedErrorChars)
        return text;
    return text.left(LoggedErrorChars) + QStringLiteral("... (%1 characters)").arg(text.size());
}

} // namespace

WebPage::WebPage(QObject* parent)
    : QWebEnginePage(parent)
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
    connect(profile(), &QWebEngineProfile::downloadRequested, this, &WebPage::onDownloadRequested);
}

WebPage::~WebPage()
{
    countUnloggedErrors();
}

void WebPage::countUnloggedErrors()
{
    if (m_pageErrors > LoggedErrorsPerPage) {
        qCWarning(PVO_QR_ATUH) << "JavaScript errors not logged for the page:"
                               << m_pageErrors - LoggedErrorsPerPage;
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
    if (level == QWebEnginePage::ErrorMessageLevel) {
        ++m_pageErrors;
        if (m_pageErrors <= LoggedErrorsPerPage) {
            const QString text = boundedText(message);
            qCWarning(PVO_QR_ATUH) << "JavaScript Error:" << text << "at line" << lineNumber << "in"
                                   << boundedText(sourceID);
            QWebEnginePage::javaScriptConsoleMessage(level, text, lineNumber, sourceID);
        }
        emit requestReloadBecouseJsError();
        emit scriptError(m_documentTag);
        return;
    }
    QWebEnginePage::javaScriptConsoleMessage(level, message, lineNumber, sourceID);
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

    QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
    // Before the profile's first page: nothing of it is ever written to the
    // user's profile folder.
    WebStorageFolder::applyTo(profile);
    auto* page = makePage();
    // The page runs in the default profile, so this holds for the whole process:
    // nothing of the login page may outlive it on disk.
    page->profile()->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    page->profile()->setHttpCacheType(QWebEngineProfile::NoCache);
    setPage(page);

    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        connect(app, &QApplication::focusChanged, this, &WebView::onFocusChanged);
}

WebView::~WebView() = default;

WebPage* WebView::makePage()
{
    auto* page = new WebPage(this);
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

void WebView::loadQrPage(const QUrl& url, quint64 tag)
{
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
}

void WebView::watchWindow()
{
    QWindow* handle = window()->windowHandle();
    if (!handle || handle == m_watchedWindow)
        return;
    if (m_watchedWindow)
        disconnect(m_watchedWindow, &QWindow::focusObjectChanged, this, nullptr);
    m_watchedWindow = handle;
    // In a window that is not active, the engine's focus request only makes
    // its render widget the window's focus widget: no focus change is signalled.
    connect(handle, &QWindow::focusObjectChanged, this, [this](QObject* object) {
        auto* widget = qobject_cast<QWidget*>(object);
        if (!isInside(widget) || QApplication::focusWidget() == widget)
            return;
        if (m_outsideFocus && m_outsideFocus->window() == window() && m_outsideFocus->isEnabled())
            m_outsideFocus->setFocus(Qt::OtherFocusReason);
    });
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
    // The engine gives its render widget the focus (on a load, a new renderer,
    // a page's focus()): hand it back, so keys never reach the page.
    QWidget* back = (old && !isInside(old) && old->window() == window()) ? old : m_outsideFocus.data();
    qCDebug(PVO_QR_ATUH) << "Keyboard focus kept out of the web view";
    if (back && back->window() == window() && back->isVisible() && back->isEnabled())
        back->setFocus(Qt::OtherFocusReason);
    else
        now->clearFocus();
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
    return QWebEngineView::event(e);
}

bool WebView::eventFilter(QObject* watched, QEvent* e)
{
    if (isRefusedInput(e->type()))
        return true;
    return QObject::eventFilter(watched, e);
}
