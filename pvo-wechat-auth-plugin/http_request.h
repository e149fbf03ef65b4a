// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

class QNetworkReply;

// Confirms a login reported by the QR page with the online-login service
// itself: posts the session state and the recheck key over HTTPS and reports
// the verdict as exactly one of loginSuccess() and loginFailed(status).
class HttpRequest : public QObject
{
    Q_OBJECT

public:
    explicit HttpRequest(QObject* parent = nullptr);
    ~HttpRequest() override;

    void checkAuthResult(const QString& sessionState, const QString& key);
    bool checkServerData(QString data, int statusCode, QJsonObject& obj);

signals:
    void loginSuccess();
    void loginFailed(int status);

private slots:
    void requestFinished(QNetworkReply* reply);

private:
    // Bounds a check: its deadline, and the size of the reply it reads.
    void watchReply(QNetworkReply* reply);
};
