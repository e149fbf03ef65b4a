// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

// Many load cycles in a row: every one clears the profile's cookies, loads a new address and shows its code
// within a few seconds; none is lost to the clearing before it.
#include "login_flow_host.h"
#include "online_login_service.h"
#include "test_environment.h"

#include <QApplication>
#include <QSet>
#include <QtTest>

using PvoTest::LoginFlowHost;

class TestHostLoginFlowReloads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyCycleShowsItsCode();

private:
    LoginFlowHost m_host;
};

void TestHostLoginFlowReloads::initTestCase()
{
    QVERIFY2(m_host.start(), qPrintable(m_host.errorString()));
    QVERIFY2(m_host.initAndShow(), qPrintable(m_host.errorString()));
    QVERIFY(m_host.waitForQrCodeOrRefresh());
}

void TestHostLoginFlowReloads::everyCycleShowsItsCode()
{
    QSet<QString> states { m_host.lastPageState() };
    for (int cycle = 1; cycle <= 20; ++cycle) {
        const int loads = m_host.pageLoadCount();
        m_host.hideContent();
        m_host.showContent();
        QVERIFY2(m_host.waitForPageLoads(loads + 1, 5000), qPrintable(QString::number(cycle)));
        QVERIFY2(m_host.waitForQrCode(5000), qPrintable(QString::number(cycle)));
        states.insert(m_host.lastPageState());
    }
    QCOMPARE(states.size(), 21);
    QCOMPARE(m_host.lineCount(QtInfoMsg, QStringLiteral("Load url timeout, curren hint type: "),
                              PvoTest::LogCapture::Match::Prefix),
             0);
}

PVO_WEBENGINE_TEST_MAIN(TestHostLoginFlowReloads)
#include "tst_host_login_flow_reloads.moc"
