// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QObject>
#include <QPair>
#include <QVector>

#include "thread_run_queue.h"

class QTimer;

namespace PvoTest {

// Microseconds on one monotonic clock for the whole process, so that heartbeat ticks and a program's own
// events (the bench's log marks, for one) can be compared.
qint64 nowUs();
inline double toMs(qint64 us)
{
    return double(us) / 1000.0;
}

// What the GUI thread's heartbeat saw in a time window, as wall-clock gaps and as the thread's own gaps
// (see GuiHeartbeat).
struct PauseSummary
{
    double largestMs = 0; // the largest wall-clock gap between two ticks that overlaps the window
    double p99Ms = 0; // the 99th percentile of those gaps
    int gaps = 0;
    int over50Ms = 0; // gaps longer than 50 ms
    double ownLargestMs = 0; // the same figures of the thread's own gaps
    double ownP99Ms = 0;
    int ownOver50Ms = 0;
};

// Measures how long the GUI thread goes without running its event loop: a 5 ms precise timer whose every
// tick is recorded. A gap between two ticks longer than the interval is time in which the thread did not
// return to its event loop; a call that blocks the thread shows as one long gap.
// A gap's own length leaves out the time in it that the thread was ready to run but waited for a CPU held
// by someone else (its run-queue wait), and in a gap without a blocking call the host's steal time (see
// ThreadRunQueue): what a loaded machine adds, not what the code on the thread does. Blocking calls and
// the thread's own work count in full. Where the kernel does not report the wait, the own gap is the
// wall-clock gap.
class GuiHeartbeat : public QObject
{
    Q_OBJECT

public:
    static constexpr int IntervalMs = 5;

    explicit GuiHeartbeat(QObject* parent = nullptr);
    ~GuiHeartbeat() override;

    // Starts (or restarts) measuring from now: the ticks before are dropped. Called on the thread measured.
    void start();
    void stop();
    // The largest own gap so far, in ms; a gap still open (the thread is inside a call now) counts too.
    // What assertions judge.
    qint64 largestOwnGapMs() const;
    // The largest wall-clock gap so far, in ms, the same way; for logs beside the own figure.
    qint64 largestWallGapMs() const;
    int ticks() const { return qMax(0, int(m_ticks.size()) - 1); }

    // Gaps that overlap [fromUs, toUs] (on nowUs()); a window inside one gap yields that gap.
    PauseSummary pauses(qint64 fromUs, qint64 toUs) const;
    // The same over several windows together.
    PauseSummary pauses(const QVector<QPair<qint64, qint64>>& windows) const;

    // The largest gap allowed while every outside party is healthy: 50 ms, four times that in a build with
    // the sanitizers, which slow every step down.
    static qint64 healthyBoundMs();

private:
    struct Gap
    {
        double wallMs = 0;
        double ownMs = 0;
    };

    void tick();
    // The gap from the last tick to now: wall and own, in us.
    QPair<qint64, qint64> openGapUs() const;
    QVector<Gap> gapsIn(qint64 fromUs, qint64 toUs) const;
    static PauseSummary summarise(const QVector<Gap>& gaps);

    QTimer* m_timer = nullptr;
    const ThreadRunQueue* m_runQueue = nullptr;
    QVector<qint64> m_ticks;
    QVector<ThreadRunQueue::Sample> m_samples; // the thread's figures at each tick
    qint64 m_largestWallGapUs = 0;
    qint64 m_largestOwnGapUs = 0;
};

} // namespace PvoTest
