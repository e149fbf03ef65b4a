// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <sys/types.h>

// The object that the QR page's script reaches as "client" over the web
// channel. It turns the page's reports into authentication states and owns
// the session state of the current page load.
class WebChannelClient : public QObject
{
    Q_OBJECT
public:
    enum AuthState {
        AS_SUCCESSFUL = 0,
        AS_YRAID_UNBIND_WECHAT = 1,
        AS_WECHAT_UNBIND_YRAID = 2,
        AS_WECHAT_YRAID_DISMATCH_TERMINAL_YRAID = 3,
        AS_SERVER_ERROR = 4,
        AS_UBID_INVALID = 5,
        AS_SESSION_STATE_MISMATCH = 100,
        AS_NO_RECHECK_KEY = 101,
        AS_UNKNOWN_ERROR = 1000,
    };
    Q_ENUM(AuthState)

    explicit WebChannelClient(QObject* parent = nullptr);
    ~WebChannelClient() override;

    QString refreshSessionState();
    QString sessionState() const;

    // Blocks on up to three system-bus calls: run it on a worker thread. It needs
    // no client (static), so a lookup still waiting on the bus when the login view
    // and its client are destroyed touches nothing of them.
    static QString getUBID(uid_t uid);

signals:
    void authStateChanged(int authState, const QString& key = QString());
    void notifyQRCodeLoadFinished();
    void notifyqrcodeChanged();

public slots:
    void authCallback(const QVariantMap& tokenInfo);
    void qrcodeLoadFinished();
    void qrcodeChanged();

private:
    // Whether this callback of the page may be logged: the first few of each
    // page are, the others only counted.
    bool takeLogBudget();

    QString m_sessionState;
    int m_callbacksOfPage = 0;
};
