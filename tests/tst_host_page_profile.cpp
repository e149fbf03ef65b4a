// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

// The page runs in a web profile of its own, held in memory: a service worker it registers never
// answers a later load in place of the server, and what alice's page stored (local and session storage,
// IndexedDB, the Cache API) is gone for bob's page and for the page after a renderer's death.
#include "login_flow_host.h"
#include "online_login_service.h"
#include "shell_guard.h"
#include "test_environment.h"

#include <QApplication>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

using PvoTest::LogCapture;
using PvoTest::LoginFlowHost;
using PvoTest::ShellGuard;

namespace {

constexpr unsigned int AliceUid = 1000;
constexpr unsigned int BobUid = 1001;
const QString BobUuid = QStringLiteral("0b0b0b0b-1001-4c3e-9f21-5d8a7b3c1001");
const QString BobUbid = QStringLiteral("ubid-bob-1001");

} // namespace

// Each case starts on a fresh page of alice's. The test steers that page through the mock service:
// act() hands an action to the page with the given state, and actReports() returns what that page
// sent back. The state therefore decides which page stores a value and which one later looks for
// it.
class TestHostPageProfile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void serviceWorkerNeverAnswersALoad();
    void nextPageFindsStored_data();
    void nextPageFindsStored();

private:
    bool killRendererAndWaitForPage();

    LoginFlowHost m_host;
};

void TestHostPageProfile::initTestCase()
{
    QVERIFY2(m_host.start(), qPrintable(m_host.errorString()));
    QVERIFY(m_host.accounts()->setUser(BobUid, QStringLiteral("en_US.UTF-8"), BobUuid, true));
    // Both users get a binding, with different ids, so the id sent with a page load tells whose
    // page it is.
    QVERIFY(m_host.syncHelper()->setBinding(QString::fromLatin1(PvoTest::MockDefaults::uuid),
                                            QString::fromLatin1(PvoTest::MockDefaults::ubid)));
    QVERIFY(m_host.syncHelper()->setBinding(BobUuid, BobUbid));
    QVERIFY2(m_host.initAndShow(), qPrintable(m_host.errorString()));
    QVERIFY2(m_host.waitForQrCodeOrRefresh(), qPrintable(m_host.title()));
}

void TestHostPageProfile::init()
{
    // The "bob's page" row leaves bob as the current user, so alice is set again before the page
    // is loaded.
    m_host.changeUser(QStringLiteral("alice"), AliceUid);
    QVERIFY2(m_host.showFreshPage(), qPrintable(m_host.title()));
}

// Kills the process that renders the page and waits for the page that replaces it. Nothing here
// asks for a load after the kill, so the new one has to come from the plugin's own recovery.
// Returns false if there is no renderer, the signal fails or a wait runs out.
bool TestHostPageProfile::killRendererAndWaitForPage()
{
    // Counted before the kill, so a quick reload is not taken for part of the starting count.
    const int loads = m_host.pageLoadCount();
    const qint64 pid = ShellGuard::renderProcessPid(m_host.content());
    // The check on pid must come first: kill() with 0 signals the test's own process group, and
    // with -1 every process it may signal.
    if (pid <= 0 || ::kill(pid_t(pid), SIGKILL) != 0)
        return false;
    return m_host.waitForPageLoads(loads + 1, 30000) && m_host.waitForQrCode(30000);
}

void TestHostPageProfile::serviceWorkerNeverAnswersALoad()
{
    const QString state = m_host.lastPageState();
    QVERIFY(m_host.service()->act(QStringLiteral("service-worker"), QString(), state));
    QStringList outcome;
    // The macro evaluates its condition repeatedly, so the assignment inside fetches the reports
    // anew on each try and leaves the last result in outcome.
    QTRY_VERIFY_WITH_TIMEOUT(
        !(outcome = m_host.service()->actReports(QStringLiteral("service-worker"), state)).isEmpty(), 15000);
    QVERIFY2(outcome.first().startsWith(QLatin1String("no worker")), qPrintable(outcome.first()));
    const QJsonObject probes = m_host.service()->control("GET", QStringLiteral("probes"));
    // A missing value becomes -1 and fails the comparison, so it cannot pass for a count of zero.
    QCOMPARE(probes.value(QStringLiteral("worker_scripts")).toInt(-1), 0);

    // Every later load reaches the server: fresh loads, and the reload after a renderer's death.
    for (int i = 0; i < 2; ++i) {
        const int loads = m_host.pageLoadCount();
        QVERIFY2(m_host.showFreshPage(), qPrintable(m_host.title()));
        QCOMPARE(m_host.pageLoadCount(), loads + 1);
    }
    QVERIFY2(killRendererAndWaitForPage(), qPrintable(m_host.title()));
    QVERIFY(m_host.hasLine(QtInfoMsg, QStringLiteral("Service worker refused, origin: "),
                           LogCapture::Match::Prefix));
}

void TestHostPageProfile::nextPageFindsStored_data()
{
    QTest::addColumn<QString>("next");
    QTest::addColumn<bool>("found");

    // The reader's own check: the same user's next page in the same profile finds the marker.
    QTest::newRow("alice's next page") << "same user" << true;
    QTest::newRow("bob's page") << "other user" << false;
    QTest::newRow("the page after a renderer's death") << "renderer" << false;
}

void TestHostPageProfile::nextPageFindsStored()
{
    QFETCH(QString, next);
    QFETCH(bool, found);

    const QString state = m_host.lastPageState();
    QString marker = QStringLiteral("pvomarker");
    // bounded(26) gives 0 to 25, that is 'a' to 'z'. Each row makes its own random marker, so a
    // value left by an earlier row is not mistaken for this one.
    for (int i = 0; i < 16; ++i)
        marker += QLatin1Char(char('a' + QRandomGenerator::global()->bounded(26)));
    QVERIFY(m_host.service()->act(QStringLiteral("store"), marker, state));
    // Storing finishes in several separate reports. Moving on before they are in could leave the
    // next page nothing to find, and the "none" rows would then pass for the wrong reason.
    QTRY_VERIFY_WITH_TIMEOUT(m_host.service()->actReports(QStringLiteral("store"), state).size() >= 4, 15000);
    const QStringList stored = m_host.service()->actReports(QStringLiteral("store"), state);
    QVERIFY2(stored.contains(QStringLiteral("local storage ") + marker)
                 && stored.contains(QStringLiteral("indexeddb")) && stored.contains(QStringLiteral("cache")),
             qPrintable(stored.join(QLatin1String(", "))));

    if (next == QLatin1String("other user")) {
        m_host.changeUser(QStringLiteral("bob"), BobUid);
        QVERIFY2(m_host.showFreshPage(), qPrintable(m_host.title()));
        QCOMPARE(m_host.service()->pageLoads().constLast().ubid, BobUbid);
    } else if (next == QLatin1String("renderer")) {
        QVERIFY2(killRendererAndWaitForPage(), qPrintable(m_host.title()));
    } else {
        QVERIFY2(m_host.showFreshPage(), qPrintable(m_host.title()));
    }
    const QString nextState = m_host.lastPageState();
    // A different state proves that the page was really replaced. With the old one, the reading
    // below would be done by the page that stored the marker.
    QVERIFY(nextState != state);

    QVERIFY(m_host.service()->act(QStringLiteral("read-store"), QString(), nextState));
    QStringList read;
    QTRY_VERIFY_WITH_TIMEOUT(
        (read = m_host.service()->actReports(QStringLiteral("read-store"), nextState)).size() == 3, 15000);
    // The three reports may arrive in any order. Sorted, they begin with "cache", "indexeddb" and
    // "local", the order of the expected list.
    read.sort();
    // For bob the last expected line is "local none session none cookie none". For alice's next
    // page the marker stands in the first two places and the cookie is still "none".
    const QString value = found ? marker : QStringLiteral("none");
    // Cookies are cleared before every load, whoever's page it is.
    const QStringList expected {
        QStringLiteral("cache ") + value,
        QStringLiteral("indexeddb ") + value,
        QStringLiteral("local %1 session %1 cookie none").arg(value),
    };
    QCOMPARE(read, expected);
}

PVO_WEBENGINE_TEST_MAIN(TestHostPageProfile)
#include "tst_host_page_profile.moc"
