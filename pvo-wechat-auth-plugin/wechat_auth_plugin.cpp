#include "wechat_auth_plugin.h"

#include "plugin_model.h"
#include "qr_auth_logging.h"

#include <QCoreApplication>

namespace pvo {
namespace module_v2 {

namespace {
const QString PluginKey = QStringLiteral("pvo-wechat-auth-plugin");
const QString PluginIcon = QStringLiteral(":/images/qrcode-switch-button-icon.svg");
} // namespace

WechatAuthPlugin::WechatAuthPlugin(QObject* parent)
    : QObject(parent)
{
    setObjectName(PluginKey);
}

WechatAuthPlugin::~WechatAuthPlugin() = default;

void WechatAuthPlugin::init()
{
    PluginModel& model = PluginModel::ref();
    const bool isLockScreen = QCoreApplication::applicationName().contains(QLatin1String("lock"), Qt::CaseInsensitive);
    model.appType = isLockScreen ? PluginModel::Lock : PluginModel::Greeter;
    getPvoProperties();
    initUI();
}

QString WechatAuthPlugin::key() const
{
    return PluginKey;
}

QWidget* WechatAuthPlugin::content()
{
    return nullptr;
}

QString WechatAuthPlugin::icon() const
{
    return PluginIcon;
}

void WechatAuthPlugin::setAuthCallback(AuthCallbackFun callback)
{
    m_authCallback = callback;
}

void WechatAuthPlugin::reset()
{
}

void WechatAuthPlugin::setMessageCallback(MessageCallbackFun callback)
{
    m_messageCallback = callback;
    getPvoProperties();
}

void WechatAuthPlugin::setAppData(void* appData)
{
    m_appData = appData;
}

QString WechatAuthPlugin::message(const QString&)
{
    return QStringLiteral("{}");
}

void WechatAuthPlugin::getPvoProperties()
{
}

QString WechatAuthPlugin::getUserLocal(uid_t) const
{
    return QString();
}

void WechatAuthPlugin::installTranslator(const QString&)
{
}

void WechatAuthPlugin::initUI()
{
}

void WechatAuthPlugin::onAuthFinished(bool)
{
}

} // namespace module_v2
} // namespace pvo
