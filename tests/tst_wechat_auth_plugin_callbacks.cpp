// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

// The shell may destroy the plugin from inside any callback it gets: the message callback (while the plugin
// asks for the shell's properties, from setMessageCallback() or from init()) and the authentication callback.
// Nothing of the plugin may run afterwards, not even the answer of a locale read still under way; the
// sanitizer build checks that no freed memory is touched.
#include "wechat_auth_plugin.h"

#include "log_capture.h"
#include "mock_service.h"
#include "plugin_model.h"
#include "private_system_bus.h"
#include "shell_stand_in.h"
#include "test_environment.h"

#include <QApplication>
#include <QPointer>
#include <QtTest>

#include <memory>

using pvo::module_v2::WechatAuthPlugin;
using PvoTest::LogCapture;
using PvoTest::MockService;

namespace {

const QString Category = QStringLiteral("org.orvane.kal.shell.qr-auth");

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

    // The shell answers the properties request, and at the chosen call destroys the plugin.
    ShellStandIn shell;
    shell.setAppType(2);
    shell.setCurrentUser({ QStringLiteral("alice"), 1000 });
    auto* plugin = new WechatAuthPlugin;
    QPointer<WechatAuthPlugin> alive = plugin;
    int destroyAtRequest = 0; // 1-based; 0: never
    bool destroyAtAuth = false;
    connect(&shell, &ShellStandIn::requestAnswered, this, [&] {
        if (shell.requests().size() == destroyAtRequest)
            delete alive.data();
    });
    connect(&shell, &ShellStandIn::authenticated, this, [&] {
        if (destroyAtAuth)
            delete alive.data();
    });
    shell.attach(plugin);
    LogCapture log;

    if (when == QLatin1String("setMessageCallback")) {
        destroyAtRequest = 1;
        shell.connectCallbacks();
    } else if (when == QLatin1String("init")) {
        destroyAtRequest = 2;
        shell.connectCallbacks();
        QVERIFY(alive);
        plugin->init();
    } else {
        shell.connectAndInit();
        QWidget* content = plugin->content();
        QVERIFY(content);
        destroyAtAuth = true;
        QVERIFY(QMetaObject::invokeMethod(content, "authFinished", Qt::DirectConnection, Q_ARG(bool, true)));
        QCOMPARE(shell.authCalls().size(), 1);
    }
    QVERIFY(alive.isNull());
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
