#include "demo_host.h"

#include <QCoreApplication>
#include <QFile>
#include <QIcon>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTextStream>
#include <QVBoxLayout>
#include <QWidget>

namespace {
const QString Iid = QStringLiteral(LoginModuleInterfaceV2_iid);

void print(const QString& line)
{
    QTextStream out(stdout);
    out << line << '\n';
    out.flush();
}

QString oneLine(const QString& text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    return document.isNull() ? text : QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}
} // namespace

DemoHost::DemoHost(const Options& options, QObject* parent)
    : QObject(parent)
    , m_options(options)
{
}

DemoHost::~DemoHost()
{
    // The plugin owns its content: take it out of the window before the plugin deletes it.
    if (m_plugin) {
        if (QWidget* content = m_plugin->content())
            content->setParent(nullptr);
    }
    delete m_window.data();
    delete m_pluginObject.data();
}

bool DemoHost::load()
{
    m_loader.setFileName(m_options.pluginPath);
    print(QStringLiteral("host: loading %1").arg(m_options.pluginPath));
    const QJsonObject metaData = m_loader.metaData();
    print(QStringLiteral("host: metadata %1")
              .arg(QString::fromUtf8(QJsonDocument(metaData).toJson(QJsonDocument::Compact))));
    if (metaData.value(QLatin1String("IID")).toString() != Iid) {
        print(QStringLiteral("host: not a login module (%1)").arg(m_loader.errorString()));
        return false;
    }
    m_pluginObject = m_loader.instance();
    m_plugin = qobject_cast<pvo::module_v2::LoginModuleInterfaceV2*>(m_pluginObject);
    if (!m_plugin) {
        print(QStringLiteral("host: no %1 object (%2)").arg(Iid, m_loader.errorString()));
        return false;
    }
    printContract();
    return true;
}

void DemoHost::printContract()
{
    print(QStringLiteral("host: object %1 \"%2\"")
              .arg(QString::fromLatin1(m_pluginObject->metaObject()->className()),
                   m_pluginObject->objectName()));
    print(QStringLiteral("host: key() %1").arg(m_plugin->key()));
    const QString icon = m_plugin->icon();
    QImageReader iconReader(icon);
    print(QStringLiteral("host: icon() %1 (%2, %3 x %4)")
              .arg(icon, QFile::exists(icon) ? QStringLiteral("found") : QStringLiteral("missing"))
              .arg(iconReader.size().width())
              .arg(iconReader.size().height()));
    print(QStringLiteral("host: type() %1, loadPluginType() %2")
              .arg(int(m_plugin->type()))
              .arg(int(m_plugin->loadPluginType())));
    print(QStringLiteral("host: content() before init() %1")
              .arg(m_plugin->content() ? QStringLiteral("a widget") : QStringLiteral("null")));
}

void DemoHost::start()
{
    m_plugin->setAppData(this);
    m_plugin->setAuthCallback(&DemoHost::onAuthenticated);
    print(QStringLiteral("host: setMessageCallback()"));
    m_plugin->setMessageCallback(&DemoHost::onPluginMessage);
    print(QStringLiteral("host: init() as application \"%1\"").arg(QCoreApplication::applicationName()));
    m_plugin->init();

    send(QStringLiteral(R"({"CmdType": "GetConfigs"})"));
    send(QStringLiteral(R"({"CmdType": "IsPluginEnabled"})"));

    m_window = new QWidget;
    m_window->setWindowTitle(QStringLiteral("pvo-demo-host: %1").arg(m_plugin->key()));
    m_window->setWindowIcon(QIcon(m_plugin->icon()));
    auto* layout = new QVBoxLayout(m_window);
    if (QWidget* content = m_plugin->content()) {
        print(QStringLiteral("host: content() is a %1")
                  .arg(QString::fromLatin1(content->metaObject()->className())));
        layout->addWidget(content);
    } else {
        print(QStringLiteral("host: content() is null"));
        auto* placeholder = new QLabel(QStringLiteral("The plugin has no content widget yet."), m_window);
        placeholder->setAlignment(Qt::AlignCenter);
        layout->addWidget(placeholder);
    }
    m_window->resize(480, 560);
    m_window->show();
}

QString DemoHost::send(const QString& message)
{
    print(QStringLiteral("host -> plugin: %1").arg(oneLine(message)));
    const QString answer = m_plugin->message(message);
    print(QStringLiteral("plugin -> host: %1").arg(oneLine(answer)));
    return answer;
}

QString DemoHost::propertiesAnswer() const
{
    QJsonObject data;
    if (m_options.hasAppType)
        data.insert(QStringLiteral("AppType"), m_options.appType);
    if (m_options.hasUser) {
        data.insert(QStringLiteral("CurrentUser"),
                    QJsonObject { { QStringLiteral("Name"), m_options.userName },
                                  { QStringLiteral("Uid"), static_cast<qint64>(m_options.uid) } });
    }
    const QJsonObject answer { { QStringLiteral("Code"), 0 }, { QStringLiteral("Data"), data } };
    return QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

QString DemoHost::onPluginMessage(const QString& message, void* appData)
{
    auto* host = static_cast<DemoHost*>(appData);
    print(QStringLiteral("plugin -> host (callback): %1").arg(oneLine(message)));
    QString answer = QStringLiteral("{}");
    const QJsonObject request = QJsonDocument::fromJson(message.toUtf8()).object();
    if (host && request.value(QLatin1String("CmdType")).toString() == QLatin1String("GetProperties"))
        answer = host->propertiesAnswer();
    print(QStringLiteral("host -> plugin (answer): %1").arg(answer));
    return answer;
}

void DemoHost::onAuthenticated(const pvo::module_v2::AuthCallbackData* data, void*)
{
    print(QStringLiteral("plugin -> host (auth callback): result %1, account \"%2\"")
              .arg(data ? data->result : -1)
              .arg(data ? data->account : QString()));
}
