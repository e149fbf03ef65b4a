#pragma once

#include <QObject>
#include <QPair>
#include <QVector>

class QTimer;

namespace PvoTest {

// Microseconds on one monotonic clock for the whole process, so that heartbeat ticks and a program's own
// events (the bench's log marks, for one) can be compared.
qint64 nowUs();
inline double toMs(qint64 us)
{
    return double(us) / 1000.0;
}

// What the GUI thread's heartbeat saw in a time window.
struct PauseSummary
{
    double largestMs = 0; // the largest gap between two ticks that overlaps the window
    double p99Ms = 0; // the 99th percentile of those gaps
    int gaps = 0;
    int over50Ms = 0; // gaps longer than 50 ms
};

// Measures how long the GUI thread goes without running its event loop: a 5 ms precise timer whose every
// tick is recorded. A gap between two ticks longer than the interval is time in which the thread did not
// return to its event loop; a call that blocks the thread shows as one long gap.
class GuiHeartbeat : public QObject
{
    Q_OBJECT

public:
    static constexpr int IntervalMs = 5;

    explicit GuiHeartbeat(QObject* parent = nullptr);
    ~GuiHeartbeat() override;

    // Starts (or restarts) measuring from now: the ticks before are dropped.
    void start();
    void stop();
    // The largest gap so far, in ms; a gap still open (the thread is inside a call now) counts too.
    qint64 largestGapMs() const;
    int ticks() const { return qMax(0, int(m_ticks.size()) - 1); }

    // Gaps that overlap [fromUs, toUs] (on nowUs()); a window inside one gap yields that gap.
    PauseSummary pauses(qint64 fromUs, qint64 toUs) const;
    // The same over several windows together.
    PauseSummary pauses(const QVector<QPair<qint64, qint64>>& windows) const;

    // The largest gap allowed while every outside party is healthy: 50 ms, four times that in a build with
    // the sanitizers, which slow every step down.
    static qint64 healthyBoundMs();

private:
    void tick();
    QVector<double> gapsIn(qint64 fromUs, qint64 toUs) const;
    static PauseSummary summarise(QVector<double> gaps);

    QTimer* m_timer = nullptr;
    QVector<qint64> m_ticks;
    qint64 m_largestGapUs = 0;
};

} // namespace PvoTest
