// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include "hint_type.h"

#include <QElapsedTimer>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <functional>

#include <sys/types.h>

class HttpRequest;
class QHideEvent;
class QLabel;
class QShowEvent;
class QTimer;
class QrStateFrame;
class WebChannelClient;
class WebView;

// The plugin's content widget and the controller of the QR login: it loads the
// online-login page into a web view, shows the page's QR code as a snapshot with
// a title and a tip, confirms a reported scan online and then emits authFinished.
class LoginWidget : public QWidget
{
    Q_OBJECT

public:
    enum LoadState {
        LS_IDLE = 0,
        LS_LOADING = 1,
        LS_LOADED = 2,
        LS_FAILED = 3,
    };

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
    // The user a QR page was loaded for, with the page's session state. A scan
    // of that page may only log in this user.
    struct PageUser
    {
        bool valid = false;
        uid_t uid = 0;
        QString name;
        QString sessionState;
    };

    void initUI();
    void initConnect();
    void initWebchannel();
    void setHint(QR_AUTH::HintType type);
    void setHint(const QPair<QString, QString>& hint);
    void updateQrStateFrame(QR_AUTH::HintType type);
    void updateAccessibility(const QString& previousTitle, const QString& previousTip);
    void showWebView();
    void showLoadingView();
    void showNetworkErrorView();

    void onUbidFinished(const QString& ubid, uid_t uid, const QString& userName);
    void onLoadFinished(bool ok);
    void onJsError();
    void onJsErrorDelay();
    void onSnapshotFailed();
    void startAfterShow();
    // Reads the system network service's "Connectivity" without waiting:
    // done(valid, value, fresh) runs when the answer is there; fresh is false
    // when a newer value was stored (or a newer read begun) meanwhile.
    void readConnectivity(const std::function<void(bool, int, bool)>& done);
    void storeConnectivity(int connectivity);
    // A value from NetworkManager, by either of its signals or a read: reacted to only when it differs
    // from the last one NetworkManager gave, so that a change sent by both signals reacts once.
    void takeNetworkManagerConnectivity(int connectivity);
    void readNetworkManagerConnectivity();
    void onLoadingPeriodRead();
    void onRenderProcessTerminated();
    // Counts one more failed load; false once the automatic reloads are used
    // up and the server failure hint shows.
    bool takeAutomaticReload();
    void onQrcodeLoadFinished();
    void onAuthStateChanged(int authState, const QString& key);
    void onLoginSuccess();
    void onLoginFailed();
    void onLoadUrlTimeout();
    void onLoadingTimeout();
    bool takeCheckAnswer();
    void rejectForChangedUser();
    static bool isCurrentUser(const PageUser& user);

    WebView* m_webView = nullptr;
    HttpRequest* m_httpRequest = nullptr;
    WebChannelClient* m_webChannelClient = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_tipLabel = nullptr;
    QrStateFrame* m_qrStateFrame = nullptr;
    int m_connectivity = 0;
    LoadState m_loadState = LS_IDLE;
    QTimer* m_loadingTimer = nullptr;
    QTimer* m_loadUrlTimer = nullptr;
    bool m_jsErrorReload = false;
    QElapsedTimer m_loadElapsedTimer;
    int m_jsErrorRetryCount = 0;

    // Load cycles begun by loadQrUrl, and the cycle in which the pending script
    // error happened: only the erring page's own report is held back.
    quint64 m_loadCycle = 0;
    quint64 m_jsErrorCycle = 0;
    // From the start of a cycle to its page's load: reports and script errors
    // come from the page being replaced.
    bool m_awaitingPageLoad = false;
    // The script errors of the page on screen were given up on.
    bool m_jsErrorsGivenUp = false;
    QTimer* m_jsErrorTimer = nullptr;
    QTimer* m_reloadAfterConnectedTimer = nullptr;
    QTimer* m_wakeTimer = nullptr;
    // Checks, while the code is shown, that the page's renderer still answers.
    QTimer* m_rendererCheckTimer = nullptr;
    // Renderer terminations since a page last reported its code. A renderer
    // may die after every successful load (which starts the reload count
    // anew), so these are bounded on their own.
    int m_rendererTerminations = 0;
    // Bumped by every stored value and every read begun: a read's answer is
    // stored only while it is the newest.
    quint64 m_connectivityVersion = 0;
    bool m_startupReadPending = false;
    // The last value NetworkManager gave (-1: none since the start or the last sleep), and a count of
    // its values that outdates a read of the property begun before them.
    int m_networkManagerConnectivity = -1;
    quint64 m_networkManagerVersion = 0;
    bool m_networkManagerReadPending = false;
    bool m_networkManagerReadAgain = false;
    bool m_startWaitsForConnectivity = false;
    PageUser m_pageUser;
    // One entry per online check still waiting for its answer, oldest first.
    QList<PageUser> m_pendingChecks;
    // The busy state last reported to assistive technology.
    bool m_accessibleBusy = false;
};
