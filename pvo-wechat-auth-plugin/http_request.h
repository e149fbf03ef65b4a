// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

class QNetworkAccessManager;
class QNetworkReply;

// Confirms a login reported by the QR page with the online-login service
// itself: posts the session state and the recheck key over HTTPS and reports
// the verdict as exactly one of loginSuccess() and loginFailed(status).
//
// A page (one session state) has at most one check at a time, and once one of
// its checks was confirmed its further reports start nothing: a page that
// floods its success reports costs one request, and logs in at most once. All
// checks share one network access manager, and only a few run at a time.
// Outcomes are signalled from the event loop, after the network code has
// returned, so that a receiver may destroy this object.
class HttpRequest : public QObject
{
    Q_OBJECT

public:
    explicit HttpRequest(QObject* parent = nullptr);
    ~HttpRequest() override;

    // True when a check was begun or refused: exactly one outcome signal
    // follows. False when the report was set aside (the page's check is still
    // pending, or the page's login was confirmed already): no signal follows.
    bool checkAuthResult(const QString& sessionState, const QString& key);
    bool checkServerData(QString data, int statusCode, QJsonObject& obj);

signals:
    void loginSuccess();
    void loginFailed(int status);

private slots:
    void requestFinished(QNetworkReply* reply);

private:
    // Bounds a check: its deadline, and the size of the reply it reads.
    void watchReply(QNetworkReply* reply);
    // Signal the outcome once the current event's handling has returned.
    void emitSuccessLater();
    void emitFailureLater(int status);
    void endPending(const QString& sessionState);

    QNetworkAccessManager* m_manager = nullptr;
    // The session states of the checks in flight, with the reports of that
    // page set aside meanwhile.
    QHash<QString, int> m_pending;
    // Pages whose login was confirmed, newest last; a few are enough, since a
    // page's session state is never used again.
    QStringList m_confirmed;
    // The confirmed page whose later reports were already logged.
    QString m_confirmedLogged;
};
