// The shell may destroy the plugin from inside any callback it gets: the message callback (while the plugin
// asks for the shell's properties, from setMessageCallback() or from init()) and the authentication callback.
// Nothing of the plugin may run afterwards, not even the answer of a locale read still under way; the
// sanitizer build checks that no freed memory is touched.
#include "wechat_auth_plugin.h"

#include "log_capture.h"
#include "mock_service.h"
#include "plugin_model.h"
#include "private_system_bus.h"
#include "test_environment.h"

#include <QApplication>
#include <QPointer>
#include <QtTest>

#include <memory>

using pvo::module_v2::AuthCallbackData;
using pvo::module_v2::WechatAuthPlugin;
using PvoTest::LogCapture;
using PvoTest::MockService;

namespace {

const QString Category = QStringLiteral("org.orvane.kal.shell.qr-auth");
const QString PropertiesAnswer
    = QStringLiteral(R"({"Code": 0, "Data": {"AppType": 2, "CurrentUser": {"Name": "alice", "Uid": 1000}}})");

// The shell: it answers the properties request, and at the chosen call destroys the plugin.
struct Shell
{
    QPointer<WechatAuthPlugin> plugin;
    int destroyAtRequest = 0; // 1-based; 0: never
    int requests = 0;
    bool destroyAtAuth = false;
    int authCalls = 0;
};
Shell s_shell;

QString shellMessage(const QString&, void*)
{
    ++s_shell.requests;
    if (s_shell.requests == s_shell.destroyAtRequest)
        delete s_shell.plugin.data();
    return PropertiesAnswer;
}

void shellAuth(const AuthCallbackData*, void*)
{
    ++s_shell.authCalls;
    if (s_shell.destroyAtAuth)
        delete s_shell.plugin.data();
}

int loginWidgets()
{
    int count = 0;
    for (QWidget* widget : QApplication::allWidgets())
        count += qstrcmp(widget->metaObject()->className(), "LoginWidget") == 0 ? 1 : 0;
    return count;
}

} // namespace

class TestWechatAuthPluginCallbacks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void destroyedInCallback_data();
    void destroyedInCallback();

private:
    PvoTest::PrivateSystemBus m_bus;
    std::unique_ptr<MockService> m_accounts;
};

void TestWechatAuthPluginCallbacks::initTestCase()
{
    QVERIFY2(m_bus.start(), qPrintable(m_bus.errorString()));
    m_accounts = std::make_unique<MockService>(MockService::Accounts);
    QVERIFY2(m_accounts->start(), qPrintable(m_accounts->errorString()));
}

void TestWechatAuthPluginCallbacks::init()
{
    s_shell = Shell();
    PluginModel::ref().currentUser = QStringLiteral("before");
    QTRY_COMPARE(loginWidgets(), 0);
}

void TestWechatAuthPluginCallbacks::destroyedInCallback_data()
{
    QTest::addColumn<QString>("when");
    QTest::addColumn<QString>(
        "user"); // the current user afterwards: an answer is applied only while the plugin lives
    QTest::newRow("properties request of setMessageCallback") << "setMessageCallback"
                                                              << "before";
    QTest::newRow("properties request of init") << "init"
                                                << "alice";
    QTest::newRow("authentication callback") << "auth"
                                             << "alice";
}

void TestWechatAuthPluginCallbacks::destroyedInCallback()
{
    QFETCH(QString, when);
    QFETCH(QString, user);

    auto* plugin = new WechatAuthPlugin;
    s_shell.plugin = plugin;
    plugin->setAuthCallback(&shellAuth);
    LogCapture log;

    if (when == QLatin1String("setMessageCallback")) {
        s_shell.destroyAtRequest = 1;
        plugin->setMessageCallback(&shellMessage);
    } else if (when == QLatin1String("init")) {
        s_shell.destroyAtRequest = 2;
        plugin->setMessageCallback(&shellMessage);
        QVERIFY(s_shell.plugin);
        plugin->init();
    } else {
        plugin->setMessageCallback(&shellMessage);
        plugin->init();
        QWidget* content = plugin->content();
        QVERIFY(content);
        s_shell.destroyAtAuth = true;
        QVERIFY(QMetaObject::invokeMethod(content, "authFinished", Qt::DirectConnection, Q_ARG(bool, true)));
        QCOMPARE(s_shell.authCalls, 1);
    }
    QVERIFY(s_shell.plugin.isNull());
    const int linesAtDestruction = log.entries().size();

    // Nothing of the plugin follows: no widget is left or created, and the answers of the locale reads it
    // had started are not handled.
    QTest::qWait(500);
    QCOMPARE(loginWidgets(), 0);
    QStringList later;
    const QList<LogCapture::Entry> entries = log.entries();
    for (int i = linesAtDestruction; i < entries.size(); ++i) {
        if (entries.at(i).category == Category)
            later << entries.at(i).message;
    }
    QCOMPARE(later, QStringList());
    QCOMPARE(PluginModel::ref().currentUser, user);
}

PVO_WEBENGINE_TEST_MAIN(TestWechatAuthPluginCallbacks)
#include "tst_wechat_auth_plugin_callbacks.moc"
