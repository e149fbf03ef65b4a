// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QString>

#include <cstdint>

namespace pvo {
namespace module_v2 {

// Handed to the shell's authentication callback; the shell reads it by this
// layout, so the fields keep their order and types.
struct AuthCallbackData
{
    std::int32_t result = 0; // 1: the account has been authenticated
    QString account;
    QString reserved1;
    QString reserved2;
    QString reserved3;
};

using AuthCallbackFun = void (*)(const AuthCallbackData* data, void* appData);
using MessageCallbackFun = QString (*)(const QString& message, void* appData);

} // namespace module_v2
} // namespace pvo
