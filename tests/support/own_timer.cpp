// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "own_timer.h"

#include "gui_heartbeat.h"
#include "thread_run_queue.h"

namespace PvoTest {

// The run queue is picked once, at construction; restart() renews the two starting values but
// keeps it.
OwnTimer::OwnTimer()
    : m_runQueue(&ThreadRunQueue::current())
{
    restart();
}

void OwnTimer::restart()
{
    m_startUs = nowUs();
    m_start = m_runQueue->sample();
}

qint64 OwnTimer::wallUs() const
{
    return nowUs() - m_startUs;
}

qint64 OwnTimer::ownUs() const
{
    // The wall time is read before the second sample is taken.
    const qint64 wall = wallUs();
    return ownPart(wall, m_start, m_runQueue->sample());
}

} // namespace PvoTest
