// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "log_capture.h"
#include "mock_service.h"
#include "private_system_bus.h"
#include "real_time_bound.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <memory>
#include <vector>

using PvoTest::LogCapture;
using PvoTest::MockService;
namespace Defaults = PvoTest::MockDefaults;

// Tests the D-Bus and logging helpers that other tests rely on: a private system bus, mock
// services run as processes of their own, and a capture of Qt's log lines. The bus is started once
// for the whole run, and each test starts the mocks it needs, reads them from outside through
// QtDBus, and lets them stop at the end of its scope. The log tests need no bus; they write lines
// and compare what the capture kept. The metatype declarations let the two enums stand in test
// data columns.
Q_DECLARE_METATYPE(PvoTest::LogCapture::Match)
Q_DECLARE_METATYPE(QtMsgType)

namespace {

// The log tests look entries up by this text, so the name here and their string literals must stay
// equal.
Q_LOGGING_CATEGORY(lcHarness, "pvo.test.harness")

const QString kSyncInterface = QStringLiteral("com.orvane.sync.Helper");
const QString kUserInterface = QStringLiteral("com.orvane.daemon.Accounts.User");
const QString kNetworkInterface = QStringLiteral("org.orvane.service.SystemNetwork");
const QString kNmInterface = QStringLiteral("org.freedesktop.NetworkManager");
const QString kLogindInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// Receives D-Bus signals in a form that QSignalSpy can watch.
class SignalRecorder : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    void received(const QVariantList& arguments);
    void propertiesChanged(const QVariantMap& properties);
    void sleepAnnounced(bool sleep);

public Q_SLOTS:
    // Taking the whole QDBusMessage lets this slot accept a signal of any signature. Its arguments
    // are passed on raw, so a nested map still has to be unpacked with propertiesArgument().
    void onMessage(const QDBusMessage& message) { Q_EMIT received(message.arguments()); }
    // The typed slot is matched against a signal whose one argument is a{sv}; QtDBus has already
    // turned that into a map here.
    void onPropertiesChanged(const QVariantMap& properties) { Q_EMIT propertiesChanged(properties); }
    void onPrepareForSleep(bool sleep) { Q_EMIT sleepAnnounced(sleep); }
};

// Sends a plain method call without introspecting the object first. It blocks without running the
// event loop, so signals that arrive meanwhile are delivered later. A time-out comes back as a
// message of type ErrorMessage, not as an empty reply.
QDBusMessage callOnSystemBus(const QString& service, const QString& path, const QString& interface,
                             const QString& method, const QVariantList& arguments = {}, int timeoutMs = 5000)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return QDBusConnection::systemBus().call(message, QDBus::Block, timeoutMs);
}

// A connection of its own has an empty introspection cache, so QDBusInterface introspects anew.
QDBusConnection freshConnection()
{
    // connectToBus() hands back the existing connection when a name is used again, so each call
    // counts up: tst-fresh-1, then tst-fresh-2.
    static int counter = 0;
    return QDBusConnection::connectToBus(QString::fromLocal8Bit(qgetenv("DBUS_SYSTEM_BUS_ADDRESS")),
                                         QStringLiteral("tst-fresh-%1").arg(++counter));
}

bool processExists(qint64 pid)
{
    // Signal 0 only asks whether the process can be signalled. An error other than ESRCH, such as
    // EPERM, still means that it exists. The pid must be positive, as kill() takes 0 and negative
    // numbers for process groups. A child that has ended but was not yet waited for still counts
    // as existing.
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH);
}

QVariantMap propertiesArgument(const QVariant& argument)
{
    // In a raw message QtDBus leaves a nested a{sv} as an undecoded QDBusArgument, so a plain
    // toMap() would not give the entries.
    return qdbus_cast<QVariantMap>(argument.value<QDBusArgument>());
}

// A Qt message handler is a plain function without captured state, so its lines go to a variable
// at file scope. The test that uses it has to clear it first.
QStringList s_ownHandlerLines;

void ownHandler(QtMsgType, const QMessageLogContext&, const QString& message)
{
    s_ownHandlerLines << message;
}

} // namespace

// QtTest runs the slots in the order of their declaration and takes a slot ending in _data as the
// source of rows for the test of that name. Mocks are local to a test, so their bus names are free
// again when the next one starts.
class TestDbusHarness : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void systemBusIsPrivate();
    void mockNeedsPrivateBus();
    void propertyDefaults_data();
    void propertyDefaults();
    void syncHelperAnswers_data();
    void syncHelperAnswers();
    void accountsParameters();
    void accountsInterfaceValidity();
    void setPropertyReadBack_data();
    void setPropertyReadBack();
    void accountsControls();
    void syncHelperControls();
    void controlsOfOtherServicesFail();
    void methodFails_data();
    void methodFails();
    void methodHangs();
    void methodAnswersWrongType();
    void callLog();
    void connectivitySignals_data();
    void connectivitySignals();
    void prepareForSleep_data();
    void prepareForSleep();
    void startFailureReportsStderr();
    void stopRemovesService_data();
    void stopRemovesService();

    void logCaptureRecords();
    void logCaptureMatching_data();
    void logCaptureMatching();
    void logCaptureAnyContains();
    void logCaptureForwarding();
    void logCaptureListener();
    void logCaptureFromThreads();

private:
    // QDBusConnection::systemBus() is one shared connection, opened at its first use. The private
    // bus therefore has to be up before any test asks for it, which initTestCase() sees to.
    PvoTest::PrivateSystemBus m_bus;
};

void TestDbusHarness::initTestCase()
{
    QVERIFY2(m_bus.start(), qPrintable(m_bus.errorString()));
}

void TestDbusHarness::cleanupTestCase()
{
    // The pid is read while the daemon still runs, so the last check shows that there was a
    // process to stop.
    const qint64 pid = m_bus.pid();
    m_bus.stop();
    QVERIFY(!m_bus.isRunning());
    QVERIFY(pid > 0);
}

void TestDbusHarness::systemBusIsPrivate()
{
    QVERIFY(m_bus.isRunning());
    // The socket has to lie under the temporary folder; the check further down also rules out the
    // usual system bus path.
    QVERIFY2(m_bus.address().startsWith(QLatin1String("unix:path=") + QDir::tempPath()),
             qPrintable(m_bus.address()));
    // The variable has to hold the private address because freshConnection() connects to whatever
    // it names.
    QCOMPARE(QString::fromLocal8Bit(qgetenv("DBUS_SYSTEM_BUS_ADDRESS")), m_bus.address());
    QVERIFY(QDBusConnection::systemBus().isConnected());
    QVERIFY(m_bus.systemBusIsPrivate());
    QVERIFY(!m_bus.address().contains(QLatin1String("/run/dbus")));
    // The bus the test process talks to is run by the daemon that PrivateSystemBus started.
    const QDBusReply<uint> daemonPid
        = QDBusConnection::systemBus().interface()->servicePid(QStringLiteral("org.freedesktop.DBus"));
    QVERIFY2(daemonPid.isValid(), qPrintable(daemonPid.error().message()));
    QCOMPARE(qint64(daemonPid.value()), m_bus.pid());
}

void TestDbusHarness::mockNeedsPrivateBus()
{
    // The address is kept so that it can be put back: the later tests need it, and start() must
    // find the variable unset only here.
    const QByteArray address = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    // The false argument turns forwarding off, so a warning from the expected failure does not
    // reach the test output.
    LogCapture log(false);
    MockService mock(MockService::SystemNetwork);
    const bool started = mock.start();
    // Restored before the first check: a failing QVERIFY returns from the function at once and
    // would leave the following tests without a bus address.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address);

    QVERIFY(!started);
    QVERIFY(!mock.isRunning());
    QVERIFY2(mock.errorString().contains(QLatin1String("DBUS_SYSTEM_BUS_ADDRESS")),
             qPrintable(mock.errorString()));
}

void TestDbusHarness::propertyDefaults_data()
{
    QTest::addColumn<MockService::Service>("service");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("interface");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("expected");

    // The account object's path is derived from the uid, so the three account rows share it.
    const QString user = MockService::userPath(Defaults::uid);
    QTest::newRow("accounts WechatAuthEnabled")
        << MockService::Accounts << user << kUserInterface << "WechatAuthEnabled"
        << QVariant(Defaults::wechatAuthEnabled);
    QTest::newRow("accounts Locale") << MockService::Accounts << user << kUserInterface << "Locale"
                                     << QVariant(QString::fromLatin1(Defaults::locale));
    QTest::newRow("accounts UUID") << MockService::Accounts << user << kUserInterface << "UUID"
                                   << QVariant(QString::fromLatin1(Defaults::uuid));
    QTest::newRow("system network Connectivity")
        << MockService::SystemNetwork << "/org/orvane/service/SystemNetwork" << kNetworkInterface
        << "Connectivity" << QVariant(Defaults::connectivity);
    // The suffix matters: the test compares the type as well as the value, and D-Bus type u
    // arrives as an unsigned int.
    QTest::newRow("NetworkManager Connectivity")
        << MockService::NetworkManager << "/org/freedesktop/NetworkManager" << kNmInterface << "Connectivity"
        << QVariant(4u);
    QTest::newRow("logind PreparingForSleep") << MockService::Logind << "/org/freedesktop/login1"
                                              << kLogindInterface << "PreparingForSleep" << QVariant(false);
}

void TestDbusHarness::propertyDefaults()
{
    QFETCH(MockService::Service, service);
    QFETCH(QString, path);
    QFETCH(QString, interface);
    QFETCH(QString, property);
    QFETCH(QVariant, expected);

    MockService mock(service);
    QVERIFY2(mock.start(), qPrintable(mock.errorString()));

    // Read the way the plugin reads: a QDBusInterface on the system bus.
    QDBusInterface remote(mock.busName(), path, interface, QDBusConnection::systemBus());
    // isValid() is false when the service is absent, so a mock that did not take its name is
    // reported here, not as a wrong property value.
    QVERIFY2(remote.isValid(), qPrintable(remote.lastError().message()));
    const QVariant value = remote.property(property.toLatin1().constData());
    // QVariant compares numbers by value across types, so 4 and 4u would count as equal. The type
    // is therefore compared on its own, before the value.
    QCOMPARE(value.userType(), expected.userType());
    QCOMPARE(value, expected);
}

// Each row gives the mock's parameters, the two arguments of LocalBindCheck, and the answers
// expected from YRAID and LocalBindCheck. An empty UBID is the answer for "not bound", not an
// error.
void TestDbusHarness::syncHelperAnswers_data()
{
    QTest::addColumn<QVariantMap>("parameters");
    QTest::addColumn<QString>("yraidArgument");
    QTest::addColumn<QString>("uuidArgument");
    QTest::addColumn<QString>("expectedYraid");
    QTest::addColumn<QString>("expectedUbid");

    const QString yraid = QString::fromLatin1(Defaults::yraid);
    const QString ubid = QString::fromLatin1(Defaults::ubid);
    const QString uuid = QString::fromLatin1(Defaults::uuid);
    QTest::newRow("defaults") << QVariantMap() << yraid << uuid << yraid << ubid;
    QTest::newRow("another YRA ID is not bound")
        << QVariantMap() << "YRA-OTHER" << uuid << yraid << QString();
    // The UUID stands where the YRAID belongs, so the first argument does not match and the answer
    // is empty. A mock that ignored the order of its arguments would fail here.
    QTest::newRow("arguments swapped") << QVariantMap() << uuid << yraid << yraid << QString();
    QTest::newRow("unbound") << QVariantMap { { "bound", false } } << yraid << uuid << yraid << QString();
    // The parameter replaces the default YRAID for both methods: YRAID returns YRA-1, and
    // LocalBindCheck accepts YRA-1 as its own.
    QTest::newRow("own YRA ID") << QVariantMap { { "yraid", "YRA-1" } } << "YRA-1" << uuid << "YRA-1" << ubid;
    // With a fixed UBID the UUID is not looked at, so even "any" is bound. The blanks around and
    // inside the value must come back unchanged.
    QTest::newRow("fixed UBID") << QVariantMap { { "ubid", " U 9 " } } << yraid << "any" << yraid << " U 9 ";
    // With a binding map the UUID decides: uuid-a gives U-a here, and uuid-b in the next row gives
    // an empty answer.
    QTest::newRow("binding map, bound UUID")
        << QVariantMap { { "bindings", QVariantMap { { "uuid-a", "U-a" } } } } << yraid << "uuid-a" << yraid
        << "U-a";
    QTest::newRow("binding map, other UUID")
        << QVariantMap { { "bindings", QVariantMap { { "uuid-a", "U-a" } } } } << yraid << "uuid-b" << yraid
        << QString();
}

void TestDbusHarness::syncHelperAnswers()
{
    QFETCH(QVariantMap, parameters);
    QFETCH(QString, yraidArgument);
    QFETCH(QString, uuidArgument);
    QFETCH(QString, expectedYraid);
    QFETCH(QString, expectedUbid);

    MockService helper(MockService::SyncHelper, parameters);
    QVERIFY2(helper.start(), qPrintable(helper.errorString()));

    // The interface object introspects the mock, so this also covers the description that the mock
    // publishes, not just its answers.
    QDBusInterface remote(helper.busName(), helper.objectPath(), kSyncInterface,
                          QDBusConnection::systemBus());
    QVERIFY2(remote.isValid(), qPrintable(remote.lastError().message()));
    const QDBusReply<QString> yraid = remote.call(QStringLiteral("YRAID"));
    QVERIFY2(yraid.isValid(), qPrintable(yraid.error().message()));
    QCOMPARE(yraid.value(), expectedYraid);
    // The reply type is QString, so an answer of another type would make the reply invalid and not
    // turn into an empty text.
    const QDBusReply<QString> ubid
        = remote.call(QStringLiteral("LocalBindCheck"), yraidArgument, uuidArgument);
    QVERIFY2(ubid.isValid(), qPrintable(ubid.error().message()));
    QCOMPARE(ubid.value(), expectedUbid);
}

void TestDbusHarness::accountsParameters()
{
    // The second user gives a uid alone, to show which fields are filled in by default.
    const QVariantList users {
        QVariantMap {
            { "uid", 1001 }, { "locale", "zh_CN.UTF-8" }, { "uuid", "u-1001" }, { "wechat_enabled", false } },
        QVariantMap { { "uid", 1002 } },
    };
    MockService accounts(MockService::Accounts, { { "users", users } });
    QVERIFY2(accounts.start(), qPrintable(accounts.errorString()));

    const QDBusMessage list = accounts.callMock(QStringLiteral("ListUsers"));
    QCOMPARE(list.type(), QDBusMessage::ReplyMessage);
    // The reply carries an array of unsigned numbers that has to be unpacked with qdbus_cast. The
    // comparison also fixes the order, which is that of the parameter list.
    QCOMPARE(qdbus_cast<QList<uint>>(list.arguments().value(0)), (QList<uint> { 1001, 1002 }));

    const QString user1001 = MockService::userPath(1001);
    QCOMPARE(accounts.dbusProperty(kUserInterface, "Locale", user1001), QVariant("zh_CN.UTF-8"));
    QCOMPARE(accounts.dbusProperty(kUserInterface, "UUID", user1001), QVariant("u-1001"));
    QCOMPARE(accounts.dbusProperty(kUserInterface, "WechatAuthEnabled", user1001), QVariant(false));
    // Fields left out take alice's values; the UUID and the name follow the uid.
    const QString user1002 = MockService::userPath(1002);
    QCOMPARE(accounts.dbusProperty(kUserInterface, "Locale", user1002), QVariant(Defaults::locale));
    QCOMPARE(accounts.dbusProperty(kUserInterface, "WechatAuthEnabled", user1002), QVariant(true));
    QCOMPARE(accounts.dbusProperty(kUserInterface, "UUID", user1002),
             QVariant("6a1e2f4c-0b7d-4c3e-9f21-5d8a7b3c1002"));
    QCOMPARE(accounts.dbusProperty(kUserInterface, "UserName", user1002), QVariant("user1002"));

    // A list of users replaces the default one instead of adding to it, so reading the default
    // user's object must give an error.
    const QDBusMessage alice
        = callOnSystemBus(accounts.busName(), MockService::userPath(Defaults::uid), kPropertiesInterface,
                          QStringLiteral("Get"), { kUserInterface, "Locale" });
    QCOMPARE(alice.type(), QDBusMessage::ErrorMessage);

    // An empty list is taken as given: it means no users at all and does not fall back to the
    // default user.
    MockService empty(MockService::Accounts, { { "users", QVariantList() } });
    QVERIFY2(empty.start(), qPrintable(empty.errorString()));
    QCOMPARE(qdbus_cast<QList<uint>>(empty.callMock(QStringLiteral("ListUsers")).arguments().value(0)),
             QList<uint>());
}

void TestDbusHarness::accountsInterfaceValidity()
{
    const QString name = QStringLiteral("com.orvane.daemon.Accounts");
    {
        // Built before the mock starts, and in a scope of its own so that it is gone by then.
        // Validity is settled when the interface object is made, so the check needs a bus without
        // the service.
        QDBusInterface absent(name, MockService::userPath(Defaults::uid), kUserInterface,
                              QDBusConnection::systemBus());
        QVERIFY(!absent.isValid());
    }
    MockService accounts(MockService::Accounts);
    QVERIFY2(accounts.start(), qPrintable(accounts.errorString()));
    // Only an absent service makes the interface invalid: for an unknown user object it is valid and the
    // property read fails.
    QDBusInterface unknownUser(name, MockService::userPath(4242), kUserInterface,
                               QDBusConnection::systemBus());
    QVERIFY(unknownUser.isValid());
    // The read comes before the lastError() check because it is the read that sets the error.
    QVERIFY(!unknownUser.property("Locale").isValid());
    QCOMPARE(unknownUser.lastError().type(), QDBusError::UnknownMethod);
}

void TestDbusHarness::setPropertyReadBack_data()
{
    QTest::addColumn<MockService::Service>("service");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("interface");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("value");

    const QString user = MockService::userPath(Defaults::uid);
    QTest::newRow("Locale") << MockService::Accounts << user << kUserInterface << "Locale"
                            << QVariant("zh_CN.UTF-8");
    // An empty text must stay a string property; the test compares the type as well, so an invalid
    // variant would not pass.
    QTest::newRow("UUID empty") << MockService::Accounts << user << kUserInterface << "UUID"
                                << QVariant(QString());
    QTest::newRow("WechatAuthEnabled")
        << MockService::Accounts << user << kUserInterface << "WechatAuthEnabled" << QVariant(false);
    // Unsigned, like the property's default: the value read back must have the type that was set.
    QTest::newRow("Connectivity") << MockService::SystemNetwork << "/org/orvane/service/SystemNetwork"
                                  << kNetworkInterface << "Connectivity" << QVariant(1u);
}

void TestDbusHarness::setPropertyReadBack()
{
    QFETCH(MockService::Service, service);
    QFETCH(QString, path);
    QFETCH(QString, interface);
    QFETCH(QString, property);
    QFETCH(QVariant, value);

    MockService mock(service);
    QVERIFY2(mock.start(), qPrintable(mock.errorString()));
    SignalRecorder recorder;
    // Connected before the change, as a D-Bus signal is not repeated for a receiver that comes
    // later.
    QVERIFY(QDBusConnection::systemBus().connect(mock.busName(), path, kPropertiesInterface,
                                                 QStringLiteral("PropertiesChanged"), &recorder,
                                                 SLOT(onMessage(QDBusMessage))));
    QSignalSpy changed(&recorder, &SignalRecorder::received);

    QVERIFY2(mock.setDBusProperty(interface, property, value, path), qPrintable(mock.errorString()));
    // This reads through the mock's own helper; the interface object below reads the same property
    // as an outside client would.
    QCOMPARE(mock.dbusProperty(interface, property, path), value);

    // Introspected after the change, the property keeps its type.
    QDBusConnection fresh = freshConnection();
    QDBusInterface remote(mock.busName(), path, interface, fresh);
    QVERIFY2(remote.isValid(), qPrintable(remote.lastError().message()));
    const QVariant readBack = remote.property(property.toLatin1().constData());
    QCOMPARE(readBack.userType(), value.userType());
    QCOMPARE(readBack, value);
    // Dropping the name releases the connection once the local objects that use it are gone.
    QDBusConnection::disconnectFromBus(fresh.name());

    // wait() answers only for a signal that arrives while it runs. Anything that turns the event
    // loop between the change and this line could deliver the signal early and make the wait time
    // out.
    QVERIFY(changed.wait(5000));
    const QVariantList arguments = changed.takeFirst().at(0).toList();
    QCOMPARE(arguments.value(0).toString(), interface);
    // The whole map is compared, so the signal may carry the changed property and nothing else.
    QCOMPARE(propertiesArgument(arguments.value(1)), (QVariantMap { { property, value } }));

    // An unknown property name has to be refused with an error text and must not create a new
    // property.
    QVERIFY(!mock.setDBusProperty(interface, QStringLiteral("NoSuchProperty"), 1, path));
    QVERIFY(!mock.errorString().isEmpty());
}

void TestDbusHarness::accountsControls()
{
    MockService accounts(MockService::Accounts);
    QVERIFY2(accounts.start(), qPrintable(accounts.errorString()));
    // Reads afresh from the running mock at each call, so a check after a control sees the
    // service's state and not a stored copy.
    const auto property = [&accounts](uint uid, const char* name) {
        return accounts.dbusProperty(kUserInterface, QString::fromLatin1(name), MockService::userPath(uid));
    };

    // The uid 1001 is not known yet, so setUser() adds an account here; the next call uses it to
    // change an existing one.
    QVERIFY2(accounts.setUser(1001, "zh_CN.UTF-8", "u-1001", false), qPrintable(accounts.errorString()));
    QCOMPARE(property(1001, "Locale"), QVariant("zh_CN.UTF-8"));
    QCOMPARE(property(1001, "UUID"), QVariant("u-1001"));
    QCOMPARE(property(1001, "WechatAuthEnabled"), QVariant(false));

    QVERIFY(accounts.setUser(Defaults::uid, "de_DE.UTF-8", "u-new", false));
    QCOMPARE(property(Defaults::uid, "Locale"), QVariant("de_DE.UTF-8"));
    QCOMPARE(property(Defaults::uid, "UUID"), QVariant("u-new"));
    QCOMPARE(property(Defaults::uid, "WechatAuthEnabled"), QVariant(false));
    // The name is not among the arguments of setUser(), so an existing user must keep it while the
    // other three fields change.
    QCOMPARE(property(Defaults::uid, "UserName"), QVariant(Defaults::userName));

    QVERIFY(accounts.setLocale(Defaults::uid, "fr_FR"));
    // An empty UUID is a value of its own: the property stays readable and returns an empty
    // string.
    QVERIFY(accounts.setUuid(Defaults::uid, QString()));
    QVERIFY(accounts.setWechatAuthEnabled(Defaults::uid, true));
    QCOMPARE(property(Defaults::uid, "Locale"), QVariant("fr_FR"));
    QCOMPARE(property(Defaults::uid, "UUID"), QVariant(QString()));
    QCOMPARE(property(Defaults::uid, "WechatAuthEnabled"), QVariant(true));

    QVERIFY(accounts.removeUser(1001));
    // After the removal the read gives an invalid variant, which differs from the valid but empty
    // UUID above.
    QVERIFY(!property(1001, "Locale").isValid());
    QVERIFY(!accounts.setLocale(4242, "en_US"));
    QVERIFY2(accounts.errorString().contains(QLatin1String("no user with uid 4242")),
             qPrintable(accounts.errorString()));
}

void TestDbusHarness::syncHelperControls()
{
    MockService helper(MockService::SyncHelper);
    QVERIFY2(helper.start(), qPrintable(helper.errorString()));
    // An error becomes the text <error>, so it cannot be mistaken for the empty string that means
    // "not bound".
    const auto bindCheck = [&helper](const QString& yraid, const QString& uuid) {
        const QDBusMessage reply = callOnSystemBus(helper.busName(), helper.objectPath(), kSyncInterface,
                                                   QStringLiteral("LocalBindCheck"), { yraid, uuid });
        return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toString()
                                                          : QStringLiteral("<error>");
    };
    const QString yraid = QString::fromLatin1(Defaults::yraid);
    const QString uuid = QString::fromLatin1(Defaults::uuid);

    QCOMPARE(bindCheck(yraid, uuid), QString::fromLatin1(Defaults::ubid));
    QVERIFY(helper.setBound(false));
    QCOMPARE(bindCheck(yraid, uuid), QString());
    // Binding again brings back the default UBID, so unbinding did not erase it.
    QVERIFY(helper.setBound(true));
    QCOMPARE(bindCheck(yraid, uuid), QString::fromLatin1(Defaults::ubid));
    QVERIFY(helper.setUbid("U-2"));
    QCOMPARE(bindCheck(yraid, uuid), QStringLiteral("U-2"));
    // The first entry switches the helper to its binding map: uuid-a gives U-a, and the default
    // UUID, which had just given U-2, is now unbound because the map has no entry for it.
    QVERIFY(helper.setBinding("uuid-a", "U-a"));
    QCOMPARE(bindCheck(yraid, "uuid-a"), QStringLiteral("U-a"));
    QCOMPARE(bindCheck(yraid, uuid), QString());
    // An empty UBID unbinds that UUID; the answer becomes an empty string and not an error.
    QVERIFY(helper.setBinding("uuid-a", QString()));
    QCOMPARE(bindCheck(yraid, "uuid-a"), QString());

    // The YRAID changes on the running helper. The checks below use the old and the new one with
    // the same UUID.
    QVERIFY(helper.setYraid("YRA-NEW"));
    const QDBusMessage newYraid
        = callOnSystemBus(helper.busName(), helper.objectPath(), kSyncInterface, QStringLiteral("YRAID"));
    QCOMPARE(newYraid.arguments().value(0).toString(), QStringLiteral("YRA-NEW"));
    // Setting a fixed UBID ends the use of the binding map: the default UUID, which had no entry
    // there, is bound again. Only the YRAID now decides, so the old one gets an empty answer and
    // YRA-NEW gets the UBID.
    QVERIFY(helper.setUbid(Defaults::ubid));
    QCOMPARE(bindCheck(yraid, uuid), QString());
    QCOMPARE(bindCheck("YRA-NEW", uuid), QString::fromLatin1(Defaults::ubid));
}

void TestDbusHarness::controlsOfOtherServicesFail()
{
    // Refused before any call, so the mocks need not run.
    MockService accounts(MockService::Accounts);
    QVERIFY(!accounts.setBound(true));
    // The error text names the refused control, so a test that calls it on the wrong mock can be
    // traced.
    QVERIFY(accounts.errorString().contains(QLatin1String("setBound")));
    QVERIFY(!accounts.setConnectivity(4));
    MockService logind(MockService::Logind);
    QVERIFY(!logind.setUser(1000, "en_US", "u", true));
    MockService helper(MockService::SyncHelper);
    QVERIFY(!helper.emitPrepareForSleep(true));
    // Here the control does belong to the service, so the refusal has the other cause: the mock
    // was not started.
    QVERIFY(!helper.setBound(true));
    QVERIFY2(helper.errorString().contains(QLatin1String("not running")), qPrintable(helper.errorString()));
}

void TestDbusHarness::methodFails_data()
{
    QTest::addColumn<QString>("errorName");
    QTest::addColumn<QString>("errorMessage");

    QTest::newRow("standard error") << "org.freedesktop.DBus.Error.Failed"
                                    << "helper not signed in";
    // Both kinds of quotes and a backslash must reach the caller unaltered, whatever quoting the
    // text passes through on its way into the mock.
    QTest::newRow("own error, quotes and backslash") << "com.orvane.sync.Helper.Error.NotBound"
                                                     << "it's \"not\" bound \\ at all";
}

void TestDbusHarness::methodFails()
{
    QFETCH(QString, errorName);
    QFETCH(QString, errorMessage);

    MockService helper(MockService::SyncHelper);
    QVERIFY2(helper.start(), qPrintable(helper.errorString()));
    // The two short texts are D-Bus signatures: two strings in, one string out. They match the
    // real method, so the caller's arguments are accepted and the error is the one asked for.
    QVERIFY2(helper.makeMethodFail(kSyncInterface, "LocalBindCheck", "ss", "s", errorName, errorMessage),
             qPrintable(helper.errorString()));

    QDBusInterface remote(helper.busName(), helper.objectPath(), kSyncInterface,
                          QDBusConnection::systemBus());
    const QDBusReply<QString> reply
        = remote.call(QStringLiteral("LocalBindCheck"), Defaults::yraid, Defaults::uuid);
    QVERIFY(!reply.isValid());
    // Name and text are both compared: the name has to survive even when it is not one of the
    // standard D-Bus errors.
    QCOMPARE(reply.error().name(), errorName);
    QCOMPARE(reply.error().message(), errorMessage);
    // The failing method is still logged.
    QCOMPARE(helper.methodCalls("LocalBindCheck").size(), 1);
}

void TestDbusHarness::methodHangs()
{
    MockService helper(MockService::SyncHelper);
    QVERIFY2(helper.start(), qPrintable(helper.errorString()));
    // The method takes no arguments and would return a string after 40 seconds, far beyond the
    // time limit of the call below.
    QVERIFY(helper.makeMethodHang(kSyncInterface, "YRAID", "", "s", 40, "ret = 'late'"));

    QElapsedTimer clock;
    clock.start();
    // The caller gives up after 300 ms. The NoReply error is then made on the calling side, as the
    // mock has sent nothing.
    const QDBusMessage reply
        = callOnSystemBus(helper.busName(), helper.objectPath(), kSyncInterface, "YRAID", {}, 300);
    QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
    QCOMPARE(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.NoReply"));
    // Not the hang's 40 s.
    QVERIFY2(clock.elapsed() < 5000 + PvoTest::LoadAllowanceMs, qPrintable(QString::number(clock.elapsed())));
    PVO_REAL_TIME_LESS(clock.elapsed(), 5000);

    // A hanging mock still stops at once.
    const qint64 pid = helper.pid();
    // The pid was read just before because stop() ends the process it belongs to; the clock
    // restarts so that only the stop is measured.
    clock.restart();
    helper.stop();
    QVERIFY2(clock.elapsed() < 3000 + PvoTest::LoadAllowanceMs, qPrintable(QString::number(clock.elapsed())));
    PVO_REAL_TIME_LESS(clock.elapsed(), 3000);
    // A stop that left the hanging process behind would show here, even if it returned in time.
    QVERIFY(!processExists(pid));
}

void TestDbusHarness::methodAnswersWrongType()
{
    MockService helper(MockService::SyncHelper);
    QVERIFY2(helper.start(), qPrintable(helper.errorString()));
    // Puts a method with the same arguments but an integer answer in the place of the usual one,
    // which returns a string.
    QVERIFY(helper.addMethod(kSyncInterface, "LocalBindCheck", "ss", "i", "ret = 42"));

    QDBusInterface remote(helper.busName(), helper.objectPath(), kSyncInterface,
                          QDBusConnection::systemBus());
    // Kept as a raw message first, because at this level the answer is an ordinary reply with
    // signature i and the value 42.
    const QDBusMessage message
        = remote.call(QStringLiteral("LocalBindCheck"), Defaults::yraid, Defaults::uuid);
    QCOMPARE(message.type(), QDBusMessage::ReplyMessage);
    QCOMPARE(message.signature(), QStringLiteral("i"));
    QCOMPARE(message.arguments().value(0), QVariant(42));
    // Only the conversion to the expected type turns the reply into an error. Code that reads the
    // raw arguments would not notice the wrong type.
    const QDBusReply<QString> reply = message;
    QVERIFY(!reply.isValid());
    QCOMPARE(reply.error().type(), QDBusError::InvalidSignature);
}

void TestDbusHarness::callLog()
{
    MockService helper(MockService::SyncHelper);
    QVERIFY2(helper.start(), qPrintable(helper.errorString()));
    // start() leaves no calls of its own behind.
    QCOMPARE(helper.methodCalls("YRAID"), QList<QVariantList>());

    callOnSystemBus(helper.busName(), helper.objectPath(), kSyncInterface, "YRAID");
    callOnSystemBus(helper.busName(), helper.objectPath(), kSyncInterface, "LocalBindCheck",
                    { "Y-1", "uuid-1" });
    callOnSystemBus(helper.busName(), helper.objectPath(), kSyncInterface, "LocalBindCheck",
                    { "Y-2", "uuid-2" });
    // One call without arguments is a list that holds one empty list; no call at all is an empty
    // list, as checked before the calls.
    QCOMPARE(helper.methodCalls("YRAID"), QList<QVariantList> { QVariantList() });
    // Calls are listed in the order they were made, each with its own arguments, so two calls of
    // one method stay apart.
    QCOMPARE(helper.methodCalls("LocalBindCheck"),
             (QList<QVariantList> { { "Y-1", "uuid-1" }, { "Y-2", "uuid-2" } }));
    QVERIFY(helper.callLogText().contains(QLatin1String("LocalBindCheck \"Y-2\" \"uuid-2\"")));

    // Clearing drops the calls so far but does not stop the logging, as the next call shows with a
    // count of one.
    QVERIFY(helper.clearCalls());
    QCOMPARE(helper.methodCalls("LocalBindCheck"), QList<QVariantList>());
    callOnSystemBus(helper.busName(), helper.objectPath(), kSyncInterface, "YRAID");
    QCOMPARE(helper.methodCalls("YRAID").size(), 1);
}

void TestDbusHarness::connectivitySignals_data()
{
    QTest::addColumn<bool>("legacySignal");
    // Debian 12's NetworkManager 1.42: only the standard signal (1.32 removed its own).
    QTest::newRow("1.42") << false;
    QTest::newRow("before 1.32") << true;
}

void TestDbusHarness::connectivitySignals()
{
    QFETCH(bool, legacySignal);
    // Without the parameter the mock sends the standard signal alone; with it, NetworkManager's
    // own signal comes in addition.
    MockService nm(MockService::NetworkManager,
                   legacySignal ? QVariantMap { { "legacySignal", true } } : QVariantMap());
    MockService network(MockService::SystemNetwork);
    QVERIFY2(nm.start(), qPrintable(nm.errorString()));
    QVERIFY2(network.start(), qPrintable(network.errorString()));

    // Each source has a recorder of its own, since a shared one could not tell which interface a
    // signal came from.
    SignalRecorder nmOwn;
    SignalRecorder nmStandard;
    SignalRecorder networkStandard;
    QDBusConnection bus = QDBusConnection::systemBus();
    // NetworkManager's own PropertiesChanged(a{sv}), and the standard one.
    QVERIFY(bus.connect(nm.busName(), nm.objectPath(), kNmInterface, "PropertiesChanged", &nmOwn,
                        SLOT(onPropertiesChanged(QVariantMap))));
    // Both signals are called PropertiesChanged; only the interface in the match rule keeps them
    // apart.
    QVERIFY(bus.connect(nm.busName(), nm.objectPath(), kPropertiesInterface, "PropertiesChanged", &nmStandard,
                        SLOT(onMessage(QDBusMessage))));
    QVERIFY(bus.connect(network.busName(), network.objectPath(), kPropertiesInterface, "PropertiesChanged",
                        &networkStandard, SLOT(onMessage(QDBusMessage))));
    QSignalSpy nmOwnSpy(&nmOwn, &SignalRecorder::propertiesChanged);
    QSignalSpy nmStandardSpy(&nmStandard, &SignalRecorder::received);
    QSignalSpy networkSpy(&networkStandard, &SignalRecorder::received);

    // The values 1 and 2 differ from each other and from the default 4, so each call is a real
    // change.
    QVERIFY2(nm.setConnectivity(1), qPrintable(nm.errorString()));
    QVERIFY2(network.setConnectivity(1), qPrintable(network.errorString()));
    // A second change: its standard signal comes after everything the first one sent.
    QVERIFY2(nm.setConnectivity(2), qPrintable(nm.errorString()));

    // D-Bus keeps the order of messages from one sender. Once the second standard signal is here,
    // whatever the first change sent has arrived too.
    QTRY_COMPARE_WITH_TIMEOUT(nmStandardSpy.count(), 2, 5000);
    const QVariantList first = nmStandardSpy.takeFirst().at(0).toList();
    QCOMPARE(first.value(0).toString(), kNmInterface);
    // Only this key is looked up, so the map may hold other changed properties as well; the system
    // network's map further down is compared as a whole.
    QCOMPARE(propertiesArgument(first.value(1)).value("Connectivity"), QVariant(1u));
    QCOMPARE(propertiesArgument(nmStandardSpy.takeFirst().at(0).toList().value(1)).value("Connectivity"),
             QVariant(2u));
    if (legacySignal) {
        // The mock's own signal for the second change may come after the standard one, so its
        // count is waited for separately.
        QTRY_COMPARE_WITH_TIMEOUT(nmOwnSpy.count(), 2, 5000);
        QCOMPARE(nmOwnSpy.takeFirst().at(0).toMap().value("Connectivity"), QVariant(1u));
        QCOMPARE(nmOwnSpy.takeFirst().at(0).toMap().value("Connectivity"), QVariant(2u));
    } else {
        // No extra pause is needed: a signal of the other kind for the first change would already
        // have been received before the second standard one.
        QCOMPARE(nmOwnSpy.count(), 0);
    }
    QTRY_COMPARE_WITH_TIMEOUT(networkSpy.count(), 1, 5000);
    const QVariantList networkChange = networkSpy.takeFirst().at(0).toList();
    QCOMPARE(networkChange.value(0).toString(), kNetworkInterface);
    QCOMPARE(propertiesArgument(networkChange.value(1)), (QVariantMap { { "Connectivity", 1u } }));

    QCOMPARE(network.dbusProperty(kNetworkInterface, "Connectivity"), QVariant(1u));
    // The property shows the last value set, 2, in agreement with the second signal.
    QCOMPARE(nm.dbusProperty(kNmInterface, "Connectivity").toUInt(), 2u);
}

void TestDbusHarness::prepareForSleep_data()
{
    QTest::addColumn<bool>("sleep");
    QTest::newRow("going to sleep") << true;
    QTest::newRow("woken up") << false;
}

void TestDbusHarness::prepareForSleep()
{
    QFETCH(bool, sleep);

    MockService logind(MockService::Logind);
    QVERIFY2(logind.start(), qPrintable(logind.errorString()));
    SignalRecorder recorder;
    // Connected before the signal is sent, as the announcement is made once and is not stored by
    // the bus.
    QVERIFY(QDBusConnection::systemBus().connect(logind.busName(), logind.objectPath(), kLogindInterface,
                                                 "PrepareForSleep", &recorder,
                                                 SLOT(onPrepareForSleep(bool))));
    QSignalSpy spy(&recorder, &SignalRecorder::sleepAnnounced);

    QVERIFY2(logind.emitPrepareForSleep(sleep), qPrintable(logind.errorString()));
    QVERIFY(spy.wait(5000));
    // The count rules out a doubled signal, and the argument is checked because both directions
    // use the same signal.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), sleep);
}

void TestDbusHarness::startFailureReportsStderr()
{
    LogCapture log(false);
    // A text stands where the mock expects a list of users, so its process ends during the start
    // with a message on its error output.
    MockService accounts(MockService::Accounts, { { "users", "alice" } });
    QElapsedTimer clock;
    clock.start();
    // The limit of 40 seconds is well above the 10 seconds checked below, so a start that merely
    // waited for its time-out would fail the test.
    QVERIFY(!accounts.start(40000));
    // The mock's exit is noticed at once, not at the time-out.
    QVERIFY2(clock.elapsed() < 10000 + PvoTest::LoadAllowanceMs,
             qPrintable(QString::number(clock.elapsed())));
    PVO_REAL_TIME_LESS(clock.elapsed(), 10000);
    QVERIFY(!accounts.isRunning());
    QVERIFY2(accounts.errorString().contains(QLatin1String("parameter \"users\" must be a list")),
             qPrintable(accounts.errorString()));
    // The failure is also logged as a warning, so a test that ignores the result of start() still
    // leaves a trace of it.
    QVERIFY2(log.contains("default", QtWarningMsg, "MockService:", LogCapture::Match::Prefix),
             qPrintable(log.dump()));
    QVERIFY(log.anyContains(QStringLiteral("must be a list")));
}

void TestDbusHarness::stopRemovesService_data()
{
    QTest::addColumn<bool>("byDestructor");
    QTest::newRow("stop()") << false;
    QTest::newRow("destructor") << true;
}

void TestDbusHarness::stopRemovesService()
{
    QFETCH(bool, byDestructor);

    // Held by pointer so that one row can destroy the mock while the other only stops it.
    auto network = std::make_unique<MockService>(MockService::SystemNetwork);
    QVERIFY2(network->start(), qPrintable(network->errorString()));
    // Name and pid are copied while the mock runs: in the destructor row the object is gone when
    // they are needed.
    const QString name = network->busName();
    const qint64 pid = network->pid();
    QVERIFY(processExists(pid));
    QVERIFY(QDBusConnection::systemBus().interface()->isServiceRegistered(name).value());

    if (byDestructor) {
        network.reset();
    } else {
        network->stop();
        QVERIFY(!network->isRunning());
    }
    // An ended child that nobody waited for would still exist for this check, so stopping has to
    // collect the process as well as end it.
    QVERIFY(!processExists(pid));
    QVERIFY(!QDBusConnection::systemBus().interface()->isServiceRegistered(name).value());

    // After reset() the pointer is null, so only the stop() row goes on to start the same object a
    // second time.
    if (network) {
        QVERIFY2(network->start(), qPrintable(network->errorString()));
        // A new pid shows that a new process was started and that the old one was not taken for a
        // running mock.
        QVERIFY(network->pid() != pid);
        QCOMPARE(network->dbusProperty(kNetworkInterface, "Connectivity"), QVariant(Defaults::connectivity));
    }
}

void TestDbusHarness::logCaptureRecords()
{
    LogCapture log(false);
    // The streaming form puts quotes around a QString, so the captured text is UBID is "abc"; the
    // printf form on the next line adds none.
    qCDebug(lcHarness) << "UBID is" << QStringLiteral("abc");
    qCInfo(lcHarness, "Current uid: %d", 1000);
    qCWarning(lcHarness) << "Locale is empty";
    // A line without a category is recorded under the name "default".
    qWarning("plain warning");

    const QList<LogCapture::Entry> entries = log.entries();
    QCOMPARE(entries.size(), 4);
    QCOMPARE(entries.at(0).category, QStringLiteral("pvo.test.harness"));
    QCOMPARE(entries.at(0).type, QtDebugMsg);
    QCOMPARE(entries.at(0).message, QStringLiteral("UBID is \"abc\""));
    QCOMPARE(entries.at(1).type, QtInfoMsg);
    QCOMPARE(entries.at(1).message, QStringLiteral("Current uid: 1000"));
    QCOMPARE(entries.at(2).type, QtWarningMsg);
    QCOMPARE(entries.at(2).message, QStringLiteral("Locale is empty"));
    QCOMPARE(entries.at(3).category, QStringLiteral("default"));
    QCOMPARE(entries.at(3).message, QStringLiteral("plain warning"));

    log.clear();
    QVERIFY(log.entries().isEmpty());
}

void TestDbusHarness::logCaptureMatching_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QtMsgType>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<LogCapture::Match>("match");
    QTest::addColumn<int>("expected");

    // The expected counts refer to the four lines the test writes: one success, two equal failures
    // and one value line, each at info level.
    const QString category = QStringLiteral("pvo.test.harness");
    QTest::newRow("exact") << category << QtInfoMsg << "Login success" << LogCapture::Match::Exact << 1;
    QTest::newRow("exact is not prefix") << category << QtInfoMsg << "Login" << LogCapture::Match::Exact << 0;
    // The prefix fits "Login success" once and "Login failed" twice, which makes 3. With an exact
    // match the same text fits nothing, as the row before shows.
    QTest::newRow("prefix") << category << QtInfoMsg << "Login" << LogCapture::Match::Prefix << 3;
    QTest::newRow("prefix of a value line")
        << category << QtInfoMsg << "Connectivity changed, " << LogCapture::Match::Prefix << 1;
    // Text and category fit but the level does not, so the count is 0; the next row does the same
    // with the category.
    QTest::newRow("other level") << category << QtWarningMsg << "Login success" << LogCapture::Match::Exact
                                 << 0;
    QTest::newRow("other category") << "default" << QtInfoMsg << "Login success" << LogCapture::Match::Exact
                                    << 0;
    QTest::newRow("twice") << category << QtInfoMsg << "Login failed" << LogCapture::Match::Exact << 2;
}

void TestDbusHarness::logCaptureMatching()
{
    QFETCH(QString, category);
    QFETCH(QtMsgType, type);
    QFETCH(QString, text);
    QFETCH(LogCapture::Match, match);
    QFETCH(int, expected);

    LogCapture log(false);
    qCInfo(lcHarness) << "Login success";
    qCInfo(lcHarness) << "Login failed";
    qCInfo(lcHarness) << "Login failed";
    // Without nospace() the stream would put extra blanks between its parts. As written, the line
    // reads "Connectivity changed, 4 --> 1".
    qCInfo(lcHarness).nospace() << "Connectivity changed, " << 4 << " --> " << 1;

    QCOMPARE(log.count(category, type, text, match), expected);
    // contains() has to agree with count() in each row, including those that expect 0.
    QCOMPARE(log.contains(category, type, text, match), expected > 0);
}

void TestDbusHarness::logCaptureAnyContains()
{
    LogCapture log(false);
    const QString key = QStringLiteral("k3y-5ecret");
    // This line does not hold the key, so the search must come back empty before the key is
    // logged.
    qCInfo(lcHarness) << "Authentication state changed:" << 0;
    QVERIFY(!log.anyContains(key));
    // A byte array is streamed in quotes, so the key is only a part of the message; the search has
    // to look inside the text and not just at its start.
    qCDebug(lcHarness) << "checking" << key.toUtf8();
    QVERIFY(log.anyContains(key));
    log.clear();
    QVERIFY(!log.anyContains(key));
}

void TestDbusHarness::logCaptureForwarding()
{
    // The list is shared by the whole file, and lines from an earlier run of the handler would
    // spoil the comparison at the end.
    s_ownHandlerLines.clear();
    // Installed before the capture is made, so that this handler is the one the capture forwards
    // to. QtTest's handler is kept to be put back.
    const QtMessageHandler testHandler = qInstallMessageHandler(ownHandler);
    {
        LogCapture log;
        qCInfo(lcHarness) << "forwarded";
        // From here on lines are still recorded but no longer passed on, so "kept" never reaches
        // ownHandler().
        log.setForwarding(false);
        qCInfo(lcHarness) << "kept";
        {
            // A second capture nested in the first: the inner one holds this one line, and the
            // outer one gets it too.
            LogCapture inner(false);
            qCInfo(lcHarness) << "seen twice";
            QCOMPARE(inner.count("pvo.test.harness", QtInfoMsg, "seen twice"), 1);
            QCOMPARE(inner.entries().size(), 1);
        }
        // The three entries are "forwarded", "kept" and "seen twice": forwarding does not affect
        // what is recorded.
        QCOMPARE(log.entries().size(), 3);
    }
    // The capture is gone and the earlier handler is back.
    qCInfo(lcHarness) << "direct";
    // QtTest's handler goes back before the comparison, so a failure there does not leave the test
    // program with ownHandler().
    qInstallMessageHandler(testHandler);
    QCOMPARE(s_ownHandlerLines, (QStringList { "forwarded", "direct" }));
}

void TestDbusHarness::logCaptureListener()
{
    LogCapture kept(false);
    // Two captures are active at once, one that stores and one that only listens, to show that
    // their settings do not affect each other.
    LogCapture listening(false);
    // With keeping off, a line is handed to the listener but not stored, so entries() stays empty.
    listening.setKeeping(false);
    QStringList heard;
    listening.setListener([&heard](const LogCapture::Entry& entry) {
        heard.append(entry.category + QLatin1Char(' ') + entry.message);
        // Called outside the captures' lock: a listener may log without a deadlock (Qt writes such a line
        // itself, past every capture).
        if (entry.message == QLatin1String("first"))
            qCInfo(lcHarness) << "from the listener";
    });
    qCInfo(lcHarness) << "first";
    QCOMPARE(heard, QStringList { "pvo.test.harness first" });
    QVERIFY(listening.entries().isEmpty());
    // Only "first" is counted. The line that the listener writes itself does not reach this
    // capture either.
    QCOMPARE(kept.entries().size(), 1);

    // A null listener ends the notifications, so heard keeps its one entry while the next line is
    // stored instead.
    listening.setListener(nullptr);
    listening.setKeeping(true);
    qCInfo(lcHarness) << "second";
    QCOMPARE(heard.size(), 1);
    QCOMPARE(listening.count("pvo.test.harness", QtInfoMsg, "second"), 1);
}

void TestDbusHarness::logCaptureFromThreads()
{
    constexpr int threadCount = 8;
    constexpr int linesPerThread = 500;
    LogCapture log(false);
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < threadCount; ++t) {
        // The thread number is captured by value, as the loop variable changes while the threads
        // run. The capture itself is shared by the threads and has to cope with lines that arrive
        // at the same moment.
        threads.emplace_back(QThread::create([t] {
            for (int i = 0; i < linesPerThread; ++i) {
                qCDebug(lcHarness, "thread %d line %d", t, i);
            }
        }));
        threads.back()->start();
    }
    for (const auto& thread : threads) {
        // Each thread must have finished before its QThread object is destroyed, and before the
        // lines are counted.
        QVERIFY(thread->wait(10000));
    }
    // Eight threads with 500 lines each make 4000 entries; a line lost or doubled between threads
    // would change the number.
    QCOMPARE(log.entries().size(), threadCount * linesPerThread);
    for (int t = 0; t < threadCount; ++t) {
        // The total alone could hide one thread's loss behind another's surplus, so the lines are
        // counted by thread. The text after the number ends the match there: "thread 1 line "
        // would not fit a thread 10.
        QCOMPARE(log.count("pvo.test.harness", QtDebugMsg,
                           QStringLiteral("thread %1 line").arg(t) + QLatin1Char(' '),
                           LogCapture::Match::Prefix),
                 linesPerThread);
    }
}

// Runs the tests with a QCoreApplication, so no display is needed, but there is an event loop to
// deliver the D-Bus signals.
QTEST_GUILESS_MAIN(TestDbusHarness)

#include "tst_dbus_harness.moc"
