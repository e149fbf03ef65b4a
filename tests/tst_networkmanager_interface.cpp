// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

// The NetworkManager members the plugin names and the stand-in offers, against the interface files that
// Debian 12 publishes for NetworkManager 1.42 (package network-manager-dev). The stand-in must offer no
// method, property or signal the real service lacks, or the suite would prove the plugin against a
// NetworkManager that does not exist. logind publishes no such file on Debian 12.
#include "desktop_services.h"
#include "mock_service.h"
#include "private_system_bus.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>
#include <QtTest>

#include <algorithm>

using PvoTest::MockService;

namespace {

// The trailing slash matters: published() appends the interface name and ".xml" directly to it.
const QString InterfacesDir = QStringLiteral("/usr/share/dbus-1/interfaces/");
// Ends in a dot, so it matches org.freedesktop.DBus.Properties or
// org.freedesktop.DBus.Introspectable but not a name that merely starts with the same letters.
const QString StandardPrefix = QStringLiteral("org.freedesktop.DBus.");

// One shape for three kinds of member, so that they can share a table type. Argument types are
// joined in document order: arguments of type s and u give "su", the form that a D-Bus message's
// signature() has, so the two can be compared as strings.
struct Member
{
    QString in; // a method's in arguments; a signal's arguments; a property's type
    QString out; // a method's out arguments; a property's access
};

// Members keyed by name alone, which is enough because D-Bus has no overloading.
struct Interface
{
    QHash<QString, Member> methods;
    QHash<QString, Member> properties;
    // The underscore is needed because Qt defines "signals" as a macro.
    QHash<QString, Member> signals_;
};

// Interfaces by name, and the child nodes, of an introspection document.
struct Description
{
    // Keyed by the full interface name. An interface without members still has an entry.
    QHash<QString, Interface> interfaces;
    // Names as the document gives them, relative to the node described; the caller joins them to
    // that node's path.
    QStringList children;
    // Empty when the document was well formed. After an error the other fields hold whatever was
    // read before it, so check this first.
    QString error;
};

// Reads the document in one forward pass. The interface and member pointers are the context: a
// start tag sets them, its end tag clears them, and an arg is credited to whichever member is
// open.
Description parse(const QByteArray& xml)
{
    Description description;
    QXmlStreamReader reader(xml);
    // Both pointers refer to values inside hashes. Each is replaced or cleared before another
    // entry goes into the hash it points into, so keep that order when adding cases.
    Interface* interface = nullptr;
    Member* member = nullptr;
    bool isMethod = false;
    int depth = 0;
    // atEnd() also becomes true after a parse error, so a malformed document ends the loop instead
    // of spinning in it.
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            ++depth;
            const auto name = reader.name();
            const auto attributes = reader.attributes();
            // The document's own root node is at depth 1 and its direct children are at depth 2.
            // Nodes nested deeper are not listed; a caller reaches them by introspecting the
            // child.
            if (name == QLatin1String("node") && depth == 2) {
                description.children.append(attributes.value(QLatin1String("name")).toString());
            } else if (name == QLatin1String("interface")) {
                interface = &description.interfaces[attributes.value(QLatin1String("name")).toString()];
            } else if (interface && name == QLatin1String("method")) {
                // operator[] creates the entry at once, so a method without arguments is kept as a
                // Member with two empty strings.
                member = &interface->methods[attributes.value(QLatin1String("name")).toString()];
                isMethod = true;
            } else if (interface && name == QLatin1String("signal")) {
                member = &interface->signals_[attributes.value(QLatin1String("name")).toString()];
                isMethod = false;
            } else if (interface && name == QLatin1String("property")) {
                // Complete from its attributes, so no member is left open for later arg elements.
                interface->properties.insert(attributes.value(QLatin1String("name")).toString(),
                                             { attributes.value(QLatin1String("type")).toString(),
                                               attributes.value(QLatin1String("access")).toString() });
            } else if (member && name == QLatin1String("arg")) {
                const QString type = attributes.value(QLatin1String("type")).toString();
                // A method argument without a direction counts as an in argument, the D-Bus
                // default. A signal's arguments go to "in" whatever their direction says.
                if (isMethod && attributes.value(QLatin1String("direction")) == QLatin1String("out"))
                    member->out += type;
                else
                    member->in += type;
            }
        } else if (reader.isEndElement()) {
            // The reader reports an end for self-closing elements too, so depth stays balanced for
            // <node name="x"/>.
            --depth;
            const auto name = reader.name();
            if (name == QLatin1String("interface"))
                interface = nullptr;
            else if (name == QLatin1String("method") || name == QLatin1String("signal"))
                member = nullptr;
        }
    }
    // Truncated and empty input both end up here, which lets callers treat an absent reply like a
    // broken one.
    if (reader.hasError())
        description.error = reader.errorString();
    return description;
}

// Collects every signal of one sender (all interfaces it was connected for), in order.
class SignalLog : public QObject
{
    Q_OBJECT

public:
    // In order of delivery, filled while the event loop runs.
    QList<QDBusMessage> messages;

public slots:
    // Taking the whole QDBusMessage lets one slot receive signals of differing signatures and keep
    // their path, interface and member for the checks.
    void onMessage(const QDBusMessage& message) { messages.append(message); }
};

} // namespace

class TestNetworkManagerInterface : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pluginMembers();
    void standInMembers_data();
    void standInMembers();
    void standInSignals_data();
    void standInSignals();

private:
    // Debian's published interface of that name; false (and a failure) when it has none.
    bool published(const QString& name, Interface* interface);
    bool startStandIn(bool legacySignal);

    PvoTest::PrivateSystemBus m_bus;
    // Null until startStandIn(), and again after a test that ran to its end.
    std::unique_ptr<MockService> m_standIn;
    // Filled on demand by published(), with successful reads only.
    QHash<QString, Interface> m_published;
};

void TestNetworkManagerInterface::initTestCase()
{
    // Checked up front, so that a missing package gives one clear message rather than a mismatch
    // for every interface.
    QVERIFY2(QFile::exists(InterfacesDir + DesktopServices::NetworkManagerInterface + QStringLiteral(".xml")),
             "NetworkManager's interface files are missing: install network-manager-dev");
    QVERIFY2(m_bus.start(), qPrintable(m_bus.errorString()));
}

// Returns false when the file is missing, is malformed or does not describe the interface it is
// named after, and then leaves *interface untouched. The next call for that name tries the file
// again.
bool TestNetworkManagerInterface::published(const QString& name, Interface* interface)
{
    if (!m_published.contains(name)) {
        QFile file(InterfacesDir + name + QStringLiteral(".xml"));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const Description description = parse(file.readAll());
        // One file may describe several interfaces; just the one asked for is kept.
        if (!description.error.isEmpty() || !description.interfaces.contains(name))
            return false;
        m_published.insert(name, description.interfaces.value(name));
    }
    *interface = m_published.value(name);
    return true;
}

bool TestNetworkManagerInterface::startStandIn(bool legacySignal)
{
    m_standIn = std::make_unique<MockService>(
        MockService::NetworkManager,
        legacySignal ? QVariantMap { { QStringLiteral("legacySignal"), true } } : QVariantMap());
    if (!m_standIn->start()) {
        qWarning("%s", qPrintable(m_standIn->errorString()));
        return false;
    }
    return true;
}

void TestNetworkManagerInterface::pluginMembers()
{
    using namespace DesktopServices;
    Interface manager;
    QVERIFY(published(NetworkManagerInterface, &manager));

    // "Connectivity", read with the standard Get and followed by the standard PropertiesChanged.
    QVERIFY2(manager.properties.contains(QLatin1String(ConnectivityProperty)), ConnectivityProperty);
    // For a property, "in" holds the type and "out" the access: "u" is an unsigned 32-bit integer,
    // and both "read" and "readwrite" pass the second check.
    const Member connectivity = manager.properties.value(QLatin1String(ConnectivityProperty));
    QCOMPARE(connectivity.in, QStringLiteral("u"));
    QVERIFY(connectivity.out.contains(QLatin1String("read")));
    QCOMPARE(PropertiesInterface, QLatin1String("org.freedesktop.DBus.Properties"));
    QCOMPARE(PropertiesGetMethod, QLatin1String("Get"));
    QCOMPARE(PropertiesChangedSignal, QLatin1String("PropertiesChanged"));

    // NetworkManager's own PropertiesChanged is kept for releases before 1.32 only: 1.42 lacks it, so
    // it can never be the plugin's only source of changes.
    QVERIFY(!manager.signals_.contains(NetworkManagerPropertiesChanged));
    QVERIFY(!manager.methods.contains(NetworkManagerPropertiesChanged));
}

// standInSignals_data() reuses these rows, so a row added here runs in both tests.
void TestNetworkManagerInterface::standInMembers_data()
{
    QTest::addColumn<bool>("legacySignal");
    QTest::newRow("1.42") << false;
    QTest::newRow("before 1.32") << true;
}

// Every object of the stand-in, walked from its root: each NetworkManager interface on it is one
// Debian publishes, with only methods, properties and signals that Debian's file has, of the same types.
void TestNetworkManagerInterface::standInMembers()
{
    QFETCH(bool, legacySignal);
    QVERIFY(startStandIn(legacySignal));
    // The name identifies the connection within Qt. The second data row asks for the same name and
    // gets the connection that the first row opened.
    QDBusConnection bus = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("introspection"));
    QVERIFY(bus.isConnected());

    // Mismatches are gathered rather than failing at the first, so that one run shows them all.
    QStringList mismatches;
    QSet<QString> seenInterfaces;
    // A work list: a path is taken from the front and its children are added at the back until
    // none are left.
    QStringList paths { QStringLiteral("/") };
    while (!paths.isEmpty()) {
        const QString path = paths.takeFirst();
        const QDBusMessage reply = bus.call(QDBusMessage::createMethodCall(
            m_standIn->busName(), path, QStringLiteral("org.freedesktop.DBus.Introspectable"),
            QStringLiteral("Introspect")));
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage,
                 qPrintable(path + QLatin1Char(' ') + reply.errorMessage()));
        const Description description = parse(reply.arguments().value(0).toString().toUtf8());
        QVERIFY2(description.error.isEmpty(), qPrintable(description.error));
        // The root needs no extra slash: "/" and "org" give "/org", then "/org" and "freedesktop"
        // give "/org/freedesktop".
        for (const QString& child : description.children)
            paths.append(path == QLatin1String("/") ? path + child : path + QLatin1Char('/') + child);
        for (auto it = description.interfaces.cbegin(); it != description.interfaces.cend(); ++it) {
            if (it.key().startsWith(StandardPrefix))
                continue;
            // dbusmock's controls.
            if (it.key() == QLatin1String("org.freedesktop.DBus.Mock"))
                continue;
            // Recorded before the lookup, so that the check after the walk asks only whether the
            // interface was met.
            seenInterfaces.insert(it.key());
            Interface real;
            if (!published(it.key(), &real)) {
                mismatches.append(QStringLiteral("%1: interface %2 is not published").arg(path, it.key()));
                continue;
            }
            for (auto m = it->methods.cbegin(); m != it->methods.cend(); ++m) {
                if (!real.methods.contains(m.key()))
                    mismatches.append(
                        QStringLiteral("%1: method %2.%3 does not exist").arg(path, it.key(), m.key()));
                else if (real.methods.value(m.key()).in != m->in || real.methods.value(m.key()).out != m->out)
                    mismatches.append(QStringLiteral("%1: method %2.%3(%4) -> (%5), Debian's (%6) -> (%7)")
                                          .arg(path, it.key(), m.key(), m->in, m->out,
                                               real.methods.value(m.key()).in,
                                               real.methods.value(m.key()).out));
            }
            for (auto p = it->properties.cbegin(); p != it->properties.cend(); ++p) {
                // dbusmock guesses every access as readwrite; the type is what a reader relies on.
                if (!real.properties.contains(p.key()))
                    mismatches.append(
                        QStringLiteral("%1: property %2.%3 does not exist").arg(path, it.key(), p.key()));
                else if (real.properties.value(p.key()).in != p->in)
                    mismatches.append(
                        QStringLiteral("%1: property %2.%3 of type %4, Debian's %5")
                            .arg(path, it.key(), p.key(), p->in, real.properties.value(p.key()).in));
            }
            for (auto s = it->signals_.cbegin(); s != it->signals_.cend(); ++s) {
                if (!real.signals_.contains(s.key()) || real.signals_.value(s.key()).in != s->in)
                    mismatches.append(QStringLiteral("%1: signal %2.%3(%4) does not exist")
                                          .arg(path, it.key(), s.key(), s->in));
            }
        }
    }
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(QLatin1Char('\n'))));
    // The walk reached the manager the plugin reads.
    QVERIFY(seenInterfaces.contains(DesktopServices::NetworkManagerInterface));
    m_standIn.reset();
}

void TestNetworkManagerInterface::standInSignals_data()
{
    standInMembers_data();
}

// What the stand-in sends while the tests and the demo drive it: only signals of Debian's interfaces, and
// the standard PropertiesChanged only for their properties; before 1.32 also NetworkManager's own
// PropertiesChanged, for the same changes.
void TestNetworkManagerInterface::standInSignals()
{
    QFETCH(bool, legacySignal);
    QVERIFY(startStandIn(legacySignal));
    QDBusConnection bus = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("signals"));
    QVERIFY(bus.isConnected());

    // Receives from the connect() calls below. They must come before the first change, or its
    // signal would be missed.
    SignalLog log;
    const QStringList watched { QStringLiteral("org.freedesktop.DBus.Properties"),
                                QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                DesktopServices::NetworkManagerInterface,
                                QStringLiteral("org.freedesktop.NetworkManager.Settings"),
                                QStringLiteral("org.freedesktop.NetworkManager.Device") };
    // The empty path and the empty member name match every object and every signal of the
    // interface.
    for (const QString& interface : watched) {
        QVERIFY2(bus.connect(m_standIn->busName(), QString(), interface, QString(), &log,
                             SLOT(onMessage(QDBusMessage))),
                 qPrintable(interface));
    }

    QVERIFY(m_standIn->setConnectivity(1));
    QVERIFY(m_standIn->setConnectivity(4));
    // 20u rather than 20, so that the value travels as D-Bus type u and not i.
    QVERIFY(m_standIn->callMock(QStringLiteral("SetGlobalConnectionState"), { 20u }).type()
            == QDBusMessage::ReplyMessage);
    QVERIFY(m_standIn->callMock(QStringLiteral("SetNetworkingEnabled"), { false }).type()
            == QDBusMessage::ReplyMessage);
    // Ordered after everything above: a last standard change.
    QVERIFY(m_standIn->setConnectivity(2));
    // Evaluated afresh at each try of the wait below, over a log that grows as the event loop
    // delivers signals.
    const auto standardCount = [&log] {
        return std::count_if(log.messages.cbegin(), log.messages.cend(), [](const QDBusMessage& message) {
            return message.interface() == QLatin1String("org.freedesktop.DBus.Properties");
        });
    };
    // Waits for the fifth standard change, then a little longer, so that surplus or legacy signals
    // still under way are in the log and counted too.
    QTRY_COMPARE_WITH_TIMEOUT(standardCount(), 5, 5000);
    QTest::qWait(200);

    QStringList mismatches;
    int legacyChanges = 0;
    int standardChanges = 0;
    for (const QDBusMessage& message : qAsConst(log.messages)) {
        const QString what
            = QStringLiteral("%1 %2.%3(%4)")
                  .arg(message.path(), message.interface(), message.member(), message.signature());
        if (message.interface() == QLatin1String("org.freedesktop.DBus.ObjectManager"))
            continue;
        // The first argument names the interface whose properties changed, so the lookup is for
        // that one and not for the Properties interface itself. published() stands last in the
        // condition, as it also fills "real".
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties")) {
            Interface real;
            const QString changedInterface = message.arguments().value(0).toString();
            if (message.member() != QLatin1String("PropertiesChanged")
                || message.signature() != QLatin1String("sa{sv}as") || !published(changedInterface, &real)) {
                mismatches.append(what + QLatin1Char(' ') + changedInterface);
                continue;
            }
            // A nested a{sv} arrives as an undecoded QDBusArgument; qdbus_cast turns it into a map
            // whose keys can be checked.
            const QVariantMap changed = qdbus_cast<QVariantMap>(message.arguments().value(1));
            for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
                if (!real.properties.contains(it.key()))
                    mismatches.append(what
                                      + QStringLiteral(" changes %1.%2").arg(changedInterface, it.key()));
            }
            ++standardChanges;
            continue;
        }
        // Accepted in the legacy row alone. In the 1.42 row the same signal falls through to the
        // check below and counts as a mismatch, because the published file has no such signal.
        if (legacySignal && message.interface() == DesktopServices::NetworkManagerInterface
            && message.member() == DesktopServices::NetworkManagerPropertiesChanged
            && message.signature() == QLatin1String("a{sv}")) {
            ++legacyChanges;
            continue;
        }
        Interface real;
        if (!published(message.interface(), &real) || !real.signals_.contains(message.member())
            || real.signals_.value(message.member()).in != message.signature())
            mismatches.append(what);
    }
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(QLatin1Char('\n'))));
    // SetConnectivity three times, the state, networking: five changes.
    QCOMPARE(standardChanges, 5);
    // In the legacy row the same five changes are announced twice, once by each signal.
    QCOMPARE(legacyChanges, legacySignal ? 5 : 0);
    m_standIn.reset();
}

// D-Bus and timers need an event loop but no display, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestNetworkManagerInterface)
#include "tst_networkmanager_interface.moc"
