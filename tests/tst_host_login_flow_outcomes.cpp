// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

// Every outcome that the QR page can report, and every answer of the check, as the hint that the shell's
// user sees; and the user's refresh on the QR frame.
#include "login_flow_host.h"
#include "mock_service.h"
#include "online_login_service.h"
#include "test_environment.h"

#include "login_module_interface_v2.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using PvoTest::LoginFlowHost;

Q_DECLARE_METATYPE(LoginFlowHost::Look)

class TestHostLoginFlowOutcomes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void outcome_data();
    void outcome();
    void refreshStartsNewCycle();
    void bindingIdFailure_data();
    void bindingIdFailure();

private:
    // The refresh button asks for a new code, except under the information icon, which keeps the view.
    void clickRefresh(bool infoIcon, int loads, const QString& title);

    // One host serves every test and data row, so what a row leaves behind in the view or its
    // services is still there when the next one starts. init() and the clean-up at the end of a
    // test keep the rows independent.
    LoginFlowHost m_host;
};

void TestHostLoginFlowOutcomes::initTestCase()
{
    QVERIFY2(m_host.start(), qPrintable(m_host.errorString()));
    QVERIFY2(m_host.initAndShow(), qPrintable(m_host.errorString()));
    // The first page is done before a test asks for a fresh one: a show while it still loads starts none.
    QVERIFY2(m_host.waitForQrCodeOrRefresh(), qPrintable(m_host.title()));
}

// Qt Test runs this before each test function and again before each data row. The service is reset
// and the log and recorded logins are emptied before the fresh page is shown, so the lines of that
// page's own load stay in the log for the row to look at.
void TestHostLoginFlowOutcomes::init()
{
    QVERIFY(m_host.service()->reset());
    m_host.log().clear();
    m_host.clearAuthCalls();
    QVERIFY(m_host.showFreshPage());
}

void TestHostLoginFlowOutcomes::outcome_data()
{
    // The page's record (without "sessionState", which is the page's own unless given), the check's
    // answer for a confirmed scan, the state that reaches the view and the hint it shows.
    QTest::addColumn<QJsonObject>("tokenInfo");
    // True lets the service confirm the scan, and only then do checkStatus and checkBody matter.
    // The other rows carry 0 and an empty body as fillers that outcome() never reads.
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<int>("checkStatus");
    QTest::addColumn<QByteArray>("checkBody");
    QTest::addColumn<int>("authState");
    QTest::addColumn<QString>("title");
    // True marks the hints whose refresh button must leave both title and page as they are;
    // clickRefresh() picks its expectation from it.
    QTest::addColumn<bool>("infoIcon");
    // Whether exactly one check request must reach the service. An outcome the page reports itself
    // must cause none.
    QTest::addColumn<bool>("checked");

    const auto state = [](const char* name) {
        return QJsonObject { { QStringLiteral("authState"), name } };
    };
    QTest::newRow("AS_YRAID_UNBIND_WECHAT") << state("AS_YRAID_UNBIND_WECHAT") << false << 0 << QByteArray()
                                            << 1 << PvoTest::Hint::unboundWechat() << true << false;
    QTest::newRow("AS_WECHAT_UNBIND_YRAID") << state("AS_WECHAT_UNBIND_YRAID") << false << 0 << QByteArray()
                                            << 2 << PvoTest::Hint::wechatMismatch() << false << false;
    QTest::newRow("AS_WECHAT_YRAID_DISMATCH_TERMINAL_YRAID")
        << state("AS_WECHAT_YRAID_DISMATCH_TERMINAL_YRAID") << false << 0 << QByteArray() << 3
        << PvoTest::Hint::wechatMismatch() << false << false;
    QTest::newRow("AS_SERVER_ERROR") << state("AS_SERVER_ERROR") << false << 0 << QByteArray() << 4
                                     << PvoTest::Hint::verifyFailed() << false << false;
    QTest::newRow("AS_UBID_INVALID") << state("AS_UBID_INVALID") << false << 0 << QByteArray() << 5
                                     << PvoTest::Hint::unboundLocal() << true << false;
    QTest::newRow("AS_SESSION_STATE_MISMATCH sent by the page")
        << state("AS_SESSION_STATE_MISMATCH") << false << 0 << QByteArray() << 100
        << PvoTest::Hint::verifyFailed() << false << false;
    QTest::newRow("AS_NO_RECHECK_KEY sent by the page")
        << state("AS_NO_RECHECK_KEY") << false << 0 << QByteArray() << 101 << PvoTest::Hint::verifyFailed()
        << false << false;
    QTest::newRow("AS_UNKNOWN_ERROR") << state("AS_UNKNOWN_ERROR") << false << 0 << QByteArray() << 1000
                                      << PvoTest::Hint::verifyFailed() << false << false;
    // An unrecognised name is expected to arrive as 1000, the same number as AS_UNKNOWN_ERROR, and
    // not to be dropped.
    QTest::newRow("a name that is no state") << state("AS_NOT_A_STATE") << false << 0 << QByteArray() << 1000
                                             << PvoTest::Hint::verifyFailed() << false << false;

    // A success that names a session other than the page's own. It must arrive as 100, the number
    // the page's own mismatch report gives, and must not lead to a check even though it brings a
    // key.
    QJsonObject stale = state("AS_SUCCESSFUL");
    stale.insert(QStringLiteral("sessionState"), QStringLiteral("0123456789abcdefABCDEF0123456789"));
    stale.insert(QStringLiteral("key"), QStringLiteral("stale-key"));
    QTest::newRow("success of another session")
        << stale << false << 0 << QByteArray() << 100 << PvoTest::Hint::verifyFailed() << false << false;
    // Here the session is the page's own, but there is no key to check, so the state becomes 101
    // and no request goes out.
    QTest::newRow("success without a key") << state("AS_SUCCESSFUL") << false << 0 << QByteArray() << 101
                                           << PvoTest::Hint::verifyFailed() << false << false;

    // In the confirmed rows the view receives state 0 and the check then decides: a refusal, an
    // HTTP error or a "result" that is text instead of a boolean must each end in the failure hint
    // and no login.
    QTest::newRow("confirmed, check rejects")
        << QJsonObject() << true << 200 << QByteArray("{\"result\":false,\"code\":5,\"msg\":\"no\"}") << 0
        << PvoTest::Hint::verifyFailed() << false << true;
    QTest::newRow("confirmed, check fails") << QJsonObject() << true << 500 << QByteArray("{}") << 0
                                            << PvoTest::Hint::verifyFailed() << false << true;
    QTest::newRow("confirmed, check says true as text")
        << QJsonObject() << true << 200 << QByteArray("{\"result\":\"true\"}") << 0
        << PvoTest::Hint::verifyFailed() << false << true;
}

void TestHostLoginFlowOutcomes::outcome()
{
    QFETCH(QJsonObject, tokenInfo);
    QFETCH(bool, confirm);
    QFETCH(int, checkStatus);
    QFETCH(QByteArray, checkBody);
    QFETCH(int, authState);
    QFETCH(QString, title);
    QFETCH(bool, infoIcon);
    QFETCH(bool, checked);

    PvoTest::OnlineLoginService* service = m_host.service();
    // The key is kept only to prove later that it never reaches the log. A confirmed scan replaces
    // it with the key the service hands back.
    QString key = tokenInfo.value(QStringLiteral("key")).toString();
    if (confirm) {
        // The reply has to be in place before the confirmation, which is what sets off the check.
        QVERIFY(service->setCheckReply(checkStatus, checkBody));
        const PvoTest::QueuedOutcome confirmed = service->confirm();
        QVERIFY(confirmed.ok);
        key = confirmed.key;
    } else {
        // Taking the name out leaves only the extra fields in the record, such as a foreign
        // "sessionState" or a key, and these are passed on separately.
        const QString name = tokenInfo.take(QStringLiteral("authState")).toString();
        QVERIFY(service->queueOutcome(name, QString(), tokenInfo).ok);
    }

    QVERIFY2(m_host.waitForTitle(title), qPrintable(m_host.title()));
    QVERIFY(!m_host.tipShown());
    QCOMPARE(m_host.look(), LoginFlowHost::Look::Placeholder);
    QVERIFY(m_host.overlayShown());
    QVERIFY(!m_host.spinnerRunning());
    QVERIFY(m_host.hasLine(QtInfoMsg, QStringLiteral("Authentication state changed: %1").arg(authState)));
    if (checked)
        QVERIFY(m_host.hasLine(QtInfoMsg, QStringLiteral("Login failed")));
    QCOMPARE(service->checkRequests().size(), checked ? 1 : 0);
    QVERIFY(m_host.authCalls().isEmpty());
    // Rows without a key skip this, since every string contains the empty one.
    if (!key.isEmpty())
        QVERIFY2(!m_host.log().anyContains(key), qPrintable(key));

    const int loads = m_host.pageLoadCount();
    clickRefresh(infoIcon, loads, title);
    // A failed check inside clickRefresh() returns only from that helper, so the caller has to ask
    // before it goes on.
    if (QTest::currentTestFailed())
        return;
    QVERIFY(m_host.authCalls().isEmpty());
}

void TestHostLoginFlowOutcomes::refreshStartsNewCycle()
{
    PvoTest::MockService* sync = m_host.syncHelper();
    const QString firstState = m_host.lastPageState();
    QVERIFY(m_host.service()->queueOutcome(QStringLiteral("AS_SERVER_ERROR")).ok);
    QVERIFY(m_host.waitForTitle(PvoTest::Hint::verifyFailed()));
    // Lookups and log lines from the first page are dropped here, so that the counts of one below
    // belong to the refresh alone.
    QVERIFY(sync->clearCalls());
    m_host.log().clear();

    m_host.clickRefresh();
    // At once the spinner; then a new binding-id lookup, a new session state and a new code.
    QCOMPARE(m_host.title(), PvoTest::Hint::gettingQrCode());
    QCOMPARE(m_host.look(), LoginFlowHost::Look::Spinner);
    QVERIFY(!m_host.overlayShown());
    QVERIFY(m_host.waitForPageLoads(2));
    QVERIFY(m_host.waitForQrCode());
    QCOMPARE(sync->methodCalls(QStringLiteral("LocalBindCheck")).size(), 1);
    const QString secondState = m_host.lastPageState();
    QVERIFY(secondState != firstState);
    QCOMPARE(m_host.lineCount(QtInfoMsg, QStringLiteral("Going to load qrcode url")), 1);

    // The new session is the one that logs in.
    QVERIFY(m_host.service()->confirm().ok);
    QVERIFY(m_host.waitForAuthCalls(1));
    QCOMPARE(m_host.authCalls().size(), 1);
    QCOMPARE(m_host.authCalls().constFirst().account, QStringLiteral("alice"));
    // The check must carry the state of the second page, which shows that the login belongs to the
    // new session and not to the one that failed.
    const QList<PvoTest::CheckRequest> checks = m_host.service()->checkRequests();
    QCOMPARE(checks.size(), 1);
    QVERIFY(checks.constFirst().body.contains(secondState.toUtf8()));
}

// With the information icon, a second passes in which an unwanted load could show up. Otherwise
// the load count must grow by one, for example from 1 to 2, and the wait for the finished page
// matters because a show during a load would start no new one for the next row.
void TestHostLoginFlowOutcomes::clickRefresh(bool infoIcon, int loads, const QString& title)
{
    m_host.clickRefresh();
    if (infoIcon) {
        QTest::qWait(1000);
        QCOMPARE(m_host.pageLoadCount(), loads);
        QCOMPARE(m_host.title(), title);
    } else {
        QVERIFY(m_host.waitForPageLoads(loads + 1));
        QVERIFY(m_host.waitForQrCodeOrRefresh());
    }
}

void TestHostLoginFlowOutcomes::bindingIdFailure_data()
{
    QTest::addColumn<bool>("unbound");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("infoIcon");

    // No UUID for the user: the lookup fails and gives an empty binding id.
    QTest::newRow("lookup failed") << false << PvoTest::Hint::qrcodeFailed() << false;
    // An unbound account has nothing to refresh: its button only marks the state.
    QTest::newRow("unbound") << true << PvoTest::Hint::unboundLocal() << true;
}

void TestHostLoginFlowOutcomes::bindingIdFailure()
{
    QFETCH(bool, unbound);
    QFETCH(QString, title);
    QFETCH(bool, infoIcon);

    const unsigned int uid = PvoTest::MockDefaults::uid;
    if (unbound)
        QVERIFY(m_host.syncHelper()->setBound(false));
    else
        QVERIFY(m_host.accounts()->setUuid(uid, QString()));

    const int loads = m_host.pageLoadCount();
    // Hiding and showing again makes the view look up the binding id anew, now against the changed
    // mock.
    m_host.hideContent();
    m_host.showContent();
    QVERIFY2(m_host.waitForTitle(title), qPrintable(m_host.title()));
    QCOMPARE(m_host.look(), LoginFlowHost::Look::Placeholder);
    QVERIFY(m_host.overlayShown());
    QVERIFY(m_host.hasLine(QtInfoMsg, QStringLiteral("Get ubid finished")));
    // Without a usable binding id the view must stop before it asks for the page.
    QCOMPARE(m_host.pageLoadCount(), loads);

    // The mock is put right before the click, because the refresh after a failed lookup has to
    // find a UUID in order to load. In the unbound row the view must stay as it is even though the
    // account is bound again.
    if (unbound)
        QVERIFY(m_host.syncHelper()->setBound(true));
    else
        QVERIFY(m_host.accounts()->setUuid(uid, QString::fromLatin1(PvoTest::MockDefaults::uuid)));
    clickRefresh(infoIcon, loads, title);
}

PVO_WEBENGINE_TEST_MAIN(TestHostLoginFlowOutcomes)
#include "tst_host_login_flow_outcomes.moc"
