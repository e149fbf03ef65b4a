// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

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

    // NetworkManager's next value counts whatever it said before: after sleep, the connectivity was
    // forced down.
    void forgetNetworkManagerValue() { m_networkManagerConnectivity = -1; }

public slots:
    // A map of NetworkManager's changed properties, as its own "PropertiesChanged" carries it.
    void takeNetworkManagerProperties(const QVariantMap& properties);
    // The standard "PropertiesChanged" of NetworkManager's manager object.
    void takePropertiesChanged(const QString& interface, const QVariantMap& changed,
                               const QStringList& invalidated);

signals:
    // NetworkManager announced a connectivity (NetworkManager's numbering, 4: full).
    void connectivityChanged(int connectivity);
    void sleeping();
    void woke();

private slots:
    void onPrepareForSleep(bool sleep);

private:
    // A value from NetworkManager, by either of its signals or a read: announced only when it differs
    // from the last one NetworkManager gave, so that a change sent by both signals is announced once.
    void takeNetworkManagerConnectivity(int connectivity);
    void readNetworkManagerConnectivity();

    // The last value NetworkManager gave (-1: none since the start or the last forgetting), and a count
    // of its values that outdates a read of the property begun before them.
    int m_networkManagerConnectivity = -1;
    quint64 m_networkManagerVersion = 0;
    bool m_networkManagerReadPending = false;
    bool m_networkManagerReadAgain = false;
};
