// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include "gui_heartbeat.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

class QLabel;
class QWidget;

namespace PvoBench {

// The heartbeat and clock of the tests, so that the bench measures pauses as they do.
using PvoTest::nowUs;
using PvoTest::PauseSummary;
using PvoTest::toMs;

class QrWatch;

// One measured process: the plugin in a shell, or a bare web view. Both run the same sequence, so
// that only what they show differs: construction (timed), the first show until the QR code is on
// screen, the memory after the engine has settled, warm load cycles, checks, and the memory growth
// over refresh cycles and over scans. Prints one JSON object on stdout.
class BenchWorker : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        int warm = 5; // warm load cycles timed after the first show
        int checks = 0; // scans (the plugin: alternating with bare POSTs)
        int cycles = 0; // refresh cycles for the memory growth, 0: not measured
        int scans = 0; // scans for the memory growth, 0: not measured
    };

    explicit BenchWorker(QObject* parent = nullptr);
    ~BenchWorker() override;

    int run(const Options& options);

protected:
    // Everything the shell has before it initialises its login method; not timed.
    virtual bool setUp() = 0;
    // The timed construction: init() or a bare QWebEngineView.
    virtual bool construct() = 0;
    virtual QWidget* content() = 0;
    virtual QLabel* qrLabel() = 0;
    // After the window is shown for the first time.
    virtual void startFirstLoad() { }
    // A new load cycle, as the shell (hide and show) or a reload makes one.
    virtual void beginCycle() = 0;
    virtual void cycleMeasured(qint64 startUs, qint64 shownUs) = 0;
    // One confirmed scan (or bare call) on the page shown, until its end; false on time-out.
    virtual bool scanOnce() = 0;
    // The check measurement (the plugin only); adds its figures to result.
    virtual bool measureChecks(int count, QJsonObject& result);
    virtual void addFigures(QJsonObject& result) = 0;

    bool fail(const QString& message);
    // Runs the event loop for ms, deferred deletions included.
    static void settle(int ms);
    static QJsonObject pausesJson(const PauseSummary& pauses);

    PvoTest::GuiHeartbeat m_heartbeat;
    QString m_error;

private:
    bool loadCycle(QrWatch& watch, double* ms);
    QJsonObject memoryJson() const;
    QJsonObject settledMemory() const;

    QWidget* m_window = nullptr;
};

} // namespace PvoBench
