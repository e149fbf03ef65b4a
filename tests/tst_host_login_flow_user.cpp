// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

// The shell switches its current user: the texts follow the new user's language at once, and a QR page
// that was loaded for one user never logs in another.
#include "login_flow_host.h"
#include "mock_service.h"
#include "online_login_service.h"
#include "test_environment.h"

#include <QApplication>
#include <QtTest>

using PvoTest::LoginFlowHost;

namespace {

constexpr unsigned int BobUid = 1001;
const QString BobUuid = QStringLiteral("0b0b0b0b-1001-4c3e-9f21-5d8a7b3c1001");
const QString BobUbid = QStringLiteral("ubid-bob-1001");

const QString GermanNetworkFailure = QStringLiteral("Netzwerkverbindung fehlgeschlagen");
const QString GermanNetworkFailureTip
    = QStringLiteral("Bitte prüfen Sie die Netzwerkverbindung oder melden Sie sich auf andere Weise an");
const QString GermanScanQrCode = QStringLiteral("Mit WeChat anmelden");
const QString GermanVerifyFailed
    = QStringLiteral("Überprüfung fehlgeschlagen, bitte aktualisieren und erneut versuchen");

} // namespace

class TestHostLoginFlowUser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void languageChangeReappliesNetworkHint();
    void languageChangeReappliesQrCode();
    void switchBetweenLoadAndScan();
    void switchBetweenScanAndAnswer();
    void pageLoadedForNewUserLogsHimIn();

public slots:
    // Not a test: called by the client's signal.
    void switchUserOnScan(int authState);

private:
    LoginFlowHost m_host;
    bool m_switchOnScan = false;
};

void TestHostLoginFlowUser::initTestCase()
{
    QVERIFY2(m_host.start(), qPrintable(m_host.errorString()));
    // bob speaks German and has his own binding.
    QVERIFY(m_host.accounts()->setUser(BobUid, QStringLiteral("de_DE.UTF-8"), BobUuid, true));
    QVERIFY(m_host.syncHelper()->setBinding(QString::fromLatin1(PvoTest::MockDefaults::uuid),
                                            QString::fromLatin1(PvoTest::MockDefaults::ubid)));
    QVERIFY(m_host.syncHelper()->setBinding(BobUuid, BobUbid));
    QVERIFY2(m_host.initAndShow(), qPrintable(m_host.errorString()));
    QVERIFY(m_host.waitForQrCodeOrRefresh());
    QCOMPARE(m_host.service()->pageLoads().constLast().ubid,
             QString::fromLatin1(PvoTest::MockDefaults::ubid));
}

// Every case starts with alice as the shell's user and her page's code on screen.
void TestHostLoginFlowUser::init()
{
    m_switchOnScan = false;
    m_host.changeUser(QStringLiteral("alice"), PvoTest::MockDefaults::uid);
    if (m_host.title() != PvoTest::Hint::scanQrCode())
        QVERIFY(m_host.showFreshPage());
}

void TestHostLoginFlowUser::languageChangeReappliesNetworkHint()
{
    QVERIFY(m_host.networkManager()->setConnectivity(1));
    QVERIFY(m_host.waitForTitle(PvoTest::Hint::networkFailure()));

    m_host.log().clear();
    m_host.changeUser(QStringLiteral("bob"), BobUid);
    QVERIFY2(m_host.waitForTitle(GermanNetworkFailure), qPrintable(m_host.title()));
    QCOMPARE(m_host.tip(), GermanNetworkFailureTip);
    QVERIFY(m_host.tipShown());
    QCOMPARE(m_host.look(), LoginFlowHost::Look::NetworkError);
    // The same hint applied again, in the new language.
    QCOMPARE(m_host.lines(QtInfoMsg, QStringLiteral("Set hint:")),
             QStringList { QStringLiteral("Set hint: 5") });

    m_host.changeUser(QStringLiteral("alice"), PvoTest::MockDefaults::uid);
    QVERIFY(m_host.waitForTitle(PvoTest::Hint::networkFailure()));
    QCOMPARE(m_host.tip(), PvoTest::Hint::networkFailureTip());

    QVERIFY(m_host.networkManager()->setConnectivity(4));
    QVERIFY(m_host.waitForQrCode());
}

void TestHostLoginFlowUser::languageChangeReappliesQrCode()
{
    m_host.log().clear();
    const int loads = m_host.pageLoadCount();
    const qint64 snapshotBefore = m_host.qrSnapshot().cacheKey();
    m_host.changeUser(QStringLiteral("bob"), BobUid);
    QVERIFY(m_host.waitForTitle(GermanScanQrCode));
    // The frame takes the code hint again: a new snapshot of the same page, no reload.
    QTRY_VERIFY(!m_host.qrSnapshot().isNull() && m_host.qrSnapshot().cacheKey() != snapshotBefore
                && !m_host.isBlank(m_host.qrSnapshot()));
    QCOMPARE(m_host.look(), LoginFlowHost::Look::QrCode);
    QCOMPARE(m_host.pageLoadCount(), loads);

    m_host.changeUser(QStringLiteral("alice"), PvoTest::MockDefaults::uid);
    QVERIFY(m_host.waitForTitle(PvoTest::Hint::scanQrCode()));
}

void TestHostLoginFlowUser::switchBetweenLoadAndScan()
{
    // alice's code is on screen; the shell switches to bob without a reload; alice's WeChat scans.
    QVERIFY(m_host.showFreshPage());
    m_host.clearAuthCalls();
    m_host.log().clear();
    m_host.changeUser(QStringLiteral("bob"), BobUid);
    QVERIFY(m_host.waitForTitle(GermanScanQrCode));

    const int checks = m_host.service()->checkRequests().size();
    QVERIFY(m_host.service()->confirm().ok);
    QVERIFY2(m_host.waitForTitle(GermanVerifyFailed), qPrintable(m_host.title()));
    QCOMPARE(m_host.look(), LoginFlowHost::Look::Placeholder);
    QVERIFY(m_host.hasLine(QtInfoMsg, QStringLiteral("Authentication state changed: 0")));
    QVERIFY(m_host.hasLine(QtWarningMsg,
                           QStringLiteral("The QR code was loaded for another user, ignore this login")));
    // Nothing was checked for a login that could not be reported, and nothing reached the shell.
    QTest::qWait(1000);
    QCOMPARE(m_host.service()->checkRequests().size(), checks);
    QVERIFY(m_host.authCalls().isEmpty());

    m_host.changeUser(QStringLiteral("alice"), PvoTest::MockDefaults::uid);
    QVERIFY(m_host.waitForTitle(PvoTest::Hint::verifyFailed()));
}

void TestHostLoginFlowUser::switchUserOnScan(int authState)
{
    if (m_switchOnScan && authState == 0) {
        m_switchOnScan = false;
        m_host.changeUser(QStringLiteral("bob"), BobUid);
    }
}

void TestHostLoginFlowUser::switchBetweenScanAndAnswer()
{
    // The switch comes while the check is on its way: the plugin's own handler has sent it already when
    // this one runs (connections are called in the order they were made).
    QVERIFY(m_host.showFreshPage());
    QObject* client = m_host.webChannelClient();
    QVERIFY(client);
    QVERIFY(connect(client, SIGNAL(authStateChanged(int, QString)), this, SLOT(switchUserOnScan(int))));
    m_switchOnScan = true;
    m_host.clearAuthCalls();
    m_host.log().clear();

    const int checks = m_host.service()->checkRequests().size();
    QVERIFY(m_host.service()->confirm().ok);
    QVERIFY(m_host.waitForCheckRequests(checks + 1));
    QVERIFY(m_host.waitForTitle(GermanVerifyFailed));
    QVERIFY(!m_switchOnScan);
    QCOMPARE(m_host.service()->checkRequests().size(), checks + 1);
    QVERIFY(m_host.hasLine(QtWarningMsg,
                           QStringLiteral("The QR code was loaded for another user, ignore this login")));
    QTest::qWait(500);
    QVERIFY(m_host.authCalls().isEmpty());
    QVERIFY(!m_host.hasLine(QtInfoMsg, QStringLiteral("Authenticate finished, is successful: true")));
    QVERIFY(disconnect(client, SIGNAL(authStateChanged(int, QString)), this, SLOT(switchUserOnScan(int))));
}

void TestHostLoginFlowUser::pageLoadedForNewUserLogsHimIn()
{
    // After the switch a new page is loaded for bob with bob's binding id; his scan logs in bob.
    m_host.changeUser(QStringLiteral("bob"), BobUid);
    QVERIFY(m_host.waitForTitle(GermanScanQrCode));
    const int loads = m_host.pageLoadCount();
    m_host.hideContent();
    m_host.showContent();
    QVERIFY(m_host.waitForPageLoads(loads + 1));
    QVERIFY(m_host.waitForQrCode(15000, GermanScanQrCode));
    QCOMPARE(m_host.service()->pageLoads().constLast().ubid, BobUbid);
    m_host.clearAuthCalls();
    QVERIFY(m_host.service()->confirm().ok);
    QVERIFY(m_host.waitForAuthCalls(1));
    QCOMPARE(m_host.authCalls().size(), 1);
    QCOMPARE(m_host.authCalls().constFirst().account, QStringLiteral("bob"));
    QCOMPARE(m_host.authCalls().constFirst().result, 1);
}

PVO_WEBENGINE_TEST_MAIN(TestHostLoginFlowUser)
#include "tst_host_login_flow_user.moc"
