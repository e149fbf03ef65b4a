#include "gui_heartbeat.h"

#include <QTimer>

#include <algorithm>

namespace PvoTest {

namespace {
constexpr int TickMs = 5;
} // namespace

GuiHeartbeat::GuiHeartbeat(QObject* parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(TickMs);
    connect(m_timer, &QTimer::timeout, this, &GuiHeartbeat::tick);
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
    m_largestGapMs = 0;
    m_ticks = 0;
    m_sinceTick.start();
    m_timer->start();
}

void GuiHeartbeat::stop()
{
    m_largestGapMs = largestGapMs();
    m_timer->stop();
}

qint64 GuiHeartbeat::largestGapMs() const
{
    if (!m_timer->isActive())
        return m_largestGapMs;
    return std::max(m_largestGapMs, m_sinceTick.elapsed());
}

void GuiHeartbeat::tick()
{
    m_largestGapMs = std::max(m_largestGapMs, m_sinceTick.elapsed());
    m_sinceTick.restart();
    ++m_ticks;
}

} // namespace PvoTest
