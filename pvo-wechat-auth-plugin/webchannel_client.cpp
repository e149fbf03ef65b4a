// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "webchannel_client.h"

#include "constants.h"
#include "desktop_services.h"
#include "qr_auth_logging.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QMetaEnum>
#include <QRandomGenerator>

namespace {

using namespace DesktopServices;

// One name serves both the lookup and the log filter in authCallback(), so the field whose value
// is masked is the same one that is passed on as the key.
const QString RecheckKeyField = QStringLiteral("key");

constexpr int SessionStateLength = 32;
// A page may call any number of times, with texts of any size: the log takes
// the first few calls of each page, every text cut, and counts the rest.
constexpr int LoggedCallbacksPerPage = 10;
// Counts distinct entries of the logged map, not characters. A map of 11 fields shows 8 of them
// and then "..." with "3 more".
constexpr int LoggedFields = 8;
// Lowest uid that getUBID() looks up: 999 returns an empty string before any bus call, 1000 goes
// on.
constexpr uid_t FirstRegularUid = 1000;

} // namespace

// The session state starts out empty, and refreshSessionState() is what gives it a value.
WebChannelClient::WebChannelClient(QObject* parent)
    : QObject(parent)
{
}

WebChannelClient::~WebChannelClient() = default;

// Starts a new page load: it replaces the state that authCallback() compares a success against, so
// a success still carrying the previous state is then reported as a mismatch. It also closes the
// log count of the old page, which is why the count is printed before it is reset.
QString WebChannelClient::refreshSessionState()
{
    const QLatin1String alphabet = PvoConstants::SessionStateAlphabet;
    QString state;
    state.reserve(SessionStateLength);
    for (int i = 0; i < SessionStateLength; ++i) {
        const quint32 value = QRandomGenerator::global()->generate();
        // Scales a 32-bit random number to an index without a modulo. The product is taken in 64
        // bits because it would overflow 32. As the value stays below 2^32, the index stays below
        // the alphabet's size: with 62 characters, 2^31 gives 31 and the largest value gives 61.
        const int index = int((quint64(value) * quint64(alphabet.size())) >> 32);
        state.append(QLatin1Char(alphabet.at(index)));
    }
    m_sessionState = state;
    // The counter also runs for calls that were not logged, so the difference is what was left
    // out: 13 calls report 3, and 10 or fewer report nothing.
    if (m_callbacksOfPage > LoggedCallbacksPerPage) {
        qCInfo(PVO_QR_ATUH) << "Auth callbacks not logged for the page:"
                            << m_callbacksOfPage - LoggedCallbacksPerPage;
    }
    m_callbacksOfPage = 0;
    return m_sessionState;
}

QString WebChannelClient::sessionState() const
{
    return m_sessionState;
}

// Counts as a side effect, so it must be called exactly once per callback; a second call would use
// up another place. The tenth call of a page still gets true, the eleventh false.
bool WebChannelClient::takeLogBudget()
{
    return ++m_callbacksOfPage <= LoggedCallbacksPerPage;
}

// Checks the page's report in steps and emits authStateChanged() at most once. A report without a
// state emits nothing, an unknown state name emits AS_UNKNOWN_ERROR, and a known state other than
// success is passed on with its key. A success must also carry the current session state and a
// key. The log budget affects only what is written, never which signal is emitted.
void WebChannelClient::authCallback(const QVariantMap& tokenInfo)
{
    const bool log = takeLogBudget();
    if (log && PVO_QR_ATUH().isDebugEnabled()) {
        // Every text cut, and only the first few fields.
        QVariantMap logged;
        // A QVariantMap iterates in key order, so the fields that get logged are the first by
        // name, not the first the page wrote.
        for (auto field = tokenInfo.constBegin(); field != tokenInfo.constEnd(); ++field) {
            if (logged.size() == LoggedFields) {
                logged.insert(QStringLiteral("..."),
                              QStringLiteral("%1 more").arg(tokenInfo.size() - LoggedFields));
                break;
            }
            const QVariant& value = field.value();
            QVariant shown;
            // This test comes before the general text case, because the key would otherwise be
            // logged as ordinary page text. Values that have no text form, such as nested objects,
            // appear as their type name.
            if (field.key() == RecheckKeyField)
                shown = maskedKey(value.toString());
            else if (value.canConvert<QString>())
                shown = pageText(value.toString());
            else
                shown = QStringLiteral("<%1>").arg(QLatin1String(value.typeName()));
            logged.insert(pageText(field.key()), shown);
        }
        qCDebug(PVO_QR_ATUH) << "Auth callback received:" << logged;
    }

    // A missing field yields an invalid variant and thus an empty string, so absent and empty are
    // treated alike here and for the fields below.
    const QString authStateString = tokenInfo.value(QStringLiteral("authState")).toString();
    if (authStateString.isEmpty()) {
        if (log)
            qCWarning(PVO_QR_ATUH) << "Auth state string is empty";
        return;
    }

    const QString message = tokenInfo.value(QStringLiteral("message")).toString();
    const QString sessionState = tokenInfo.value(QStringLiteral("sessionState")).toString();
    const QString key = tokenInfo.value(RecheckKeyField).toString();
    if (log) {
        qCInfo(PVO_QR_ATUH) << "Auth state:" << pageText(authStateString)
                            << ", sessionState:" << pageText(sessionState)
                            << ", message:" << pageText(message) << ", key:" << maskedKey(key);
    }

    // The page sends enumerator names, not numbers: "AS_SERVER_ERROR" becomes 4. Renaming an
    // enumerator of AuthState therefore changes what the page has to send.
    const QMetaEnum authStateEnum
        = staticMetaObject.enumerator(staticMetaObject.indexOfEnumerator("AuthState"));
    const QByteArray authStateName = authStateString.toUtf8();
    bool known = false;
    // keyToValue stops at a NUL byte; a name with one in it names no enumerator.
    const int authState = authStateName.contains('\0') ? -1 : authStateEnum.keyToValue(authStateName, &known);
    if (!known) {
        if (log)
            qCWarning(PVO_QR_ATUH) << "Invalid auth state string:" << pageText(authStateString);
        emit authStateChanged(AS_UNKNOWN_ERROR, QString());
        return;
    }

    if (authState != AS_SUCCESSFUL) {
        emit authStateChanged(authState, key);
        return;
    }

    // Comes before the key check, so a report that fails both is announced as a mismatch. The
    // signal carries an empty key, which keeps the key of a rejected report from the receivers.
    if (sessionState != m_sessionState) {
        if (log)
            qCWarning(PVO_QR_ATUH) << "Session state mismatch, ignore this callback";
        emit authStateChanged(AS_SESSION_STATE_MISMATCH, QString());
        return;
    }

    if (key.isEmpty()) {
        if (log)
            qCWarning(PVO_QR_ATUH) << "No recheck key, ignore this callback";
        emit authStateChanged(AS_NO_RECHECK_KEY, QString());
        return;
    }

    emit authStateChanged(AS_SUCCESSFUL, key);
}

void WebChannelClient::qrcodeLoadFinished()
{
    emit notifyQRCodeLoadFinished();
}

void WebChannelClient::qrcodeChanged()
{
    emit notifyqrcodeChanged();
}

// Gives one of three results: "" when a step fails, "unbind" when the lookup succeeds but finds no
// UBID, or the UBID itself. A caller has to tell the first two apart. The lambda is invoked at
// once so that each early return still reaches the final log line.
QString WebChannelClient::getUBID(uid_t uid)
{
    // The chain of blocking calls; every failure gives "".
    const QString ubid = [uid]() -> QString {
        if (uid < FirstRegularUid) {
            qCWarning(PVO_QR_ATUH) << "Invalid uid:" << uid;
            return QString();
        }

        // Both interfaces are created on the calling (worker) thread and have no
        // parent: the client itself lives on the GUI thread. The calls wait in
        // QDBus::Block, not in a local event loop: under load such a loop missed
        // a reply that came before it started, and the lookup never returned.
        QDBusInterface syncHelper(SyncHelperService, SyncHelperPath, SyncHelperInterface,
                                  QDBusConnection::systemBus());
        // No validity check of the interface is needed first: a call that cannot be delivered
        // comes back as an error reply, which the next test catches.
        const QDBusReply<QString> yraidReply = syncHelper.call(QDBus::Block, SyncHelperYraidMethod);
        if (!yraidReply.isValid()) {
            qCWarning(PVO_QR_ATUH) << "Get YRAID failed:" << yraidReply.error().message();
            return QString();
        }
        const QString yraid = yraidReply.value();
        qCInfo(PVO_QR_ATUH) << "YRAID:" << yraid;

        QDBusInterface accountsUser(AccountsService, accountsUserPath(uid), AccountsUserInterface,
                                    QDBusConnection::systemBus());
        if (!accountsUser.isValid()) {
            qCWarning(PVO_QR_ATUH) << "Accounts interface invalid, can not get uuid: "
                                   << accountsUser.lastError().message();
            return QString();
        }

        // A failed property read gives an invalid variant, which turns into an empty string, so
        // the test below covers both a failed read and an empty UUID.
        const QString uuid = accountsUser.property(AccountsUuidProperty).toString();
        if (uuid.isEmpty()) {
            qCWarning(PVO_QR_ATUH) << "UUID is empty, can not get ubid";
            return QString();
        }
        qCInfo(PVO_QR_ATUH) << "UUID:" << uuid;

        // Needs both earlier results, which is why the YRAID and the UUID are fetched first.
        const QDBusReply<QString> ubidReply
            = syncHelper.call(QDBus::Block, SyncHelperBindCheckMethod, yraid, uuid);
        if (!ubidReply.isValid()) {
            qCWarning(PVO_QR_ATUH) << "Get UBID failed:" << ubidReply.error().message();
            return QString();
        }
        if (ubidReply.value().isEmpty()) {
            qCWarning(PVO_QR_ATUH) << "UBID is empty";
            return QStringLiteral("unbind");
        }
        return ubidReply.value();
    }();
    qCInfo(PVO_QR_ATUH) << "UBID is " << ubid;
    return ubid;
}
