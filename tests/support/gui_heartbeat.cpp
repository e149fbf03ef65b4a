// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "gui_heartbeat.h"

#include "thread_run_queue.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace PvoTest {

// Records the time and a run-queue sample at every timer tick and derives the pauses of the thread
// from neighbouring entries. start() lays down a baseline entry, tick() closes one gap and updates
// the running maxima, and the window queries later rebuild gaps from the stored entries. Ticks and
// samples are parallel lists: entry i of both belongs to the same tick, so they must grow and be
// cleared together. All times come from this one clock, which starts at its first use.
qint64 nowUs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.nsecsElapsed() / 1000;
}

GuiHeartbeat::GuiHeartbeat(QObject* parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(IntervalMs);
    connect(m_timer, &QTimer::timeout, this, &GuiHeartbeat::tick);
    // Room for 65536 ticks, about five and a half minutes at 5 ms, so that growing the lists
    // doesn't add work to the thread being measured.
    m_ticks.reserve(1 << 16);
    m_samples.reserve(1 << 16);
}

GuiHeartbeat::~GuiHeartbeat() = default;

qint64 GuiHeartbeat::healthyBoundMs()
{
#if defined(__SANITIZE_ADDRESS__)
    return 4 * 50;
#else
    return 50;
#endif
}

void GuiHeartbeat::start()
{
    // The timer ticks on this thread, so this is the thread whose waits count.
    m_runQueue = &ThreadRunQueue::current();
    m_ticks.clear();
    m_samples.clear();
    m_largestWallGapUs = 0;
    m_largestOwnGapUs = 0;
    m_ticks.append(nowUs());
    m_samples.append(m_runQueue->sample());
    m_timer->start();
}

void GuiHeartbeat::stop()
{
    if (!m_timer->isActive())
        return;
    // Closes the gap still open, since the getters stop counting it once the timer is inactive.
    tick();
    m_timer->stop();
}

QPair<qint64, qint64> GuiHeartbeat::openGapUs() const
{
    if (m_ticks.isEmpty())
        return { 0, 0 };
    const qint64 wall = nowUs() - m_ticks.constLast();
    return { wall, ownPart(wall, m_samples.constLast(), m_runQueue->sample()) };
}

qint64 GuiHeartbeat::largestOwnGapMs() const
{
    qint64 largest = m_largestOwnGapUs;
    if (m_timer->isActive())
        largest = std::max(largest, openGapUs().second);
    // Whole milliseconds, rounded down: 50999 us gives 50.
    return largest / 1000;
}

qint64 GuiHeartbeat::largestWallGapMs() const
{
    qint64 largest = m_largestWallGapUs;
    if (m_timer->isActive())
        largest = std::max(largest, openGapUs().first);
    return largest / 1000;
}

void GuiHeartbeat::tick()
{
    const QPair<qint64, qint64> gap = openGapUs();
    // Derived from the gap rather than from a second clock reading, so that the stored ticks
    // differ by exactly the gap that went into the maximum.
    const qint64 now = m_ticks.isEmpty() ? nowUs() : m_ticks.constLast() + gap.first;
    m_largestWallGapUs = std::max(m_largestWallGapUs, gap.first);
    m_largestOwnGapUs = std::max(m_largestOwnGapUs, gap.second);
    m_ticks.append(now);
    m_samples.append(m_runQueue->sample());
}

QVector<GuiHeartbeat::Gap> GuiHeartbeat::gapsIn(qint64 fromUs, qint64 toUs) const
{
    QVector<Gap> gaps;
    // The first tick after the window's start, and the gap that ends there.
    auto it = std::upper_bound(m_ticks.constBegin(), m_ticks.constEnd(), fromUs);
    // No gap is returned when the window starts before the first tick, or at or after the last
    // one.
    if (it == m_ticks.constBegin() || it == m_ticks.constEnd())
        return gaps;
    // With ticks at 10000 and 60000 us, a window from 12000 to 20000 finds the tick at 60000, adds
    // the 50 ms gap before it and stops.
    for (; it != m_ticks.constEnd(); ++it) {
        const int i = int(it - m_ticks.constBegin());
        const qint64 wall = *it - *(it - 1);
        gaps.append(Gap { toMs(wall), toMs(ownPart(wall, m_samples.at(i - 1), m_samples.at(i))) });
        if (*it >= toUs)
            break;
    }
    return gaps;
}

PauseSummary GuiHeartbeat::summarise(const QVector<Gap>& gaps)
{
    PauseSummary summary;
    summary.gaps = gaps.size();
    if (gaps.isEmpty())
        return summary;
    // largest, 99th percentile, count over 50 ms
    const auto figures = [](QVector<double> values, double* largest, double* p99, int* over50) {
        // The values are a copy, so sorting leaves the caller's list alone. A gap of exactly 50 ms
        // isn't counted as over 50.
        std::sort(values.begin(), values.end());
        *over50 = int(values.constEnd() - std::upper_bound(values.constBegin(), values.constEnd(), 50.0));
        *largest = values.constLast();
        // 150 gaps give ceil(148.5) - 1 = 148, the second largest; with 10 gaps the index is 9,
        // the largest itself.
        const int index = std::min(int(values.size()) - 1, int(std::ceil(0.99 * values.size())) - 1);
        *p99 = values.at(std::max(0, index));
    };
    QVector<double> wall;
    QVector<double> own;
    for (const Gap& gap : gaps) {
        wall.append(gap.wallMs);
        own.append(gap.ownMs);
    }
    // Wall and own figures are ranked separately, so the two largest values may come from
    // different gaps.
    figures(wall, &summary.largestMs, &summary.p99Ms, &summary.over50Ms);
    figures(own, &summary.ownLargestMs, &summary.ownP99Ms, &summary.ownOver50Ms);
    return summary;
}

PauseSummary GuiHeartbeat::pauses(qint64 fromUs, qint64 toUs) const
{
    return summarise(gapsIn(fromUs, toUs));
}

PauseSummary GuiHeartbeat::pauses(const QVector<QPair<qint64, qint64>>& windows) const
{
    QVector<Gap> gaps;
    // The gaps are pooled before ranking, because percentiles of single windows can't be combined.
    // A gap that touches two windows is counted for both.
    for (const auto& window : windows)
        gaps += gapsIn(window.first, window.second);
    return summarise(gaps);
}

} // namespace PvoTest
