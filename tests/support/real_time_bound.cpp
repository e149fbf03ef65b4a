// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "real_time_bound.h"

#include <cstdio>

namespace PvoTest {

// Reads PVO_TEST_PERF once and keeps the answer, where unset, zero or non-numeric means no;
// figures go straight to stdout and are flushed at once.
bool judgesRealTime()
{
    static const bool judges = qEnvironmentVariableIntValue("PVO_TEST_PERF") != 0;
    return judges;
}

void logRealTimeFigure(const char* figure, qint64 valueMs, qint64 boundMs)
{
    std::printf("REAL-TIME: %s: %lld ms (bound %lld ms, judged in the perf run)\n", figure, valueMs, boundMs);
    std::fflush(stdout);
}

} // namespace PvoTest
