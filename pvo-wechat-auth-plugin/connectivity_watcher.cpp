// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "connectivity_watcher.h"

#include "desktop_services.h"
#include "qr_auth_logging.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

using namespace DesktopServices;

namespace {

// The GUI thread never waits for the system bus; a read that has no answer by then counts as one from an
// absent service.
constexpr int ReadTimeoutMs = 1000;

// Tells "nobody answered" from an error that the service itself sent. The last case is compared by
// name because QDBusError has no type of its own for it.
bool isAbsent(const QDBusError& error)
{
    return error.type() == QDBusError::ServiceUnknown || error.type() == QDBusError::Disconnected
        || error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout
        || error.type() == QDBusError::TimedOut || error.name() == NameHasNoOwnerError;
}

} // namespace

ConnectivityWatcher::ConnectivityWatcher(QObject* parent)
    : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    // These connections are resolved at run time from the slot's name and argument types, so a
    // renamed slot or changed parameter still compiles but no longer receives the signal.
    bus.connect(NetworkManagerService, NetworkManagerPath, PropertiesInterface, PropertiesChangedSignal, this,
                SLOT(takePropertiesChanged(QString, QVariantMap, QStringList)));
    // NetworkManager before 1.32.
    bus.connect(NetworkManagerService, NetworkManagerPath, NetworkManagerInterface,
                NetworkManagerPropertiesChanged, this, SLOT(takeNetworkManagerProperties(QVariantMap)));
    bus.connect(LogindService, LogindPath, LogindManagerInterface, LogindPrepareForSleep, this,
                SLOT(onPrepareForSleep(bool)));
}

void ConnectivityWatcher::readConnectivity(const std::function<void(bool, int)>& done)
{
    QDBusMessage message = QDBusMessage::createMethodCall(SystemNetworkService, SystemNetworkPath,
                                                          PropertiesInterface, PropertiesGetMethod);
    message << SystemNetworkInterface << ConnectivityProperty;
    const QDBusPendingCall call = QDBusConnection::systemBus().asyncCall(message, ReadTimeoutMs);
    // As a child of this object the watcher dies with it, so done does not run once the
    // ConnectivityWatcher is gone. The lambda holds its own copy of done, since the caller's may
    // be gone when the answer comes.
    auto* watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, done] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        if (reply.type() == QDBusMessage::ErrorMessage) {
            // Absent or not answering: as an invalid interface. Any other error is a failed read, which
            // reads as 0.
            done(!isAbsent(QDBusError(reply)), 0);
            return;
        }
        // Get wraps the value in a D-Bus variant, which is unpacked here. A reply without
        // arguments gives an invalid QVariant and is reported as valid with value 0.
        const QVariant value = reply.arguments().isEmpty()
            ? QVariant()
            : reply.arguments().constFirst().value<QDBusVariant>().variant();
        done(true, value.toInt());
    });
}

void ConnectivityWatcher::takeNetworkManagerProperties(const QVariantMap& properties)
{
    const auto it = properties.constFind(QLatin1String(ConnectivityProperty));
    if (it != properties.constEnd())
        takeNetworkManagerConnectivity(it->toInt());
}

void ConnectivityWatcher::takePropertiesChanged(const QString& interface, const QVariantMap& changed,
                                                const QStringList& invalidated)
{
    // The standard signal names the interface whose properties changed, and one object can carry
    // several; only the manager's own properties matter here.
    if (interface != NetworkManagerInterface)
        return;
    // A value sent along is used directly. An invalidated property comes as a name without a
    // value, so it has to be read.
    const auto it = changed.constFind(QLatin1String(ConnectivityProperty));
    if (it != changed.constEnd())
        takeNetworkManagerConnectivity(it->toInt());
    else if (invalidated.contains(QLatin1String(ConnectivityProperty)))
        readNetworkManagerConnectivity();
}

void ConnectivityWatcher::takeNetworkManagerConnectivity(int connectivity)
{
    // Counted even when the value is a repeat, because it is still newer than the answer of a read
    // already under way.
    ++m_networkManagerVersion;
    if (connectivity == m_networkManagerConnectivity)
        return;
    // Stored before the signal, so that a receiver calling forgetNetworkManagerValue() from its
    // slot does not have its reset overwritten.
    m_networkManagerConnectivity = connectivity;
    emit connectivityChanged(connectivity);
}

void ConnectivityWatcher::readNetworkManagerConnectivity()
{
    // One read at a time: invalidations while it waits read once more after its answer.
    if (m_networkManagerReadPending) {
        m_networkManagerReadAgain = true;
        return;
    }
    m_networkManagerReadPending = true;
    // The read remembers the count it started at. If it starts at 5 and a signal then brings a
    // value, the count becomes 6 and the late answer, still holding 5, is dropped.
    const quint64 version = ++m_networkManagerVersion;
    QDBusMessage message = QDBusMessage::createMethodCall(NetworkManagerService, NetworkManagerPath,
                                                          PropertiesInterface, PropertiesGetMethod);
    message << NetworkManagerInterface << ConnectivityProperty;
    const QDBusPendingCall call = QDBusConnection::systemBus().asyncCall(message, ReadTimeoutMs);
    auto* watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, version] {
        watcher->deleteLater();
        // Must be cleared before the repeat below, which would otherwise see a read still pending,
        // only set the flag again and never send anything.
        m_networkManagerReadPending = false;
        const QDBusMessage reply = watcher->reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            // A failed read keeps the last known value and announces nothing.
            qCWarning(PVO_QR_ATUH) << "Read NetworkManager connectivity failed:" << reply.errorMessage();
        } else if (version == m_networkManagerVersion) {
            // Else a value that came meanwhile is newer than this answer.
            takeNetworkManagerConnectivity(
                reply.arguments().constFirst().value<QDBusVariant>().variant().toInt());
        }
        // Runs after failed and outdated answers too. Three invalidations during one read lead to
        // a single further read, which is enough since it starts after all of them.
        if (m_networkManagerReadAgain) {
            m_networkManagerReadAgain = false;
            readNetworkManagerConnectivity();
        }
    });
}

void ConnectivityWatcher::onPrepareForSleep(bool sleep)
{
    // logind sends true just before suspending and false after resuming.
    if (sleep)
        emit sleeping();
    else
        emit woke();
}
