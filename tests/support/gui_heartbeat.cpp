#include "gui_heartbeat.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace PvoTest {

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
    m_ticks.reserve(1 << 16);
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
    m_ticks.clear();
    m_largestGapUs = 0;
    m_ticks.append(nowUs());
    m_timer->start();
}

void GuiHeartbeat::stop()
{
    if (!m_timer->isActive())
        return;
    tick();
    m_timer->stop();
}

qint64 GuiHeartbeat::largestGapMs() const
{
    qint64 largest = m_largestGapUs;
    if (m_timer->isActive() && !m_ticks.isEmpty())
        largest = std::max(largest, nowUs() - m_ticks.constLast());
    return largest / 1000;
}

void GuiHeartbeat::tick()
{
    const qint64 now = nowUs();
    if (!m_ticks.isEmpty())
        m_largestGapUs = std::max(m_largestGapUs, now - m_ticks.constLast());
    m_ticks.append(now);
}

QVector<double> GuiHeartbeat::gapsIn(qint64 fromUs, qint64 toUs) const
{
    QVector<double> gaps;
    // The first tick after the window's start, and the gap that ends there.
    auto it = std::upper_bound(m_ticks.constBegin(), m_ticks.constEnd(), fromUs);
    if (it == m_ticks.constBegin() || it == m_ticks.constEnd())
        return gaps;
    for (; it != m_ticks.constEnd(); ++it) {
        gaps.append(toMs(*it - *(it - 1)));
        if (*it >= toUs)
            break;
    }
    return gaps;
}

PauseSummary GuiHeartbeat::summarise(QVector<double> gaps)
{
    PauseSummary summary;
    summary.gaps = gaps.size();
    if (gaps.isEmpty())
        return summary;
    std::sort(gaps.begin(), gaps.end());
    summary.over50Ms = int(gaps.constEnd() - std::upper_bound(gaps.constBegin(), gaps.constEnd(), 50.0));
    summary.largestMs = gaps.constLast();
    const int index = std::min(int(gaps.size()) - 1, int(std::ceil(0.99 * gaps.size())) - 1);
    summary.p99Ms = gaps.at(std::max(0, index));
    return summary;
}

PauseSummary GuiHeartbeat::pauses(qint64 fromUs, qint64 toUs) const
{
    return summarise(gapsIn(fromUs, toUs));
}

PauseSummary GuiHeartbeat::pauses(const QVector<QPair<qint64, qint64>>& windows) const
{
    QVector<double> gaps;
    for (const auto& window : windows)
        gaps += gapsIn(window.first, window.second);
    return summarise(gaps);
}

} // namespace PvoTest
