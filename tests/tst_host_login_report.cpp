// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

// The plugin's content widget and its login report, seen through the shell's interface: created once by
// init(), its authFinished turned into the shell's authentication callback, destroyed with the plugin.
#include "login_flow_host.h"
#include "test_environment.h"

#include "login_module_interface_v2.h"

#include <QApplication>
#include <QPointer>
#include <QtTest>

using PvoTest::LoginFlowHost;

// The cases run in the order they are declared and share one host, so each relies on the state the
// earlier ones leave: no content until contentAfterInit() calls init(), no user until
// loginReportsCurrentUser() names alice, no plugin after the last case. A login is imitated by
// emitting authFinished on the content, and its effect is read from the host's recorded calls and
// log.
class TestHostLoginReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void contentBeforeInit();
    void contentAfterInit();
    void secondInitKeepsOneWidget();
    void failedLoginReportsNothing();
    void loginBeforeAnyUserSendsEmptyAccount();
    void loginReportsCurrentUser();
    void destroyingPluginDestroysWidget();

private:
    static int loginWidgetCount();
    bool emitAuthFinished(bool successful);

    LoginFlowHost m_host;
};

void TestHostLoginReport::initTestCase()
{
    // The shell answers the properties request without a current user.
    LoginFlowHost::Options options;
    options.userName.clear();
    QVERIFY2(m_host.start(options), qPrintable(m_host.errorString()));
    // Only the connection is made here. init() is left to contentAfterInit(), because
    // contentBeforeInit() must still find no content.
    m_host.connectShell();
}

int TestHostLoginReport::loginWidgetCount()
{
    int count = 0;
    // allWidgets() also lists hidden and parentless widgets, so a second login widget that nobody
    // shows is counted too.
    for (QWidget* widget : QApplication::allWidgets()) {
        if (qstrcmp(widget->metaObject()->className(), "LoginWidget") == 0)
            ++count;
    }
    return count;
}

// The content's signal, emitted through its meta-object as the login view does.
bool TestHostLoginReport::emitAuthFinished(bool successful)
{
    // The signal is looked up by name, so the widget's class need not be declared here, and the
    // result is false if there is no authFinished(bool). The direct call emits it before
    // returning, so the callers check the recorded calls without waiting.
    return QMetaObject::invokeMethod(m_host.content(), "authFinished", Qt::DirectConnection,
                                     Q_ARG(bool, successful));
}

void TestHostLoginReport::contentBeforeInit()
{
    QCOMPARE(m_host.module()->content(), nullptr);
    QCOMPARE(loginWidgetCount(), 0);
}

void TestHostLoginReport::contentAfterInit()
{
    m_host.module()->init();
    QWidget* content = m_host.module()->content();
    QVERIFY(content);
    QCOMPARE(content->accessibleName(), QStringLiteral("PvoQrAuthWidget"));
    QCOMPARE(content->parent(), nullptr);
    QCOMPARE(content->metaObject()->className(), "LoginWidget");
    QCOMPARE(loginWidgetCount(), 1);
    // Not shown yet: the spinner's look, nothing loading.
    QCOMPARE(m_host.title(), PvoTest::Hint::gettingQrCode());
    QVERIFY(!m_host.hasLine(QtInfoMsg, QStringLiteral("Going to load qrcode url")));
}

void TestHostLoginReport::secondInitKeepsOneWidget()
{
    QWidget* first = m_host.module()->content();
    m_host.module()->init();
    // The same pointer alone would not reveal an extra widget created and then dropped from view,
    // hence the count as well.
    QCOMPARE(m_host.module()->content(), first);
    QCOMPARE(loginWidgetCount(), 1);
}

void TestHostLoginReport::failedLoginReportsNothing()
{
    m_host.clearAuthCalls();
    QVERIFY(emitAuthFinished(false));
    QVERIFY(m_host.authCalls().isEmpty());
    // This line shows that the signal did reach the plugin, so the empty call list is not due to a
    // missing connection.
    QVERIFY(m_host.hasLine(QtInfoMsg, QStringLiteral("Authenticate finished, is successful: false")));
}

void TestHostLoginReport::loginBeforeAnyUserSendsEmptyAccount()
{
    m_host.clearAuthCalls();
    QVERIFY(emitAuthFinished(true));
    QCOMPARE(m_host.authCalls().size(), 1);
    const LoginFlowHost::AuthCall call = m_host.authCalls().constFirst();
    QCOMPARE(call.result, 1);
    QVERIFY(call.account.isEmpty());
    QCOMPARE(call.appData, m_host.appData());
    QVERIFY(m_host.hasLine(QtInfoMsg, QStringLiteral("Authenticate finished, is successful: true")));
}

void TestHostLoginReport::loginReportsCurrentUser()
{
    m_host.changeUser(QStringLiteral("alice"), 1000);
    m_host.clearAuthCalls();
    QVERIFY(emitAuthFinished(true));
    QCOMPARE(m_host.authCalls().size(), 1);
    QCOMPARE(m_host.authCalls().constFirst(), m_host.loginOf(QStringLiteral("alice")));

    // Without a callback a login goes unreported, and nothing fails.
    m_host.module()->setAuthCallback(nullptr);
    QVERIFY(emitAuthFinished(true));
    // Still the one call recorded for alice above, as the list was not cleared in between.
    QCOMPARE(m_host.authCalls().size(), 1);
}

void TestHostLoginReport::destroyingPluginDestroysWidget()
{
    QPointer<QWidget> content = m_host.module()->content();
    QVERIFY(content);
    m_host.destroyPlugin();
    QVERIFY(content.isNull());
    QCOMPARE(loginWidgetCount(), 0);
}

PVO_WEBENGINE_TEST_MAIN(TestHostLoginReport)
#include "tst_host_login_report.moc"
