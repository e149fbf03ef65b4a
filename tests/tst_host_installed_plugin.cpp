// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

// Checks an installed tree as the shell and the configuration service meet it: exactly the expected
// files, a plugin that loads from its module folder with its own resources, valid translations that
// the plugin shows to a zh_CN user, and readable configuration declarations.
//
// By default the tree is made by installing this build into a temporary DESTDIR, and every location
// that was not given at configure time is expected where the README's installation table puts it for
// the build's prefix. To check a tree made elsewhere (the Debian package, extracted or installed),
// set PVO_INSTALLED_ROOT to it, the PVO_INSTALLED_*_DIR variables to its locations as on the target
// system, and PVO_INSTALLED_EXTRA_FILES to the further files it is expected to hold (separated by
// spaces; by default the guide in the documentation folder). For the system itself (root "/") set
// PVO_INSTALLED_FILE_LIST to a file naming the package's files, one a line, instead of walking the
// whole tree; the plugin then reads its translations from its built-in folder.
#include "login_module_interface_v2.h"
#include "mock_service.h"
#include "private_system_bus.h"
#include "shell_stand_in.h"
#include "test_environment.h"
#include "translation_texts.h"
#include "zconfig.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

const QString Iid = QStringLiteral("com.orvane.kal.shell.Modules_v2.Login");
const QString PluginFileName = QStringLiteral("libpvo-wechat-auth-plugin.so");
const QString ConfigName = QStringLiteral("org.orvane.kal.pvo-qrcode-auth-plugin");
const QStringList ConfigAppIds { QStringLiteral("org.orvane.kal.lock"),
                                 QStringLiteral("org.orvane.kal.lightdm-orvane-greeter") };
const QString GuideName = QStringLiteral("admin-guide.md");

QString setting(const char* variable, const char* builtIn)
{
    const QString value = qEnvironmentVariable(variable);
    return value.isEmpty() ? QString::fromUtf8(builtIn) : value;
}

// The README's installation table, for a prefix: the module folder under <libdir> (lib/<multiarch>
// with the prefix /usr, else lib), the rest under <prefix>/share.
QString documentedLocation(const QString& location, const QString& prefix)
{
    const QString libDir = prefix == QLatin1String("/usr")
        ? QStringLiteral("/usr/lib/") + QStringLiteral(PVO_INSTALL_MULTIARCH)
        : prefix + QStringLiteral("/lib");
    if (location == QLatin1String("PVO_PLUGIN_INSTALL_DIR"))
        return libDir + QStringLiteral("/pvo-shell/modules");
    if (location == QLatin1String("PVO_TRANSLATIONS_DIR"))
        return prefix + QStringLiteral("/share/pvo-wechat-auth-plugin/translations");
    if (location == QLatin1String("PVO_CONFIG_DATA_ROOT"))
        return prefix + QStringLiteral("/share/pvo/configs");
    // The administrator's root, as the README's and the guide's tables give it.
    if (location == QLatin1String("PVO_CONFIG_SYSCONF_ROOT")) {
        if (prefix == QLatin1String("/usr"))
            return QStringLiteral("/etc/pvo/configs");
        if (prefix.startsWith(QLatin1String("/opt/")))
            return QStringLiteral("/etc") + prefix + QStringLiteral("/pvo/configs");
        return prefix + QStringLiteral("/etc/pvo/configs");
    }
    return prefix + QStringLiteral("/share/doc/pvo-wechat-auth-plugin");
}

// The locales offered are those of the translation sources.
QStringList sourceLocales()
{
    const QString prefix = QStringLiteral("pvo-wechat-auth-plugin_");
    const QDir dir(PvoTest::sourceDir() + QStringLiteral("/pvo-wechat-auth-plugin/translations"));
    QStringList locales;
    for (const QString& name : dir.entryList({ prefix + QStringLiteral("*.ts") }, QDir::Files, QDir::Name))
        locales.append(name.mid(prefix.size(), name.size() - prefix.size() - 3));
    return locales;
}

} // namespace

class TestHostInstalledPlugin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void installedFiles();
    void plugin();
    void translations_data();
    void translations();
    void translatedForUser();
    void configDeclarations_data();
    void configDeclarations();
    void guide();
    void administratorRoot();

private:
    QString installed(const QString& path) const { return m_root + path; }
    QString translationPath(const QString& locale) const;

    PvoTest::PrivateSystemBus m_bus;
    std::unique_ptr<QTemporaryDir> m_destDir;
    QString m_root;
    QString m_pluginDir;
    QString m_translationsDir;
    QString m_configDataRoot;
    QStringList m_extraFiles;
    QStringList m_fileList;
    QStringList m_locales;
};

void TestHostInstalledPlugin::initTestCase()
{
    // The plugin reads the user's locale from the accounts service: a private bus, never the machine's.
    QVERIFY2(m_bus.start(), qPrintable(m_bus.errorString()));
    m_locales = sourceLocales();
    QVERIFY(!m_locales.isEmpty());

    m_root = qEnvironmentVariable("PVO_INSTALLED_ROOT");
    if (!m_root.isEmpty()) {
        QVERIFY2(QFileInfo(m_root).isDir(), qPrintable(m_root));
        m_root = QDir(m_root).absolutePath();
        if (m_root == QLatin1String("/"))
            m_root.clear();
        m_pluginDir = setting("PVO_INSTALLED_PLUGIN_DIR", PVO_INSTALL_PLUGIN_DIR);
        m_translationsDir = setting("PVO_INSTALLED_TRANSLATIONS_DIR", PVO_INSTALL_TRANSLATIONS_DIR);
        m_configDataRoot = setting("PVO_INSTALLED_CONFIG_DATA_ROOT", PVO_INSTALL_CONFIG_DATA_ROOT);
        m_extraFiles
            = qEnvironmentVariable("PVO_INSTALLED_EXTRA_FILES").split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString fileList = qEnvironmentVariable("PVO_INSTALLED_FILE_LIST");
        if (!fileList.isEmpty()) {
            QFile file(fileList);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(fileList));
            m_fileList = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        }
        QVERIFY2(!m_root.isEmpty() || !m_fileList.isEmpty(),
                 "the system's root needs PVO_INSTALLED_FILE_LIST: it is not walked");
        return;
    }

    // This build: the locations given at configure time where CMake put them, every other one where
    // the README says for the prefix.
    const QString prefix = QDir::cleanPath(QStringLiteral(PVO_INSTALL_PREFIX));
    const QStringList given
        = QStringLiteral(PVO_INSTALL_GIVEN_LOCATIONS).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const auto location = [&given, &prefix](const char* option, const char* configured) {
        const QString name = QString::fromLatin1(option);
        return given.contains(name) ? QString::fromUtf8(configured) : documentedLocation(name, prefix);
    };
    m_pluginDir = location("PVO_PLUGIN_INSTALL_DIR", PVO_INSTALL_PLUGIN_DIR);
    m_translationsDir = location("PVO_TRANSLATIONS_DIR", PVO_INSTALL_TRANSLATIONS_DIR);
    m_configDataRoot = location("PVO_CONFIG_DATA_ROOT", PVO_INSTALL_CONFIG_DATA_ROOT);
    const QString docDir = location("CMAKE_INSTALL_DOCDIR", PVO_INSTALL_DOC_DIR);
    if (!given.isEmpty())
        qInfo("Locations given at configure time, checked where CMake put them: %s",
              PVO_INSTALL_GIVEN_LOCATIONS);
    // The set-up check and its manual page.
    m_extraFiles
        = QStringList { docDir + QLatin1Char('/') + GuideName, QStringLiteral(PVO_INSTALL_CHECK_TOOL),
                        QStringLiteral(PVO_INSTALL_CHECK_MANUAL),
                        docDir + QStringLiteral("/examples/README") };
    // The administrator files to start from, one per app id.
    for (const QString& appId : ConfigAppIds)
        m_extraFiles.append(docDir + QStringLiteral("/examples/") + appId + QLatin1Char('/') + ConfigName
                            + QStringLiteral(".json"));

    m_destDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_destDir->isValid());
    m_root = m_destDir->path();
    QProcess install;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DESTDIR"), m_root);
    install.setProcessEnvironment(environment);
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(PVO_CMAKE_COMMAND),
                  { QStringLiteral("--install"), QStringLiteral(PVO_BINARY_DIR) });
    QVERIFY2(install.waitForFinished(120000), qPrintable(install.errorString()));
    QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0,
             install.readAll().constData());
}

QString TestHostInstalledPlugin::translationPath(const QString& locale) const
{
    return m_translationsDir + QStringLiteral("/pvo-wechat-auth-plugin_") + locale + QStringLiteral(".qm");
}

// Nothing of the development tools or the tests, and nothing left out.
void TestHostInstalledPlugin::installedFiles()
{
    QStringList expected { m_pluginDir + QLatin1Char('/') + PluginFileName };
    for (const QString& locale : qAsConst(m_locales))
        expected.append(translationPath(locale));
    for (const QString& appId : ConfigAppIds)
        expected.append(m_configDataRoot + QLatin1Char('/') + appId + QLatin1Char('/') + ConfigName
                        + QStringLiteral(".json"));
    expected.append(m_extraFiles);
    for (QString& path : expected)
        path = QDir::cleanPath(path);
    expected.sort();

    QStringList found;
    if (m_fileList.isEmpty()) {
        QDirIterator it(m_root, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            found.append(it.next().mid(m_root.size()));
    } else {
        for (const QString& path : qAsConst(m_fileList)) {
            if (!QFileInfo(installed(path)).isDir())
                found.append(QDir::cleanPath(path));
        }
    }
    found.sort();

    QStringList unexpected;
    for (const QString& path : qAsConst(found)) {
        if (!expected.contains(path))
            unexpected.append(path);
    }
    QStringList missing;
    for (const QString& path : qAsConst(expected)) {
        if (!found.contains(path))
            missing.append(path);
    }
    QCOMPARE(unexpected.join(QLatin1String(", ")), QString());
    QCOMPARE(missing.join(QLatin1String(", ")), QString());
}

void TestHostInstalledPlugin::plugin()
{
    const QString path = installed(m_pluginDir + QLatin1Char('/') + PluginFileName);
    ShellStandIn shell;
    QVERIFY2(shell.load(path), qPrintable(shell.errorString()));
    QCOMPARE(shell.metaData().value(QLatin1String("IID")).toString(), Iid);
    pvo::module_v2::LoginModuleInterfaceV2* module = shell.module();
    QVERIFY(module);
    QCOMPARE(module->key(), QStringLiteral("pvo-wechat-auth-plugin"));

    // The icon comes from the installed library's compiled-in resources: this program has none.
    const QString icon = module->icon();
    QCOMPARE(icon, QStringLiteral(":/images/qrcode-switch-button-icon.svg"));
    QVERIFY(QFile::exists(icon));
    QImageReader reader(icon);
    QCOMPARE(reader.size(), QSize(24, 24));
    QVERIFY2(!reader.read().isNull(), qPrintable(reader.errorString()));
}

void TestHostInstalledPlugin::translations_data()
{
    QTest::addColumn<QString>("locale");
    for (const QString& locale : qAsConst(m_locales))
        QTest::newRow(qPrintable(locale)) << locale;
}

void TestHostInstalledPlugin::translations()
{
    QFETCH(QString, locale);

    QTranslator translator;
    QVERIFY2(translator.load(installed(translationPath(locale))), qPrintable(translationPath(locale)));
    QVERIFY(!translator.isEmpty());
    QCOMPARE(translator.language(), locale);
}

// The shell names a user whose locale is zh_CN.UTF-8; the installed plugin, reading its translations
// from the installed folder, shows its content in Simplified Chinese.
void TestHostInstalledPlugin::translatedForUser()
{
    const QString source = QStringLiteral("Getting QR code now");
    QTranslator installedTranslation;
    QVERIFY(installedTranslation.load(installed(translationPath(QStringLiteral("zh_CN")))));
    const QString title = installedTranslation.translate("LoginWidget", source.toUtf8().constData());
    QVERIFY(!title.isEmpty());
    QVERIFY(title != source);

    const QVariantList users { QVariantMap {
        { "uid", 1000 }, { "name", "alice" }, { "locale", "zh_CN.UTF-8" }, { "wechat_enabled", true } } };
    PvoTest::MockService accounts(PvoTest::MockService::Accounts, { { "users", users } });
    QVERIFY2(accounts.start(), qPrintable(accounts.errorString()));
    // Installed on this system, the plugin finds its translations in its built-in folder.
    if (m_root.isEmpty())
        qunsetenv("PVO_WECHAT_AUTH_TRANSLATIONS_DIR");
    else
        qputenv("PVO_WECHAT_AUTH_TRANSLATIONS_DIR", QFile::encodeName(installed(m_translationsDir)));

    // The shell names alice (uid 1000) as the current user.
    ShellStandIn shell;
    shell.setAppType(2);
    shell.setCurrentUser({ QStringLiteral("alice"), 1000 });
    QVERIFY2(shell.load(installed(m_pluginDir + QLatin1Char('/') + PluginFileName)),
             qPrintable(shell.errorString()));
    // The content widget belongs to the plugin object; both go before the application does.
    auto deleteObject = qScopeGuard([&shell] {
        shell.destroyPlugin();
    });
    shell.connectAndInit();
    QWidget* content = shell.content();
    QVERIFY(content);
    QLabel* titleLabel = ShellStandIn::titleLabel(content);
    QVERIFY(titleLabel);
    QTRY_COMPARE_WITH_TIMEOUT(titleLabel->text(), title, 2000);
}

void TestHostInstalledPlugin::configDeclarations_data()
{
    QTest::addColumn<QString>("appId");
    for (const QString& appId : ConfigAppIds)
        QTest::newRow(qPrintable(appId)) << appId;
}

// Read through the toolkit's configuration, as the plugin reads them, with no administrator values.
void TestHostInstalledPlugin::configDeclarations()
{
    QFETCH(QString, appId);

    QTemporaryDir noAdministratorValues;
    QVERIFY(noAdministratorValues.isValid());
    qputenv("PVO_CONFIG_DATA_DIR", QFile::encodeName(installed(m_configDataRoot)));
    qputenv("PVO_CONFIG_SYSCONF_DIR", QFile::encodeName(noAdministratorValues.path()));
    std::unique_ptr<Zek::Core::ZConfig> config(Zek::Core::ZConfig::create(appId, ConfigName, QString()));
    qunsetenv("PVO_CONFIG_DATA_DIR");
    qunsetenv("PVO_CONFIG_SYSCONF_DIR");
    QVERIFY(config);

    QStringList keys = config->keyList();
    keys.sort();
    QCOMPARE(keys, QStringList({ QStringLiteral("checkResultUrl"), QStringLiteral("qrcodeUrl") }));
    const QString qrcodeUrl = config->value(QStringLiteral("qrcodeUrl")).toString();
    const QString checkResultUrl = config->value(QStringLiteral("checkResultUrl")).toString();
    QVERIFY2(qrcodeUrl.startsWith(QLatin1String("https://"))
                 && qrcodeUrl.endsWith(QLatin1String("/view/client/unlock-os/wechat")),
             qPrintable(qrcodeUrl));
    QVERIFY2(checkResultUrl.startsWith(QLatin1String("https://"))
                 && checkResultUrl.endsWith(QLatin1String("/api/oauth/platform/local/login/check")),
             qPrintable(checkResultUrl));
}

// The guide that ships answers what an administrator asks: every hint the user can see, the keys and
// files of the configuration, the per-user switch, the services and the logging categories.
void TestHostInstalledPlugin::guide()
{
    QString path;
    for (const QString& file : qAsConst(m_extraFiles)) {
        if (QFileInfo(file).fileName().startsWith(GuideName))
            path = installed(file);
    }
    QVERIFY2(!path.isEmpty(), qPrintable(m_extraFiles.join(QLatin1Char(' '))));
    QByteArray bytes;
    if (path.endsWith(QLatin1String(".gz"))) {
        QProcess gunzip;
        gunzip.start(QStringLiteral("gzip"), { QStringLiteral("-dc"), path });
        QVERIFY2(gunzip.waitForFinished(10000) && gunzip.exitCode() == 0, qPrintable(path));
        bytes = gunzip.readAllStandardOutput();
    } else {
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        bytes = file.readAll();
    }
    const QString text = QString::fromUtf8(bytes);

    QStringList expected = PvoTest::hintTitles();
    expected << QStringLiteral("Please check the network connection status, or use other ways to log in")
             << QStringLiteral("qrcodeUrl") << QStringLiteral("checkResultUrl") << ConfigName << ConfigAppIds
             << QStringLiteral("WechatAuthEnabled") << QStringLiteral("com.orvane.daemon.Accounts")
             << QStringLiteral("com.orvane.sync.Helper") << QStringLiteral("org.orvane.service.SystemNetwork")
             << QStringLiteral("org.freedesktop.NetworkManager") << QStringLiteral("org.freedesktop.login1")
             << QStringLiteral("org.orvane.kal.shell.qr-auth")
             << QStringLiteral("qt.webengine.webchanneltransport") << QStringLiteral("/etc/pvo/configs")
             << QStringLiteral("/usr/local/etc/pvo/configs") << QStringLiteral("/etc/opt/<name>/pvo/configs")
             << QStringLiteral("<prefix>/etc/pvo/configs");
    QStringList missing;
    for (const QString& needle : qAsConst(expected)) {
        if (!text.contains(needle))
            missing.append(needle);
    }
    QCOMPARE(missing.join(QLatin1String(" | ")), QString());
}

// Nothing is installed there; the plugin reads it where the documentation says for the prefix.
void TestHostInstalledPlugin::administratorRoot()
{
    if (!m_destDir)
        QSKIP("a tree made elsewhere: its administrator's root is the build's own");
    const QStringList given
        = QStringLiteral(PVO_INSTALL_GIVEN_LOCATIONS).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (given.contains(QLatin1String("PVO_CONFIG_SYSCONF_ROOT")))
        QSKIP("PVO_CONFIG_SYSCONF_ROOT was given at configure time");
    QCOMPARE(QStringLiteral(PVO_INSTALL_SYSCONF_ROOT),
             documentedLocation(QStringLiteral("PVO_CONFIG_SYSCONF_ROOT"),
                                QDir::cleanPath(QStringLiteral(PVO_INSTALL_PREFIX))));
}

int main(int argc, char* argv[])
{
    // Loading the plugin must not reach the machine's system bus: give it none at all.
    QTemporaryDir busDir;
    qputenv("DBUS_SYSTEM_BUS_ADDRESS",
            "unix:path=" + QFile::encodeName(busDir.filePath(QStringLiteral("none"))));
    PvoTest::prepareWebEngineEnvironment();
    QApplication app(argc, argv);
    TestHostInstalledPlugin test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_host_installed_plugin.moc"
