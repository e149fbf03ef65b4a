// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include "bench_worker.h"

#include <QJsonArray>
#include <QVector>

#include <memory>

namespace PvoTest {
class LoginFlowHost;
} // namespace PvoTest

namespace PvoBench {

class LogMarks;

// The plugin as the shell has it: loaded through QPluginLoader, driven through its interface, beside
// the D-Bus stand-ins and the development online-login service (tests/support's LoginFlowHost). The
// phases of a flow are told apart by the plugin's own log lines.
class PluginWorker : public BenchWorker
{
    Q_OBJECT

public:
    explicit PluginWorker(QObject* parent = nullptr);
    ~PluginWorker() override;

protected:
    bool setUp() override;
    bool construct() override;
    QWidget* content() override;
    QLabel* qrLabel() override;
    void beginCycle() override;
    void cycleMeasured(qint64 startUs, qint64 shownUs) override;
    bool scanOnce() override;
    bool measureChecks(int count, QJsonObject& result) override;
    void addFigures(QJsonObject& result) override;

private:
    bool barePost(double* ms);

    std::unique_ptr<PvoTest::LoginFlowHost> m_host;
    std::unique_ptr<LogMarks> m_marks;
    using Windows = QVector<QPair<qint64, qint64>>;
    Windows m_lookup;
    Windows m_load;
    Windows m_snapshot;
    Windows m_check;
    Windows m_callback;
    int m_keyLength = 0;
};

} // namespace PvoBench
