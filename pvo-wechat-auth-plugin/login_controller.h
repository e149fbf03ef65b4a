// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include "hint_type.h"
#include "load_cycle.h"
#include "login_transitions.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

#include <sys/types.h>

class ConnectivityWatcher;
class HttpRequest;
class QTimer;
class WebChannelClient;

// The QR login without its widgets: the load cycles with their recovery, the online check of a scan, the
// network and sleep, and the counters of the flow. It keeps its own state and the hint it last asked for,
// and tells the view what to show (hintChanged) and what to do with the page; the view tells it what the
// page, the user and the window did. Every decision is a row of LoginTransitions.
class LoginController : public QObject
{
    Q_OBJECT

public:
    LoginController(WebChannelClient* client, HttpRequest* checker, QObject* parent = nullptr);

    LoginTransitions::State state() const;
    QR_AUTH::HintType hint() const { return m_hint; }
    int connectivity() const { return m_connectivity; }
    // The current cycle's id; 0 before the first.
    quint64 cycleId() const;
    ConnectivityWatcher* connectivityWatcher() const { return m_watcher; }

    // Reads the connectivity that the first start after showing goes by.
    void start();

    void loadQrUrl();
    void showEvent();
    void hideEvent();
    void onConnectivityChanged(int connectivity);
    void onPrepareForSleep(bool sleep);

    // What the page did. A script error names the cycle whose load made its document.
    void onPageLoadFinished(bool ok);
    void onScriptError(quint64 cycle);
    // pageUrl: the address of the page on screen when it reported, if known.
    void onQrcodeLoadFinished(const QUrl& pageUrl = QUrl());
    void onRendererTerminated();
    void onSnapshotFailed();
    void onAuthStateChanged(int authState, const QString& key);
    void onLoginSuccess();
    void onLoginFailed();

signals:
    // A row of LoginTransitions was taken: the state went from from to to on event, and hint is on
    // screen (LoginTransitions' State and Event, QR_AUTH::HintType).
    void transitioned(int from, int event, int to, int hint);
    void hintChanged(QR_AUTH::HintType hint);
    void authFinished(bool successful);
    // Clear the page's cookies and load url; its documents belong to cycle. renewProfile: in a new web
    // profile (the page of another user, or the first load after a renderer's death).
    void loadPageRequested(const QUrl& url, quint64 cycle, bool renewProfile);
    // The address of the last load again.
    void reloadPageRequested();
    // Drop a snapshot of the page on screen that is still to be taken.
    void snapshotCancelRequested();

private:
    // The user a QR page was loaded for, with the page's session state. A scan of that page may only log
    // in this user.
    struct PageUser
    {
        bool valid = false;
        uid_t uid = 0;
        QString name;
        QString sessionState;
    };

    void apply(LoginTransitions::Event event);
    void perform(const LoginTransitions::Row& row);
    void setHint(QR_AUTH::HintType hint);
    void startCycle();
    void onBindingLookedUp(const QString& ubid);
    void onLoadTimeout();
    void onErrorReactionDue();
    void onLoadingTimeout();
    // Counts one more failed load; false once the automatic reloads are used up.
    bool takeAutomaticReload();
    void readConnectivity(const std::function<void(bool valid, int connectivity, bool fresh)>& done);
    void storeConnectivity(int connectivity);
    void startAfterShow();
    bool online() const;
    bool takeCheckAnswer();
    void rejectForChangedUser();
    static bool isCurrentUser(const PageUser& user);

    WebChannelClient* m_client = nullptr;
    HttpRequest* m_checker = nullptr;
    ConnectivityWatcher* m_watcher = nullptr;
    LoadCycle* m_cycle = nullptr;
    quint64 m_lastCycleId = 0;
    LoadCycle::Cause m_nextCause = LoadCycle::Cause::Load;
    QR_AUTH::HintType m_hint = QR_AUTH::HT_NONE;
    // The hint of the authentication state being handled.
    QR_AUTH::HintType m_authStateHint = QR_AUTH::HT_VERIFY_FAILED;
    QUrl m_pageAddress;
    QString m_pageAddressText;
    bool m_renewProfile = false;
    // A renderer died since the last page load: the next one starts in a new profile.
    bool m_rendererDiedSinceLoad = false;
    bool m_visible = false;

    int m_connectivity = 0;
    // Bumped by every stored value and every read begun: a read's answer is stored only while it is the
    // newest.
    quint64 m_connectivityVersion = 0;
    bool m_startupReadPending = false;
    bool m_startWaitsForConnectivity = false;

    // Automatic reloads after failed page loads; a successful load sets it to 0, giving up to 1.
    int m_loadRetryTimes = 0;
    // Reactions to script errors since the last clean report.
    int m_jsErrorRetryCount = 0;
    // Renderer terminations since a page last reported its code. A renderer may die after every
    // successful load (which starts the reload count anew), so these are bounded on their own.
    int m_rendererTerminations = 0;

    QTimer* m_loadingTimer = nullptr;
    QTimer* m_reconnectTimer = nullptr;
    QTimer* m_wakeTimer = nullptr;

    PageUser m_pageUser;
    // One entry per online check still waiting for its answer, oldest first.
    QList<PageUser> m_pendingChecks;
};
