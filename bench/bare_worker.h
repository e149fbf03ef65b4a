// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include "bench_worker.h"

#include <QVector>

#include <memory>

class QWebEngineView;

namespace PvoTest {
class OnlineLoginService;
} // namespace PvoTest

namespace PvoBench {

class BareView;

// The same page in a bare QWebEngineView (BareView), beside the same development service.
class BareWorker : public BenchWorker
{
    Q_OBJECT

public:
    explicit BareWorker(QObject* parent = nullptr);
    ~BareWorker() override;

protected:
    bool setUp() override;
    bool construct() override;
    QWidget* content() override;
    QLabel* qrLabel() override;
    void startFirstLoad() override;
    void beginCycle() override;
    void cycleMeasured(qint64 startUs, qint64 shownUs) override;
    bool scanOnce() override;
    void addFigures(QJsonObject& result) override;

private:
    void loadNewSession();

    std::unique_ptr<PvoTest::OnlineLoginService> m_service;
    QWebEngineView* m_view = nullptr;
    BareView* m_bare = nullptr;
    QVector<QPair<qint64, qint64>> m_reloads;
};

} // namespace PvoBench
