// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

// The login from end to end, as a shell sees it: the plugin loaded through QPluginLoader, its content
// shown in a window, the QR page of the development online-login service in the real web view, the
// D-Bus stand-ins on a private bus, and the check over HTTPS.
#include "login_flow_host.h"
#include "mock_service.h"
#include "online_login_service.h"
#include "test_environment.h"

#include "login_module_interface_v2.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

using PvoTest::LoginFlowHost;
namespace MockDefaults = PvoTest::MockDefaults;

namespace {

const QRegularExpression SessionStatePattern(QStringLiteral("^[A-Za-z0-9]{32}$"));
const QString QrPath = QStringLiteral("/view/client/unlock-os/wechat");
const QString CheckPath = QStringLiteral("/api/oauth/platform/local/login/check");

} // namespace

class TestHostLoginFlow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void loginStepByStep();
    void twoSuccessesInARow();
    void bindingIdIsPercentEncoded();
    void noRecheckKeyInTheLog();
    void noDebugLinesByDefault();

private:
    // A new load cycle as the shell causes one: the content is hidden and shown again.
    void confirmAndWaitForLogin(int expectedCalls);

    LoginFlowHost m_host;
    QStringList m_keys;
};

void TestHostLoginFlow::initTestCase()
{
    QVERIFY2(m_host.start(), qPrintable(m_host.errorString()));
}

void TestHostLoginFlow::confirmAndWaitForLogin(int expectedCalls)
{
    const PvoTest::QueuedOutcome outcome = m_host.service()->confirm();
    QVERIFY2(outcome.ok, qPrintable(m_host.service()->errorString()));
    QVERIFY(!outcome.key.isEmpty());
    m_keys.append(outcome.key);
    QVERIFY(m_host.waitForAuthCalls(expectedCalls));
    QCOMPARE(m_host.authCalls().size(), expectedCalls);
}

void TestHostLoginFlow::loginStepByStep()
{
    PvoTest::MockService* sync = m_host.syncHelper();
    QVERIFY(sync->clearCalls());

    // Start: the shell hands over its callbacks and calls init(); the content exists but loads nothing.
    m_host.connectShell();
    m_host.module()->init();
    QWidget* content = m_host.content();
    QVERIFY(content);
    QCOMPARE(content->accessibleName(), QStringLiteral("PvoQrAuthWidget"));
    QCOMPARE(m_host.title(), PvoTest::Hint::gettingQrCode());
    QVERIFY(!m_host.tipShown());
    QCOMPARE(m_host.look(), LoginFlowHost::Look::Spinner);
    QTest::qWait(300);
    QCOMPARE(m_host.pageLoadCount(), 0);
    QVERIFY(sync->methodCalls(QStringLiteral("LocalBindCheck")).isEmpty());

    // 1. The shell shows the widget; with full connectivity the load starts at once.
    QVERIFY2(m_host.showInWindow(), qPrintable(m_host.errorString()));

    // 2. The binding identity of the current user, from the sync helper and the accounts service.
    QVERIFY(m_host.waitForPageLoads(1));
    QCOMPARE(sync->methodCalls(QStringLiteral("YRAID")).size(), 1);
    const QList<QVariantList> bindChecks = sync->methodCalls(QStringLiteral("LocalBindCheck"));
    QCOMPARE(bindChecks.size(), 1);
    QCOMPARE(
        bindChecks.constFirst(),
        (QVariantList { QString::fromLatin1(MockDefaults::yraid), QString::fromLatin1(MockDefaults::uuid) }));

    // 3. The page address: the configured base, a fresh 32-character state and the binding id as it is.
    const PvoTest::PageLoad load = m_host.service()->pageLoads().constFirst();
    QVERIFY2(SessionStatePattern.match(load.state).hasMatch(), qPrintable(load.state));
    QCOMPARE(load.ubid, QString::fromLatin1(MockDefaults::ubid));
    QCOMPARE(load.listener, QStringLiteral("http"));
    const QString address = m_host.service()->qrcodeUrl().toString() + QStringLiteral("?state=") + load.state
        + QStringLiteral("&ubid=") + QLatin1String(MockDefaults::ubid);
    QCOMPARE(load.path,
             QrPath + QStringLiteral("?state=") + load.state + QStringLiteral("&ubid=")
                 + QLatin1String(MockDefaults::ubid));
    QVERIFY2(m_host.hasLine(QtInfoMsg, QStringLiteral("Load url: \"%1\"").arg(address)),
             qPrintable(m_host.log().dump()));

    // 4. The page reports its code: the view asks to scan it and shows a snapshot, not the live page.
    QVERIFY2(m_host.waitForQrCode(), qPrintable(m_host.title()));
    QVERIFY(!m_host.tipShown());
    QVERIFY(!m_host.overlayShown());
    QVERIFY(!m_host.spinnerRunning());
    QVERIFY(m_host.authCalls().isEmpty());

    // 5.-7. A scan confirmed on the phone, checked online, reported to the shell for alice.
    confirmAndWaitForLogin(1);
    QCOMPARE(m_host.authCalls().constFirst(), m_host.loginOf(QStringLiteral("alice")));

    const QList<PvoTest::CheckRequest> checks = m_host.service()->checkRequests();
    QCOMPARE(checks.size(), 1);
    QCOMPARE(checks.constFirst().listener, QStringLiteral("https"));
    QCOMPARE(checks.constFirst().method, QByteArray("POST"));
    QCOMPARE(checks.constFirst().path, CheckPath);
    QCOMPARE(checks.constFirst().contentType, QByteArray("application/json"));
    QCOMPARE(
        checks.constFirst().body,
        QStringLiteral("{\"key\":\"%1\",\"state\":\"%2\"}").arg(m_keys.constFirst(), load.state).toUtf8());

    QCOMPARE(m_host.title(), PvoTest::Hint::authSuccess());
    QCOMPARE(m_host.look(), LoginFlowHost::Look::QrCode);
    QVERIFY(!m_host.overlayShown());
    QVERIFY(!m_host.spinnerRunning());

    // Nothing is reloaded after the outcome.
    QTest::qWait(2500);
    QCOMPARE(m_host.pageLoadCount(), 1);
    QCOMPARE(m_host.authCalls().size(), 1);
}

void TestHostLoginFlow::twoSuccessesInARow()
{
    m_host.clearAuthCalls();
    QVERIFY(m_host.showFreshPage());
    const QString state = m_host.lastPageState();
    QVERIFY(SessionStatePattern.match(state).hasMatch());
    QVERIFY(state != m_host.service()->pageLoads().constFirst().state);

    // Two confirmations of one page: one check, one login. The second report comes while the first
    // check waits, or after it confirmed the page; either way it starts nothing.
    QSignalSpy reports(m_host.webChannelClient(), SIGNAL(authStateChanged(int, QString)));
    const PvoTest::QueuedOutcome first = m_host.service()->confirm();
    const PvoTest::QueuedOutcome second = m_host.service()->confirm();
    QVERIFY(first.ok && second.ok);
    m_keys << first.key << second.key;
    QTRY_COMPARE_WITH_TIMEOUT(m_host.authCalls().size(), 1, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(reports.count(), 2, 15000);
    QTest::qWait(1000);
    QCOMPARE(m_host.authCalls().size(), 1);
    QCOMPARE(m_host.authCalls().first().result, 1);
    QCOMPARE(m_host.authCalls().first().account, QStringLiteral("alice"));
    QList<QByteArray> bodies;
    for (const PvoTest::CheckRequest& check : m_host.service()->checkRequests())
        bodies.append(check.body);
    QVERIFY(
        bodies.contains(QStringLiteral("{\"key\":\"%1\",\"state\":\"%2\"}").arg(first.key, state).toUtf8()));
    QVERIFY(!bodies.contains(
        QStringLiteral("{\"key\":\"%1\",\"state\":\"%2\"}").arg(second.key, state).toUtf8()));
    QCOMPARE(m_host.title(), PvoTest::Hint::authSuccess());
}

void TestHostLoginFlow::bindingIdIsPercentEncoded()
{
    // The binding id comes from outside: '&' and '+' (and the other reserved characters) must reach the
    // service as part of the id, not as query syntax. Unreserved characters stay as they are.
    const QString ubid = QStringLiteral("id&role=admin+x%41#frag/.~_-");
    QVERIFY(m_host.syncHelper()->setUbid(ubid));
    QVERIFY(m_host.showFreshPage());

    const PvoTest::PageLoad load = m_host.service()->pageLoads().constLast();
    QCOMPARE(load.ubid, ubid);
    const QString encoded = QStringLiteral("id%26role%3Dadmin%2Bx%2541%23frag%2F.~_-");
    QCOMPARE(load.path, QrPath + QStringLiteral("?state=") + load.state + QStringLiteral("&ubid=") + encoded);
    QVERIFY(m_host.hasLine(QtInfoMsg,
                           QStringLiteral("Load url: \"%1?state=%2&ubid=%3\"")
                               .arg(m_host.service()->qrcodeUrl().toString(), load.state, encoded)));

    // The page got its session state intact: a scan still logs in.
    m_host.clearAuthCalls();
    confirmAndWaitForLogin(1);
    QCOMPARE(m_host.authCalls().constFirst().account, QStringLiteral("alice"));
}

void TestHostLoginFlow::noRecheckKeyInTheLog()
{
    QVERIFY(!m_keys.isEmpty());
    for (const QString& key : qAsConst(m_keys))
        QVERIFY2(!m_host.log().anyContains(key), qPrintable(key));
}

// The logins above ran without logging rules: a shipped plugin writes its info and warnings, never its
// debug lines (check replies, page callbacks, shell messages) unless a rule asks for them.
void TestHostLoginFlow::noDebugLinesByDefault()
{
    if (!qEnvironmentVariableIsEmpty("QT_LOGGING_RULES") || !qEnvironmentVariableIsEmpty("QT_LOGGING_CONF"))
        QSKIP("logging rules are set in the environment");
    const QString category = LoginFlowHost::pluginCategory();
    QVERIFY(m_host.log().count(category, QtInfoMsg, QStringLiteral("Login success")) >= 2);
    QCOMPARE(m_host.log().messages(category, QtDebugMsg), QStringList());
}

PVO_WEBENGINE_TEST_MAIN(TestHostLoginFlow)
#include "tst_host_login_flow.moc"
