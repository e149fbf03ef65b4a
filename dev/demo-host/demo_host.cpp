#include "demo_host.h"

#include "host_log.h"

#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QJsonDocument>
#include <QWidget>

namespace {

const QString Iid = QStringLiteral(LoginModuleInterfaceV2_iid);

void log(const QString& text)
{
    HostLog::instance()->host(text);
}

QString oneLine(const QString& text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    return document.isNull() ? text : QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}

QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QJsonObject answerData(const QString& answer)
{
    return QJsonDocument::fromJson(answer.toUtf8()).object().value(QLatin1String("Data")).toObject();
}

} // namespace

DemoHost::DemoHost(const Options& options, QObject* parent)
    : QObject(parent)
    , m_options(options)
{
}

DemoHost::~DemoHost()
{
    delete m_pluginObject.data();
}

bool DemoHost::load()
{
    m_loader.setFileName(m_options.pluginPath);
    log(QStringLiteral("loading %1").arg(m_options.pluginPath));
    const QJsonObject metaData = m_loader.metaData();
    log(QStringLiteral("metadata %1").arg(compact(metaData)));
    if (metaData.value(QLatin1String("IID")).toString() != Iid) {
        log(QStringLiteral("not a login module (%1)").arg(m_loader.errorString()));
        return false;
    }
    m_pluginObject = m_loader.instance();
    m_plugin = qobject_cast<pvo::module_v2::LoginModuleInterfaceV2*>(m_pluginObject);
    if (!m_plugin) {
        log(QStringLiteral("no %1 object (%2)").arg(Iid, m_loader.errorString()));
        return false;
    }
    logContract();
    return true;
}

void DemoHost::logContract()
{
    log(QStringLiteral("object %1 \"%2\"")
            .arg(QString::fromLatin1(m_pluginObject->metaObject()->className()),
                 m_pluginObject->objectName()));
    log(QStringLiteral("key() %1").arg(m_plugin->key()));
    const QString icon = m_plugin->icon();
    QImageReader iconReader(icon);
    log(QStringLiteral("icon() %1 (%2, %3 x %4)")
            .arg(icon, QFile::exists(icon) ? QStringLiteral("found") : QStringLiteral("missing"))
            .arg(iconReader.size().width())
            .arg(iconReader.size().height()));
    log(QStringLiteral("type() %1, loadPluginType() %2")
            .arg(int(m_plugin->type()))
            .arg(int(m_plugin->loadPluginType())));
    log(QStringLiteral("content() before init() %1")
            .arg(m_plugin->content() ? QStringLiteral("a widget") : QStringLiteral("null")));
}

void DemoHost::start()
{
    m_plugin->setAppData(this);
    m_plugin->setAuthCallback(&DemoHost::onAuthenticated);
    log(QStringLiteral("setMessageCallback()"));
    m_plugin->setMessageCallback(&DemoHost::onPluginMessage);
    log(QStringLiteral("init() as application \"%1\"").arg(QCoreApplication::applicationName()));
    m_plugin->init();
    if (QWidget* widget = m_plugin->content()) {
        log(QStringLiteral("content() is a %1 \"%2\"")
                .arg(QString::fromLatin1(widget->metaObject()->className()), widget->accessibleName()));
    } else {
        log(QStringLiteral("content() is null"));
    }

    getConfigs();
    isPluginEnabled();
}

QWidget* DemoHost::content() const
{
    return m_plugin ? m_plugin->content() : nullptr;
}

QString DemoHost::icon() const
{
    return m_plugin ? m_plugin->icon() : QString();
}

QString DemoHost::key() const
{
    return m_plugin ? m_plugin->key() : QString();
}

DemoHost::Account DemoHost::currentAccount() const
{
    return hasCurrentAccount() ? m_options.accounts.at(m_current) : Account();
}

QJsonObject DemoHost::getConfigs()
{
    const QJsonObject configs = answerData(send(QStringLiteral(R"({"CmdType": "GetConfigs"})")));
    m_lastConfigs = configs;
    emit configsReceived(configs);
    return configs;
}

bool DemoHost::isPluginEnabled()
{
    const bool enabled = answerData(send(QStringLiteral(R"({"CmdType": "IsPluginEnabled"})")))
                             .value(QLatin1String("IsPluginEnabled"))
                             .toBool();
    m_lastPluginEnabled = enabled;
    emit pluginEnabledReceived(enabled);
    return enabled;
}

bool DemoHost::switchUser(const QString& name)
{
    for (int i = 0; i < m_options.accounts.size(); ++i) {
        if (m_options.accounts.at(i).name != name)
            continue;
        m_current = i;
        const Account account = currentAccount();
        log(QStringLiteral("current user is now %1 (uid %2, shown as \"%3\")")
                .arg(account.name)
                .arg(account.uid)
                .arg(account.displayName));
        const QJsonObject message {
            { QStringLiteral("CmdType"), QStringLiteral("CurrentUserChanged") },
            { QStringLiteral("Data"),
              QJsonObject { { QStringLiteral("Name"), account.name },
                            { QStringLiteral("Uid"), static_cast<qint64>(account.uid) } } },
        };
        send(compact(message));
        emit currentUserChanged(account);
        return true;
    }
    log(QStringLiteral("no account named \"%1\"").arg(name));
    return false;
}

void DemoHost::switchToNextUser()
{
    if (m_options.accounts.isEmpty())
        return;
    switchUser(m_options.accounts.at((m_current + 1) % m_options.accounts.size()).name);
}

void DemoHost::reinit()
{
    log(QStringLiteral("init() again"));
    m_plugin->init();
}

QString DemoHost::send(const QString& message)
{
    log(QStringLiteral("-> plugin: %1").arg(oneLine(message)));
    const QString answer = m_plugin->message(message);
    log(QStringLiteral("<- plugin: %1").arg(oneLine(answer)));
    return answer;
}

QString DemoHost::propertiesAnswer() const
{
    QJsonObject data;
    if (m_options.hasAppType)
        data.insert(QStringLiteral("AppType"), m_options.appType);
    if (hasCurrentAccount()) {
        const Account account = currentAccount();
        data.insert(QStringLiteral("CurrentUser"),
                    QJsonObject { { QStringLiteral("Name"), account.name },
                                  { QStringLiteral("Uid"), static_cast<qint64>(account.uid) } });
    }
    return compact(QJsonObject { { QStringLiteral("Code"), 0 }, { QStringLiteral("Data"), data } });
}

QString DemoHost::onPluginMessage(const QString& message, void* appData)
{
    auto* host = static_cast<DemoHost*>(appData);
    log(QStringLiteral("<- plugin (message callback): %1").arg(oneLine(message)));
    QString answer = QStringLiteral("{}");
    const QJsonObject request = QJsonDocument::fromJson(message.toUtf8()).object();
    if (host && request.value(QLatin1String("CmdType")).toString() == QLatin1String("GetProperties"))
        answer = host->propertiesAnswer();
    log(QStringLiteral("-> plugin (answer): %1").arg(answer));
    return answer;
}

void DemoHost::onAuthenticated(const pvo::module_v2::AuthCallbackData* data, void* appData)
{
    // The record lives only for this call.
    const int result = data ? data->result : -1;
    const QString account = data ? data->account : QString();
    log(QStringLiteral("<- plugin (auth callback): result %1, account \"%2\"").arg(result).arg(account));
    if (result == 1)
        log(QStringLiteral("Authenticated: %1").arg(account));
    if (auto* host = static_cast<DemoHost*>(appData))
        emit host->authenticated(account, result);
}
