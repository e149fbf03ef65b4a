// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

// Nothing a page stores outlives the process on disk. A shell process (a child of this test) loads the
// plugin, and its QR page stores a marker everywhere a page can: cookies, local and session storage,
// IndexedDB and the Cache API, and tries a service worker. After the shell has ended normally, no file in its
// home or runtime folder holds the marker, and the web engine's storage folders hold nothing.
#include "login_flow_host.h"
#include "online_login_service.h"
#include "shell_stand_in.h"
#include "test_environment.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>
#include <cstring>

using PvoTest::LoginFlowHost;

namespace {

// The shell: loads the plugin, shows its content, and ends normally once the file quitPath exists.
int runShell(int argc, char* argv[], const QString& quitPath)
{
    PvoTest::prepareWebEngineEnvironment();
    QApplication app(argc, argv);
    ShellStandIn shell;
    if (!shell.load(PvoTest::pluginPath()))
        return 2;
    shell.setAppType(2);
    shell.setCurrentUser({ QStringLiteral("alice"), 1000 });
    shell.connectAndInit();
    auto* window = new QWidget;
    (new QVBoxLayout(window))->addWidget(shell.content());
    window->resize(360, 320);
    window->show();
    QTimer quit;
    QObject::connect(&quit, &QTimer::timeout, &app, [&quitPath] {
        if (QFile::exists(quitPath))
            QCoreApplication::quit();
    });
    quit.start(100);
    const int code = app.exec();
    shell.destroyPlugin();
    delete window;
    return code;
}

} // namespace

class TestHostWebStorage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void nothingOfThePageOutlivesTheProcess();

private:
    QJsonArray reports();

    LoginFlowHost m_host;
};

void TestHostWebStorage::initTestCase()
{
    // The bus, the stand-ins, the service and the configuration, for the shell process to use.
    QVERIFY2(m_host.start(), qPrintable(m_host.errorString()));
    m_host.destroyPlugin();
}

QJsonArray TestHostWebStorage::reports()
{
    return m_host.service()
        ->control("GET", QStringLiteral("reports"))
        .value(QStringLiteral("reports"))
        .toArray();
}

void TestHostWebStorage::nothingOfThePageOutlivesTheProcess()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString runtime = home.filePath(QStringLiteral("run"));
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const QString quitPath = home.filePath(QStringLiteral("quit"));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("TMPDIR"), home.path());
    QProcess shell;
    shell.setProcessEnvironment(env);
    shell.setProcessChannelMode(QProcess::ForwardedChannels);
    shell.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--shell"), quitPath });
    QVERIFY(shell.waitForStarted());

    QVERIFY(m_host.waitForPageLoads(1, 30000));
    QString marker;
    for (int i = 0; i < 24; ++i)
        marker += QLatin1Char(char('a' + QRandomGenerator::global()->bounded(26)));
    marker = QStringLiteral("pvomarker") + marker;
    // The page polls its events once it has reported.
    QTest::qWait(1000);
    bool ok = false;
    m_host.service()->control(
        "POST", QStringLiteral("act"),
        { { QStringLiteral("act"), QStringLiteral("store") }, { QStringLiteral("arg"), marker } }, &ok);
    QVERIFY(ok);
    QStringList stored;
    QVERIFY(QTest::qWaitFor(
        [&] {
            stored.clear();
            for (const QJsonValue& report : reports())
                stored.append(report.toObject().value(QStringLiteral("detail")).toString());
            // No service worker registers: the page's profile refuses their scripts.
            return stored.contains(QStringLiteral("indexeddb")) && stored.contains(QStringLiteral("cache"))
                && std::any_of(stored.cbegin(), stored.cend(), [](const QString& detail) {
                       return detail.startsWith(QLatin1String("no worker"));
                   });
        },
        20000));
    QVERIFY2(stored.contains(QStringLiteral("local storage ") + marker),
             qPrintable(stored.join(QLatin1String(", "))));
    // Time for the engine to write what it writes (local storage flushes within seconds).
    QTest::qWait(3000);

    // While the shell runs, its storage lives in a private folder in the runtime folder.
    const QStringList folders
        = QDir(runtime).entryList({ QStringLiteral("pvo-qrauth-webengine-*") }, QDir::Dirs);
    QCOMPARE(folders.size(), 1);

    QFile quit(quitPath);
    QVERIFY(quit.open(QIODevice::WriteOnly));
    quit.close();
    QVERIFY(shell.waitForFinished(30000));
    QCOMPARE(shell.exitStatus(), QProcess::NormalExit);
    QCOMPARE(shell.exitCode(), 0);

    QDirIterator left(runtime, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    QStringList leftovers;
    while (left.hasNext())
        leftovers.append(left.next());
    QVERIFY2(leftovers.isEmpty(), qPrintable(leftovers.join(QLatin1Char('\n'))));
    const QByteArray utf8 = marker.toUtf8();
    QByteArray utf16;
    for (const QChar c : marker)
        utf16.append(char(c.unicode())).append('\0');
    QStringList holding;
    QStringList engineFiles;
    QDirIterator it(home.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains(QLatin1String("/QtWebEngine/")))
            engineFiles.append(path);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray content = file.readAll();
        if (content.contains(utf8) || content.contains(utf16))
            holding.append(path);
    }
    QVERIFY2(holding.isEmpty(), qPrintable(holding.join(QLatin1Char('\n'))));
    QVERIFY2(engineFiles.isEmpty(), qPrintable(engineFiles.join(QLatin1Char('\n'))));
}

int main(int argc, char* argv[])
{
    if (argc == 3 && std::strcmp(argv[1], "--shell") == 0)
        return runShell(argc, argv, QString::fromLocal8Bit(argv[2]));
    PvoTest::prepareWebEngineEnvironment();
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestHostWebStorage tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_host_web_storage.moc"
