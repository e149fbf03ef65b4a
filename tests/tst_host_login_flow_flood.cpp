// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

// A page that floods the plugin with success reports while the check is slow: one check is sent for
// the page, threads and descriptors stay where they were, the shell hears nothing of a refused check
// and exactly one login of a confirmed one, and all of it runs under a lowered descriptor limit (a lock
// screen that runs out of descriptors dies, and may leave the session open).
#include "login_flow_host.h"
#include "online_login_service.h"
#include "test_environment.h"

#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <sys/resource.h>

using PvoTest::LoginFlowHost;

namespace {

constexpr rlim_t DescriptorLimit = 1024;
constexpr int Reports = 3000;
// Slow enough that the whole flood arrives while the first check waits: a refused check lets the page's next
// report check again, and beside a busy loop on every core the plugin took more than 10 s to take in the
// 3000 reports.
constexpr int CheckDelayMs = 20000;
constexpr int Headroom = 100;

int entriesOf(const char* path)
{
    return QDir(QString::fromLatin1(path))
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
        .size();
}

int threadCount()
{
    return entriesOf("/proc/self/task");
}

int descriptorCount()
{
    return entriesOf("/proc/self/fd");
}

} // namespace

class TestHostLoginFlowFlood : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void floodOfSuccessReports_data();
    void floodOfSuccessReports();

private:
    int checksOf(const QString& state);

    LoginFlowHost m_host;
};

void TestHostLoginFlowFlood::initTestCase()
{
    rlimit limit {};
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &limit), 0);
    QVERIFY2(limit.rlim_cur <= DescriptorLimit, qPrintable(QString::number(limit.rlim_cur)));
    QVERIFY2(m_host.start(), qPrintable(m_host.errorString()));
    QVERIFY2(m_host.initAndShow(), qPrintable(m_host.errorString()));
    QVERIFY2(m_host.waitForQrCodeOrRefresh(), qPrintable(m_host.title()));
}

void TestHostLoginFlowFlood::cleanup()
{
    QVERIFY(m_host.service()->reset());
}

int TestHostLoginFlowFlood::checksOf(const QString& state)
{
    int count = 0;
    for (const PvoTest::CheckRequest& request : m_host.service()->checkRequests()) {
        if (QJsonDocument::fromJson(request.body).object().value(QStringLiteral("state")).toString() == state)
            ++count;
    }
    return count;
}

void TestHostLoginFlowFlood::floodOfSuccessReports_data()
{
    QTest::addColumn<bool>("confirmed");

    QTest::newRow("random keys, refused by the service") << false;
    QTest::newRow("the issued key, confirmed by the service") << true;
}

void TestHostLoginFlowFlood::floodOfSuccessReports()
{
    QFETCH(bool, confirmed);

    QVERIFY2(m_host.showFreshPage(), qPrintable(m_host.title()));
    const QString state = m_host.lastPageState();
    QVERIFY(m_host.service()->setCheckDelay(CheckDelayMs, true));
    m_host.clearAuthCalls();
    QSignalSpy authenticated(&m_host.shell(), &ShellStandIn::authenticated);

    const int threadsBefore = threadCount();
    const int descriptorsBefore = descriptorCount();
    int threadsPeak = threadsBefore;
    int descriptorsPeak = descriptorsBefore;
    QTimer sampler;
    connect(&sampler, &QTimer::timeout, this, [&threadsPeak, &descriptorsPeak] {
        threadsPeak = qMax(threadsPeak, threadCount());
        descriptorsPeak = qMax(descriptorsPeak, descriptorCount());
    });
    sampler.start(50);

    QJsonObject flood { { QStringLiteral("count"), Reports } };
    if (confirmed) {
        // The phone's confirmation: the page reports it, and its check waits at the service.
        const PvoTest::QueuedOutcome outcome = m_host.service()->confirm(state);
        QVERIFY(outcome.ok);
        flood.insert(QStringLiteral("key"), outcome.key);
        QTRY_COMPARE_WITH_TIMEOUT(checksOf(state), 1, 15000);
    }
    QVERIFY(m_host.service()->act(QStringLiteral("flood"),
                                  QString::fromUtf8(QJsonDocument(flood).toJson(QJsonDocument::Compact)),
                                  state));
    QTRY_COMPARE_WITH_TIMEOUT(m_host.service()->actReports(QStringLiteral("flood"), state),
                              QStringList { QStringLiteral("sent %1").arg(Reports) }, 30000);

    if (confirmed) {
        QTRY_COMPARE_WITH_TIMEOUT(authenticated.count(), 1, CheckDelayMs + 20000);
        QCOMPARE(m_host.title(), PvoTest::Hint::authSuccess());
        // The page's further reports start nothing.
        QVERIFY(m_host.service()->act(QStringLiteral("flood"),
                                      QString::fromUtf8(QJsonDocument(flood).toJson(QJsonDocument::Compact)),
                                      state));
        QTRY_COMPARE_WITH_TIMEOUT(m_host.service()->actReports(QStringLiteral("flood"), state).size(), 2,
                                  30000);
    } else {
        QVERIFY2(m_host.waitForTitle(PvoTest::Hint::verifyFailed(), CheckDelayMs + 20000),
                 qPrintable(m_host.title()));
    }
    // Long enough for a second check to have been sent and answered.
    QTest::qWait(3000);
    sampler.stop();
    const int threadsAfter = threadCount();
    const int descriptorsAfter = descriptorCount();
    // Past the flood's log lines, which QtTest's output stops showing.
    fprintf(stderr,
            "threads %d before, peak %d, after %d; descriptors %d before, peak %d, after %d (limit %d)\n",
            threadsBefore, threadsPeak, threadsAfter, descriptorsBefore, descriptorsPeak, descriptorsAfter,
            int(DescriptorLimit));

    QCOMPARE(checksOf(state), 1);
    QCOMPARE(authenticated.count(), confirmed ? 1 : 0);
    QCOMPARE(m_host.authCalls().size(), confirmed ? 1 : 0);
    if (confirmed)
        QCOMPARE(m_host.authCalls().first(), m_host.loginOf(QStringLiteral("alice")));
    QVERIFY2(threadsPeak <= threadsBefore + Headroom, qPrintable(QString::number(threadsPeak)));
    QVERIFY2(descriptorsPeak <= descriptorsBefore + Headroom, qPrintable(QString::number(descriptorsPeak)));
}

// The limit is lowered before anything runs, so that the whole program lives under it.
int main(int argc, char* argv[])
{
    rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur > DescriptorLimit) {
        limit.rlim_cur = DescriptorLimit;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    PvoTest::prepareWebEngineEnvironment();
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestHostLoginFlowFlood tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_host_login_flow_flood.moc"
