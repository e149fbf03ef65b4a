// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include "mock_service.h"
#include "private_system_bus.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <vector>

namespace PvoTest {

// A private system bus with stand-ins for some of the desktop's services, started in the order given and
// stopped in reverse, then the bus.
class StandInServices
{
public:
    using Parameters = QMap<MockService::Service, QVariantMap>;

    StandInServices() = default;
    ~StandInServices();
    StandInServices(const StandInServices&) = delete;
    StandInServices& operator=(const StandInServices&) = delete;

    // false with errorString() when the bus or a stand-in does not come up.
    bool start(const QList<MockService::Service>& services, const Parameters& parameters = {});
    void stop();
    // Stops a started stand-in and starts it anew with other parameters; false with errorString().
    bool restart(MockService::Service service, const QVariantMap& parameters);

    PrivateSystemBus* bus() const { return m_bus.get(); }
    // Null for a service that was not started.
    MockService* service(MockService::Service service) const;
    MockService* accounts() const { return service(MockService::Accounts); }
    MockService* syncHelper() const { return service(MockService::SyncHelper); }
    MockService* systemNetwork() const { return service(MockService::SystemNetwork); }
    MockService* networkManager() const { return service(MockService::NetworkManager); }
    MockService* logind() const { return service(MockService::Logind); }
    QString errorString() const { return m_errorString; }

private:
    std::unique_ptr<PrivateSystemBus> m_bus = std::make_unique<PrivateSystemBus>();
    std::vector<std::unique_ptr<MockService>> m_services;
    QString m_errorString;
};

} // namespace PvoTest
