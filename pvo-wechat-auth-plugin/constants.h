// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QLatin1String>

// Names shared by the whole plugin: configuration app ids, name and keys, and
// the alphabet of the session state.
namespace PvoConstants {

constexpr QLatin1String LockAppId("org.orvane.kal.lock");
constexpr QLatin1String GreeterAppId("org.orvane.kal.lightdm-orvane-greeter");
constexpr QLatin1String ConfigName("org.orvane.kal.pvo-qrcode-auth-plugin");
constexpr QLatin1String QrcodeUrlKey("qrcodeUrl");
constexpr QLatin1String CheckResultUrlKey("checkResultUrl");

// Built-in addresses, formed at build time from the online-login service's base URL.
constexpr QLatin1String DefaultQrcodeUrl(PVO_DEFAULT_QRCODE_URL);
constexpr QLatin1String DefaultCheckResultUrl(PVO_DEFAULT_CHECK_RESULT_URL);

constexpr QLatin1String
    SessionStateAlphabet("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");

} // namespace PvoConstants
