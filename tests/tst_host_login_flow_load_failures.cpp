// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

// Failed page loads: automatic reloads 2 s apart, giving up with the server hint, and the process-wide
// reload counter that a good load resets.
#include "login_flow_host.h"
#include "online_login_service.h"
#include "test_environment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QtTest>

using PvoTest::LoginFlowHost;
using PvoTest::PageMode;

class TestHostLoginFlowLoadFailures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fourFailuresInARow();
    void nextCycleGivesUpAfterTwoReloads();
    void goodLoadResetsTheCount();

private:
    // Waits for the warnings "Load url failed, retry times:" with these counts, in order, and returns the
    // milliseconds between consecutive ones.
    QList<qint64> waitForFailures(const QList<int>& counts);

    LoginFlowHost m_host;
};

void TestHostLoginFlowLoadFailures::initTestCase()
{
    QVERIFY2(m_host.start(), qPrintable(m_host.errorString()));
    QVERIFY(m_host.service()->setPageMode(PageMode::Fail));
}

QList<qint64> TestHostLoginFlowLoadFailures::waitForFailures(const QList<int>& counts)
{
    QList<qint64> gaps;
    QElapsedTimer clock;
    for (int i = 0; i < counts.size(); ++i) {
        const QString line = QStringLiteral("Load url failed, retry times: %1").arg(counts.at(i));
        const int seen = m_host.lineCount(QtWarningMsg, line);
        if (!m_host.waitForLine(QtWarningMsg, line, PvoTest::LogCapture::Match::Exact, seen + 1, 10000))
            return gaps;
        if (i > 0)
            gaps.append(clock.elapsed());
        clock.start();
    }
    return gaps;
}

void TestHostLoginFlowLoadFailures::fourFailuresInARow()
{
    QVERIFY2(m_host.initAndShow(), qPrintable(m_host.errorString()));

    const QList<qint64> gaps = waitForFailures({ 0, 1, 2, 3 });
    QCOMPARE(gaps.size(), 3);
    for (qint64 gap : gaps)
        QVERIFY2(gap >= 1900 && gap < 4000, qPrintable(QString::number(gap)));
    QVERIFY(m_host.waitForLine(QtWarningMsg, QStringLiteral("Finally load url failed, show error hint")));
    QCOMPARE(m_host.title(), LoginFlowHost::serverAbnormal());
    QCOMPARE(m_host.look(), LoginFlowHost::Look::Placeholder);
    QVERIFY(m_host.overlayShown());

    // One session: an automatic reload loads the same address again.
    const QList<PvoTest::PageLoad> loads = m_host.service()->pageLoads();
    QCOMPARE(loads.size(), 4);
    for (const PvoTest::PageLoad& load : loads)
        QCOMPARE(load.state, loads.constFirst().state);
    QCOMPARE(m_host.service()->sessions().size(), 1);
    QCOMPARE(m_host.lineCount(QtInfoMsg, QStringLiteral("Going to load qrcode url")), 1);
    QCOMPARE(m_host.lineCount(QtInfoMsg, QStringLiteral("Load url successful")), 0);

    // Nothing more is reloaded. The load time-out runs from the first load (10 s): before the fourth
    // failure it shows the server hint itself, after it it finds an error on screen and changes nothing.
    QVERIFY(m_host.waitForLine(QtInfoMsg, QStringLiteral("Load url timeout, curren hint type: "),
                               PvoTest::LogCapture::Match::Prefix, 1, 8000));
    QCOMPARE(m_host.pageLoadCount(), 4);
    QCOMPARE(m_host.title(), LoginFlowHost::serverAbnormal());
}

void TestHostLoginFlowLoadFailures::nextCycleGivesUpAfterTwoReloads()
{
    // The counter was left at 1: the next cycle that fails reloads twice, then gives up.
    m_host.log().clear();
    const int before = m_host.pageLoadCount();
    m_host.clickRefresh();
    const QList<qint64> gaps = waitForFailures({ 1, 2, 3 });
    QCOMPARE(gaps.size(), 2);
    QVERIFY(m_host.waitForLine(QtWarningMsg, QStringLiteral("Finally load url failed, show error hint")));
    QCOMPARE(m_host.title(), LoginFlowHost::serverAbnormal());
    QCOMPARE(m_host.pageLoadCount(), before + 3);
    QCOMPARE(m_host.service()->sessions().size(), 2);
    QVERIFY(!m_host.hasLine(QtWarningMsg, QStringLiteral("Load url failed, retry times: 0")));
}

void TestHostLoginFlowLoadFailures::goodLoadResetsTheCount()
{
    QVERIFY(m_host.service()->setPageMode(PageMode::Normal));
    m_host.clickRefresh();
    QVERIFY(m_host.waitForQrCode());
    QVERIFY(m_host.hasLine(QtInfoMsg, QStringLiteral("Load url successful")));

    // After a good load the count starts from 0 again: four failures before giving up.
    QVERIFY(m_host.service()->setPageMode(PageMode::Fail));
    m_host.log().clear();
    m_host.hideContent();
    m_host.showContent();
    const QList<qint64> gaps = waitForFailures({ 0, 1, 2, 3 });
    QCOMPARE(gaps.size(), 3);
    QVERIFY(m_host.waitForLine(QtWarningMsg, QStringLiteral("Finally load url failed, show error hint")));
    QCOMPARE(m_host.title(), LoginFlowHost::serverAbnormal());
}

PVO_WEBENGINE_TEST_MAIN(TestHostLoginFlowLoadFailures)
#include "tst_host_login_flow_load_failures.moc"
