/*
 * Measures how long the GUI thread stays away from its event loop. Between start() and stop() a
 * timer appends the time of each tick to one list, and pauses() later cuts the gaps that overlap a
 * window out of it and reduces them to a summary. The list has to be in ascending order for the
 * binary search, which holds because its times come from one monotonic clock.
 */
#include "heartbeat.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace PvoBench {

qint64 nowUs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.nsecsElapsed() / 1000;
}

Heartbeat::Heartbeat(QObject* parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(IntervalMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_ticks.append(nowUs());
    });
    m_ticks.reserve(1 << 16);
}

void Heartbeat::start()
{
    m_ticks.append(nowUs());
    m_timer->start();
}

void Heartbeat::stop()
{
    m_timer->stop();
    // Closes the last gap: a block that lasts until stop() would otherwise end at no tick and go
    // uncounted.
    m_ticks.append(nowUs());
}

QVector<double> Heartbeat::gapsIn(qint64 fromUs, qint64 toUs) const
{
    QVector<double> gaps;
    // The first tick after the window's start, and the gap that ends there.
    auto it = std::upper_bound(m_ticks.constBegin(), m_ticks.constEnd(), fromUs);
    if (it == m_ticks.constBegin() || it == m_ticks.constEnd())
        return gaps;
    for (; it != m_ticks.constEnd(); ++it) {
        gaps.append(double(*it - *(it - 1)) / 1000.0);
        // With ticks at 0, 5 and 62 ms, a window from 10 to 20 ms starts at tick 62, yields the
        // gap of 57 ms and ends here.
        if (*it >= toUs)
            break;
    }
    return gaps;
}

PauseSummary Heartbeat::summarise(QVector<double> gaps)
{
    PauseSummary summary;
    summary.gaps = gaps.size();
    if (gaps.isEmpty())
        return summary;
    std::sort(gaps.begin(), gaps.end());
    summary.over50Ms = int(gaps.constEnd() - std::upper_bound(gaps.constBegin(), gaps.constEnd(), 50.0));
    summary.largestMs = gaps.constLast();
    // Nearest rank, counted from 0: 150 gaps give ceil(148.5) - 1 = 148, the second largest.
    const int index = std::min(int(gaps.size()) - 1, int(std::ceil(0.99 * gaps.size())) - 1);
    summary.p99Ms = gaps.at(std::max(0, index));
    return summary;
}

PauseSummary Heartbeat::pauses(qint64 fromUs, qint64 toUs) const
{
    return summarise(gapsIn(fromUs, toUs));
}

PauseSummary Heartbeat::pauses(const QVector<QPair<qint64, qint64>>& windows) const
{
    QVector<double> gaps;
    for (const auto& window : windows)
        gaps += gapsIn(window.first, window.second);
    return summarise(gaps);
}

} // namespace PvoBench
