#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <functional>

// Follows the machine's network connectivity and its sleep: NetworkManager's change signals (its own
// "PropertiesChanged" of NetworkManager before 1.32, the standard properties signal since; one change is
// announced once whichever of the two, or both, carry it), logind's "PrepareForSleep", and on request a
// read of the system network service's "Connectivity" that never blocks the GUI thread.
class ConnectivityWatcher : public QObject
{
    Q_OBJECT

public:
    explicit ConnectivityWatcher(QObject* parent = nullptr);

    // Reads the system network service's "Connectivity": done(valid, value) runs once the answer is there,
    // at the latest after a second; valid is false when the service is absent or does not answer.
    void readConnectivity(const std::function<void(bool valid, int connectivity)>& done);

public slots:
    // A map of NetworkManager's changed properties, as its own "PropertiesChanged" carries it.
    void takeNetworkManagerProperties(const QVariantMap& properties);

signals:
    // NetworkManager announced a connectivity (NetworkManager's numbering, 4: full).
    void connectivityChanged(int connectivity);
    void sleeping();
    void woke();

private slots:
    void onPropertiesChanged(const QString& interface, const QVariantMap& changed,
                             const QStringList& invalidated);
    void onPrepareForSleep(bool sleep);

private:
    enum class Source { NetworkManagerSignal, PropertiesSignal };
    void announce(int connectivity, Source source);
    void readNetworkManagerConnectivity();

    // The last announced value and the signal that carried it: NetworkManager before 1.32 sends both
    // signals for one change, back to back.
    int m_lastValue = -1;
    Source m_lastSource = Source::NetworkManagerSignal;
    QElapsedTimer m_lastAnnounced;
};
