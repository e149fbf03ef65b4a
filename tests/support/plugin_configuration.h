// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QString>

namespace PvoTest {

// Declares the plugin's configuration for both app ids under <root>/data, with the two addresses as
// defaults, makes an empty administrator root <root>/sysconf, and points PVO_CONFIG_DATA_DIR and
// PVO_CONFIG_SYSCONF_DIR of this process at them (before the plugin first reads its configuration).
// Returns an error text, empty on success.
QString usePluginConfiguration(const QString& root, const QString& qrcodeUrl, const QString& checkResultUrl);

} // namespace PvoTest
