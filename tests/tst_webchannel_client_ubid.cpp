// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "webchannel_client.h"

#include "bus_monitor.h"
#include "gui_heartbeat.h"
#include "log_capture.h"
#include "mock_service.h"
#include "private_system_bus.h"
#include "real_time_bound.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QSignalSpy>
#include <QtConcurrent>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>

namespace {

using PvoTest::MockService;

// The log checks filter by this category, so messages logged under other names don't count towards
// the expected warnings and infos.
const QString Category = QStringLiteral("org.orvane.kal.shell.qr-auth");
const QString SyncInterface = QStringLiteral("com.orvane.sync.Helper");
// Needed in two ways: to ask the bus for the unique name behind it, and to search the recorded
// traffic for the name itself.
const QString AccountsBusName = QStringLiteral("com.orvane.daemon.Accounts");

// A test's changes to the stand-ins after they have started.
using Setup = std::function<bool(MockService& helper, MockService& accounts)>;

// A value as the debug stream writes it (strings quoted and escaped).
QString streamed(const QString& value)
{
    QString text;
    // QDebug adds a space after each value, which trimmed() removes: abc becomes "abc" with its
    // quotes. Spaces inside the value survive because the quotes enclose them. The temporary
    // QDebug ends with this statement, so the text is complete before it is read.
    QDebug(&text) << value;
    return text.trimmed();
}

// An empty result is ambiguous: it is a legitimate answer of the lookup and also the initial value
// left by a time-out. Callers therefore check finished before they compare result.
struct Lookup
{
    QString result;
    bool finished = false;
    qint64 elapsedMs = 0;
    qint64 largestGuiGapMs = 0; // the thread's own time (see GuiHeartbeat)
    qint64 largestGuiWallGapMs = 0;
};

// Runs the lookup as the QR page loader does: on the global thread pool,
// back on this thread through a future watcher. Meanwhile the heartbeat
// measures how long this thread is ever kept from its event loop.
Lookup runLookup(WebChannelClient* client, uid_t uid, int timeoutMs = 10000)
{
    Lookup lookup;
    QFutureWatcher<QString> watcher;
    // The spy is connected before the future is set, so even a lookup that ends at once can't emit
    // its signal unobserved.
    QSignalSpy finished(&watcher, &QFutureWatcher<QString>::finished);

    PvoTest::GuiHeartbeat heartbeat;
    QElapsedTimer elapsed;
    elapsed.start();
    heartbeat.start();
    // The worker holds a bare pointer, so the client must outlive it. That holds because this
    // function doesn't return before the worker has ended, whether or not the time-out was
    // reached.
    watcher.setFuture(QtConcurrent::run([client, uid] {
        return client->getUBID(uid);
    }));
    // wait() runs an event loop on this thread. The heartbeat needs that loop to tick, and the
    // watcher needs it to deliver finished.
    lookup.finished = finished.wait(timeoutMs);
    heartbeat.stop();
    lookup.largestGuiGapMs = heartbeat.largestOwnGapMs();
    lookup.largestGuiWallGapMs = heartbeat.largestWallGapMs();
    lookup.elapsedMs = elapsed.elapsed();
    // After a time-out the wait in the else branch has no limit, but the lookup still reports
    // finished as false with an empty result. The elapsed time was read before it, so the extra
    // wait isn't included.
    if (lookup.finished)
        lookup.result = watcher.result();
    else
        watcher.waitForFinished(); // never leave the worker with a dangling client
    return lookup;
}

} // namespace

// Lets the test table store a Setup in a QVariant, which addColumn and QFETCH rely on. The macro
// specialises a Qt template, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Setup)

class TestWebChannelClientUbid : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void getUBID_data();
    void getUBID();
    void hangingHelperDoesNotBlockGuiThread();
    void lookupsSideBySideAllEnd();

private:
    // Declared before the monitor and so destroyed after it: the monitor is gone by the time the
    // bus it listens to goes away.
    PvoTest::PrivateSystemBus m_bus;
    PvoTest::BusMonitor m_monitor;
    QString m_ownBusName;
};

// Qt opens its shared system bus connection once per process, so the private bus has to be up
// before the first use of QDBusConnection::systemBus(). The monitor comes last because it needs
// the address of the running bus. If a check here fails, Qt Test runs none of the test functions.
void TestWebChannelClientUbid::initTestCase()
{
    QVERIFY2(m_bus.start(), qPrintable(m_bus.errorString()));
    QVERIFY(m_bus.systemBusIsPrivate());
    // The process's own connection, which the lookup shares: its name shows
    // its traffic in the monitor.
    m_ownBusName = QDBusConnection::systemBus().baseService();
    QVERIFY(!m_ownBusName.isEmpty());
    QVERIFY(m_monitor.start(m_bus.address()));
}

// Each row streams its values in column order and with the exact column type, hence 1000u for the
// uint column. Together the rows follow the lookup through its steps: uid check, YRAID, the
// account's UUID, then LocalBindCheck. Rows that stop early also state which later steps must not
// happen.
void TestWebChannelClientUbid::getUBID_data()
{
    QTest::addColumn<bool>("helperUp");
    QTest::addColumn<QVariantMap>("helperParameters");
    QTest::addColumn<bool>("accountsUp");
    QTest::addColumn<QVariantMap>("accountsParameters");
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<uint>("uid");
    QTest::addColumn<QString>("result");
    // Exact lines; one ending in "*" need only start with the text before it
    // (the rest is the bus's or Qt's error text).
    QTest::addColumn<QStringList>("warnings");
    QTest::addColumn<QStringList>("infos");
    // A call that ends in an error still counts as one. With the helper down, this and the bind
    // check column aren't compared.
    QTest::addColumn<int>("yraidCalls");
    QTest::addColumn<QVariantList>("bindCheckArguments"); // empty: never called
    // Whether any message on the bus names the accounts service or goes to it,
    // and whether this process sends or receives anything at all.
    QTest::addColumn<bool>("accountsAddressed");
    QTest::addColumn<bool>("anyDBusTraffic");

    const QString yraid = QString::fromLatin1(PvoTest::MockDefaults::yraid);
    const QString uuid = QString::fromLatin1(PvoTest::MockDefaults::uuid);
    const QString ubid = QString::fromLatin1(PvoTest::MockDefaults::ubid);
    const QString yraidLine = QStringLiteral("YRAID: ") + streamed(yraid);
    const QString uuidLine = QStringLiteral("UUID: ") + streamed(uuid);
    // Two spaces are intended: one belongs to the logged text and QDebug inserts the other before
    // the value. An empty result gives UBID is, two spaces and a pair of quotes.
    const auto resultLine = [](const QString& result) {
        return QStringLiteral("UBID is  ") + streamed(result);
    };
    const QVariantList bindArguments { yraid, uuid };
    // The error text contains quotes itself, so it goes through streamed() to get the same
    // escaping as in the log.
    const QString wrongType
        = streamed(QStringLiteral("Unexpected reply signature: got \"i\" (int), expected \"s\" (QString)"));
    // An empty std::function tests as false, so getUBID() skips the setup step for rows that use
    // it.
    const Setup nothing;

    QTest::newRow("bound") << true << QVariantMap() << true << QVariantMap() << nothing << 1000u << ubid
                           << QStringList() << QStringList { yraidLine, uuidLine, resultLine(ubid) } << 1
                           << bindArguments << true << true;
    // A successful check that finds no binding yields the word unbind plus a warning, while a
    // failed check yields an empty string. Callers can tell the two apart, and the failure rows
    // further down hold the other half of that rule.
    QTest::newRow("not bound: unbind")
        << true << QVariantMap { { QStringLiteral("bound"), false } } << true << QVariantMap() << nothing
        << 1000u << QStringLiteral("unbind") << QStringList { QStringLiteral("UBID is empty") }
        << QStringList { yraidLine, uuidLine, resultLine(QStringLiteral("unbind")) } << 1 << bindArguments
        << true << true;

    const QString otherUuid = QStringLiteral("u-1001-bob");
    // The accounts mock gets uid 1001 with its own UUID, and the binding is keyed by that UUID.
    // The expected bind check arguments show that the UUID of the requested uid is passed on,
    // together with the unchanged YRAID.
    QTest::newRow("another user: his uid's object, his UUID")
        << true
        << QVariantMap { { QStringLiteral("bindings"),
                           QVariantMap { { otherUuid, QStringLiteral("ubid-bob") } } } }
        << true
        << QVariantMap { { QStringLiteral("users"),
                           QVariantList { QVariantMap { { QStringLiteral("uid"), 1001 },
                                                        { QStringLiteral("uuid"), otherUuid } } } } }
        << nothing << 1001u << QStringLiteral("ubid-bob") << QStringList()
        << QStringList { yraidLine, QStringLiteral("UUID: ") + streamed(otherUuid),
                         resultLine(QStringLiteral("ubid-bob")) }
        << 1 << QVariantList { yraid, otherUuid } << true << true;

    // Both mocks are running here, so the absence of calls comes from the uid check and not from
    // an unreachable service. The result line is still logged, with an empty value.
    for (const uint uid : { 999u, 0u }) {
        QTest::addRow("uid %u: no D-Bus call at all", uid)
            << true << QVariantMap() << true << QVariantMap() << nothing << uid << QString()
            << QStringList { QStringLiteral("Invalid uid: %1").arg(uid) }
            << QStringList { resultLine(QString()) } << 0 << QVariantList() << false << false;
    }

    // YRAID is asked for first, so its failure ends the lookup before the accounts service is
    // addressed. The opening quote belongs to the fixed prefix; the text after it comes from the
    // bus.
    QTest::newRow("sync helper absent")
        << false << QVariantMap() << true << QVariantMap() << nothing << 1000u << QString()
        << QStringList { QStringLiteral("Get YRAID failed: \"*") } << QStringList { resultLine(QString()) }
        << 0 << QVariantList() << false << true;
    QTest::newRow("YRAID fails")
        << true << QVariantMap() << true << QVariantMap() << Setup([](MockService& helper, MockService&) {
               return helper.makeMethodFail(SyncInterface, QStringLiteral("YRAID"), QString(),
                                            QStringLiteral("s"),
                                            QStringLiteral("com.orvane.sync.Error.NotLoggedIn"),
                                            QStringLiteral("no YRA ID on this machine"));
           })
        << 1000u << QString()
        << QStringList { QStringLiteral("Get YRAID failed: \"no YRA ID on this machine\"") }
        << QStringList { resultLine(QString()) } << 1 << QVariantList() << false << true;
    // The reply is a valid message of the wrong type. The number 7 must not be converted to a
    // string and used as an ID.
    QTest::newRow("YRAID answers a number")
        << true << QVariantMap() << true << QVariantMap() << Setup([](MockService& helper, MockService&) {
               return helper.addMethod(SyncInterface, QStringLiteral("YRAID"), QString(), QStringLiteral("i"),
                                       QStringLiteral("ret = 7"));
           })
        << 1000u << QString() << QStringList { QStringLiteral("Get YRAID failed: ") + wrongType }
        << QStringList { resultLine(QString()) } << 1 << QVariantList() << false << true;
    // The YRAID line appears because that step has already succeeded. The accounts service counts
    // as addressed even though nobody owns its name, since the traffic still mentions it.
    QTest::newRow("accounts service absent")
        << true << QVariantMap() << false << QVariantMap() << nothing << 1000u << QString()
        << QStringList { QStringLiteral("Accounts interface invalid, can not get uuid:  \"*") }
        << QStringList { yraidLine, resultLine(QString()) } << 1 << QVariantList() << true << true;
    QTest::newRow("no user object for the uid")
        << true << QVariantMap() << true << QVariantMap { { QStringLiteral("users"), QVariantList() } }
        << nothing << 1000u << QString() << QStringList { QStringLiteral("UUID is empty, can not get ubid") }
        << QStringList { yraidLine, resultLine(QString()) } << 1 << QVariantList() << true << true;
    // Reaches the same warning as the row before, but with a user object that exists and holds an
    // empty UUID. In both cases LocalBindCheck must not be called.
    QTest::newRow("empty UUID") << true << QVariantMap() << true << QVariantMap()
                                << Setup([](MockService&, MockService& accounts) {
                                       return accounts.setUuid(1000, QString());
                                   })
                                << 1000u << QString()
                                << QStringList { QStringLiteral("UUID is empty, can not get ubid") }
                                << QStringList { yraidLine, resultLine(QString()) } << 1 << QVariantList()
                                << true << true;
    QTest::newRow("LocalBindCheck fails: empty, not unbind")
        << true << QVariantMap() << true << QVariantMap() << Setup([](MockService& helper, MockService&) {
               return helper.makeMethodFail(
                   SyncInterface, QStringLiteral("LocalBindCheck"), QStringLiteral("ss"), QStringLiteral("s"),
                   QStringLiteral("com.orvane.sync.Error.Network"), QStringLiteral("cloud unreachable"));
           })
        << 1000u << QString() << QStringList { QStringLiteral("Get UBID failed: \"cloud unreachable\"") }
        << QStringList { yraidLine, uuidLine, resultLine(QString()) } << 1 << bindArguments << true << true;
    // Both calls are made with the right arguments and only the last reply has the wrong type, so
    // the result is empty and not "0" or unbind.
    QTest::newRow("LocalBindCheck answers a number")
        << true << QVariantMap() << true << QVariantMap() << Setup([](MockService& helper, MockService&) {
               return helper.addMethod(SyncInterface, QStringLiteral("LocalBindCheck"), QStringLiteral("ss"),
                                       QStringLiteral("i"), QStringLiteral("ret = 0"));
           })
        << 1000u << QString() << QStringList { QStringLiteral("Get UBID failed: ") + wrongType }
        << QStringList { yraidLine, uuidLine, resultLine(QString()) } << 1 << bindArguments << true << true;

    // These values would expose trimming, case folding or a lossy text conversion. The emoji takes
    // two QChars, and "unbind " with its trailing space must pass through as an ordinary ID
    // without the warning for an unbound account.
    const QString spaced = QStringLiteral("  Ubid With Spaces AND Case  ");
    const QString unicode = QStringLiteral("ubid-\u00e4\u00df-\u7ed1\u5b9a-\U0001F600");
    for (const QString& unusual : { spaced, unicode, QStringLiteral("unbind ") }) {
        QTest::addRow("helper's string unchanged: %s", qPrintable(streamed(unusual)))
            << true << QVariantMap { { QStringLiteral("ubid"), unusual } } << true << QVariantMap() << nothing
            << 1000u << unusual << QStringList() << QStringList { yraidLine, uuidLine, resultLine(unusual) }
            << 1 << bindArguments << true << true;
    }
}

void TestWebChannelClientUbid::getUBID()
{
    QFETCH(bool, helperUp);
    QFETCH(QVariantMap, helperParameters);
    QFETCH(bool, accountsUp);
    QFETCH(QVariantMap, accountsParameters);
    QFETCH(Setup, setup);
    QFETCH(uint, uid);
    QFETCH(QString, result);
    QFETCH(QStringList, warnings);
    QFETCH(QStringList, infos);
    QFETCH(int, yraidCalls);
    QFETCH(QVariantList, bindCheckArguments);
    QFETCH(bool, accountsAddressed);
    QFETCH(bool, anyDBusTraffic);

    // Both mocks are constructed even when a row keeps one down, so setup always receives valid
    // references.
    MockService helper(MockService::SyncHelper, helperParameters);
    MockService accounts(MockService::Accounts, accountsParameters);
    if (helperUp)
        QVERIFY2(helper.start(), qPrintable(helper.errorString()));
    if (accountsUp)
        QVERIFY2(accounts.start(), qPrintable(accounts.errorString()));
    if (setup)
        QVERIFY2(setup(helper, accounts), qPrintable(helper.errorString() + accounts.errorString()));
    // Drops what was recorded up to here, so the counts below belong to the lookup alone.
    if (helperUp)
        QVERIFY(helper.clearCalls());
    // A message may be sent to the service's unique name instead of its well-known one, so the
    // traffic check needs both. The query is this process's own traffic and must stay ahead of the
    // first marker, or the rows that expect none would fail.
    QString accountsOwner;
    if (accountsUp) {
        QDBusMessage owner = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
        owner << AccountsBusName;
        accountsOwner = QDBusConnection::systemBus().call(owner).arguments().value(0).toString();
        QVERIFY(!accountsOwner.isEmpty());
    }

    WebChannelClient client;
    PvoTest::LogCapture log;
    // The two markers enclose the lookup in the monitor's record. Any D-Bus call added between
    // them would be counted as the lookup's.
    const QString before = m_monitor.mark();
    QVERIFY(!before.isEmpty());
    const Lookup lookup = runLookup(&client, uid);
    const QString after = m_monitor.mark();
    QVERIFY(!after.isEmpty());

    QVERIFY(lookup.finished);
    QCOMPARE(lookup.result, result);

    const QStringList loggedWarnings = log.messages(Category, QtWarningMsg);
    // Comparing the sizes first keeps at(i) in range and makes a surplus warning fail the row.
    QCOMPARE(loggedWarnings.size(), warnings.size());
    for (int i = 0; i < warnings.size(); ++i) {
        if (warnings.at(i).endsWith(QLatin1Char('*'))) {
            const QString prefix = warnings.at(i).chopped(1);
            QVERIFY2(loggedWarnings.at(i).startsWith(prefix), qPrintable(loggedWarnings.at(i)));
        } else {
            QCOMPARE(loggedWarnings.at(i), warnings.at(i));
        }
    }
    QCOMPARE(log.messages(Category, QtInfoMsg), infos);
    // The lookup must leave the client's session state untouched.
    QCOMPARE(client.sessionState(), QString());

    if (helperUp) {
        QCOMPARE(helper.methodCalls(QStringLiteral("YRAID")).size(), yraidCalls);
        const QList<QVariantList> bindChecks = helper.methodCalls(QStringLiteral("LocalBindCheck"));
        // An empty argument list means no call is expected, otherwise exactly one. This check also
        // guards first() below, since a failed QCOMPARE returns from the test.
        QCOMPARE(bindChecks.size(), bindCheckArguments.isEmpty() ? 0 : 1);
        if (!bindCheckArguments.isEmpty())
            QCOMPARE(bindChecks.first(), bindCheckArguments);
    }

    const QString traffic = m_monitor.between(before, after);
    // Without this check, rows that expect no traffic would pass on a recording that was never
    // found.
    QVERIFY2(traffic != QLatin1String("<markers not found>"), qPrintable(traffic));
    // The trailing space ends the name: a search for :1.1 would otherwise also match :1.10.
    const bool accountsSeen = traffic.contains(AccountsBusName)
        || (!accountsOwner.isEmpty()
            && traffic.contains(QStringLiteral("destination=%1 ").arg(accountsOwner)));
    QVERIFY2(accountsSeen == accountsAddressed, qPrintable(traffic));
    const bool ownTraffic = traffic.contains(QStringLiteral("sender=%1 ").arg(m_ownBusName))
        || traffic.contains(QStringLiteral("destination=%1 ").arg(m_ownBusName));
    QVERIFY2(ownTraffic == anyDBusTraffic, qPrintable(traffic));

    qInfo("the GUI thread's largest gap was %lld ms own (%lld ms wall)", lookup.largestGuiGapMs,
          lookup.largestGuiWallGapMs);
    // Only the thread's own gap is limited; the wall gap is printed for information.
    PVO_REAL_TIME_LESS(lookup.largestGuiGapMs, 100);
}

void TestWebChannelClientUbid::hangingHelperDoesNotBlockGuiThread()
{
    MockService helper(MockService::SyncHelper);
    MockService accounts(MockService::Accounts);
    QVERIFY2(helper.start(), qPrintable(helper.errorString()));
    QVERIFY2(accounts.start(), qPrintable(accounts.errorString()));
    // Longer than the D-Bus reply time-out of 25 s (which Qt's coarse timers
    // may end up to 5 % early); an answer after 30 s would give a UBID.
    QVERIFY2(helper.makeMethodHang(SyncInterface, QStringLiteral("YRAID"), QString(), QStringLiteral("s"),
                                   30.0, QStringLiteral("ret = 'late'")),
             qPrintable(helper.errorString()));

    WebChannelClient client;
    PvoTest::LogCapture log;
    // The 45 s limit exceeds both the reply time-out and the helper's 30 s delay. A lookup that
    // wrongly waited for the late answer would thus still finish here and be caught by its result.
    const Lookup lookup = runLookup(&client, 1000, 45000);
    qInfo("lookup gave up after %lld ms; the GUI thread's largest gap was %lld ms own (%lld ms wall)",
          lookup.elapsedMs, lookup.largestGuiGapMs, lookup.largestGuiWallGapMs);

    QVERIFY(lookup.finished);
    QCOMPARE(lookup.result, QString());
    // Past 30 s the helper would have answered with a UBID, which the empty result rules out.
    QVERIFY2(lookup.elapsedMs >= 20000, qPrintable(QString::number(lookup.elapsedMs)));
    PVO_REAL_TIME_LESS(lookup.elapsedMs, 29000);
    PVO_REAL_TIME_LESS(lookup.largestGuiGapMs, 100);
    const QStringList warnings = log.messages(Category, QtWarningMsg);
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().startsWith(QLatin1String("Get YRAID failed: \"")),
             qPrintable(warnings.first()));
    // The result line is the only info, which shows that the lookup stopped at YRAID.
    QCOMPARE(log.messages(Category, QtInfoMsg), QStringList { QStringLiteral("UBID is  \"\"") });
}

// Page loads that follow each other quickly run their lookups side by side on the pool, against a helper
// that answers at once. Every lookup must end with the helper's answer: a worker that waits for its reply in
// a local event loop can miss a reply that arrives before that loop starts (seen as a lookup that never
// returned, once in about 90,000 here), which leaves the code unshown and the pool busy for good. The race
// is rare, so this case catches a return of that wait in a share of its runs, not in every one.
void TestWebChannelClientUbid::lookupsSideBySideAllEnd()
{
    MockService helper(MockService::SyncHelper);
    MockService accounts(MockService::Accounts);
    QVERIFY2(helper.start(), qPrintable(helper.errorString()));
    QVERIFY2(accounts.start(), qPrintable(accounts.errorString()));

    PvoTest::LogCapture quiet(false); // four lines a lookup: neither shown nor kept
    quiet.setKeeping(false);
    const QString expected = QString::fromLatin1(PvoTest::MockDefaults::ubid);
    // Each worker holds its own reference. If the test gives up while a lookup is still running,
    // the counter stays valid for it. The call is static, so no client object has to outlive the
    // workers either.
    const auto wrongAnswers = std::make_shared<std::atomic<int>>(0);
    auto pool = std::make_unique<QThreadPool>();
    pool->setMaxThreadCount(4);

    const int batch = 1000;
    int lookups = 0;
    QElapsedTimer clock;
    clock.start();
    // The clock is read between batches only, so at least one full batch runs and the total is a
    // multiple of 1000.
    while (clock.elapsed() < 10000) {
        for (int i = 0; i < batch; ++i) {
            // The returned future isn't kept; waitForDone() tells when the batch has ended. At
            // most four of these run at once.
            QtConcurrent::run(pool.get(), [expected, wrongAnswers] {
                if (WebChannelClient::getUBID(PvoTest::MockDefaults::uid) != expected)
                    ++*wrongAnswers;
            });
        }
        lookups += batch;
        // Past the D-Bus reply time-out a lookup still running waits for nothing that will come. The pool
        // is then left to the process's exit: destroying it would wait for that lookup too.
        if (!pool->waitForDone(35000)) {
            // Must come before QFAIL, which returns from the function and would otherwise destroy
            // the pool and block on the stuck lookup.
            static_cast<void>(pool.release());
            QFAIL(qPrintable(QStringLiteral("a lookup of the last %1 never ended").arg(batch)));
        }
    }
    QCOMPARE(wrongAnswers->load(), 0);
    // Forwarding was off from the start, so it has to be switched on again for the summary line to
    // appear.
    quiet.setForwarding(true);
    qInfo("%d lookups in %lld ms, each ended with the helper's answer", lookups, clock.elapsed());
}

// Creates a QCoreApplication, which provides the event loop the lookups' watcher and spy need,
// without requiring a display.
QTEST_GUILESS_MAIN(TestWebChannelClientUbid)

#include "tst_webchannel_client_ubid.moc"
