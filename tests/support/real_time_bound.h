// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QtGlobal>
#include <QtTest>

namespace PvoTest {

// Whether this run judges real-time figures (GUI pauses, time windows under a second): the programs'
// runs that CTest labels "perf" set PVO_TEST_PERF and run one at a time, after the functional suite. A
// functional run, which may share the machine with anything, only logs the figures.
bool judgesRealTime();
// Prints a figure that this run does not judge to the test output, past the message handlers, so that
// tests which read the log see no line of it.
void logRealTimeFigure(const char* figure, qint64 valueMs, qint64 boundMs);

// What a functional test allows a loaded machine (every core busy) to add to a time the plugin keeps:
// it checks the time's lower bound as it stands and its upper bound plus this; the perf run checks the
// upper bound itself.
constexpr int LoadAllowanceMs = 15000;

} // namespace PvoTest

// Requires figure < bound (both in ms) in a perf run; logs both otherwise.
#define PVO_REAL_TIME_LESS(figure, bound)                                                                    \
    do {                                                                                                     \
        const qint64 pvoFigure = (figure);                                                                   \
        const qint64 pvoBound = (bound);                                                                     \
        if (PvoTest::judgesRealTime()) {                                                                     \
            QVERIFY2(pvoFigure < pvoBound,                                                                   \
                     qPrintable(QStringLiteral("%1: %2 ms, bound %3 ms")                                     \
                                    .arg(QLatin1String(#figure))                                             \
                                    .arg(pvoFigure)                                                          \
                                    .arg(pvoBound)));                                                        \
        } else {                                                                                             \
            PvoTest::logRealTimeFigure(#figure, pvoFigure, pvoBound);                                        \
        }                                                                                                    \
    } while (false)
