// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QString>

namespace PvoBench {

// length random letters and digits: session states and recheck keys of the sizes the plugin sends.
QString randomText(int length);

} // namespace PvoBench
