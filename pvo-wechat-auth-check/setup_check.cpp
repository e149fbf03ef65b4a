// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "setup_check.h"

#include "constants.h"
#include "desktop_services.h"
#include "plugin_model.h"
#include "web_view.h"
#include "zconfig.h"
#include "zconfig_helper.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QEventLoop>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QSet>
#include <QSslError>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>

using namespace DesktopServices;
using Zek::Core::ZConfig;

namespace {

// What the plugin waits for a service; a service slower than this is as
// good as absent for the shell.
constexpr int ServiceAnswerMs = 1000;
// The name lookup and the handshake have separate limits, so one address can take up to 10 s
// before it is reported.
constexpr int ResolveMs = 5000;
constexpr int HandshakeMs = 5000;

// checkConfiguration() picks the built-in default by comparing with QrcodeUrlKey and gives any
// other key the check-result default; a further key in this list needs a default of its own there.
const char* const PluginKeys[] = { "qrcodeUrl", "checkResultUrl" };

// The quotes keep an empty value or a stray space at its end visible in the output.
QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Maps the Qt type that QtDBus produced for a value back to the D-Bus signature letter, so that a
// finding can name the type in D-Bus terms. A type without a letter here is named by its Qt type
// name.
QString signatureOf(const QVariant& value)
{
    switch (value.userType()) {
    case QMetaType::QString:
        return QStringLiteral("s");
    case QMetaType::Bool:
        return QStringLiteral("b");
    case QMetaType::UInt:
        return QStringLiteral("u");
    case QMetaType::Int:
        return QStringLiteral("i");
    case QMetaType::UChar:
        return QStringLiteral("y");
    case QMetaType::Short:
        return QStringLiteral("n");
    case QMetaType::UShort:
        return QStringLiteral("q");
    case QMetaType::LongLong:
        return QStringLiteral("x");
    case QMetaType::ULongLong:
        return QStringLiteral("t");
    case QMetaType::Double:
        return QStringLiteral("d");
    default:
        // Structures and other types that QtDBus does not convert itself arrive as a
        // QDBusArgument, which knows its signature. Its type id is fixed at run time and so cannot
        // be a case label.
        if (value.userType() == qMetaTypeId<QDBusArgument>())
            return value.value<QDBusArgument>().currentSignature();
        return QString::fromLatin1(value.typeName());
    }
}

// "integer" stands for any of the seven D-Bus integer types listed, while other expectations need
// an exact match: a value of type "i" passes for "integer" but not for "u".
bool hasSignature(const QVariant& value, const QString& expected)
{
    const QString actual = signatureOf(value);
    if (expected == QLatin1String("integer"))
        return QStringList { "y", "n", "q", "i", "u", "x", "t" }.contains(actual);
    return actual == expected;
}

} // namespace

SetupCheck::SetupCheck(QObject* parent)
    : QObject(parent)
{
}

void SetupCheck::ok(const QString& text)
{
    emit lineWritten(QStringLiteral("ok: ") + text);
}

// The count behind problemCount() grows here, so a finding has to go through this method to affect
// the exit status; a plain lineWritten() does not.
void SetupCheck::problem(const QString& text)
{
    ++m_problems;
    emit lineWritten(QStringLiteral("problem: ") + text);
}

// Goes through both shells by switching the app type of the shared PluginModel, which decides the
// app id that getZConfigAppId() gives. For each it reports the file paths, then what is wrong with
// the files, then the value of each key with its source.
void SetupCheck::checkConfiguration()
{
    // The plugin's own reads: the app id that PluginModel gives for each
    // shell, through ZConfigHelper, with the built-in defaults.
    PluginModel& model = PluginModel::ref();
    // The model is a shared object, so its app type is kept here and put back after the loop.
    const int appTypeBefore = model.appType;
    for (const int appType : { int(PluginModel::Lock), int(PluginModel::Greeter) }) {
        model.appType = appType;
        const QString appId = model.getZConfigAppId();
        // May be null. The value reads below still work then, because getConfig() is handed the
        // built-in default, but the code has to test config before each use.
        ZConfig* config
            = ZConfigHelper::instance()->zConfigObject(appId, PvoConstants::ConfigName, QString());
        const QString declaration = ZConfig::declarationPathFor(appId, PvoConstants::ConfigName, QString());
        const QString administrator
            = ZConfig::administratorPathFor(appId, PvoConstants::ConfigName, QString());
        emit lineWritten(QStringLiteral("file: %1 declaration %2").arg(appId, declaration));
        emit lineWritten(
            QStringLiteral("file: %1 administrator %2%3")
                .arg(appId, administrator,
                     QFileInfo::exists(administrator) ? QString() : QStringLiteral(" (absent)")));
        if (!config)
            problem(
                QStringLiteral("%1: no usable configuration declaration at %2, the built-in addresses apply "
                               "and administrator values cannot")
                    .arg(appId, declaration));
        else if (!config->administratorProblem().isEmpty())
            problem(QStringLiteral("%1: %2 (the packaged defaults apply)")
                        .arg(config->administratorPath(), config->administratorProblem()));
        // A misspelt key keeps the default without a word on the screen.
        if (config) {
            // Asked for even when the file has a problem of its own; each ignored key becomes a
            // separate finding and adds one to the count.
            const QStringList ignored = config->administratorIgnoredKeys();
            for (const QString& key : ignored)
                problem(QStringLiteral("%1: key %2, ignored").arg(config->administratorPath(), key));
        }

        for (const char* key : PluginKeys) {
            const QString keyName = QString::fromLatin1(key);
            const QString builtIn = keyName == PvoConstants::QrcodeUrlKey
                ? QString(PvoConstants::DefaultQrcodeUrl)
                : QString(PvoConstants::DefaultCheckResultUrl);
            const QString value
                = ZConfigHelper::instance()
                      ->getConfig(appId, PvoConstants::ConfigName, QString(), keyName, builtIn)
                      .toString();
            // Empty without a configuration object or when that object names no source; the value
            // is then reported as built in.
            QString source = config ? config->valueSource(keyName) : QString();
            if (source.isEmpty())
                source = QStringLiteral("built into the plugin");
            emit lineWritten(
                QStringLiteral("value: %1 %2 = %3 from %4").arg(appId, keyName, quoted(value), source));
            // The tab separates the label, app id and key, from the address. Two shells with two
            // keys make four entries. An empty value is stored too, and checkAddresses() reports
            // it as not https.
            m_addresses.append(appId + QLatin1Char(' ') + keyName + QLatin1Char('\t') + value);
        }
    }
    model.appType = appTypeBefore;
}

// Builds the message directly, which spares the introspection call a QDBusInterface may make.
// *answer is written only on success, so after a failure it still holds what the caller had in it.
QString SetupCheck::call(const QString& service, const QString& path, const QString& interface,
                         const QString& method, const QVariantList& arguments, QVariantList* answer)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = QDBusConnection::systemBus().call(message, QDBus::Block, ServiceAnswerMs);
    if (reply.type() != QDBusMessage::ErrorMessage) {
        *answer = reply.arguments();
        return QString();
    }
    const QDBusError error(reply);
    // The second error is compared by name because the QDBusError enumeration has no entry for it.
    // Both mean that nobody owns the service name, which the report keeps apart from a service
    // that is there but fails.
    if (error.type() == QDBusError::ServiceUnknown || error.name() == NameHasNoOwnerError)
        return QStringLiteral("not on the system bus");
    // A missed deadline can come under several error codes; they share one wording.
    if (error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout
        || error.type() == QDBusError::TimedOut)
        return QStringLiteral("no answer within %1 ms").arg(ServiceAnswerMs);
    return QStringLiteral("error %1: %2").arg(error.name(), error.message());
}

// Calls Get of the D-Bus properties interface and checks the type of what comes back. A failed
// call or a wrong type is reported here, so callers need no message of their own; *value is set
// only when the result is true.
bool SetupCheck::readProperty(const QString& what, const PropertyRead& read, const QString& expected,
                              QVariant* value)
{
    QVariantList answer;
    const QString failure = call(read.service, read.path, PropertiesInterface, QStringLiteral("Get"),
                                 { read.interface, read.property }, &answer);
    const QString name
        = QStringLiteral("%1 (%2 %3), property %4").arg(what, read.service, read.path, read.property);
    if (!failure.isEmpty()) {
        problem(name + QStringLiteral(": ") + failure);
        return false;
    }
    // Get wraps the value in a D-Bus variant, which is taken off here. An answer without arguments
    // gives an invalid QVariant, which fails the signature test below instead of reading past the
    // end of the list.
    const QVariant variant
        = answer.isEmpty() ? QVariant() : answer.constFirst().value<QDBusVariant>().variant();
    if (!hasSignature(variant, expected)) {
        problem(
            QStringLiteral("%1: of type %2, the plugin reads %3").arg(name, signatureOf(variant), expected));
        return false;
    }
    *value = variant;
    return true;
}

// Asks the services in turn, and a failure of one does not stop the others. The one link between
// them is the user's UUID: read from the accounts service, it is needed for the bind check of the
// cloud-sync helper.
void SetupCheck::checkServices(uid_t uid)
{
    const QDBusConnection bus = QDBusConnection::systemBus();
    // Without the bus every read below would fail for the same reason, so one finding is reported
    // and the rest is left out.
    if (!bus.isConnected()) {
        problem(QStringLiteral("the system bus is not reachable: %1").arg(bus.lastError().message()));
        return;
    }
    const QString userPath = accountsUserPath(uid);
    const QString accounts = QStringLiteral("accounts service");
    QVariant uuid;
    bool accountsOk = true;
    const struct
    {
        const char* property;
        const char* type;
    } userProperties[] = {
        { AccountsUuidProperty, "s" },
        { AccountsLocaleProperty, "s" },
        { AccountsWechatAuthEnabledProperty, "b" },
    };
    // Goes on after a failed property so that each one gets its own finding; accountsOk then holds
    // back the common ok line.
    for (const auto& property : userProperties) {
        QVariant value;
        if (!readProperty(accounts, { AccountsService, userPath, AccountsUserInterface, property.property },
                          QString::fromLatin1(property.type), &value)) {
            accountsOk = false;
            continue;
        }
        // uuid stays invalid when this read fails, and the helper check below tests exactly that.
        if (qstrcmp(property.property, AccountsUuidProperty) == 0)
            uuid = value;
    }
    if (accountsOk)
        ok(QStringLiteral("%1 answers UUID, Locale and WechatAuthEnabled of uid %2").arg(accounts).arg(uid));

    const QString helper = QStringLiteral("cloud-sync helper (%1 %2)").arg(SyncHelperService, SyncHelperPath);
    QVariantList answer;
    QString failure
        = call(SyncHelperService, SyncHelperPath, SyncHelperInterface, SyncHelperYraidMethod, {}, &answer);
    if (!failure.isEmpty()) {
        problem(QStringLiteral("%1, method %2: %3").arg(helper, SyncHelperYraidMethod, failure));
    } else if (answer.size() != 1 || !hasSignature(answer.constFirst(), QStringLiteral("s"))) {
        problem(
            QStringLiteral("%1, method %2: does not answer one string").arg(helper, SyncHelperYraidMethod));
    } else if (uuid.isValid()) {
        // Copied out first, because the next call() overwrites answer.
        const QString yraid = answer.constFirst().toString();
        failure = call(SyncHelperService, SyncHelperPath, SyncHelperInterface, SyncHelperBindCheckMethod,
                       { yraid, uuid.toString() }, &answer);
        // An empty string means that the account is not bound. That is a state of the user and not
        // a fault of the machine, so it is written as an ok line and leaves the exit status alone.
        if (!failure.isEmpty())
            problem(QStringLiteral("%1, method %2: %3").arg(helper, SyncHelperBindCheckMethod, failure));
        else if (answer.size() != 1 || !hasSignature(answer.constFirst(), QStringLiteral("s")))
            problem(QStringLiteral("%1, method %2: does not answer one string")
                        .arg(helper, SyncHelperBindCheckMethod));
        else
            ok(QStringLiteral("%1 answers %2 and %3; uid %4 is %5")
                   .arg(helper, SyncHelperYraidMethod, SyncHelperBindCheckMethod)
                   .arg(uid)
                   .arg(answer.constFirst().toString().isEmpty()
                            ? QStringLiteral("not bound (the user sees the binding hint)")
                            : QStringLiteral("bound")));
    } else {
        // Not counted as a problem: the failed UUID read has already been reported by
        // readProperty().
        ok(QStringLiteral("%1 answers %2; %3 not asked without the user's UUID")
               .arg(helper, SyncHelperYraidMethod, SyncHelperBindCheckMethod));
    }

    QVariant value;
    // Any integer type is accepted. A value other than 4 still gives an ok line, as the service
    // did answer: 3, for example, is printed with the remark about the network hint.
    if (readProperty(
            QStringLiteral("system network service"),
            { SystemNetworkService, SystemNetworkPath, SystemNetworkInterface, ConnectivityProperty },
            QStringLiteral("integer"), &value))
        ok(QStringLiteral("system network service answers Connectivity %1%2")
               .arg(value.toInt())
               .arg(value.toInt() == 4 ? QString()
                                       : QStringLiteral(" (not full: the plugin shows the network hint)")));
    // Stricter than the read above: only an unsigned 32-bit value passes.
    if (readProperty(QStringLiteral("NetworkManager"),
                     { NetworkManagerService, NetworkManagerPath, NetworkManagerInterface,
                       QStringLiteral("Connectivity") },
                     QStringLiteral("u"), &value))
        ok(QStringLiteral("NetworkManager answers Connectivity %1").arg(value.toUInt()));
    // The value itself does not matter here, only that logind answers with a boolean.
    if (readProperty(
            QStringLiteral("logind"),
            { LogindService, LogindPath, LogindManagerInterface, QStringLiteral("PreparingForSleep") },
            QStringLiteral("b"), &value))
        ok(QStringLiteral("logind answers PreparingForSleep"));
}

// Takes the entries that checkConfiguration() stored, reports those that are not https and
// contacts each remaining host and port once.
void SetupCheck::checkAddresses()
{
    QSet<QString> checked;
    for (const QString& entry : qAsConst(m_addresses)) {
        const QString what = entry.section(QLatin1Char('\t'), 0, 0);
        // Takes everything after the first tab, so a further tab in the value stays part of the
        // address.
        const QUrl url(entry.section(QLatin1Char('\t'), 1), QUrl::TolerantMode);
        // Plain http counts as a problem even where the plugin would accept it; the text of the
        // finding tells the two cases apart. Such an address is not contacted.
        if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 || !url.isValid()
            || url.host().isEmpty()) {
            // The plugin's own rule for its page address (https, or http to
            // this machine for development) says whether it would refuse.
            problem(QStringLiteral("%1 %2: not an https address%3")
                        .arg(what, quoted(url.toString()),
                             WebView::isAllowedPageAddress(url) ? QStringLiteral(
                                 " (the plugin accepts plain http only to this machine, for development)")
                                                                : QStringLiteral(", the plugin refuses it")));
            continue;
        }
        // An address without a port and one with port 443 on the same host give the same key.
        // Paths are left out, as they make no difference to the lookup or the handshake.
        const QString origin = url.host() + QLatin1Char(':') + QString::number(url.port(443));
        // A repeated host is skipped without a line, so its result carries the label of the first
        // key that named it.
        if (checked.contains(origin))
            continue;
        checked.insert(origin);
        checkAddress(what, url);
    }
}

// Resolves the host, then tries a TLS handshake, and reports one line in total. Both steps are
// asynchronous in Qt; a local event loop waits for each, and one timer ends the wait when nothing
// comes.
void SetupCheck::checkAddress(const QString& what, const QUrl& url)
{
    const QString host = url.host();
    const quint16 port = quint16(url.port(443));
    const QString name = QStringLiteral("%1 host %2 port %3").arg(what, host).arg(port);

    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);

    // A host given as an IP address needs no lookup and goes straight to the handshake.
    if (QHostAddress(host).isNull()) {
        QHostInfo info;
        // The answer and the deadline both quit the loop; this flag tells afterwards which of them
        // it was.
        bool answered = false;
        const int lookup
            = QHostInfo::lookupHost(host, &loop, [&info, &answered, &loop](const QHostInfo& result) {
                  info = result;
                  answered = true;
                  loop.quit();
              });
        deadline.start(ResolveMs);
        loop.exec();
        if (!answered) {
            // The lambda refers to local variables, so the lookup is cancelled before they go out
            // of scope.
            QHostInfo::abortHostLookup(lookup);
            problem(QStringLiteral("%1: not resolved within %2 ms").arg(name).arg(ResolveMs));
            return;
        }
        if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
            problem(QStringLiteral("%1: does not resolve: %2").arg(name, info.errorString()));
            return;
        }
    }

    // The system's trust store, as the plugin's check uses it: Qt 5 reads
    // the folder /etc/ssl/certs (SSL_CERT_FILE and SSL_CERT_DIR do not
    // change it).
    QSslSocket socket;
    // The errors are only recorded. As ignoreSslErrors() is not called, the socket gives up the
    // handshake on an untrusted certificate, and the loop ends through errorOccurred.
    QList<QSslError> sslErrors;
    connect(&socket, qOverload<const QList<QSslError>&>(&QSslSocket::sslErrors), &loop,
            [&sslErrors](const QList<QSslError>& errors) {
                sslErrors = errors;
            });
    connect(&socket, &QSslSocket::encrypted, &loop, &QEventLoop::quit);
    connect(&socket, &QAbstractSocket::errorOccurred, &loop, &QEventLoop::quit);
    socket.connectToHostEncrypted(host, port);
    // Starting the timer again replaces what was left of the lookup's interval, so the connection
    // and the handshake together get the full 5 s.
    deadline.start(HandshakeMs);
    loop.exec();

    // The loop ends on success, error or deadline alike, so the outcome is read from the socket's
    // state and not from the signal that came.
    if (socket.isEncrypted()) {
        ok(QStringLiteral("%1: TLS handshake completed, certificate of %2 trusted")
               .arg(name,
                    socket.peerCertificate()
                        .subjectInfo(QSslCertificate::CommonName)
                        .join(QStringLiteral(", "))));
        socket.abort();
        return;
    }
    // Tested before the socket error, which is set in this case as well but does not list every
    // fault of the certificate.
    if (!sslErrors.isEmpty()) {
        QStringList texts;
        for (const QSslError& error : qAsConst(sslErrors))
            texts.append(error.errorString());
        problem(
            QStringLiteral("%1: certificate not trusted: %2").arg(name, texts.join(QStringLiteral("; "))));
    } else if (socket.error() != QAbstractSocket::UnknownSocketError) {
        // UnknownSocketError is the value a socket starts with. If it is still there, no error was
        // reported and the deadline ended the wait.
        problem(QStringLiteral("%1: no TLS connection: %2").arg(name, socket.errorString()));
    } else {
        problem(QStringLiteral("%1: TLS handshake not completed within %2 ms").arg(name).arg(HandshakeMs));
    }
    socket.abort();
}
