// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QLatin1String>
#include <QString>

#include <sys/types.h>

// The desktop's system D-Bus services that the plugin reads: their names, paths, interfaces and the
// members it uses. Fixed by the services, not by this plugin.
namespace DesktopServices {

// The bus's own: the standard properties interface with its read and its change signal (signature
// "sa{sv}as": interface, changed values, names of invalidated properties), and the error of a name that
// no service holds.
constexpr QLatin1String PropertiesInterface("org.freedesktop.DBus.Properties");
constexpr QLatin1String PropertiesGetMethod("Get");
constexpr QLatin1String PropertiesChangedSignal("PropertiesChanged");
constexpr QLatin1String NameHasNoOwnerError("org.freedesktop.DBus.Error.NameHasNoOwner");

// The accounts service: one object per user.
constexpr QLatin1String AccountsService("com.orvane.daemon.Accounts");
constexpr QLatin1String AccountsUserInterface("com.orvane.daemon.Accounts.User");
constexpr char AccountsUuidProperty[] = "UUID";
constexpr char AccountsLocaleProperty[] = "Locale";
constexpr char AccountsWechatAuthEnabledProperty[] = "WechatAuthEnabled";

inline QString accountsUserPath(uid_t uid)
{
    return QStringLiteral("/com/orvane/daemon/Accounts/User") + QString::number(uid);
}

// The cloud-sync helper, which holds the machine's YRA ID and answers the binding id.
constexpr QLatin1String SyncHelperService("com.orvane.sync.Helper");
constexpr QLatin1String SyncHelperPath("/com/orvane/sync/Helper");
constexpr QLatin1String SyncHelperInterface("com.orvane.sync.Helper");
constexpr QLatin1String SyncHelperYraidMethod("YRAID");
constexpr QLatin1String SyncHelperBindCheckMethod("LocalBindCheck");

// The desktop's network service and its connectivity (4: full).
constexpr QLatin1String SystemNetworkService("org.orvane.service.SystemNetwork");
constexpr QLatin1String SystemNetworkPath("/org/orvane/service/SystemNetwork");
constexpr QLatin1String SystemNetworkInterface("org.orvane.service.SystemNetwork");
constexpr char ConnectivityProperty[] = "Connectivity";

// NetworkManager, whose "Connectivity" (u, same numbering) changes come as the standard
// PropertiesChanged of its manager object. Before 1.32 it also sent its own "PropertiesChanged" (a{sv})
// on its interface, for the same change; 1.32 removed that signal (Debian 12 ships 1.42).
constexpr QLatin1String NetworkManagerService("org.freedesktop.NetworkManager");
constexpr QLatin1String NetworkManagerPath("/org/freedesktop/NetworkManager");
constexpr QLatin1String NetworkManagerInterface("org.freedesktop.NetworkManager");
constexpr QLatin1String NetworkManagerPropertiesChanged("PropertiesChanged");

// logind, whose "PrepareForSleep" tells of suspend and resume.
constexpr QLatin1String LogindService("org.freedesktop.login1");
constexpr QLatin1String LogindPath("/org/freedesktop/login1");
constexpr QLatin1String LogindManagerInterface("org.freedesktop.login1.Manager");
constexpr QLatin1String LogindPrepareForSleep("PrepareForSleep");

} // namespace DesktopServices
