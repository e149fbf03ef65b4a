#include "web_view.h"

#include "qr_auth_logging.h"

#include <QChildEvent>
#include <QEvent>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

WebPage::WebPage(QObject* parent)
    : QWebEnginePage(parent)
{
}

WebPage::~WebPage() = default;

void WebPage::javaScriptConsoleMessage(QWebEnginePage::JavaScriptConsoleMessageLevel level,
                                       const QString& message, int lineNumber, const QString& sourceID)
{
    if (level == QWebEnginePage::ErrorMessageLevel) {
        qCWarning(PVO_QR_ATUH) << "JavaScript Error:" << message << "at line" << lineNumber << "in"
                               << sourceID;
        emit requestReloadBecouseJsError();
    }
    QWebEnginePage::javaScriptConsoleMessage(level, message, lineNumber, sourceID);
}

WebView::WebView(QWidget* parent)
    : QWebEngineView(parent)
{
    setContextMenuPolicy(Qt::NoContextMenu);

    auto* page = new WebPage(this);
    page->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    // The page runs in the default profile, so this holds for the whole process:
    // nothing of the login page may outlive it on disk.
    page->profile()->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    page->profile()->setHttpCacheType(QWebEngineProfile::NoCache);
    setPage(page);

    connect(page, &WebPage::requestReloadBecouseJsError, this, &WebView::requestReloadBecouseJsError);
}

WebView::~WebView() = default;

void WebView::clearCookie()
{
    QWebEngineProfile* profile = page()->profile();
    profile->clearHttpCache();
    profile->clearAllVisitedLinks();
    profile->cookieStore()->deleteAllCookies();
    profile->cookieStore()->deleteSessionCookies();
}

bool WebView::event(QEvent* e)
{
    // The engine renders into a child widget that it creates (and may replace);
    // that child, not the view, receives the user's input. Re-installing on a
    // child that already has the filter only moves it to the front.
    if (e->type() == QEvent::ChildPolished) {
        auto* childEvent = static_cast<QChildEvent*>(e);
        if (childEvent->child())
            childEvent->child()->installEventFilter(this);
    }
    return QWebEngineView::event(e);
}

bool WebView::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::Wheel || e->type() == QEvent::MouseButtonPress)
        return true;
    return QObject::eventFilter(watched, e);
}
