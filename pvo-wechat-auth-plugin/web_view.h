// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QPointer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <memory>

class QWebChannel;
class QWebEngineDownloadItem;
class QWebEngineProfile;
class QWindow;

// The login page, in the web profile its view owns. A script error on the
// page asks for a reload. The page sits inside the lock screen, so it opens no
// dialog or window, is granted nothing, and its main frame never leaves the
// origin of the address the login view gave it.
class WebPage : public QWebEnginePage
{
    Q_OBJECT
public:
    WebPage(QWebEngineProfile* profile, QObject* parent);
    ~WebPage() override;

    // Main-frame navigation is confined to the origin of url once one is set.
    void setAllowedOrigin(const QUrl& url);

    // "scheme://host:port" of url: what may be logged of a page's address (its
    // query holds the session state).
    static QString originOf(const QUrl& url);

    // The documents created from here on carry tag; a script error says the
    // tag of the document it happened in.
    void setNextDocumentTag(quint64 tag) { m_nextDocumentTag = tag; }
    // The script every document runs first, which tells the page of its creation.
    static QWebEngineScript documentScript();

signals:
    void requestReloadBecouseJsError();
    void scriptError(quint64 documentTag);

protected:
    void javaScriptConsoleMessage(QWebEnginePage::JavaScriptConsoleMessageLevel level, const QString& message,
                                  int lineNumber, const QString& sourceID) override;

private:
    // Logs how many of the page's errors were not logged, and starts counting
    // for the next page.
    void countUnloggedErrors();

    int m_pageErrors = 0;
    quint64 m_nextDocumentTag = 0;
    quint64 m_documentTag = 0;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                          QString* result) override;
    QWebEnginePage* createWindow(QWebEnginePage::WebWindowType type) override;
    QStringList chooseFiles(QWebEnginePage::FileSelectionMode mode, const QStringList& oldFiles,
                            const QStringList& acceptedMimeTypes) override;
    bool certificateError(const QWebEngineCertificateError& error) override;
    bool acceptNavigationRequest(const QUrl& url, QWebEnginePage::NavigationType type,
                                 bool isMainFrame) override;

private:
    void onDownloadRequested(QWebEngineDownloadItem* download);

    QUrl m_allowedOrigin;
};

// A display surface for the QR page, which the QR frame copies the code out
// of: no press, wheel turn or key reaches the page, it never holds the
// keyboard focus, and it has no menu. The page runs in a profile of the
// view's own, held in memory only, with no service workers.
class WebView : public QWebEngineView
{
    Q_OBJECT
public:
    explicit WebView(QWidget* parent = nullptr);
    ~WebView() override;

    void clearCookie();
    // Replaces the page and its profile by new ones: nothing the previous page
    // stored (cookies, local and session storage, IndexedDB, caches) reaches
    // the next page. For the page of another user, and for the first load
    // after a renderer's death.
    void renewProfile();
    QWebEngineProfile* pageProfile() const { return m_profile; }

    // Publishes channel on the page, and adds its client script to the page's
    // own script collection, which (unlike the profile's) also reaches a
    // renderer that replaces a terminated one.
    void setWebChannel(QWebChannel* channel, const QWebEngineScript& channelScript);
    // Loads url, and confines the page's main frame to url's origin. The
    // documents of the load (and of its reloads, and those the page navigates
    // to) carry tag in scriptError.
    void loadQrPage(const QUrl& url, quint64 tag = 0);
    // Loads the address of the last loadQrPage again (not the page's current
    // address, which the page may have changed).
    void reloadQrPage();
    // The current page's renderer has terminated and no page was loaded since.
    bool isRenderProcessGone() const { return m_renderProcessGone; }
    // The page is between the start and the end of a load.
    bool isLoadingPage() const { return m_loading; }
    // Asks the page for its document mark: a page that replaced its document
    // without a load is loaded again. (A renderer that does not answer is
    // RendererWatchdog's.)
    void checkDocument();

    // A page address the login view may load: https, or http to a loopback host.
    static bool isAllowedPageAddress(const QUrl& url);

signals:
    void requestReloadBecouseJsError();
    // A script error in a document of the load tagged documentTag.
    void scriptError(quint64 documentTag);
    void renderProcessTerminated(int terminationStatus, int exitCode);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    WebPage* makePage();
    QWebEngineProfile* makeProfile();
    // The engine does not ask before every main-frame navigation (Qt 5.15
    // lets "about:blank" through without acceptNavigationRequest): a page
    // whose address leaves the configured origin is loaded again.
    void onUrlChanged(const QUrl& url);
    // Loads the configured address again after the page left it (what: where
    // to, for the log), a few times per load at most.
    void reloadAfterLeaving(const QString& what);
    bool isInside(const QWidget* widget) const;
    void onFocusChanged(QWidget* old, QWidget* now);
    void watchWindow();
    // Gives the focus that a widget inside the view holds (or will hold when
    // its window is activated) back to old or the last outside holder.
    void keepFocusOut(QWidget* inside, QWidget* old);
    void takeChild(QObject* child);

    QWebEngineProfile* m_profile = nullptr;
    QPointer<QWebChannel> m_channel;
    QWebEngineScript m_channelScript;
    QUrl m_pageUrl;
    bool m_renderProcessGone = false;
    quint64 m_loadTag = 0;
    bool m_loading = false;
    // Loads of the configured address since loadQrPage that a navigation
    // away from it caused.
    int m_foreignReloads = 0;
    quint64 m_probesSent = 0;
    // The last probe answered, and the document mark it found.
    struct ProbeAnswer
    {
        quint64 probe = 0;
        quint64 document = 0;
    };
    std::shared_ptr<ProbeAnswer> m_probesAnswered = std::make_shared<ProbeAnswer>();
    // Marks each loaded document of the configured page (in a script world of
    // its own that the page cannot reach): a page that replaced its document
    // without a load (a "javascript:" address, which Qt 5.15 neither reports
    // nor lets refuse) answers the renderer probe without the mark.
    quint64 m_documents = 0;
    // The last load finished with the page's own document, which carries the mark. After a failed load the
    // engine's error page is on screen instead: the flow's retries deal with it, not the document check.
    bool m_documentMarked = false;
    // The widget of the view's window that last held the focus outside the view.
    QPointer<QWidget> m_outsideFocus;
    QPointer<QWindow> m_watchedWindow;
};
