// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

// The shell unloads the plugin in the middle of a login, with the QR page live on its web channel: a
// confirmed scan's check waits for the service, and a script error's reload has begun a binding-id lookup
// that hangs in the sync helper. The plugin goes at once, nothing of it runs afterwards, and the shell
// hears of no login.
#include "login_flow_host.h"
#include "mock_service.h"
#include "online_login_service.h"
#include "real_time_bound.h"
#include "test_environment.h"

#include <QApplication>
#include <QtTest>

using PvoTest::LogCapture;
using PvoTest::LoginFlowHost;

class TestHostLoginFlowTeardown : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void destroyedDuringCheckAndLookup();

private:
    LoginFlowHost m_host;
};

void TestHostLoginFlowTeardown::initTestCase()
{
    QVERIFY2(m_host.start(), qPrintable(m_host.errorString()));
    QVERIFY2(m_host.initAndShow(), qPrintable(m_host.errorString()));
}

void TestHostLoginFlowTeardown::destroyedDuringCheckAndLookup()
{
    QVERIFY2(m_host.waitForQrCode(), qPrintable(m_host.title()));

    QVERIFY(m_host.service()->setCheckHang(true));
    const int checks = m_host.service()->checkRequests().size();
    QVERIFY(m_host.service()->confirm().ok);
    QVERIFY(m_host.waitForCheckRequests(checks + 1));

    QVERIFY2(m_host.syncHelper()->makeMethodHang(QStringLiteral("com.orvane.sync.Helper"),
                                                 QStringLiteral("LocalBindCheck"), QStringLiteral("ss"),
                                                 QStringLiteral("s"), 3, QStringLiteral("ret = 'ubid-late'")),
             qPrintable(m_host.syncHelper()->errorString()));
    const int lookupsEnded
        = m_host.lineCount(QtInfoMsg, QStringLiteral("UBID is "), LogCapture::Match::Prefix);
    // The reload 2 s after the error begins a lookup, which waits in the helper's bind check. The hanging
    // helper answers nothing meanwhile, not even for its record of calls: the lookup's first line is the
    // only sign that it runs.
    const int lookupsBegun = m_host.lineCount(QtInfoMsg, QStringLiteral("UUID:"), LogCapture::Match::Prefix);
    QVERIFY(m_host.service()->triggerJsError());
    QVERIFY(m_host.waitForLine(QtInfoMsg, QStringLiteral("UUID:"), LogCapture::Match::Prefix,
                               lookupsBegun + 1, 2000 + PvoTest::LoadAllowanceMs));
    QCOMPARE(m_host.lineCount(QtInfoMsg, QStringLiteral("UBID is "), LogCapture::Match::Prefix),
             lookupsEnded);

    // The shell takes the hidden content back before it unloads the plugin.
    QPointer<QWidget> content = m_host.content();
    m_host.hideContent();
    m_host.log().clear();
    m_host.destroyPlugin();
    QVERIFY(content.isNull());

    // The lookup ends on its worker thread; the check is answered only now.
    QVERIFY(m_host.waitForLine(QtInfoMsg, QStringLiteral("UBID is "), LogCapture::Match::Prefix));
    QVERIFY(m_host.service()->releaseHangs());
    QTest::qWait(2500);

    for (const LogCapture::Entry& entry : m_host.log().entries()) {
        if (entry.category != LoginFlowHost::pluginCategory())
            continue;
        QVERIFY2(entry.message.startsWith(QLatin1String("UBID is ")),
                 qPrintable(QStringLiteral("logged after the plugin was destroyed: ") + entry.message));
    }
    QVERIFY(m_host.authCalls().isEmpty());
}

PVO_WEBENGINE_TEST_MAIN(TestHostLoginFlowTeardown)
#include "tst_host_login_flow_teardown.moc"
