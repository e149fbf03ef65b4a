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
// The session state a reply checks.
constexpr char SessionStateProperty[] = "pvoSessionState";

// Checks of different pages in flight at once. Each page has one at most, and
// a page needs a load of its own, so more than a few only come from a flood.
constexpr int MaxChecksInFlight = 4;
// Confirmed pages remembered.
constexpr int ConfirmedPagesKept = 8;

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

bool HttpRequest::checkAuthResult(const QString& sessionState, const QString& key)
{
    if (!sessionState.isEmpty() && m_confirmed.contains(sessionState)) {
        if (m_confirmedLogged != sessionState) {
            m_confirmedLogged = sessionState;
            qCInfo(PVO_QR_ATUH) << "Login of this page already confirmed, its further reports are ignored";
        }
        return false;
    }
    const auto pending = m_pending.find(sessionState);
    if (pending != m_pending.end()) {
        if (++*pending == 1)
            qCInfo(PVO_QR_ATUH) << "Check of this page still pending, its further reports are ignored";
        return false;
    }

    const QString url
        = ZConfigHelper::instance()
              ->getConfig(PluginModel::ref().getZConfigAppId(), PvoConstants::ConfigName, "",
                          PvoConstants::CheckResultUrlKey, QString(PvoConstants::DefaultCheckResultUrl))
              .toString();
    if (url.isEmpty()) {
        qCWarning(PVO_QR_ATUH) << "Check url is empty";
        emitFailureLater(ServerAbnormal);
        return true;
    }

    if (sessionState.isEmpty() || key.isEmpty()) {
        qCWarning(PVO_QR_ATUH) << "Check login result, sessionState or key is empty, "
                               << "session state:" << sessionState << ", key:" << maskedKey(key);
        emitFailureLater(ServerAbnormal);
        return true;
    }

    const QUrl checkUrl(url, QUrl::TolerantMode);
    if (!isAllowedCheckUrl(checkUrl)) {
        qCWarning(PVO_QR_ATUH) << "Check url is not https, refused:" << url;
        emitFailureLater(ServerAbnormal);
        return true;
    }

    if (m_pending.size() >= MaxChecksInFlight) {
        qCWarning(PVO_QR_ATUH) << "Check login result refused, checks in flight:" << m_pending.size();
        emitFailureLater(ServerAbnormal);
        return true;
    }

    const QByteArray body = requestBody(sessionState, key);
    qCInfo(PVO_QR_ATUH) << "Check login result, url:" << url
                        << ", request body:" << QString::fromUtf8(requestBody(sessionState, maskedKey(key)));

    if (!m_manager) {
        // One manager for every check: each manager has a thread and pipes of its own.
        m_manager = new QNetworkAccessManager(this);
        connect(m_manager, SIGNAL(finished(QNetworkReply*)), this, SLOT(requestFinished(QNetworkReply*)));
    }

    QNetworkRequest request(checkUrl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply = m_manager->post(request, body);
    reply->setProperty(SessionStateProperty, sessionState);
    m_pending.insert(sessionState, 0);
    watchReply(reply);
    return true;
}

void HttpRequest::emitSuccessLater()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            emit loginSuccess();
        },
        Qt::QueuedConnection);
}

void HttpRequest::emitFailureLater(int status)
{
    QMetaObject::invokeMethod(
        this,
        [this, status] {
            emit loginFailed(status);
        },
        Qt::QueuedConnection);
}

void HttpRequest::endPending(const QString& sessionState)
{
    const int ignored = m_pending.take(sessionState);
    if (ignored > 0)
        qCInfo(PVO_QR_ATUH) << "Reports of this page ignored while its check was pending:" << ignored;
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
    // The network stack still uses the reply after this slot has returned.
    // The outcome is signalled later still, so a receiver that destroys this
    // object (the shell tearing down its login view from its callback) never
    // does so under the network code.
    reply->deleteLater();
    const QString sessionState = reply->property(SessionStateProperty).toString();
    endPending(sessionState);

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (statusAttribute.isValid())
        qCWarning(PVO_QR_ATUH) << "status code=" << statusAttribute.toInt();

    if (reply->property(DeadlineProperty).toBool()) {
        qCWarning(PVO_QR_ATUH) << "Send request failed: "
                               << QStringLiteral("no complete answer within %1 ms").arg(CheckDeadlineMs);
        emitFailureLater(ServerAbnormal);
        return;
    }
    if (reply->property(TooLargeProperty).toBool()
        || (reply->isReadable() && reply->bytesAvailable() > MaxReplyBytes)) {
        qCWarning(PVO_QR_ATUH) << "Check login result reply is larger than" << MaxReplyBytes
                               << "bytes, not read";
        emitFailureLater(ServerAbnormal);
        return;
    }

    // An aborted reply is closed: it has nothing to read.
    const QByteArray body = reply->isReadable() ? reply->readAll() : QByteArray();

    if (reply->error() != QNetworkReply::NoError) {
        qCWarning(PVO_QR_ATUH) << "Send request failed: " << reply->errorString();
        emitFailureLater(ServerAbnormal);
        return;
    }

    const QString data = QString::fromUtf8(body);
    qCDebug(PVO_QR_ATUH) << "Check result:" << data;

    QJsonObject obj;
    if (!checkServerData(data, statusAttribute.toInt(), obj)) {
        // No usable answer: the view still expects one outcome for the check.
        emitFailureLater(ServerAbnormal);
        return;
    }

    if (obj.contains(QStringLiteral("result"))) {
        const QJsonValue result = obj.value(QStringLiteral("result"));
        if (result.isBool() && result.toBool()) {
            qCInfo(PVO_QR_ATUH) << "Check login result success";
            m_confirmed.append(sessionState);
            while (m_confirmed.size() > ConfirmedPagesKept)
                m_confirmed.removeFirst();
            emitSuccessLater();
            return;
        }
        if (obj.contains(QStringLiteral("code"))) {
            qCWarning(PVO_QR_ATUH) << "Check login result failed, code: "
                                   << obj.value(QStringLiteral("code")).toInt()
                                   << ", msg:" << obj.value(QStringLiteral("msg")).toString();
        } else {
            qCWarning(PVO_QR_ATUH) << "Check login result, data format error, no code";
        }
        emitFailureLater(VerifyFailed);
        return;
    }

    qCWarning(PVO_QR_ATUH) << "Check login result, data format error, no result";
    emitFailureLater(VerifyFailed);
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
