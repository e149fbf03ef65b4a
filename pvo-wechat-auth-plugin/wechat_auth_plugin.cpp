// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "wechat_auth_plugin.h"

#include "desktop_services.h"
#include "login_widget.h"
#include "plugin_model.h"
#include "qr_auth_logging.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QGlobalStatic>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QMetaObject>
#include <QTranslator>
#include <QVariant>

#include <cmath>
#include <limits>

namespace pvo {
namespace module_v2 {

namespace {
const QString PluginKey = QStringLiteral("pvo-wechat-auth-plugin");
const QString PluginIcon = QStringLiteral(":/images/qrcode-switch-button-icon.svg");

using namespace DesktopServices;

// A read that the GUI thread waits for (the answer of "IsPluginEnabled", which the shell waits for) ends
// after this: a lock screen that does not answer for the D-Bus default of 25 s looks dead. Below a second,
// so that the whole call, with the bus's own latency, stays within one.
constexpr int BlockingReadTimeoutMs = 800;

// A malformed text from the shell is logged by its length and its beginning only.
constexpr int LoggedShellTextChars = 1024;

// Uids up to this one belong to system accounts, which never log in by WeChat.
constexpr uid_t LastSystemUid = 999;

const QString TranslationFilePattern = QStringLiteral("%1/pvo-wechat-auth-plugin_%2");
// Lets a development tree use its own compiled translations.
constexpr char TranslationsDirVariable[] = "PVO_WECHAT_AUTH_TRANSLATIONS_DIR";

const QString CmdTypeKey = QStringLiteral("CmdType");
const QString DataKey = QStringLiteral("Data");
const QString CodeKey = QStringLiteral("Code");
const QString MessageKey = QStringLiteral("Message");

// The one translator of the plugin and the locale it holds, for the whole process.
struct TranslationState
{
    QTranslator translator;
    QString locale;
};
Q_GLOBAL_STATIC(TranslationState, s_translation)

// The shell's texts are Unicode; the local 8-bit encoding of a greeter (often C/POSIX, or a legacy
// 8-bit locale) cannot hold every user name, so they travel as UTF-8.
bool parseShellText(const QString& text, QJsonObject* object)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || document.isNull())
        return false;
    *object = document.object();
    return true;
}

void warnMalformed(const char* what, const QString& text)
{
    if (text.size() <= LoggedShellTextChars)
        qCWarning(PVO_QR_ATUH) << what << text;
    else
        qCWarning(PVO_QR_ATUH) << what << text.left(LoggedShellTextChars) << ", length:" << text.size();
}

QString toShellText(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

// A uid is an unsigned 32-bit number; anything else (missing, fractional, negative, too large, not a
// number) counts as 0.
uid_t uidFromJson(const QJsonValue& value)
{
    const double number = value.toDouble(-1);
    if (number < 0 || number > std::numeric_limits<uint32_t>::max() || std::floor(number) != number)
        return 0;
    return static_cast<uid_t>(number);
}

// The locale becomes part of a file name: only a plain locale name (such as zh_CN.UTF-8 or
// sr_RS@latin) may get there, never a path.
bool isPlainLocaleName(const QString& locale)
{
    if (locale.contains(QLatin1String("..")))
        return false;
    for (const QChar c : locale) {
        const char16_t u = c.unicode();
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
            || u == '_' || u == '-' || u == '.' || u == '@';
        if (!plain)
            return false;
    }
    return true;
}

QString translationsDir()
{
    const QString dir = qEnvironmentVariable(TranslationsDirVariable);
    if (dir.isEmpty())
        return QStringLiteral(PVO_TRANSLATIONS_DIR);
    if (!dir.startsWith(QLatin1Char('/'))) {
        qCWarning(PVO_QR_ATUH) << "Translations folder is not an absolute path, ignored:" << dir;
        return QStringLiteral(PVO_TRANSLATIONS_DIR);
    }
    return dir;
}

QDBusMessage userPropertyRead(uid_t uid, const QString& property)
{
    QDBusMessage message = QDBusMessage::createMethodCall(AccountsService, accountsUserPath(uid),
                                                          PropertiesInterface, QStringLiteral("Get"));
    message << AccountsUserInterface << property;
    return message;
}

// The accounts service is absent: what an invalid interface object meant.
bool isServiceAbsent(const QDBusError& error)
{
    return error.type() == QDBusError::ServiceUnknown || error.type() == QDBusError::Disconnected
        || error.name() == NameHasNoOwnerError;
}

bool isNoAnswer(const QDBusError& error)
{
    return error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout
        || error.type() == QDBusError::TimedOut;
}

// The property's value from a reply of Properties.Get; invalid for an error reply.
QVariant propertyValue(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QVariant();
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

QJsonObject configsAnswer()
{
    const QJsonObject data {
        { QStringLiteral("ShowAvatar"), true },
        { QStringLiteral("ShowUserName"), true },
        { QStringLiteral("ShowSwitchButton"), true },
        { QStringLiteral("ShowLockButton"), false },
    };
    return QJsonObject { { CodeKey, 0 }, { DataKey, data } };
}
} // namespace

WechatAuthPlugin::WechatAuthPlugin(QObject* parent)
    : QObject(parent)
{
    setObjectName(PluginKey);
}

WechatAuthPlugin::~WechatAuthPlugin()
{
    delete m_loginWidget.data();
}

void WechatAuthPlugin::init()
{
    // Once per process, however often the shell creates the plugin or calls
    // init(): which build runs is the first thing a log reader needs.
    static bool s_versionLogged = false;
    if (!s_versionLogged) {
        s_versionLogged = true;
        qCInfo(PVO_QR_ATUH).noquote() << "pvo-wechat-auth-plugin" << PVO_VERSION;
    }

    PluginModel& model = PluginModel::ref();
    const bool isLockScreen
        = QCoreApplication::applicationName().contains(QLatin1String("lock"), Qt::CaseInsensitive);
    model.appType = isLockScreen ? PluginModel::Lock : PluginModel::Greeter;
    if (!askShellForProperties())
        return;
    initUI();
}

QString WechatAuthPlugin::key() const
{
    return PluginKey;
}

QWidget* WechatAuthPlugin::content()
{
    return m_loginWidget;
}

QString WechatAuthPlugin::icon() const
{
    return PluginIcon;
}

void WechatAuthPlugin::setAuthCallback(AuthCallbackFun callback)
{
    m_authCallback = callback;
}

void WechatAuthPlugin::reset() { }

void WechatAuthPlugin::setMessageCallback(MessageCallbackFun callback)
{
    m_messageCallback = callback;
    getPvoProperties();
}

void WechatAuthPlugin::setAppData(void* appData)
{
    m_appData = appData;
}

QString WechatAuthPlugin::message(const QString& text)
{
    QJsonObject request;
    if (!parseShellText(text, &request)) {
        warnMalformed("Failed to obtain message from shell!: ", text);
        return QStringLiteral("{}");
    }

    const QString cmdType = request.value(CmdTypeKey).toString();
    qCDebug(PVO_QR_ATUH) << "Cmd type: " << cmdType;

    QJsonObject answer;
    if (cmdType == QLatin1String("GetConfigs")) {
        answer = configsAnswer();
    } else if (cmdType == QLatin1String("CurrentUserChanged")) {
        onCurrentUserChanged(request.value(DataKey).toObject());
    } else if (cmdType == QLatin1String("AuthState")) {
        // Nothing of the shell's authentication state concerns this plugin.
    } else if (cmdType == QLatin1String("IsPluginEnabled")) {
        answer.insert(DataKey, QJsonObject { { QStringLiteral("IsPluginEnabled"), isPluginEnabled() } });
    }
    return toShellText(answer);
}

void WechatAuthPlugin::getPvoProperties()
{
    askShellForProperties();
}

bool WechatAuthPlugin::askShellForProperties()
{
    qCInfo(PVO_QR_ATUH) << "Get pvo properties";
    if (!m_messageCallback) {
        qCWarning(PVO_QR_ATUH) << "Message callback func is nullptr";
        return true;
    }

    const QJsonObject request {
        { CmdTypeKey, QStringLiteral("GetProperties") },
        { DataKey, QJsonArray { QStringLiteral("AppType"), QStringLiteral("CurrentUser") } },
    };
    // The shell may destroy this object from inside its callback.
    const QPointer<WechatAuthPlugin> alive(this);
    const QString answerText = m_messageCallback(toShellText(request), m_appData);
    if (!alive)
        return false;

    QJsonObject answer;
    if (!parseShellText(answerText, &answer)) {
        warnMalformed("Failed to analysis AppType info from shell!: ", answerText);
        return true;
    }
    // Any number but 0 is a failure; a missing or non-numeric code is none.
    if (answer.value(CodeKey).toDouble(0) != 0) {
        qCWarning(PVO_QR_ATUH) << "Get properties failed, message: " << answer.value(MessageKey).toString();
        return true;
    }

    PluginModel& model = PluginModel::ref();
    const QJsonObject data = answer.value(DataKey).toObject();
    if (data.contains(QLatin1String("AppType"))) {
        model.appType = data.value(QLatin1String("AppType")).toInt();
        qCInfo(PVO_QR_ATUH) << "App type: " << model.appType;
    }
    if (data.contains(QLatin1String("CurrentUser"))) {
        const QJsonObject user = data.value(QLatin1String("CurrentUser")).toObject();
        const QString name = user.value(QLatin1String("Name")).toString();
        const uid_t uid = uidFromJson(user.value(QLatin1String("Uid")));
        installUserTranslator(uid);
        model.currentUser = name;
        model.uid = uid;
        qCInfo(PVO_QR_ATUH) << "Current user: " << name << ", uid:" << uid;
    }
    return true;
}

QString WechatAuthPlugin::getUserLocal(uid_t uid) const
{
    const QDBusMessage reply = QDBusConnection::systemBus().call(
        userPropertyRead(uid, QLatin1String(AccountsLocaleProperty)), QDBus::Block, BlockingReadTimeoutMs);
    return localeFromReply(reply, uid);
}

// Nothing waits for the language: the read runs in the background and its answer is applied when it
// arrives, unless a later read has been started meanwhile. The watcher goes with this object.
void WechatAuthPlugin::installUserTranslator(uid_t uid)
{
    const quint64 request = ++m_localeRequest;
    const QDBusPendingCall call = QDBusConnection::systemBus().asyncCall(
        userPropertyRead(uid, QLatin1String(AccountsLocaleProperty)));
    auto* watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, request, uid] {
        watcher->deleteLater();
        const QString locale = localeFromReply(watcher->reply(), uid);
        if (request != m_localeRequest) {
            qCDebug(PVO_QR_ATUH) << "A later locale read is under way, ignore this one, uid:" << uid;
            return;
        }
        installTranslator(locale);
    });
}

QString WechatAuthPlugin::localeFromReply(const QDBusMessage& reply, uid_t uid)
{
    if (reply.type() == QDBusMessage::ErrorMessage && isServiceAbsent(QDBusError(reply))) {
        qCWarning(PVO_QR_ATUH) << "Account interface is invalid, uid:" << uid;
        return QString();
    }
    if (reply.type() == QDBusMessage::ErrorMessage && isNoAnswer(QDBusError(reply))) {
        qCWarning(PVO_QR_ATUH) << "Account service did not answer the locale read, uid:" << uid;
        return QString();
    }
    const QVariant value = propertyValue(reply);
    const QString locale = value.type() == QVariant::String ? value.toString() : QString();
    if (locale.isEmpty()) {
        qCWarning(PVO_QR_ATUH) << "Locale is empty";
        return QString();
    }
    if (!isPlainLocaleName(locale)) {
        qCWarning(PVO_QR_ATUH) << "Locale is not a plain locale name, ignored:" << locale;
        return QString();
    }
    return locale.split(QLatin1Char('.')).constFirst();
}

void WechatAuthPlugin::installTranslator(const QString& locale)
{
    TranslationState* state = s_translation();
    qCDebug(PVO_QR_ATUH) << "Install translator locale:" << locale << ", tmp locale:" << state->locale;
    if (locale.isEmpty() || locale == state->locale)
        return;

    state->locale = locale;
    QCoreApplication::removeTranslator(&state->translator);
    // Without a file for the locale the translator stays empty and the texts untranslated.
    static_cast<void>(state->translator.load(TranslationFilePattern.arg(translationsDir(), locale)));
    QCoreApplication::installTranslator(&state->translator);

    if (m_loginWidget)
        QMetaObject::invokeMethod(m_loginWidget, "onLanguageChanged", Qt::QueuedConnection);
}

void WechatAuthPlugin::initUI()
{
    if (m_loginWidget)
        return;

    auto* widget = new LoginWidget;
    m_loginWidget = widget;
    widget->setAccessibleName(QStringLiteral("PvoQrAuthWidget"));
    // The widget is the context: the connection ends with it.
    connect(
        widget, &LoginWidget::authFinished, widget,
        [this](bool successful) {
            onAuthFinished(successful);
        },
        Qt::DirectConnection);
}

void WechatAuthPlugin::onAuthFinished(bool successful)
{
    qCInfo(PVO_QR_ATUH) << "Authenticate finished, is successful:" << successful;
    if (!successful)
        return;

    // The shell must copy what it needs: the record lives for this call only.
    AuthCallbackData data;
    data.result = 1;
    data.account = PluginModel::ref().currentUser;
    if (m_authCallback)
        m_authCallback(&data, m_appData);
}

void WechatAuthPlugin::onCurrentUserChanged(const QJsonObject& data)
{
    PluginModel& model = PluginModel::ref();
    const QString name = data.value(QLatin1String("Name")).toString();
    const uid_t uid = uidFromJson(data.value(QLatin1String("Uid")));
    if (name != model.currentUser)
        installUserTranslator(uid);
    model.currentUser = name;
    model.uid = uid;
    qCInfo(PVO_QR_ATUH) << "Current user changed: " << name << ", uid:" << uid;
}

bool WechatAuthPlugin::isPluginEnabled() const
{
    bool enabled = false;
    const uid_t uid = PluginModel::ref().uid;
    if (uid <= LastSystemUid) {
        qCWarning(PVO_QR_ATUH) << "Current uid is invalid, use default value";
        return enabled;
    }

    qCInfo(PVO_QR_ATUH) << "Current uid:" << uid;
    // The shell waits for this answer: bounded, and without the introspection of an interface object.
    const QDBusMessage reply = QDBusConnection::systemBus().call(
        userPropertyRead(uid, QLatin1String(AccountsWechatAuthEnabledProperty)), QDBus::Block,
        BlockingReadTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage && isServiceAbsent(QDBusError(reply))) {
        qCWarning(PVO_QR_ATUH) << "Account interface is invalid, use default value";
        return enabled;
    }
    if (reply.type() == QDBusMessage::ErrorMessage && isNoAnswer(QDBusError(reply))) {
        qCWarning(PVO_QR_ATUH) << "Account service did not answer within" << BlockingReadTimeoutMs
                               << "ms, use default value";
        return enabled;
    }
    // An error or a value of another type reads as false.
    const QVariant value = propertyValue(reply);
    enabled = value.type() == QVariant::Bool && value.toBool();
    qCInfo(PVO_QR_ATUH) << "Is plugin enabled: " << enabled;
    return enabled;
}

} // namespace module_v2
} // namespace pvo
