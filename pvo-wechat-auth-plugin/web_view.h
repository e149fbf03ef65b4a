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
};

// A display surface for the QR page: the user can neither click, scroll nor
// open a menu in it. The QR frame copies the code out of it.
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
