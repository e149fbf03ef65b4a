// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include "auth_callback_data.h"
#include "base_module_interface.h"

#include <QtPlugin>

namespace pvo {
namespace module_v2 {

// The shell's login-module interface. The operations are appended to the
// vtable of BaseModuleInterface in this order.
class LoginModuleInterfaceV2 : public pvo::module::BaseModuleInterface
{
public:
    ModuleType type() const override { return LoginType; }

    virtual QString icon() const = 0;
    virtual void setAuthCallback(AuthCallbackFun callback) = 0;
    virtual void reset() = 0;
    virtual void setMessageCallback(MessageCallbackFun callback) = 0;
    virtual void setAppData(void* appData) = 0;
    virtual QString message(const QString& message) = 0;
};

} // namespace module_v2
} // namespace pvo

#define LoginModuleInterfaceV2_iid "com.orvane.kal.shell.Modules_v2.Login"

// Declared under its short name, so that an interface cast by the IID or by the
// name "LoginModuleInterfaceV2" finds it.
using LoginModuleInterfaceV2 = pvo::module_v2::LoginModuleInterfaceV2;
Q_DECLARE_INTERFACE(LoginModuleInterfaceV2, LoginModuleInterfaceV2_iid)
