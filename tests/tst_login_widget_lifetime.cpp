// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

// LoginWidget destroyed while its flow is under way, as it is when the shell unloads the plugin: during a
// binding-id lookup, a page load, an online check, and every delayed call of the flow. Nothing of the widget
// may run afterwards, and nothing that it created may be left behind.
#include "login_widget.h"
#include "plugin_configuration.h"

#include "local_http_server.h"
#include "log_capture.h"
#include "plugin_model.h"
#include "stand_in_services.h"
#include "test_environment.h"
#include "web_view.h"
#include "webchannel_client.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QPointer>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent>
#include <QtTest>

#include <memory>

using PvoTest::LogCapture;
using PvoTest::MockService;

namespace {

const QString Category = QStringLiteral("org.orvane.kal.shell.qr-auth");
const QString SyncInterface = QStringLiteral("com.orvane.sync.Helper");

// Keeps the only worker of the global thread pool busy until release(), so that work handed to the pool
// waits in its queue.
class PoolBlock
{
public:
    PoolBlock()
        : m_threads(QThreadPool::globalInstance()->maxThreadCount())
    {
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        m_future = QtConcurrent::run([this] {
            m_busy.release();
            m_release.acquire();
        });
        m_busy.acquire();
    }
    ~PoolBlock()
    {
        release();
        m_future.waitForFinished();
        QThreadPool::globalInstance()->setMaxThreadCount(m_threads);
    }
    void release()
    {
        if (!m_released) {
            m_released = true;
            m_release.release();
        }
    }

private:
    int m_threads;
    QSemaphore m_busy;
    QSemaphore m_release;
    bool m_released = false;
    QFuture<void> m_future;
};

} // namespace

class TestLoginWidgetLifetime : public QObject
{
    Q_OBJECT

public:
    enum Stage {
        StartDelay,
        Lookup,
        QueuedLookup,
        PageLoad,
        FailedLoadReload,
        Check,
        ScriptErrorDelay,
        ReconnectDelay,
        WakeDelay,
        SnapshotDelay,
    };
    Q_ENUM(Stage)

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void destroyedMidFlow_data();
    void destroyedMidFlow();

private:
    bool waitForLine(const QString& text, LogCapture::Match match = LogCapture::Match::Exact,
                     int timeoutMs = 10000);

    PvoTest::StandInServices m_services;
    QTemporaryDir m_configDir;
    // The QR page and the check both go here. It holds every connection unanswered, or closes it at once.
    PvoTest::LocalHttpServer m_server;
    std::unique_ptr<LogCapture> m_log;
    std::unique_ptr<LoginWidget> m_widget;
};

void TestLoginWidgetLifetime::initTestCase()
{
    QVERIFY2(m_services.start({ MockService::Accounts, MockService::SyncHelper, MockService::SystemNetwork }),
             qPrintable(m_services.errorString()));

    QVERIFY(m_server.listen());

    QVERIFY(m_configDir.isValid());
    const QString error = PvoTest::usePluginConfiguration(
        m_configDir.path(), QStringLiteral("http://127.0.0.1:%1/qr").arg(m_server.port()),
        QStringLiteral("https://127.0.0.1:%1/check").arg(m_server.port()));
    QVERIFY2(error.isEmpty(), qPrintable(error));

    PluginModel::ref().appType = PluginModel::Lock;
    PluginModel::ref().currentUser = QString::fromLatin1(PvoTest::MockDefaults::userName);
    PluginModel::ref().uid = PvoTest::MockDefaults::uid;
}

void TestLoginWidgetLifetime::init()
{
    m_server.setMode(PvoTest::LocalHttpServer::Mode::Hold);
    QVERIFY(m_services.systemNetwork()->setConnectivity(4));
    m_log.reset(new LogCapture);
    m_widget.reset(new LoginWidget);
}

void TestLoginWidgetLifetime::cleanup()
{
    m_widget.reset();
    m_server.releaseHeld();
    m_log.reset();
    // Restores the helper's own method after a row that made it hang.
    QVERIFY(m_services.syncHelper()->addMethod(
        SyncInterface, QStringLiteral("LocalBindCheck"), QStringLiteral("ss"), QStringLiteral("s"),
        QStringLiteral("ret = self.answer_bind_check(self.sync_state, args[0], args[1])")));
}

void TestLoginWidgetLifetime::cleanupTestCase()
{
    m_services.stop();
}

bool TestLoginWidgetLifetime::waitForLine(const QString& text, LogCapture::Match match, int timeoutMs)
{
    return QTest::qWaitFor(
        [this, &text, match] {
            return m_log->contains(Category, QtInfoMsg, text, match)
                || m_log->contains(Category, QtWarningMsg, text, match);
        },
        timeoutMs);
}

void TestLoginWidgetLifetime::destroyedMidFlow_data()
{
    // How long to go on after the widget has gone (past the longest delay that the stage had pending), and
    // the lines that may still come: those of a lookup that runs on its worker thread until it ends.
    QTest::addColumn<Stage>("stage");
    QTest::addColumn<int>("afterMs");
    QTest::addColumn<QStringList>("laterLines");

    const QStringList lookupLines { QStringLiteral("UUID:"), QStringLiteral("UBID is "),
                                    QStringLiteral("YRAID:") };
    QTest::newRow("start delay after showing") << StartDelay << 200 << QStringList();
    QTest::newRow("binding-id lookup") << Lookup << 2500 << lookupLines;
    QTest::newRow("lookup still queued for its worker") << QueuedLookup << 500 << lookupLines;
    QTest::newRow("page load") << PageLoad << 2500 << QStringList();
    QTest::newRow("reload after a failed load") << FailedLoadReload << 2500 << QStringList();
    QTest::newRow("online check") << Check << 1000 << QStringList();
    QTest::newRow("reaction to a script error") << ScriptErrorDelay << 2500 << QStringList();
    QTest::newRow("load after regained network") << ReconnectDelay << 2500 << QStringList();
    QTest::newRow("connectivity read after waking") << WakeDelay << 3500 << QStringList();
    QTest::newRow("QR snapshot") << SnapshotDelay << 500 << QStringList();
}

void TestLoginWidgetLifetime::destroyedMidFlow()
{
    QFETCH(Stage, stage);
    QFETCH(int, afterMs);
    QFETCH(QStringList, laterLines);

    std::unique_ptr<PoolBlock> poolBlock;
    bool lookupStarted = false;

    switch (stage) {
    case StartDelay:
        m_widget->show();
        break;
    case Lookup:
        QVERIFY2(m_services.syncHelper()->makeMethodHang(SyncInterface, QStringLiteral("LocalBindCheck"),
                                                         QStringLiteral("ss"), QStringLiteral("s"), 1.5,
                                                         QStringLiteral("ret = 'ubid-late'")),
                 qPrintable(m_services.syncHelper()->errorString()));
        QVERIFY(QMetaObject::invokeMethod(m_widget.get(), "loadQrUrl"));
        lookupStarted = true;
        QVERIFY(waitForLine(QStringLiteral("UUID:"), LogCapture::Match::Prefix));
        break;
    case QueuedLookup:
        // The pool is busy: the lookup waits in its queue until the widget is gone.
        poolBlock.reset(new PoolBlock);
        QVERIFY(QMetaObject::invokeMethod(m_widget.get(), "loadQrUrl"));
        lookupStarted = true;
        break;
    case PageLoad:
        QVERIFY(QMetaObject::invokeMethod(m_widget.get(), "loadQrUrl"));
        // The server holds the page's request.
        QTRY_VERIFY_WITH_TIMEOUT(m_server.heldCount() > 0, 15000);
        break;
    case FailedLoadReload:
        m_server.setMode(PvoTest::LocalHttpServer::Mode::Close);
        QVERIFY(QMetaObject::invokeMethod(m_widget.get(), "loadQrUrl"));
        QVERIFY(waitForLine(QStringLiteral("Load url failed, retry times:"), LogCapture::Match::Prefix));
        break;
    case Check: {
        QVERIFY(QMetaObject::invokeMethod(m_widget.get(), "loadQrUrl"));
        QTRY_VERIFY_WITH_TIMEOUT(m_server.heldCount() > 0, 15000);
        auto* client = m_widget->findChild<WebChannelClient*>();
        const int connections = m_server.connectionCount();
        emit client->notifyQRCodeLoadFinished();
        emit client->authStateChanged(WebChannelClient::AS_SUCCESSFUL, QStringLiteral("recheck-key"));
        // The check's connection reached the server.
        QTRY_VERIFY_WITH_TIMEOUT(m_server.connectionCount() > connections, 15000);
        QTest::qWait(200);
        break;
    }
    case ScriptErrorDelay: {
        // A page that loads, then errs: the reaction to its error is pending when the widget goes.
        m_server.setPage(QStringLiteral("/qr"),
                         QByteArrayLiteral("<html><body><script>setTimeout(function () { throw new "
                                           "Error('late'); }, 300);</script></body></html>"));
        m_server.setMode(PvoTest::LocalHttpServer::Mode::Serve);
        QVERIFY(QMetaObject::invokeMethod(m_widget.get(), "loadQrUrl"));
        QTRY_VERIFY_WITH_TIMEOUT(
            [this] {
                auto* timer = m_widget->findChild<QTimer*>(QStringLiteral("scriptErrorTimer"));
                return timer && timer->isActive();
            }(),
            15000);
        break;
    }
    case ReconnectDelay:
        // Offline when shown, so that showing starts no load.
        QVERIFY(QMetaObject::invokeMethod(m_widget.get(), "onConnectivityChanged", Q_ARG(int, 1)));
        m_widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_widget.get()));
        // The loading period has begun.
        QTRY_VERIFY(m_widget->findChild<QTimer*>(QStringLiteral("loadingTimer"))->isActive());
        QVERIFY(QMetaObject::invokeMethod(m_widget.get(), "onConnectivityChanged", Q_ARG(int, 4)));
        break;
    case WakeDelay:
        QVERIFY(QMetaObject::invokeMethod(m_widget.get(), "onPrepareForSleep", Q_ARG(bool, true)));
        QVERIFY(QMetaObject::invokeMethod(m_widget.get(), "onPrepareForSleep", Q_ARG(bool, false)));
        break;
    case SnapshotDelay:
        // Handled at once: the snapshot's delay is pending now.
        emit m_widget->findChild<WebChannelClient*>()->notifyqrcodeChanged();
        QVERIFY(m_log->contains(Category, QtInfoMsg, QStringLiteral("Handle qrcode changed")));
        break;
    }

    // The watchers of the widget's lookups, which must not outlive it.
    QList<QPointer<QObject>> watchers;
    for (QObject* watcher : m_widget->findChildren<QFutureWatcherBase*>())
        watchers.append(watcher);
    if (lookupStarted)
        QCOMPARE(watchers.size(), 1);
    m_log->clear();
    m_widget.reset();
    if (poolBlock)
        poolBlock->release();
    if (lookupStarted)
        QVERIFY(waitForLine(QStringLiteral("UBID is "), LogCapture::Match::Prefix, 15000));
    QTest::qWait(afterMs);

    for (const LogCapture::Entry& entry : m_log->entries()) {
        if (entry.category != Category)
            continue;
        const bool allowed
            = std::any_of(laterLines.cbegin(), laterLines.cend(), [&entry](const QString& line) {
                  return entry.message.startsWith(line);
              });
        QVERIFY2(allowed,
                 qPrintable(QStringLiteral("logged after the widget was destroyed: ") + entry.message));
    }
    // The watcher of a lookup goes with the widget, though its lookup ends later.
    for (const QPointer<QObject>& watcher : qAsConst(watchers))
        QVERIFY(watcher.isNull());
}

PVO_WEBENGINE_TEST_MAIN(TestLoginWidgetLifetime)
#include "tst_login_widget_lifetime.moc"
