// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

// Which user a confirmed check may log in, with LoginWidget constructed directly: the check's answers
// do not say which check they answer, so they are given here in the order that matters. The flows
// through the real page and service are tst_host_login_flow_user.
#include "login_widget.h"
#include "plugin_configuration.h"

#include "http_request.h"
#include "local_http_server.h"
#include "log_capture.h"
#include "plugin_model.h"
#include "stand_in_services.h"
#include "test_environment.h"
#include "webchannel_client.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using PvoTest::LogCapture;
using PvoTest::MockService;

namespace {

const QString Category = QStringLiteral("org.orvane.kal.shell.qr-auth");
constexpr unsigned int BobUid = 1001;

} // namespace

class TestLoginWidgetChecks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void answersOfOneUsersChecksCount();
    void answersOfMixedChecksCountForNobody();

private:
    // Loads a page for the current user and reports a confirmed scan of it (the check itself is sent and
    // never answered).
    bool loadPageAndScan(const QString& key);
    void setUser(const QString& name, unsigned int uid);

    PvoTest::StandInServices m_services;
    QTemporaryDir m_configDir;
    // Takes the checks' connections and never answers: the test gives the answers itself.
    PvoTest::LocalHttpServer m_silentServer;
    std::unique_ptr<LogCapture> m_log;
    std::unique_ptr<LoginWidget> m_widget;
};

void TestLoginWidgetChecks::initTestCase()
{
    QVERIFY2(m_services.start({ MockService::Accounts, MockService::SyncHelper, MockService::SystemNetwork }),
             qPrintable(m_services.errorString()));
    QVERIFY(m_services.accounts()->setUser(BobUid, QStringLiteral("en_US.UTF-8"),
                                           QStringLiteral("0b0b0b0b-1001-4c3e-9f21-5d8a7b3c1001"), true));

    // Nothing may leave the machine: the page points at a closed local port, the check at a local server
    // that never answers.
    m_silentServer.setMode(PvoTest::LocalHttpServer::Mode::Hold);
    QVERIFY(m_silentServer.listen());
    QVERIFY(m_configDir.isValid());
    const QString error = PvoTest::usePluginConfiguration(
        m_configDir.path(), QStringLiteral("http://127.0.0.1:9/qr"),
        QStringLiteral("https://127.0.0.1:%1/check").arg(m_silentServer.port()));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    PluginModel::ref().appType = PluginModel::Lock;
}

void TestLoginWidgetChecks::init()
{
    setUser(QStringLiteral("alice"), PvoTest::MockDefaults::uid);
    m_log.reset(new LogCapture);
    m_widget.reset(new LoginWidget);
}

void TestLoginWidgetChecks::cleanup()
{
    m_widget.reset();
    m_log.reset();
}

void TestLoginWidgetChecks::cleanupTestCase()
{
    m_services.stop();
}

void TestLoginWidgetChecks::setUser(const QString& name, unsigned int uid)
{
    PluginModel::ref().currentUser = name;
    PluginModel::ref().uid = uid;
}

bool TestLoginWidgetChecks::loadPageAndScan(const QString& key)
{
    const QString loadLine = QStringLiteral("Load url: ");
    const int loads = m_log->count(Category, QtInfoMsg, loadLine, LogCapture::Match::Prefix);
    if (!QMetaObject::invokeMethod(m_widget.get(), "loadQrUrl"))
        return false;
    if (!QTest::qWaitFor(
            [this, &loadLine, loads] {
                return m_log->count(Category, QtInfoMsg, loadLine, LogCapture::Match::Prefix) > loads;
            },
            10000))
        return false;
    // The page reports its code, and a scan of it confirmed on the phone, as the client passes them on.
    auto* client = m_widget->findChild<WebChannelClient*>();
    emit client->notifyQRCodeLoadFinished();
    emit client->authStateChanged(WebChannelClient::AS_SUCCESSFUL, key);
    return true;
}

void TestLoginWidgetChecks::answersOfOneUsersChecksCount()
{
    QSignalSpy finished(m_widget.get(), &LoginWidget::authFinished);
    QVERIFY(loadPageAndScan(QStringLiteral("first")));
    QVERIFY(loadPageAndScan(QStringLiteral("second")));
    auto* checker = m_widget->findChild<HttpRequest*>();
    emit checker->loginSuccess();
    emit checker->loginSuccess();
    QCOMPARE(finished.count(), 2);
    QCOMPARE(finished.at(0).at(0).toBool(), true);
}

void TestLoginWidgetChecks::answersOfMixedChecksCountForNobody()
{
    // alice's page is scanned; the shell switches to bob and a page for bob is scanned; both checks wait.
    QSignalSpy finished(m_widget.get(), &LoginWidget::authFinished);
    QVERIFY(loadPageAndScan(QStringLiteral("alice-key")));
    setUser(QStringLiteral("bob"), BobUid);
    QVERIFY(loadPageAndScan(QStringLiteral("bob-key")));
    QVERIFY(m_log->contains(Category, QtInfoMsg, QStringLiteral("UBID is  \"ubid-5c9e1d7a42b8\"")));

    // Whichever answer comes first, it may be alice's: it logs in nobody, and neither does the other one,
    // which may be alice's as well.
    auto* checker = m_widget->findChild<HttpRequest*>();
    emit checker->loginSuccess();
    QCOMPARE(finished.count(), 0);
    emit checker->loginSuccess();
    QCOMPARE(finished.count(), 0);
    QCOMPARE(m_log->count(Category, QtWarningMsg,
                          QStringLiteral("The QR code was loaded for another user, ignore this login")),
             2);

    // bob scans again: with only his check waiting, his login counts.
    QVERIFY(loadPageAndScan(QStringLiteral("bob-again")));
    emit checker->loginSuccess();
    QCOMPARE(finished.count(), 1);
}

PVO_WEBENGINE_TEST_MAIN(TestLoginWidgetChecks)
#include "tst_login_widget_checks.moc"
