// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

// Loads the built plugin by file name and drives it only through the shell's interface, as the
// greeter and the lock screen do.
#include "login_module_interface_v2.h"
#include "mock_service.h"
#include "private_system_bus.h"
#include "shell_answers.h"
#include "shell_stand_in.h"
#include "test_environment.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibrary>
#include <QMetaObject>
#include <QPointer>
#include <QTranslator>
#include <QtTest>

namespace {

const QString Iid = QStringLiteral("com.orvane.kal.shell.Modules_v2.Login");
const QString EmptyAnswer = PvoTest::emptyAnswer();

using PluginInstanceFunction = QObject* (*)();

} // namespace

class TestHostPlugin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void metadata();
    void instanceIsOneObject();
    void interfaceCast_data();
    void interfaceCast();
    void contract();
    void resources_data();
    void resources();
    void propertiesRequest();
    void messages_data();
    void messages();
    void userThroughTheShell();
    void newObjectAfterDestruction();

private:
    PvoTest::PrivateSystemBus m_bus;
    ShellStandIn m_shell;
    PluginInstanceFunction m_pluginInstance = nullptr;
    // This and m_module point to the same plugin object, once as QObject and once as the shell's
    // interface. Deleting the object invalidates both, so they are cleared together.
    QObject* m_object = nullptr;
    pvo::module_v2::LoginModuleInterfaceV2* m_module = nullptr;
};

void TestHostPlugin::initTestCase()
{
    // The plugin reads the accounts service on the system bus: a private one, never the machine's.
    QVERIFY2(m_bus.start(), qPrintable(m_bus.errorString()));
    QVERIFY2(QFile::exists(PvoTest::pluginPath()), qPrintable(PvoTest::pluginPath()));
    QVERIFY2(m_shell.load(PvoTest::pluginPath()), qPrintable(m_shell.errorString()));

    QLibrary library(PvoTest::pluginPath());
    m_pluginInstance = reinterpret_cast<PluginInstanceFunction>(library.resolve("qt_plugin_instance"));
    QVERIFY2(m_pluginInstance, qPrintable(library.errorString()));
    QVERIFY(library.resolve("qt_plugin_query_metadata"));

    m_object = m_shell.pluginObject();
    QVERIFY(m_object);
    m_module = m_shell.module();
    QVERIFY(m_module);
    // Until a test says otherwise the shell answers every request with an empty object.
    m_shell.setFixedAnswer(QStringLiteral("{}"));
}

void TestHostPlugin::metadata()
{
    const QJsonObject metaData = m_shell.metaData();
    QCOMPARE(metaData.value(QLatin1String("IID")).toString(), Iid);
    QCOMPARE(metaData.value(QLatin1String("className")).toString(), QStringLiteral("WechatAuthPlugin"));
    const QJsonObject own { { QStringLiteral("api"), QStringLiteral("2.0.0") },
                            { QStringLiteral("pluginType"), QStringLiteral("Login") } };
    QCOMPARE(metaData.value(QLatin1String("MetaData")).toObject(), own);
    // The plugin mechanism records the major and minor version only.
    QCOMPARE(metaData.value(QLatin1String("version")).toInt(), QT_VERSION & 0xffff00);
#ifdef QT_NO_DEBUG
    // The flag is compared with the way this test itself was built, so the plugin and the test
    // must be built alike, both with or both without QT_NO_DEBUG.
    QCOMPARE(metaData.value(QLatin1String("debug")).toBool(), false);
#else
    QCOMPARE(metaData.value(QLatin1String("debug")).toBool(), true);
#endif
}

void TestHostPlugin::instanceIsOneObject()
{
    // Called twice to show that a repeated call hands out the existing object and does not
    // construct another. The loader below must arrive at the same one.
    QCOMPARE(m_pluginInstance(), m_object);
    QCOMPARE(m_pluginInstance(), m_object);
    QCOMPARE(m_shell.loader()->instance(), m_object);
    // Without a parent nothing deletes the object through QObject ownership, so
    // newObjectAfterDestruction() can delete it directly.
    QVERIFY(!m_object->parent());
}

void TestHostPlugin::interfaceCast_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("expected");

    // The names are matched whole. The class is found only with its namespaces, the interface by
    // its short name or its IID, and a name that is merely close gives a null pointer.
    QTest::newRow("class") << QByteArray("pvo::module_v2::WechatAuthPlugin") << "object";
    QTest::newRow("interface name") << QByteArray("LoginModuleInterfaceV2") << "interface";
    QTest::newRow("iid") << Iid.toLatin1() << "interface";
    QTest::newRow("QObject") << QByteArray("QObject") << "object";
    QTest::newRow("unqualified class") << QByteArray("WechatAuthPlugin") << "none";
    QTest::newRow("base interface") << QByteArray("pvo::module::BaseModuleInterface") << "none";
    QTest::newRow("other iid") << QByteArray("com.orvane.kal.shell.Modules.Login") << "none";
}

void TestHostPlugin::interfaceCast()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, expected);

    // qt_metacast() returns an untyped address. In a class with several bases the interface part
    // may lie at another address than the QObject part, so each kind of answer is compared with
    // its own pointer.
    void* answer = m_object->qt_metacast(name.constData());
    if (expected == QLatin1String("object"))
        QCOMPARE(answer, static_cast<void*>(m_object));
    else if (expected == QLatin1String("interface"))
        QCOMPARE(answer, static_cast<void*>(m_module));
    else
        QCOMPARE(answer, nullptr);
}

void TestHostPlugin::contract()
{
    QCOMPARE(m_object->metaObject()->className(), "pvo::module_v2::WechatAuthPlugin");
    // Spelled out again as key() below: the object name and the key are the same text, and a
    // change to one has to be made to the other.
    QCOMPARE(m_object->objectName(), QStringLiteral("pvo-wechat-auth-plugin"));
    // No signals, slots or properties of its own.
    QCOMPARE(m_object->metaObject()->methodCount(), QObject::staticMetaObject.methodCount());
    QCOMPARE(m_object->metaObject()->propertyCount(), QObject::staticMetaObject.propertyCount());

    QCOMPARE(m_module->key(), QStringLiteral("pvo-wechat-auth-plugin"));
    QCOMPARE(m_module->icon(), QStringLiteral(":/images/qrcode-switch-button-icon.svg"));
    QCOMPARE(int(m_module->type()), 0);
    QCOMPARE(int(m_module->loadPluginType()), 0);
    // There is no content yet because no earlier case calls init(); propertiesRequest() is the
    // first to do so.
    QCOMPARE(m_module->content(), nullptr);

    const QIcon icon(m_module->icon());
    QVERIFY(!icon.isNull());
    // QIcon reads its file only when needed, so a picture is drawn here to prove that the path
    // leads to a usable image.
    QVERIFY(!icon.pixmap(24, 24).isNull());
}

void TestHostPlugin::resources_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");

    QTest::newRow("switch icon") << ":/images/qrcode-switch-button-icon.svg" << QSize(24, 24);
    QTest::newRow("info") << ":/images/info.svg" << QSize(32, 32);
    QTest::newRow("network error") << ":/images/network-error.svg" << QSize(144, 144);
    QTest::newRow("refresh") << ":/images/refresh.svg" << QSize(33, 32);
    QTest::newRow("default") << ":/images/default.svg" << QSize(165, 165);
}

// The pictures come from the plugin's own compiled-in resources: this program has none.
void TestHostPlugin::resources()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);

    QVERIFY(QFile::exists(path));
    QImageReader reader(path);
    QCOMPARE(reader.size(), size);
    // The size can be known without drawing the picture, so it is also decoded in full; a file
    // that cannot be rendered fails here.
    QVERIFY2(!reader.read().isNull(), qPrintable(reader.errorString()));
}

void TestHostPlugin::propertiesRequest()
{
    // The request is compared as text, so the indentation, the order of the keys and the final
    // line break are all part of what is checked.
    const QString request = QStringLiteral("{\n"
                                           "    \"CmdType\": \"GetProperties\",\n"
                                           "    \"Data\": [\n"
                                           "        \"AppType\",\n"
                                           "        \"CurrentUser\"\n"
                                           "    ]\n"
                                           "}\n");
    // Drops what was recorded before this case, so the exact lists below hold only the requests it
    // causes.
    m_shell.clearRecords();
    void* const appData = m_shell.appData();
    // The login callback and the opaque pointer are set first, and neither sends anything. Setting
    // the message callback is what triggers the first request, and by then the pointer to send
    // along is already known.
    m_module->setAuthCallback(&ShellStandIn::onAuth);
    m_module->setAppData(appData);
    QVERIFY(m_shell.requests().isEmpty());

    m_module->setMessageCallback(&ShellStandIn::onMessage);
    QCOMPARE(m_shell.requests(), QStringList { request });
    QCOMPARE(m_shell.requestAppData(), QList<void*> { appData });

    // init() asks again although the callback's arrival already caused a request, which makes two
    // identical ones.
    m_module->init();
    QCOMPARE(m_shell.requests(), QStringList({ request, request }));
    QCOMPARE(m_shell.requestAppData(), QList<void*>({ appData, appData }));

    // reset() sends no request, so the count stays at two, and the key, the icon and the message
    // handling still work afterwards.
    m_module->reset();
    QCOMPARE(m_shell.requests().size(), 2);
    QCOMPARE(m_module->key(), QStringLiteral("pvo-wechat-auth-plugin"));
    QCOMPARE(m_module->icon(), QStringLiteral(":/images/qrcode-switch-button-icon.svg"));
    QCOMPARE(m_module->message(QStringLiteral("{\"CmdType\": \"AuthState\"}")), EmptyAnswer);

    // A later answer is taken with the same opaque pointer; nothing is reported as a login.
    m_module->setAppData(nullptr);
    // The third request carries the null pointer just set, which shows that the plugin passes on
    // the current value and not the one it was given first.
    m_module->init();
    QCOMPARE(m_shell.requestAppData().last(), nullptr);
    QCOMPARE(m_shell.authCalls().size(), 0);
}

void TestHostPlugin::messages_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("answer");

    const QString configs = PvoTest::getConfigsAnswer();
    const QString disabled = QStringLiteral("{\n"
                                            "    \"Data\": {\n"
                                            "        \"IsPluginEnabled\": false\n"
                                            "    }\n"
                                            "}\n");

    // Only the exact spelling of both the key and the command counts. Another case, as in
    // "getconfigs", or a trailing blank, as in "GetConfigs ", makes it an unknown command, which
    // gets the empty answer. Extra data beside the command changes nothing.
    QTest::newRow("GetConfigs") << R"({"CmdType": "GetConfigs"})" << configs;
    QTest::newRow("GetConfigs with data")
        << R"({"CmdType": "GetConfigs", "Data": {"ShowAvatar": false}})" << configs;
    QTest::newRow("GetConfigs compact") << QString::fromUtf8(R"({"CmdType":"GetConfigs"})") << configs;
    QTest::newRow("getconfigs") << R"({"CmdType": "getconfigs"})" << EmptyAnswer;
    QTest::newRow("GETCONFIGS") << R"({"CmdType": "GETCONFIGS"})" << EmptyAnswer;
    QTest::newRow("GetConfigs with blank") << R"({"CmdType": "GetConfigs "})" << EmptyAnswer;
    QTest::newRow("cmd type key in lower case") << R"({"cmdtype": "GetConfigs"})" << EmptyAnswer;
    QTest::newRow("AuthState") << R"({"CmdType": "AuthState", "Data": {"State": 1}})" << EmptyAnswer;
    QTest::newRow("unknown") << R"({"CmdType": "Shutdown"})" << EmptyAnswer;
    QTest::newRow("no CmdType") << R"({"Data": {}})" << EmptyAnswer;
    QTest::newRow("empty object") << "{}" << EmptyAnswer;
    QTest::newRow("numeric CmdType") << R"({"CmdType": 1})" << EmptyAnswer;
    // An array parses as JSON but names no command, so it is treated like an object without
    // CmdType, even when a valid command sits inside it.
    QTest::newRow("array") << "[]" << EmptyAnswer;
    QTest::newRow("array of a command") << R"([{"CmdType": "GetConfigs"}])" << EmptyAnswer;
    // Holds only while no user has been named. The shell has answered "{}" so far, and
    // userThroughTheShell(), which names users, runs after this.
    QTest::newRow("IsPluginEnabled before any user is known")
        << R"({"CmdType": "IsPluginEnabled"})" << disabled;
    // From here on the text yields no JSON document, and the answer is a bare "{}" instead of the
    // empty answer given to a command that is merely unknown.
    QTest::newRow("malformed") << "CmdType: GetConfigs"
                               << "{}";
    QTest::newRow("unterminated") << R"({"CmdType": "GetConfigs")"
                                  << "{}";
    QTest::newRow("trailing garbage") << R"({"CmdType": "GetConfigs"} x)"
                                      << "{}";
    QTest::newRow("empty text") << ""
                                << "{}";
    // A lone string is answered like malformed text, although it contains the name of a known
    // command.
    QTest::newRow("string document") << R"("GetConfigs")"
                                     << "{}";
}

void TestHostPlugin::messages()
{
    QFETCH(QString, request);
    QFETCH(QString, answer);

    // The shell's record still holds the requests made in propertiesRequest(), so the count is
    // compared with its value before the message and not with zero. None of these messages may
    // make the plugin ask the shell something.
    const int requestsBefore = m_shell.requests().size();
    QCOMPARE(m_shell.send(request), answer);
    QCOMPARE(m_shell.requests().size(), requestsBefore);
    QCOMPARE(m_shell.authCalls().size(), 0);
}

// The shell names the user; the plugin installs that user's translation into the shell's application
// and answers for that user whether login by WeChat is enabled.
void TestHostPlugin::userThroughTheShell()
{
    // The two users differ in language and have opposite login settings, so an answer left over
    // from alice cannot pass for bob's.
    const QVariantList users {
        QVariantMap {
            { "uid", 1000 }, { "name", "alice" }, { "locale", "zh_CN.UTF-8" }, { "wechat_enabled", true } },
        QVariantMap {
            { "uid", 1001 }, { "name", "bob" }, { "locale", "de_DE.UTF-8" }, { "wechat_enabled", false } },
    };
    PvoTest::MockService accounts(PvoTest::MockService::Accounts, { { "users", users } });
    QVERIFY2(accounts.start(), qPrintable(accounts.errorString()));

    // Looks the text up directly in the built catalogue, so the test need not repeat any
    // translation. The result is empty if the file cannot be loaded or lacks the entry, which is
    // ruled out for both languages before they are used.
    const auto compiled = [](const char* locale) {
        QTranslator translator;
        if (!translator.load(QStringLiteral("pvo-wechat-auth-plugin_%1").arg(QLatin1String(locale)),
                             PvoTest::buildTranslationsDir()))
            return QString();
        return translator.translate("LoginWidget", "Login with WeChat");
    };
    // Asks the application, which consults the translators installed in it and falls back to the
    // English source text. The result equals a catalogue's text only once the plugin has installed
    // that translation.
    const auto title = [] {
        return QCoreApplication::translate("LoginWidget", "Login with WeChat");
    };
    // Sends the question anew on each call, so the value is the plugin's answer at that moment.
    const auto enabled = [this] {
        return ShellStandIn::answerData(m_shell.send(QStringLiteral(R"({"CmdType": "IsPluginEnabled"})")))
            .value("IsPluginEnabled");
    };
    QVERIFY(!compiled("zh_CN").isEmpty());
    QVERIFY(!compiled("de").isEmpty());

    // The answer, the application type and the user are set before init(), because init() is what
    // sends the properties request that they answer.
    m_shell.setFixedAnswer(QString());
    m_shell.setAppType(2);
    m_shell.setCurrentUser({ QStringLiteral("alice"), 1000 });
    m_module->init();
    // The locale is read in the background.
    QTRY_COMPARE(title(), compiled("zh_CN"));
    // Asked only after the title has changed, since that change shows that alice's data has been
    // read from the accounts service.
    QCOMPARE(enabled(), QJsonValue(true));

    // This time the shell reports the change itself and init() is not called again. bob's locale
    // de_DE.UTF-8 has to lead to the catalogue named just "de".
    QCOMPARE(m_shell.changeUser({ QStringLiteral("bob"), 1001 }), EmptyAnswer);
    QTRY_COMPARE(title(), compiled("de"));
    QCOMPARE(enabled(), QJsonValue(false));

    // The accounts service has no user 999. Login is then reported as disabled, and the
    // translation installed for bob stays in use.
    QCOMPARE(m_shell.changeUser({ QStringLiteral("lightdm"), 999 }), EmptyAnswer);
    QCOMPARE(enabled(), QJsonValue(false));
    QCOMPARE(title(), compiled("de"));
    QCOMPARE(m_shell.authCalls().size(), 0);
}

// The library's guarded pointer lets a shell that destroyed the object obtain a fresh one.
void TestHostPlugin::newObjectAfterDestruction()
{
    // A QPointer becomes null when its object is destroyed, so it can be tested after the delete,
    // while the plain pointers would dangle and are therefore cleared.
    QPointer<QObject> old = m_object;
    delete m_object;
    m_object = nullptr;
    m_module = nullptr;
    QVERIFY(old.isNull());

    QObject* fresh = m_pluginInstance();
    QVERIFY(fresh);
    // After the fresh object has been made, the next call returns it again, so the rule of one
    // object also holds for the second one.
    QCOMPARE(m_pluginInstance(), fresh);
    QCOMPARE(fresh->objectName(), QStringLiteral("pvo-wechat-auth-plugin"));
    // The cast checks that the new object offers the shell's interface again and is not just a
    // QObject.
    auto* module = qobject_cast<pvo::module_v2::LoginModuleInterfaceV2*>(fresh);
    QVERIFY(module);
    QCOMPARE(module->key(), QStringLiteral("pvo-wechat-auth-plugin"));
    // A guarded pointer does not own its object, so the test deletes the fresh one itself.
    delete fresh;
}

int main(int argc, char* argv[])
{
    // Set before initTestCase() loads the plugin. It names the directory from which
    // userThroughTheShell() takes its expected texts, so both sides use the same catalogues.
    qputenv("PVO_WECHAT_AUTH_TRANSLATIONS_DIR", PvoTest::buildTranslationsDir().toLocal8Bit());
    QApplication app(argc, argv);
    TestHostPlugin test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_host_plugin.moc"
