// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

// The plugin library's preview entry: main() resolved from the built library and run as a program would
// run it. It makes its own application, shows the login view on its own and returns the loop's exit code.
#include "log_capture.h"
#include "plugin_configuration.h"
#include "private_system_bus.h"
#include "test_environment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLibrary>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using PreviewMain = int (*)(int, char**);

struct Seen
{
    bool found = false;
    bool visible = false;
    bool topLevel = false;
    QString title;
    int topLevelWidgets = 0;
};

} // namespace

class TestHostPreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void showsTheLoginViewOnItsOwn();

private:
    PvoTest::PrivateSystemBus m_bus;
    QTemporaryDir m_configDir;
};

void TestHostPreview::initTestCase()
{
    PvoTest::prepareWebEngineEnvironment();
    QVERIFY2(m_bus.start(), qPrintable(m_bus.errorString()));
    // No network service on this bus: the view stays in its loading period and loads nothing. The page
    // address points at a closed local port all the same.
    QVERIFY(m_configDir.isValid());
    const QString error
        = PvoTest::usePluginConfiguration(m_configDir.path(), QStringLiteral("http://127.0.0.1:9/qr"),
                                          QStringLiteral("https://127.0.0.1:9/check"));
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestHostPreview::showsTheLoginViewOnItsOwn()
{
    QVERIFY(!QCoreApplication::instance());
    QLibrary library(PvoTest::pluginPath());
    auto preview = reinterpret_cast<PreviewMain>(library.resolve("main"));
    QVERIFY2(preview, qPrintable(library.errorString()));

    // Once the preview's loop runs, look at its windows from its own thread, then end the loop.
    Seen seen;
    std::atomic<bool> looked { false };
    std::thread observer([&seen, &looked] {
        for (int i = 0; i < 100 && !QCoreApplication::instance(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [&seen, &looked] {
                const QWidgetList windows = QApplication::topLevelWidgets();
                for (QWidget* window : windows) {
                    if (qstrcmp(window->metaObject()->className(), "LoginWidget") != 0)
                        continue;
                    seen.found = true;
                    seen.visible = window->isVisible();
                    seen.topLevel = window->isWindow() && !window->parent();
                    const QList<QLabel*> labels
                        = window->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
                    seen.title = labels.isEmpty() ? QString() : labels.constFirst()->text();
                }
                for (QWidget* window : windows)
                    seen.topLevelWidgets += window->isVisible() ? 1 : 0;
                looked = true;
                QCoreApplication::exit(0);
            },
            Qt::QueuedConnection);
    });

    PvoTest::LogCapture log;
    QByteArray program("pvo-wechat-auth-plugin-preview");
    char* argv[] = { program.data(), nullptr };
    const int exitCode = preview(1, argv);
    observer.join();

    QVERIFY(looked);
    QCOMPARE(exitCode, 0);
    QVERIFY(seen.found);
    QVERIFY(seen.visible);
    QVERIFY(seen.topLevel);
    QCOMPARE(seen.topLevelWidgets, 1);
    QCOMPARE(seen.title, QStringLiteral("Getting QR code now"));
    // Without the system network service: connectivity 0, so the loading period instead of a load.
    const QString category = QStringLiteral("org.orvane.kal.shell.qr-auth");
    QVERIFY(log.contains(category, QtWarningMsg, QStringLiteral("System network dbus is invalid")));
    QVERIFY(log.contains(category, QtInfoMsg, QStringLiteral("Network connectivity: 0")));
    QVERIFY(!log.contains(category, QtInfoMsg, QStringLiteral("Going to load qrcode url")));
    // The preview destroyed its application before returning.
    QVERIFY(!QCoreApplication::instance());
}

QTEST_APPLESS_MAIN(TestHostPreview)
#include "tst_host_preview.moc"
