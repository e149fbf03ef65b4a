// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "stand_in_services.h"

namespace PvoTest {

// Brings up a private bus, then the mock services one after another, and takes them down in
// reverse with the bus last. A failed start leaves whatever already runs in place until stop() or
// the destructor clears it.
StandInServices::~StandInServices()
{
    stop();
}

bool StandInServices::start(const QList<MockService::Service>& services, const Parameters& parameters)
{
    if (!m_bus->isRunning() && !m_bus->start()) {
        m_errorString = QStringLiteral("private bus: ") + m_bus->errorString();
        return false;
    }
    for (MockService::Service kind : services) {
        // Stored before it is started, so that stop() also covers one that failed. A kind without
        // parameters gets an empty map.
        m_services.push_back(std::make_unique<MockService>(kind, parameters.value(kind)));
        if (!m_services.back()->start()) {
            m_errorString = QStringLiteral("D-Bus stand-in: ") + m_services.back()->errorString();
            return false;
        }
    }
    return true;
}

void StandInServices::stop()
{
    for (auto it = m_services.rbegin(); it != m_services.rend(); ++it)
        (*it)->stop();
    m_services.clear();
    m_bus->stop();
}

bool StandInServices::restart(MockService::Service kind, const QVariantMap& parameters)
{
    for (auto& mock : m_services) {
        if (mock->service() != kind)
            continue;
        // The old mock stops before its successor is built. The new one takes the same slot, which
        // preserves the stopping order, but pointers obtained earlier from service() dangle
        // afterwards.
        mock->stop();
        mock = std::make_unique<MockService>(kind, parameters);
        if (!mock->start()) {
            m_errorString = QStringLiteral("D-Bus stand-in: ") + mock->errorString();
            return false;
        }
        return true;
    }
    m_errorString = QStringLiteral("D-Bus stand-in not started: %1").arg(int(kind));
    return false;
}

MockService* StandInServices::service(MockService::Service kind) const
{
    for (const auto& mock : m_services) {
        if (mock->service() == kind)
            return mock.get();
    }
    return nullptr;
}

} // namespace PvoTest
