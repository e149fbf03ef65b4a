// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QPointer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

class QWebChannel;
class QWebEngineDownloadItem;
class QWindow;

// The login page in the process's default web profile. A script error on the
// page asks for a reload. The page sits inside the lock screen, so it opens no
// dialog or window, is granted nothing, and its main frame never leaves the
// origin of the address the login view gave it.
class WebPage : public QWebEnginePage
{
    Q_OBJECT
public:
    explicit WebPage(QObject* parent = nullptr);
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
// keyboard focus, and it has no menu.
class WebView : public QWebEngineView
{
    Q_OBJECT
public:
    explicit WebView(QWidget* parent = nullptr);
    ~WebView() override;

    void clearCookie();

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
    bool isInside(const QWidget* widget) const;
    void onFocusChanged(QWidget* old, QWidget* now);
    void watchWindow();
    void takeChild(QObject* child);

    QPointer<QWebChannel> m_channel;
    QWebEngineScript m_channelScript;
    QUrl m_pageUrl;
    bool m_renderProcessGone = false;
    quint64 m_loadTag = 0;
    // The widget of the view's window that last held the focus outside the view.
    QPointer<QWidget> m_outsideFocus;
    QPointer<QWindow> m_watchedWindow;
};
