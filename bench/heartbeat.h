#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QVector>

class QTimer;

namespace PvoBench {

// Microseconds on one monotonic clock for the whole process, so that heartbeat ticks, log marks and
// the bench's own events can be compared.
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

// A 5 ms precise timer on the GUI thread. Every tick is recorded; a gap between two ticks longer than
// the interval is time in which the thread did not return to its event loop.
class Heartbeat : public QObject
{
    Q_OBJECT

public:
    static constexpr int IntervalMs = 5;

    explicit Heartbeat(QObject* parent = nullptr);

    void start();
    void stop();

    // Gaps that overlap [fromUs, toUs]; a window inside one gap yields that gap.
    PauseSummary pauses(qint64 fromUs, qint64 toUs) const;
    // The same over several windows together.
    PauseSummary pauses(const QVector<QPair<qint64, qint64>>& windows) const;

private:
    QVector<double> gapsIn(qint64 fromUs, qint64 toUs) const;
    static PauseSummary summarise(QVector<double> gaps);

    QTimer* m_timer = nullptr;
    QVector<qint64> m_ticks;
};

} // namespace PvoBench
