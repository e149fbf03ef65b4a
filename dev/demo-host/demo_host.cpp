// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "demo_host.h"

#include "host_log.h"

#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QWidget>

namespace {

void log(const QString& text)
{
    HostLog::instance()->host(text);
}

} // namespace

DemoHost::DemoHost(const Options& options, QObject* parent)
    : QObject(parent)
    , m_options(options)
{
    if (m_options.hasAppType)
        m_shell.setAppType(m_options.appType);
    updateCurrentUser();
    connect(&m_shell, &ShellStandIn::requestAnswered, this, &DemoHost::onRequestAnswered);
    connect(&m_shell, &ShellStandIn::authenticated, this, &DemoHost::onAuthenticated);
}

DemoHost::~DemoHost()
{
    // m_shell is destroyed only after this body; ending the plugin here means that signals raised
    // on the way still find a whole DemoHost.
    m_shell.destroyPlugin();
}

bool DemoHost::load()
{
    log(QStringLiteral("loading %1").arg(m_options.pluginPath));
    const bool loaded = m_shell.load(m_options.pluginPath);
    // Logged before the result is checked, so a failed load shows its metadata too.
    log(QStringLiteral("metadata %1").arg(ShellStandIn::compact(m_shell.metaData())));
    if (!loaded) {
        log(m_shell.errorString());
        return false;
    }
    logContract();
    return true;
}

void DemoHost::logContract()
{
    QObject* object = m_shell.pluginObject();
    pvo::module_v2::LoginModuleInterfaceV2* plugin = m_shell.module();
    log(QStringLiteral("object %1 \"%2\"")
            .arg(QString::fromLatin1(object->metaObject()->className()), object->objectName()));
    log(QStringLiteral("key() %1").arg(plugin->key()));
    const QString icon = plugin->icon();
    QImageReader iconReader(icon);
    // An icon that cannot be read has an invalid size and is logged as -1 x -1.
    log(QStringLiteral("icon() %1 (%2, %3 x %4)")
            .arg(icon, QFile::exists(icon) ? QStringLiteral("found") : QStringLiteral("missing"))
            .arg(iconReader.size().width())
            .arg(iconReader.size().height()));
    log(QStringLiteral("type() %1, loadPluginType() %2")
            .arg(int(plugin->type()))
            .arg(int(plugin->loadPluginType())));
    log(QStringLiteral("content() before init() %1")
            .arg(plugin->content() ? QStringLiteral("a widget") : QStringLiteral("null")));
}

void DemoHost::start()
{
    log(QStringLiteral("setMessageCallback()"));
    // Comes before init(), because the plugin sends requests through the message callback while it
    // initialises.
    m_shell.connectCallbacks(this);
    log(QStringLiteral("init() as application \"%1\"").arg(QCoreApplication::applicationName()));
    m_shell.module()->init();
    if (QWidget* widget = m_shell.content()) {
        log(QStringLiteral("content() is a %1 \"%2\"")
                .arg(QString::fromLatin1(widget->metaObject()->className()), widget->accessibleName()));
    } else {
        log(QStringLiteral("content() is null"));
    }

    // Both answers are also kept, so a window built after start() can still read them.
    getConfigs();
    isPluginEnabled();
}

QWidget* DemoHost::content() const
{
    return m_shell.content();
}

QString DemoHost::icon() const
{
    return m_shell.module() ? m_shell.module()->icon() : QString();
}

QString DemoHost::key() const
{
    return m_shell.module() ? m_shell.module()->key() : QString();
}

DemoHost::Account DemoHost::currentAccount() const
{
    // Without accounts this is an empty name with uid 0.
    return hasCurrentAccount() ? m_options.accounts.at(m_current) : Account();
}

void DemoHost::updateCurrentUser()
{
    if (hasCurrentAccount())
        m_shell.setCurrentUser({ currentAccount().name, currentAccount().uid });
    else
        m_shell.clearCurrentUser();
}

QJsonObject DemoHost::getConfigs()
{
    const QJsonObject configs
        = ShellStandIn::answerData(send(QStringLiteral(R"({"CmdType": "GetConfigs"})")));
    // Stored before the signal, so a slot that calls lastConfigs() sees the new value.
    m_lastConfigs = configs;
    emit configsReceived(configs);
    return configs;
}

bool DemoHost::isPluginEnabled()
{
    // An answer without this key counts as false.
    const bool enabled = ShellStandIn::answerData(send(QStringLiteral(R"({"CmdType": "IsPluginEnabled"})")))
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
        updateCurrentUser();
        const Account account = currentAccount();
        log(QStringLiteral("current user is now %1 (uid %2, shown as \"%3\")")
                .arg(account.name)
                .arg(account.uid)
                .arg(account.displayName));
        send(ShellStandIn::userChangedMessage({ account.name, account.uid }));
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
    // With three accounts, index 2 leads to (2 + 1) % 3 = 0. A single account is switched to
    // itself, and the plugin is still told.
    switchUser(m_options.accounts.at((m_current + 1) % m_options.accounts.size()).name);
}

void DemoHost::reinit()
{
    log(QStringLiteral("init() again"));
    m_shell.module()->init();
}

QString DemoHost::send(const QString& message)
{
    // Logged before the call, so anything logged while the plugin handles the message stands
    // between the two lines.
    log(QStringLiteral("-> plugin: %1").arg(ShellStandIn::oneLine(message)));
    const QString answer = m_shell.send(message);
    log(QStringLiteral("<- plugin: %1").arg(ShellStandIn::oneLine(answer)));
    return answer;
}

void DemoHost::onRequestAnswered(const QString& request, const QString& answer)
{
    log(QStringLiteral("<- plugin (message callback): %1").arg(ShellStandIn::oneLine(request)));
    log(QStringLiteral("-> plugin (answer): %1").arg(answer));
}

void DemoHost::onAuthenticated(const ShellStandIn::AuthCall& call)
{
    log(QStringLiteral("<- plugin (auth callback): result %1, account \"%2\"")
            .arg(call.result)
            .arg(call.account));
    if (call.result == 1)
        log(QStringLiteral("Authenticated: %1").arg(call.account));
    // Emitted for other results as well, so receivers must check for 1 themselves.
    emit authenticated(call.account, call.result);
}
