#include "login_flow_host.h"

#include "plugin_configuration.h"

#include "mock_service.h"
#include "online_login_service.h"
#include "private_system_bus.h"
#include "test_environment.h"

#include "login_module_interface_v2.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPluginLoader>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

namespace PvoTest {

namespace {

LoginFlowHost* s_host = nullptr;

} // namespace

// The shell's two callbacks, plain functions as the interface wants them.
struct ShellCallbacks
{
    static QString answer(const QString& message, void* appData)
    {
        if (!s_host || appData != &s_host->m_appDataMarker)
            return QString();
        const QJsonObject request = QJsonDocument::fromJson(message.toUtf8()).object();
        if (request.value(QStringLiteral("CmdType")).toString() != QLatin1String("GetProperties"))
            return QStringLiteral("{}");
        QJsonObject data { { QStringLiteral("AppType"), 2 } };
        if (!s_host->m_options.userName.isEmpty()) {
            data.insert(QStringLiteral("CurrentUser"),
                        QJsonObject { { QStringLiteral("Name"), s_host->m_options.userName },
                                      { QStringLiteral("Uid"), int(s_host->m_options.uid) } });
        }
        const QJsonObject reply { { QStringLiteral("Code"), 0 }, { QStringLiteral("Data"), data } };
        return QString::fromUtf8(QJsonDocument(reply).toJson());
    }

    static void auth(const pvo::module_v2::AuthCallbackData* data, void* appData)
    {
        if (!s_host || !data)
            return;
        LoginFlowHost::AuthCall call;
        call.result = data->result;
        call.account = data->account;
        call.reserved1 = data->reserved1;
        call.reserved2 = data->reserved2;
        call.reserved3 = data->reserved3;
        call.appData = appData;
        s_host->m_authCalls.append(call);
    }
};

LoginFlowHost::LoginFlowHost(QObject* parent)
    : QObject(parent)
{
    s_host = this;
}

LoginFlowHost::~LoginFlowHost()
{
    if (m_service && qEnvironmentVariableIsSet("PVO_TEST_SERVICE_LOG"))
        m_service->printStandardError();
    destroyPlugin();
    delete m_window;
    if (m_service)
        m_service->stop();
    for (auto* mock : { m_logind.get(), m_networkManager.get(), m_systemNetwork.get(), m_syncHelper.get(),
                        m_accounts.get() }) {
        if (mock)
            mock->stop();
    }
    if (m_bus)
        m_bus->stop();
    s_host = nullptr;
}

bool LoginFlowHost::fail(const QString& message)
{
    m_errorString = message;
    return false;
}

bool LoginFlowHost::start(const Options& options)
{
    m_options = options;
    // Installed here, after QtTest has installed its own handler, to which it passes every line on.
    m_log.reset(new LogCapture);

    m_bus.reset(new PrivateSystemBus);
    if (!m_bus->start())
        return fail(QStringLiteral("private bus: ") + m_bus->errorString());

    QVariantMap syncParameters;
    if (!options.ubid.isEmpty())
        syncParameters.insert(QStringLiteral("ubid"), options.ubid);
    m_accounts.reset(new MockService(MockService::Accounts));
    m_syncHelper.reset(new MockService(MockService::SyncHelper, syncParameters));
    m_systemNetwork.reset(new MockService(MockService::SystemNetwork,
                                          { { QStringLiteral("connectivity"), options.connectivity } }));
    m_networkManager.reset(new MockService(MockService::NetworkManager));
    m_logind.reset(new MockService(MockService::Logind));
    for (MockService* mock : { m_accounts.get(), m_syncHelper.get(), m_systemNetwork.get(),
                               m_networkManager.get(), m_logind.get() }) {
        if (!mock->start())
            return fail(QStringLiteral("D-Bus stand-in: ") + mock->errorString());
    }

    m_service.reset(new OnlineLoginService);
    if (!m_service->start())
        return fail(QStringLiteral("online-login service: ") + m_service->errorString());
    if (!m_service->trustCaForQt())
        return fail(QStringLiteral("online-login service CA: ") + m_service->errorString());

    if (!writeConfiguration())
        return false;
    qputenv("PVO_WECHAT_AUTH_TRANSLATIONS_DIR", QFile::encodeName(buildTranslationsDir()));

    m_loader.reset(new QPluginLoader(pluginPath()));
    return takeRootObject();
}

bool LoginFlowHost::takeRootObject()
{
    m_plugin = m_loader->instance();
    if (!m_plugin)
        return fail(QStringLiteral("plugin: ") + m_loader->errorString());
    m_module = qobject_cast<pvo::module_v2::LoginModuleInterfaceV2*>(m_plugin.data());
    if (!m_module)
        return fail(QStringLiteral("the plugin's root object has not the login interface"));
    return true;
}

// The configuration declares both addresses with the service's as defaults: the QR page over HTTP (the web
// engine does not use Qt's SSL configuration), the check over HTTPS.
bool LoginFlowHost::writeConfiguration()
{
    m_configDir.reset(new QTemporaryDir);
    if (!m_configDir->isValid())
        return fail(QStringLiteral("no temporary folder for the configuration"));
    const QString error = usePluginConfiguration(m_configDir->path(), m_service->qrcodeUrl().toString(),
                                                 m_service->checkUrl().toString());
    if (!error.isEmpty())
        return fail(error);
    return true;
}

QObject* LoginFlowHost::pluginObject() const
{
    return m_plugin;
}

void LoginFlowHost::destroyPlugin()
{
    if (m_window) {
        // The shell's window gives the content back before the plugin deletes it.
        if (QWidget* widget = content())
            widget->setParent(nullptr);
    }
    delete m_plugin.data();
    m_module = nullptr;
}

bool LoginFlowHost::reloadPlugin()
{
    destroyPlugin();
    delete m_window;
    m_window = nullptr;
    return takeRootObject();
}

void LoginFlowHost::connectShell()
{
    m_module->setAuthCallback(&ShellCallbacks::auth);
    m_module->setAppData(&m_appDataMarker);
    m_module->setMessageCallback(&ShellCallbacks::answer);
}

bool LoginFlowHost::initAndShow(int timeoutMs)
{
    connectShell();
    m_module->init();
    return showInWindow(timeoutMs);
}

bool LoginFlowHost::showInWindow(int timeoutMs)
{
    QWidget* widget = m_module->content();
    if (!widget)
        return fail(QStringLiteral("content() is null after init()"));

    m_window = new QWidget;
    m_window->setWindowTitle(QStringLiteral("login flow host"));
    auto* layout = new QVBoxLayout(m_window);
    layout->addWidget(widget, 0, Qt::AlignCenter);
    m_window->resize(360, 320);
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window, timeoutMs))
        return fail(QStringLiteral("the host window was not exposed"));
    return true;
}

QWidget* LoginFlowHost::content() const
{
    return m_module ? m_module->content() : nullptr;
}

void LoginFlowHost::showContent()
{
    if (QWidget* widget = content())
        widget->show();
}

void LoginFlowHost::hideContent()
{
    if (QWidget* widget = content())
        widget->hide();
}

void* LoginFlowHost::appData() const
{
    return const_cast<int*>(&m_appDataMarker);
}

QList<LoginFlowHost::AuthCall> LoginFlowHost::authCalls() const
{
    return m_authCalls;
}

void LoginFlowHost::clearAuthCalls()
{
    m_authCalls.clear();
}

QString LoginFlowHost::changeUser(const QString& name, unsigned int uid)
{
    const QJsonObject message {
        { QStringLiteral("CmdType"), QStringLiteral("CurrentUserChanged") },
        { QStringLiteral("Data"),
          QJsonObject { { QStringLiteral("Name"), name }, { QStringLiteral("Uid"), int(uid) } } },
    };
    return m_module->message(QString::fromUtf8(QJsonDocument(message).toJson()));
}

// The title and the tip are the two labels that are direct children of the content widget, in that order.
QLabel* LoginFlowHost::label(int index) const
{
    QWidget* widget = content();
    if (!widget)
        return nullptr;
    const QList<QLabel*> labels = widget->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    return index < labels.size() ? labels.at(index) : nullptr;
}

QString LoginFlowHost::title() const
{
    QLabel* l = label(0);
    return l ? l->text() : QString();
}

QString LoginFlowHost::tip() const
{
    QLabel* l = label(1);
    return l ? l->text() : QString();
}

bool LoginFlowHost::tipShown() const
{
    QLabel* l = label(1);
    return l && !l->isHidden();
}

QWidget* LoginFlowHost::frame() const
{
    QWidget* widget = content();
    if (!widget)
        return nullptr;
    for (QWidget* child : widget->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (qstrcmp(child->metaObject()->className(), "QrStateFrame") == 0)
            return child;
    }
    return nullptr;
}

QWidget* LoginFlowHost::frameChild(const char* name) const
{
    QWidget* f = frame();
    return f ? f->findChild<QWidget*>(QLatin1String(name)) : nullptr;
}

LoginFlowHost::Look LoginFlowHost::look() const
{
    const struct
    {
        const char* name;
        Look look;
    } contents[] = {
        { "spinner", Look::Spinner },
        { "qrcodeWidget", Look::QrCode },
        { "placeholderWidget", Look::Placeholder },
        { "networkErrorLabel", Look::NetworkError },
    };
    QWidget* f = frame();
    Look shown = Look::Unknown;
    for (const auto& c : contents) {
        QWidget* child = frameChild(c.name);
        if (child && !child->isHidden() && child->isVisibleTo(f)) {
            if (shown != Look::Unknown)
                return Look::Unknown;
            shown = c.look;
        }
    }
    return shown;
}

bool LoginFlowHost::overlayShown() const
{
    QWidget* mask = frameChild("maskWidget");
    return mask && !mask->isHidden();
}

bool LoginFlowHost::spinnerRunning() const
{
    // The spinner's animation timer runs exactly while it is started and visible.
    QWidget* spinner = frameChild("spinner");
    auto* timer = spinner ? spinner->findChild<QTimer*>() : nullptr;
    return timer && timer->isActive();
}

QPixmap LoginFlowHost::qrSnapshot() const
{
    QWidget* f = frame();
    auto* stack = f ? f->findChild<QStackedWidget*>() : nullptr;
    auto* shown = stack ? qobject_cast<QLabel*>(stack->currentWidget()) : nullptr;
    if (!shown)
        return QPixmap();
    return shown->pixmap(Qt::ReturnByValue);
}

bool LoginFlowHost::isPureWhite(const QPixmap& pixmap)
{
    if (pixmap.isNull())
        return false;
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((line[x] & 0xffffff) != 0xffffff)
                return false;
        }
    }
    return true;
}

QObject* LoginFlowHost::webChannelClient() const
{
    QWidget* widget = content();
    if (!widget)
        return nullptr;
    for (QObject* child : widget->children()) {
        if (qstrcmp(child->metaObject()->className(), "WebChannelClient") == 0)
            return child;
    }
    return nullptr;
}

QWidget* LoginFlowHost::refreshButton() const
{
    return frameChild("refreshButton");
}

void LoginFlowHost::clickRefresh()
{
    if (QWidget* button = refreshButton())
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
}

bool LoginFlowHost::waitForTitle(const QString& text, int timeoutMs)
{
    return QTest::qWaitFor(
        [this, &text] {
            return title() == text;
        },
        timeoutMs);
}

bool LoginFlowHost::waitForQrCode(int timeoutMs, const QString& title)
{
    return QTest::qWaitFor(
        [this, &title] {
            if (this->title() != title || look() != Look::QrCode)
                return false;
            const QPixmap snapshot = qrSnapshot();
            return !snapshot.isNull() && !isPureWhite(snapshot);
        },
        timeoutMs);
}

bool LoginFlowHost::showFreshPage(int timeoutMs)
{
    const int loads = pageLoadCount();
    hideContent();
    showContent();
    return waitForPageLoads(loads + 1, timeoutMs) && waitForQrCode(timeoutMs);
}

int LoginFlowHost::pageLoadCount() const
{
    return m_service->pageLoads().size();
}

bool LoginFlowHost::waitForPageLoads(int count, int timeoutMs)
{
    return QTest::qWaitFor(
        [this, count] {
            return pageLoadCount() >= count;
        },
        timeoutMs);
}

QString LoginFlowHost::lastPageState() const
{
    const QList<PageLoad> loads = m_service->pageLoads();
    return loads.isEmpty() ? QString() : loads.constLast().state;
}

bool LoginFlowHost::hasLine(QtMsgType type, const QString& text, LogCapture::Match match) const
{
    return m_log->contains(pluginCategory(), type, text, match);
}

int LoginFlowHost::lineCount(QtMsgType type, const QString& text, LogCapture::Match match) const
{
    return m_log->count(pluginCategory(), type, text, match);
}

bool LoginFlowHost::waitForLine(QtMsgType type, const QString& text, LogCapture::Match match, int count,
                                int timeoutMs)
{
    return QTest::qWaitFor(
        [this, type, &text, match, count] {
            return lineCount(type, text, match) >= count;
        },
        timeoutMs);
}

QStringList LoginFlowHost::lines(QtMsgType type, const QString& prefix) const
{
    QStringList texts;
    for (const LogCapture::Entry& entry : m_log->entries()) {
        if (entry.category == pluginCategory() && entry.type == type && entry.message.startsWith(prefix))
            texts.append(entry.message);
    }
    return texts;
}

} // namespace PvoTest
