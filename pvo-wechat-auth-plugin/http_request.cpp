#include "http_request.h"

#include "constants.h"
#include "hint_type.h"
#include "plugin_model.h"
#include "qr_auth_logging.h"
#include "zconfig_helper.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace {

// The status of loginFailed: the hint that the login view shows for it.
constexpr int ServerAbnormal = QR_AUTH::HT_SERVER_ABNORMAL;
constexpr int VerifyFailed = QR_AUTH::HT_VERIFY_FAILED;

// A request that has moved no bytes for this long is aborted by the network
// stack, so that a server that accepts but never answers still ends the check.
constexpr int TransferTimeoutMs = 30000;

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

    const QByteArray body = requestBody(sessionState, key);
    qCInfo(PVO_QR_ATUH) << "Check login result, url:" << url
                        << ", request body:" << QString::fromUtf8(requestBody(sessionState, maskedKey(key)));

    auto* manager = new QNetworkAccessManager(this);
    connect(manager, SIGNAL(finished(QNetworkReply*)), this, SLOT(requestFinished(QNetworkReply*)));

    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setTransferTimeout(TransferTimeoutMs);
    manager->post(request, body);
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

    // An aborted reply (the transfer time-out) is closed: it has nothing to read.
    const QByteArray body = reply->isReadable() ? reply->readAll() : QByteArray();

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (statusAttribute.isValid())
        qCWarning(PVO_QR_ATUH) << "status code=" << statusAttribute.toInt();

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
