#include "wechat_auth_plugin.h"

#include "login_widget.h"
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

WechatAuthPlugin::~WechatAuthPlugin()
{
    if (m_loginWidget)
        delete m_loginWidget.data();
}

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
    if (m_loginWidget)
        return;

    m_loginWidget = new LoginWidget;
    m_loginWidget->setAccessibleName(QStringLiteral("PvoQrAuthWidget"));
    // The widget is the context: the connection ends with it.
    connect(
        m_loginWidget.data(), &LoginWidget::authFinished, m_loginWidget.data(),
        [this](bool successful) { onAuthFinished(successful); }, Qt::DirectConnection);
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

} // namespace module_v2
} // namespace pvo
