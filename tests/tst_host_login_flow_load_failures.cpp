// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

// Failed page loads: automatic reloads 2 s apart, giving up with the server hint, and the process-wide
// reload counter that a good load resets.
#include "login_flow_host.h"
#include "online_login_service.h"
#include "real_time_bound.h"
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
    // Waits for count more page loads, one after the other, and returns when each was seen, in ms on
    // clock, which the caller starts before it brings the first load.
    QList<qint64> waitForLoads(int count, const QElapsedTimer& clock);
    // Each load after the first comes no sooner than 2 s after the one before. A load is seen late by as
    // much as the machine delays the test, so one gap between two sightings bounds nothing from below;
    // the n-th retry's sighting, counted from before the first load, is at least n delays late.
    static void verifyRetryTimes(const QList<qint64>& seenAt);

    LoginFlowHost m_host;
};

void TestHostLoginFlowLoadFailures::initTestCase()
{
    QVERIFY2(m_host.start(), qPrintable(m_host.errorString()));
    QVERIFY(m_host.service()->setPageMode(PageMode::Fail));
}

QList<qint64> TestHostLoginFlowLoadFailures::waitForLoads(int count, const QElapsedTimer& clock)
{
    QList<qint64> seenAt;
    const int before = m_host.pageLoadCount();
    for (int i = 1; i <= count; ++i) {
        // Each failed load is followed by the next 2 s later.
        if (!m_host.waitForPageLoads(before + i, 2000 + PvoTest::LoadAllowanceMs))
            return seenAt;
        seenAt.append(clock.elapsed());
    }
    return seenAt;
}

void TestHostLoginFlowLoadFailures::verifyRetryTimes(const QList<qint64>& seenAt)
{
    // A coarse timer may fire 5% early: 1900 ms per 2 s delay.
    for (int i = 1; i < seenAt.size(); ++i) {
        QVERIFY2(seenAt.at(i) >= i * 1900,
                 qPrintable(QStringLiteral("load %1 seen at %2 ms").arg(i + 1).arg(seenAt.at(i))));
        const qint64 gap = seenAt.at(i) - seenAt.at(i - 1);
        QVERIFY2(gap < 2000 + PvoTest::LoadAllowanceMs, qPrintable(QString::number(gap)));
        PVO_REAL_TIME_LESS(gap, 4000);
    }
}

void TestHostLoginFlowLoadFailures::fourFailuresInARow()
{
    QElapsedTimer clock;
    clock.start();
    QVERIFY2(m_host.initAndShow(), qPrintable(m_host.errorString()));

    const QList<qint64> seenAt = waitForLoads(4, clock);
    QCOMPARE(seenAt.size(), 4);
    verifyRetryTimes(seenAt);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(m_host.waitForTitle(PvoTest::Hint::serverAbnormal()));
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
                               PvoTest::LogCapture::Match::Prefix, 1, 10000 + PvoTest::LoadAllowanceMs));
    QCOMPARE(m_host.pageLoadCount(), 4);
    QCOMPARE(m_host.title(), PvoTest::Hint::serverAbnormal());
}

void TestHostLoginFlowLoadFailures::nextCycleGivesUpAfterTwoReloads()
{
    // The counter was left at 1: the next cycle that fails reloads twice, then gives up.
    m_host.log().clear();
    const int before = m_host.pageLoadCount();
    QElapsedTimer clock;
    clock.start();
    m_host.clickRefresh();
    const QList<qint64> seenAt = waitForLoads(3, clock);
    QCOMPARE(seenAt.size(), 3);
    verifyRetryTimes(seenAt);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(m_host.waitForTitle(PvoTest::Hint::serverAbnormal()));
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

    // After a good load the count starts from 0 again: four failures before giving up, 2 s apart as from a
    // fresh start. The engine's error page of a failed load is no document the page made: it brings no
    // reload of its own beside the retries, before or after the flow gives up.
    QVERIFY(m_host.service()->setPageMode(PageMode::Fail));
    m_host.log().clear();
    const int before = m_host.pageLoadCount();
    QElapsedTimer clock;
    clock.start();
    m_host.hideContent();
    m_host.showContent();
    const QList<qint64> seenAt = waitForLoads(4, clock);
    QCOMPARE(seenAt.size(), 4);
    verifyRetryTimes(seenAt);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(m_host.waitForTitle(PvoTest::Hint::serverAbnormal()));
    // Three of the renderer watchdog's 2 s probes.
    QTest::qWait(6000);
    QCOMPARE(m_host.pageLoadCount(), before + 4);
    QCOMPARE(m_host.title(), PvoTest::Hint::serverAbnormal());
}

PVO_WEBENGINE_TEST_MAIN(TestHostLoginFlowLoadFailures)
#include "tst_host_login_flow_load_failures.moc"
