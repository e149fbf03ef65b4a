// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

// The configured QR page address must be https, or http to a loopback address: any other is refused
// with a warning, nothing is loaded, and the view ends at the server failure hint, whose refresh works
// again once the administrator has fixed the address.
#include "login_flow_host.h"
#include "online_login_service.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using PvoTest::LogCapture;
using PvoTest::LoginFlowHost;

class TestHostLoginFlowPageAddress : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void configuredAddress_data();
    void configuredAddress();

private:
    bool setAdministratorAddress(const QString& address);

    LoginFlowHost m_host;
};

void TestHostLoginFlowPageAddress::initTestCase()
{
    QVERIFY2(m_host.start(), qPrintable(m_host.errorString()));
    QVERIFY2(m_host.initAndShow(), qPrintable(m_host.errorString()));
    QVERIFY2(m_host.waitForQrCodeOrRefresh(), qPrintable(m_host.title()));
}

// The administrator's value of "qrcodeUrl", read afresh at every load.
bool TestHostLoginFlowPageAddress::setAdministratorAddress(const QString& address)
{
    const QString root = QFile::decodeName(qgetenv("PVO_CONFIG_SYSCONF_DIR"));
    for (const char* appId : { "org.orvane.kal.lock", "org.orvane.kal.lightdm-orvane-greeter" }) {
        const QString dir = root + QLatin1Char('/') + QLatin1String(appId);
        QFile file(dir + QStringLiteral("/org.orvane.kal.pvo-qrcode-auth-plugin.json"));
        if (!QDir().mkpath(dir) || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        file.write(QJsonDocument(QJsonObject { { QStringLiteral("qrcodeUrl"), address } }).toJson());
    }
    return true;
}

void TestHostLoginFlowPageAddress::configuredAddress_data()
{
    QTest::addColumn<QString>("address"); // "%1": the service's HTTP port
    QTest::addColumn<bool>("allowed");
    // What the refusal names of the address (its origin only).
    QTest::addColumn<QString>("origin");

    QTest::newRow("http to another host")
        << "http://192.0.2.1:%1/view/client/unlock-os/wechat" << false << "\"http://192.0.2.1:%1\"";
    QTest::newRow("http to a name") << "http://login.invalid/view/client/unlock-os/wechat" << false
                                    << "\"http://login.invalid\"";
    QTest::newRow("ftp") << "ftp://127.0.0.1:%1/view" << false << "\"ftp://127.0.0.1:%1\"";
    QTest::newRow("file") << "file:///etc/passwd" << false << "\"file:\"";
    QTest::newRow("data") << "data:text/html,<p>hello" << false << "\"data:\"";
    QTest::newRow("javascript") << "javascript:alert(1)" << false << "\"javascript:\"";
    QTest::newRow("http to localhost")
        << "http://localhost:%1/view/client/unlock-os/wechat" << true << QString();
    QTest::newRow("http to 127.0.0.1")
        << "http://127.0.0.1:%1/view/client/unlock-os/wechat" << true << QString();
    // Allowed, but the web engine does not trust the service's test authority: the certificate error is
    // refused and logged, and the failed loads end at the server failure hint.
    QTest::newRow("https, certificate not trusted")
        << "https://127.0.0.1:%2/view/client/unlock-os/wechat" << true << QString();
}

void TestHostLoginFlowPageAddress::configuredAddress()
{
    QFETCH(QString, address);
    QFETCH(bool, allowed);
    QFETCH(QString, origin);

    const QString port = QString::number(m_host.service()->httpPort());
    const QString httpsPort = QString::number(m_host.service()->httpsPort());
    QVERIFY(setAdministratorAddress(
        QString(address).replace(QLatin1String("%1"), port).replace(QLatin1String("%2"), httpsPort)));
    // The configuration follows its files through a watch that settles after 50 ms.
    QTest::qWait(1000);
    const int loads = m_host.pageLoadCount();
    m_host.log().clear();

    QVERIFY(QMetaObject::invokeMethod(m_host.content(), "loadQrUrl"));
    if (!allowed) {
        QVERIFY(m_host.waitForTitle(PvoTest::Hint::serverAbnormal(), 5000));
        QCOMPARE(m_host.lines(QtWarningMsg, QStringLiteral("Refuse to load qrcode url")),
                 QStringList { QStringLiteral("Refuse to load qrcode url, it is neither https nor http to a "
                                              "loopback address: ")
                               + QString(origin).replace(QLatin1String("%1"), port) });
        QVERIFY(m_host.lines(QtInfoMsg, QStringLiteral("Load url:")).isEmpty());
        QTest::qWait(1000);
        QCOMPARE(m_host.pageLoadCount(), loads);
        QCOMPARE(m_host.title(), PvoTest::Hint::serverAbnormal());
        QCOMPARE(m_host.look(), LoginFlowHost::Look::Placeholder);
        return;
    }
    if (address.startsWith(QLatin1String("https"))) {
        QVERIFY(m_host.waitForTitle(PvoTest::Hint::serverAbnormal(), 20000));
        // Refused for its certificate, which the service's CA does not sign for the web engine.
        QVERIFY(m_host.hasLine(QtWarningMsg,
                               QStringLiteral("Certificate error, refused: ") + QString::number(-202),
                               LogCapture::Match::Prefix));
        QCOMPARE(m_host.pageLoadCount(), loads);
        return;
    }
    QVERIFY2(m_host.waitForQrCode(), qPrintable(m_host.title()));
    QCOMPARE(m_host.pageLoadCount(), loads + 1);
    QVERIFY(m_host.lines(QtWarningMsg, QStringLiteral("Refuse to load qrcode url")).isEmpty());
    QVERIFY(m_host.service()->confirm(m_host.lastPageState()).ok);
    QVERIFY(m_host.waitForAuthCalls(1));
    m_host.clearAuthCalls();
}

PVO_WEBENGINE_TEST_MAIN(TestHostLoginFlowPageAddress)
#include "tst_host_login_flow_page_address.moc"
