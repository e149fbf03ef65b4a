#include "connectivity_watcher.h"

#include "desktop_services.h"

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
// NetworkManager before 1.32 sends its own signal and the standard one for one change, back to back.
constexpr int SameChangeMs = 1000;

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
    bus.connect(NetworkManagerService, NetworkManagerPath, NetworkManagerInterface,
                NetworkManagerPropertiesChanged, this, SLOT(takeNetworkManagerProperties(QVariantMap)));
    bus.connect(NetworkManagerService, NetworkManagerPath, PropertiesInterface,
                QStringLiteral("PropertiesChanged"), this,
                SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    bus.connect(LogindService, LogindPath, LogindManagerInterface, LogindPrepareForSleep, this,
                SLOT(onPrepareForSleep(bool)));
}

void ConnectivityWatcher::readConnectivity(const std::function<void(bool, int)>& done)
{
    QDBusMessage message = QDBusMessage::createMethodCall(SystemNetworkService, SystemNetworkPath,
                                                          PropertiesInterface, QStringLiteral("Get"));
    message << SystemNetworkInterface << ConnectivityProperty;
    const QDBusPendingCall call = QDBusConnection::systemBus().asyncCall(message, ReadTimeoutMs);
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
        announce(it->toInt(), Source::NetworkManagerSignal);
}

void ConnectivityWatcher::onPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                              const QStringList& invalidated)
{
    if (interface != NetworkManagerInterface)
        return;
    const auto it = changed.constFind(QLatin1String(ConnectivityProperty));
    if (it != changed.constEnd()) {
        announce(it->toInt(), Source::PropertiesSignal);
        return;
    }
    // Changed without its value: read afresh.
    if (invalidated.contains(QLatin1String(ConnectivityProperty)))
        readNetworkManagerConnectivity();
}

void ConnectivityWatcher::readNetworkManagerConnectivity()
{
    QDBusMessage message = QDBusMessage::createMethodCall(NetworkManagerService, NetworkManagerPath,
                                                          PropertiesInterface, QStringLiteral("Get"));
    message << NetworkManagerInterface << ConnectivityProperty;
    const QDBusPendingCall call = QDBusConnection::systemBus().asyncCall(message, ReadTimeoutMs);
    auto* watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        if (reply.type() == QDBusMessage::ErrorMessage || reply.arguments().isEmpty())
            return;
        announce(reply.arguments().constFirst().value<QDBusVariant>().variant().toInt(),
                 Source::PropertiesSignal);
    });
}

void ConnectivityWatcher::announce(int connectivity, Source source)
{
    // The other signal's copy of the change just announced.
    if (connectivity == m_lastValue && source != m_lastSource && m_lastAnnounced.isValid()
        && m_lastAnnounced.elapsed() < SameChangeMs) {
        m_lastAnnounced.invalidate();
        return;
    }
    m_lastValue = connectivity;
    m_lastSource = source;
    m_lastAnnounced.start();
    emit connectivityChanged(connectivity);
}

void ConnectivityWatcher::onPrepareForSleep(bool sleep)
{
    if (sleep)
        emit sleeping();
    else
        emit woke();
}
