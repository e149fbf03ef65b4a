// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include "hint_type.h"

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

class HttpRequest;
class LoginController;
class QHideEvent;
class QLabel;
class QShowEvent;
class QrStateFrame;
class RendererWatchdog;
class WebChannelClient;
class WebView;

// The plugin's content widget: the QR frame with the online-login page's code, a title and a tip. It
// connects the page, the client and the checker to the LoginController, which runs the login, renders the
// hints the controller gives, and passes the window's showing and hiding, the user's refresh and the
// watchers' news on to it.
class LoginWidget : public QWidget
{
    Q_OBJECT

public:
    explicit LoginWidget(QWidget* parent = nullptr);
    ~LoginWidget() override;

signals:
    void authFinished(bool successful);

public slots:
    void onLanguageChanged();

private slots:
    void onConnectivityChanged(int connectivity);
    void onNetworkPropertiesChanged(QVariantMap properties);
    void onNetworkManagerPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                           const QStringList& invalidated);
    void onPrepareForSleep(bool sleep);
    void loadQrUrl();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void initUI();
    void initConnect();
    void initWebchannel();
    void setHint(QR_AUTH::HintType type);
    void setHint(const QPair<QString, QString>& hint);
    void updateQrStateFrame(QR_AUTH::HintType type);
    void updateAccessibility(const QString& previousTitle, const QString& previousTip);

    WebView* m_webView = nullptr;
    HttpRequest* m_httpRequest = nullptr;
    WebChannelClient* m_webChannelClient = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_tipLabel = nullptr;
    QrStateFrame* m_qrStateFrame = nullptr;
    LoginController* m_controller = nullptr;
    RendererWatchdog* m_rendererWatchdog = nullptr;
    // The busy state last reported to assistive technology.
    bool m_accessibleBusy = false;
};
