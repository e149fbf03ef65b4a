// NetworkManager's connectivity changes while the view is shown and while it is hidden.
#include "login_flow_host.h"
#include "mock_service.h"
#include "online_login_service.h"
#include "real_time_bound.h"
#include "test_environment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QtTest>

using PvoTest::LoginFlowHost;

class TestHostLoginFlowNetwork : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sameValueChangesNothing();
    void lostAndRegainedWhileVisible();
    void regainedAndLostWithinTwoSeconds();
    void lostAndRegainedWhileHidden();

private:
    bool setConnectivity(unsigned int value);

    LoginFlowHost m_host;
};

void TestHostLoginFlowNetwork::initTestCase()
{
    QVERIFY2(m_host.start(), qPrintable(m_host.errorString()));
    QVERIFY2(m_host.initAndShow(), qPrintable(m_host.errorString()));
    QVERIFY(m_host.waitForQrCode());
}

bool TestHostLoginFlowNetwork::setConnectivity(unsigned int value)
{
    const int seen = m_host.lineCount(QtInfoMsg, QStringLiteral("Connectivity changed, "),
                                      PvoTest::LogCapture::Match::Prefix);
    return m_host.networkManager()->setConnectivity(value)
        && m_host.waitForLine(QtInfoMsg, QStringLiteral("Connectivity changed, "),
                              PvoTest::LogCapture::Match::Prefix, seen + 1, 5000);
}

void TestHostLoginFlowNetwork::sameValueChangesNothing()
{
    m_host.log().clear();
    QVERIFY(setConnectivity(4));
    QVERIFY(m_host.hasLine(QtInfoMsg, QStringLiteral("Connectivity changed,  4  -->  4")));
    QVERIFY(!m_host.hasLine(QtInfoMsg, QStringLiteral("Set hint:"), PvoTest::LogCapture::Match::Prefix));
    QCOMPARE(m_host.title(), PvoTest::Hint::scanQrCode());
}

void TestHostLoginFlowNetwork::lostAndRegainedWhileVisible()
{
    const int loads = m_host.pageLoadCount();
    const QString before = m_host.lastPageState();
    QVERIFY(setConnectivity(1));
    QVERIFY(m_host.hasLine(QtInfoMsg, QStringLiteral("Connectivity changed,  4  -->  1")));
    QCOMPARE(m_host.title(), PvoTest::Hint::networkFailure());
    QCOMPARE(m_host.tip(), PvoTest::Hint::networkFailureTip());
    QVERIFY(m_host.tipShown());
    QCOMPARE(m_host.look(), LoginFlowHost::Look::NetworkError);

    QVERIFY(setConnectivity(4));
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(m_host.title(), PvoTest::Hint::gettingQrCode());
    QVERIFY(!m_host.tipShown());
    QCOMPARE(m_host.look(), LoginFlowHost::Look::Spinner);
    // The load comes 2 s after the change.
    QVERIFY(m_host.waitForPageLoads(loads + 1, 2000 + PvoTest::LoadAllowanceMs));
    QVERIFY2(clock.elapsed() >= 1800, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(m_host.waitForQrCode());
    QVERIFY(m_host.lastPageState() != before);
}

void TestHostLoginFlowNetwork::regainedAndLostWithinTwoSeconds()
{
    QVERIFY(setConnectivity(1));
    QCOMPARE(m_host.title(), PvoTest::Hint::networkFailure());
    const int loads = m_host.pageLoadCount();
    m_host.log().clear();

    QVERIFY(setConnectivity(4));
    QCOMPARE(m_host.title(), PvoTest::Hint::gettingQrCode());
    QVERIFY(setConnectivity(1));
    QCOMPARE(m_host.title(), PvoTest::Hint::networkFailure());
    // The delayed load finds the network gone again and loads nothing: not 2 s after the change, nor later.
    QTest::qWait(3000);
    QVERIFY(!m_host.hasLine(QtInfoMsg, QStringLiteral("Going to load qrcode url")));
    QCOMPARE(m_host.pageLoadCount(), loads);
    QCOMPARE(m_host.title(), PvoTest::Hint::networkFailure());

    QVERIFY(setConnectivity(4));
    QVERIFY(m_host.waitForPageLoads(loads + 1));
    QVERIFY(m_host.waitForQrCode());
}

void TestHostLoginFlowNetwork::lostAndRegainedWhileHidden()
{
    m_host.hideContent();
    QCOMPARE(m_host.title(), PvoTest::Hint::gettingQrCode());
    const int loads = m_host.pageLoadCount();

    // Lost while hidden: the network hint at once.
    QVERIFY(setConnectivity(2));
    QCOMPARE(m_host.title(), PvoTest::Hint::networkFailure());
    QCOMPARE(m_host.look(), LoginFlowHost::Look::NetworkError);

    // Regained while hidden: only remembered.
    m_host.log().clear();
    QVERIFY(setConnectivity(4));
    QVERIFY(m_host.hasLine(QtInfoMsg, QStringLiteral("Connectivity changed,  2  -->  4")));
    QTest::qWait(2500);
    QCOMPARE(m_host.title(), PvoTest::Hint::networkFailure());
    QVERIFY(!m_host.hasLine(QtInfoMsg, QStringLiteral("Delay load url after network connected"),
                            PvoTest::LogCapture::Match::Prefix));
    QCOMPARE(m_host.pageLoadCount(), loads);

    // Shown again, the view loads at once.
    m_host.showContent();
    QVERIFY(m_host.waitForPageLoads(loads + 1));
    QVERIFY(m_host.waitForQrCode());
    QVERIFY(m_host.hasLine(QtInfoMsg, QStringLiteral("Network connectivity: 4")));
}

PVO_WEBENGINE_TEST_MAIN(TestHostLoginFlowNetwork)
#include "tst_host_login_flow_network.moc"
