#pragma once

#include <QWebEnginePage>
#include <QWebEngineView>

// The login page in the process's default web profile. A script error on the
// page asks for a reload; nothing else is handled here.
class WebPage : public QWebEnginePage
{
    Q_OBJECT
public:
    explicit WebPage(QObject* parent = nullptr);
    ~WebPage() override;

signals:
    void requestReloadBecouseJsError();

protected:
    void javaScriptConsoleMessage(QWebEnginePage::JavaScriptConsoleMessageLevel level, const QString& message,
                                  int lineNumber, const QString& sourceID) override;

private:
    // Logs how many of the page's errors were not logged, and starts counting
    // for the next page.
    void countUnloggedErrors();

    int m_pageErrors = 0;
};

// A display surface for the QR page, which the QR frame copies the code out
// of: mouse presses and wheel turns never reach the page, and it has no menu.
class WebView : public QWebEngineView
{
    Q_OBJECT
public:
    explicit WebView(QWidget* parent = nullptr);
    ~WebView() override;

    void clearCookie();

signals:
    void requestReloadBecouseJsError();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
};
