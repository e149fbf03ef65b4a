// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

class QProcess;
class QTemporaryDir;

namespace PvoTest {

// What the local templates (dev/dbus/templates) answer when started without parameters.
namespace MockDefaults {
constexpr unsigned int uid = 1000;
constexpr const char userName[] = "alice";
constexpr const char locale[] = "en_US.UTF-8";
constexpr const char uuid[] = "6a1e2f4c-0b7d-4c3e-9f21-5d8a7b3c1000";
constexpr bool wechatAuthEnabled = true;
constexpr const char yraid[] = "YRA-7F3A9C21";
constexpr const char ubid[] = "ubid-5c9e1d7a42b8";
constexpr unsigned int connectivity = 4;
} // namespace MockDefaults

// One python-dbusmock process standing in for one of the desktop's system services, on the bus that
// DBUS_SYSTEM_BUS_ADDRESS names (start a PrivateSystemBus first; start() refuses to run without it).
//
// start() returns once the service answers a real call, so a test can use it at once. All controls
// are synchronous calls on a connection of the harness's own (not QDBusConnection::systemBus(), whose
// introspection cache belongs to the code under test); each returns false and sets errorString() on
// failure. The call log of the mock is empty when start() returns. start() and stop() run a local event
// loop while they wait (as QSignalSpy::wait does); the other calls do not. Use a MockService from the
// thread that created it.
class MockService : public QObject
{
    Q_OBJECT

public:
    enum Service {
        Accounts, // dev/dbus/templates/accounts.py
        SyncHelper, // dev/dbus/templates/sync_helper.py
        SystemNetwork, // dev/dbus/templates/system_network.py
        NetworkManager, // dbusmock's networkmanager template
        Logind, // dbusmock's logind template
    };
    Q_ENUM(Service)

    // parameters: the template's parameters (passed as JSON with -p); see dev/dbus/README.md.
    explicit MockService(Service service, const QVariantMap& parameters = {}, QObject* parent = nullptr);
    ~MockService() override;

    // Starts the mock and waits (at most timeoutMs) until its name is owned by it and one real call
    // answers. On failure the mock's stderr is printed as a warning and is part of errorString().
    bool start(int timeoutMs = 15000);
    // Terminates the mock (SIGKILL after timeoutMs) and waits until its name has left the bus.
    void stop(int timeoutMs = 5000);

    bool isRunning() const;
    qint64 pid() const;
    Service service() const;
    QString errorString() const;
    // What the mock wrote to stderr, and its own log of the calls it received (its stdout).
    QString standardError() const;
    QString callLogText() const;

    QString busName() const;
    // The service's main object and interface (for NetworkManager "/org/freedesktop/NetworkManager").
    QString objectPath() const;
    QString interfaceName() const;
    // The object whose org.freedesktop.DBus.Mock interface carries the template's own control methods
    // (for NetworkManager "/org/freedesktop"; the same as objectPath() otherwise).
    QString controlPath() const;
    // "/com/orvane/daemon/Accounts/User<uid>"
    static QString userPath(unsigned int uid);

    // Calls a method of org.freedesktop.DBus.Mock on path (default controlPath()).
    QDBusMessage callMock(const QString& method, const QVariantList& arguments = {},
                          const QString& path = {});

    // In all of the following, an empty path means objectPath().

    // Changes an existing property and emits org.freedesktop.DBus.Properties.PropertiesChanged. The
    // D-Bus type comes from the QVariant's type: pass 4u for "u", true for "b", a QString for "s".
    bool setDBusProperty(const QString& interface, const QString& name, const QVariant& value,
                         const QString& path = {});
    // Reads a property through org.freedesktop.DBus.Properties.Get; invalid on error.
    QVariant dbusProperty(const QString& interface, const QString& name, const QString& path = {});
    // Emits a signal from path; arguments must match signature (e.g. "b" with {true}).
    bool emitSignal(const QString& interface, const QString& name, const QString& signature,
                    const QVariantList& arguments, const QString& path = {});
    // Adds or replaces a method whose body is Python code: "args" holds the arguments, "ret" the answer;
    // the modules dbus and time are available.
    bool addMethod(const QString& interface, const QString& name, const QString& inSignature,
                   const QString& outSignature, const QString& pythonCode, const QString& path = {});
    // Replaces a method by one that answers the D-Bus error errorName with errorMessage.
    bool makeMethodFail(const QString& interface, const QString& name, const QString& inSignature,
                        const QString& outSignature, const QString& errorName, const QString& errorMessage,
                        const QString& path = {});
    // Replaces a method by one that answers only after seconds and then runs thenCode (Python; e.g.
    // "ret = 'late'"). The mock is single-threaded: it answers nothing else meanwhile; stop() still works.
    bool makeMethodHang(const QString& interface, const QString& name, const QString& inSignature,
                        const QString& outSignature, double seconds, const QString& thenCode = {},
                        const QString& path = {});
    // The arguments of every logged call of method on path, oldest first. Property reads and
    // introspection are not logged; the template's control methods are.
    QList<QVariantList> methodCalls(const QString& method, const QString& path = {});
    bool clearCalls(const QString& path = {});

    // Convenience controls; each fails (false) on a mock of another service.
    // SystemNetwork: sets "Connectivity"; NetworkManager: SetConnectivity, which emits the standard
    // "PropertiesChanged", and with the parameter legacySignal NetworkManager's own one as well.
    bool setConnectivity(unsigned int connectivity);
    // Logind: emits "PrepareForSleep"(sleep).
    bool emitPrepareForSleep(bool sleep);
    // Accounts: adds or replaces a user object.
    bool setUser(unsigned int uid, const QString& locale, const QString& uuid, bool wechatAuthEnabled);
    bool removeUser(unsigned int uid);
    bool setLocale(unsigned int uid, const QString& locale);
    bool setUuid(unsigned int uid, const QString& uuid);
    bool setWechatAuthEnabled(unsigned int uid, bool enabled);
    // SyncHelper: bound makes LocalBindCheck answer the UBID (for the helper's own YRA ID), unbound "".
    bool setBound(bool bound);
    bool setYraid(const QString& yraid);
    // SyncHelper: answer this UBID for every UUID; setBinding switches to a map of UUID to UBID.
    bool setUbid(const QString& ubid);
    bool setBinding(const QString& uuid, const QString& ubid);

private:
    bool fail(const QString& message);
    bool requireService(Service service, const char* what);
    bool mockCallOk(const QString& method, const QVariantList& arguments, const QString& path = {});
    QDBusMessage probeMessage() const;
    bool nameOwnedByMock();
    QString templateArgument() const;

    Service m_service;
    QVariantMap m_parameters;
    QString m_connectionName;
    std::unique_ptr<QTemporaryDir> m_dir;
    QProcess* m_process = nullptr;
    qint64 m_pid = 0;
    QString m_errorString;
};

} // namespace PvoTest
