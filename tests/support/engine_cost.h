// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QtGlobal>

namespace PvoTest {

// What the web engine alone costs the GUI thread, without the plugin: the largest gaps of a heartbeat
// while a bare view does what the plugin's view does in the case measured. A healthy flow may pause the
// thread 50 ms beyond it (GuiHeartbeat::healthyBoundMs()). Measured in the same run as the flow, it
// carries the same load: a machine whose every core is busy stretches the engine's painting too.
struct EngineCost
{
    qint64 ownMs = -1;
    qint64 wallMs = -1;
};

// A bare view's first show (with the engine's start, when it is the process's first view).
EngineCost bareViewFirstShow();
// A bare view that loads the online QR page (from a development service of its own, so that the test's
// service counts no load of it), settles for settleMs after the load, then shows the page for showMs: the
// figure is of the last stretch only.
EngineCost bareViewShowingQrPage(int settleMs, int showMs);

} // namespace PvoTest
