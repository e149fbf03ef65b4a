// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "http_request.h"

#include "constants.h"
#include "hint_type.h"
#include "plugin_model.h"
#include "qr_auth_logging.h"
#include "zconfig_helper.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace {

// The status of loginFailed: the hint that the login view shows for it.
constexpr int ServerAbnormal = QR_AUTH::HT_SERVER_ABNORMAL;
constexpr int VerifyFailed = QR_AUTH::HT_VERIFY_FAILED;

// Every check ends within this time of being sent, whatever the server does:
// one that answers a byte now and then holds it no longer than one that
// never answers.
constexpr int CheckDeadlineMs = 30000;

// A real answer is a few hundred bytes. A longer reply is not read, let alone
// parsed, on the GUI thread.
constexpr qint64 MaxReplyBytes = 32 * 1024;

// Dynamic properties of a reply that the check gave up on.
constexpr char TooLargeProperty[] = "pvoReplyTooLarge";
constexpr char DeadlineProperty[] = "pvoDeadlinePassed";

// The answer that unlocks the screen may only travel protected: https, or
// plain http to this machine itself (development).
bool isAllowedCheckUrl(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

QByteArray requestBody(const QString& sessionState, const QString& key)
{
    // QJsonObject keeps its members sorted, so "key" is written before "state".
    const QJsonObject body { { QStringLiteral("state"), sessionState }, { QStringLiteral("key"), key } };
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

} // namespace

HttpRequest::HttpRequest(QObject* parent)
    : QObject(parent)
{
    // requestFinished is connected by its signature, which needs the type by name.
    qRegisterMetaType<QNetworkReply*>("QNetworkReply*");
}

HttpRequest::~HttpRequest() = default;

void HttpRequest::checkAuthResult(const QString& sessionState, const QString& key)
{
    const QString url
        = ZConfigHelper::instance()
              ->getConfig(PluginModel::ref().getZConfigAppId(), PvoConstants::ConfigName, "",
                          PvoConstants::CheckResultUrlKey, QString(PvoConstants::DefaultCheckResultUrl))
              .toString();
    if (url.isEmpty()) {
        qCWarning(PVO_QR_ATUH) << "Check url is empty";
        emit loginFailed(ServerAbnormal);
        return;
    }

    if (sessionState.isEmpty() || key.isEmpty()) {
        qCWarning(PVO_QR_ATUH) << "Check login result, sessionState or key is empty, "
                               << "session state:" << sessionState << ", key:" << maskedKey(key);
        emit loginFailed(ServerAbnormal);
        return;
    }

    const QUrl checkUrl(url, QUrl::TolerantMode);
    if (!isAllowedCheckUrl(checkUrl)) {
        qCWarning(PVO_QR_ATUH) << "Check url is not https, refused:" << url;
        emit loginFailed(ServerAbnormal);
        return;
    }

    const QByteArray body = requestBody(sessionState, key);
    qCInfo(PVO_QR_ATUH) << "Check login result, url:" << url
                        << ", request body:" << QString::fromUtf8(requestBody(sessionState, maskedKey(key)));

    auto* manager = new QNetworkAccessManager(this);
    connect(manager, SIGNAL(finished(QNetworkReply*)), this, SLOT(requestFinished(QNetworkReply*)));

    QNetworkRequest request(checkUrl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply = manager->post(request, body);
    watchReply(reply);
}

void HttpRequest::watchReply(QNetworkReply* reply)
{
    const QPointer<QNetworkReply> guarded(reply);
    // Aborting finishes the reply: requestFinished then reports the one outcome.
    const auto giveUp = [guarded](const char* why) {
        if (!guarded || guarded->isFinished())
            return;
        guarded->setProperty(why, true);
        guarded->abort();
    };

    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, [giveUp] {
        giveUp(DeadlineProperty);
    });
    deadline->start(CheckDeadlineMs);

    const auto checkSize = [guarded, giveUp] {
        if (!guarded)
            return;
        const QVariant length = guarded->header(QNetworkRequest::ContentLengthHeader);
        if ((length.isValid() && length.toLongLong() > MaxReplyBytes)
            || guarded->bytesAvailable() > MaxReplyBytes)
            giveUp(TooLargeProperty);
    };
    connect(reply, &QNetworkReply::metaDataChanged, reply, checkSize);
    connect(reply, &QNetworkReply::readyRead, reply, checkSize);
}

void HttpRequest::requestFinished(QNetworkReply* reply)
{
    // One manager per check: both go once this reply is handled, so that a
    // check per scan does not pile up managers and replies under this object.
    // The manager leaves this object first: a receiver of the outcome may
    // destroy this object (the shell tearing down its login view from its
    // callback), and the network stack still uses the manager and the reply
    // after this slot has returned.
    reply->deleteLater();
    if (QNetworkAccessManager* manager = reply->manager()) {
        manager->setParent(nullptr);
        manager->deleteLater();
    }

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (statusAttribute.isValid())
        qCWarning(PVO_QR_ATUH) << "status code=" << statusAttribute.toInt();

    if (reply->property(DeadlineProperty).toBool()) {
        qCWarning(PVO_QR_ATUH) << "Send request failed: "
                               << QStringLiteral("no complete answer within %1 ms").arg(CheckDeadlineMs);
        emit loginFailed(ServerAbnormal);
        return;
    }
    if (reply->property(TooLargeProperty).toBool()
        || (reply->isReadable() && reply->bytesAvailable() > MaxReplyBytes)) {
        qCWarning(PVO_QR_ATUH) << "Check login result reply is larger than" << MaxReplyBytes
                               << "bytes, not read";
        emit loginFailed(ServerAbnormal);
        return;
    }

    // An aborted reply is closed: it has nothing to read.
    const QByteArray body = reply->isReadable() ? reply->readAll() : QByteArray();

    if (reply->error() != QNetworkReply::NoError) {
        qCWarning(PVO_QR_ATUH) << "Send request failed: " << reply->errorString();
        emit loginFailed(ServerAbnormal);
        return;
    }

    const QString data = QString::fromUtf8(body);
    qCDebug(PVO_QR_ATUH) << "Check result:" << data;

    QJsonObject obj;
    if (!checkServerData(data, statusAttribute.toInt(), obj)) {
        // No usable answer: the view still expects one outcome for the check.
        emit loginFailed(ServerAbnormal);
        return;
    }

    if (obj.contains(QStringLiteral("result"))) {
        const QJsonValue result = obj.value(QStringLiteral("result"));
        if (result.isBool() && result.toBool()) {
            qCInfo(PVO_QR_ATUH) << "Check login result success";
            emit loginSuccess();
            return;
        }
        if (obj.contains(QStringLiteral("code"))) {
            qCWarning(PVO_QR_ATUH) << "Check login result failed, code: "
                                   << obj.value(QStringLiteral("code")).toInt()
                                   << ", msg:" << obj.value(QStringLiteral("msg")).toString();
        } else {
            qCWarning(PVO_QR_ATUH) << "Check login result, data format error, no code";
        }
        emit loginFailed(VerifyFailed);
        return;
    }

    qCWarning(PVO_QR_ATUH) << "Check login result, data format error, no result";
    emit loginFailed(VerifyFailed);
}

bool HttpRequest::checkServerData(QString data, int statusCode, QJsonObject& obj)
{
    if (data.isEmpty() || statusCode != 200) {
        qWarning() << "ERROR, get request server info failed, status code: " << statusCode << ", type: ";
        return false;
    }

    QJsonParseError error;
    obj = QJsonDocument::fromJson(data.toUtf8(), &error).object();
    if (!obj.isEmpty() && error.error == QJsonParseError::NoError)
        return true;

    qWarning() << "ERROR, invalid reply data, parse json error: " << error.errorString() << ", type: ";
    return false;
}
