#include "web_view.h"

#include "qr_auth_logging.h"

#include <QChildEvent>
#include <QEvent>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace {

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

void WebPage::javaScriptConsoleMessage(QWebEnginePage::JavaScriptConsoleMessageLevel level,
                                       const QString& message, int lineNumber, const QString& sourceID)
{
    if (level == QWebEnginePage::ErrorMessageLevel) {
        ++m_pageErrors;
        if (m_pageErrors <= LoggedErrorsPerPage) {
            const QString text = boundedText(message);
            qCWarning(PVO_QR_ATUH) << "JavaScript Error:" << text << "at line" << lineNumber << "in"
                                   << boundedText(sourceID);
            QWebEnginePage::javaScriptConsoleMessage(level, text, lineNumber, sourceID);
        }
        emit requestReloadBecouseJsError();
        return;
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
