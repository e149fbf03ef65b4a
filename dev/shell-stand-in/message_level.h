// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QtGlobal>

// The name of a Qt message level as the development logs write it ("debug", "info", "warning",
// "critical", "fatal").
const char* messageLevelName(QtMsgType type);
