// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include "thread_run_queue.h"

#include <QtGlobal>

namespace PvoTest {

// Times a stretch of the calling thread twice: on the wall clock, and as its own time, the wall time less
// what the thread spent waiting for a CPU that other processes held (and the host's steal time, see
// ThreadRunQueue). A blocking call and the thread's own work count in full in both.
class OwnTimer
{
public:
    // What one call cost the thread, in ms.
    struct Cost
    {
        qint64 wallMs = 0;
        qint64 ownMs = 0;
    };

    // Starts now, on the calling thread.
    OwnTimer();
    void restart();
    qint64 wallUs() const;
    qint64 ownUs() const;
    Cost cost() const { return Cost { wallUs() / 1000, ownUs() / 1000 }; }

    template<typename Call> static Cost time(Call&& call)
    {
        const OwnTimer timer;
        call();
        return timer.cost();
    }

private:
    const ThreadRunQueue* m_runQueue = nullptr;
    qint64 m_startUs = 0;
    ThreadRunQueue::Sample m_start;
};

} // namespace PvoTest
