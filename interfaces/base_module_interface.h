// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QString>

class QWidget;

namespace pvo {
namespace module {

// The shell calls every module through this vtable: the order of the virtual
// operations below (and of those added by the derived interfaces) is binary
// contract and must never change.
class BaseModuleInterface
{
public:
    enum ModuleType {
        LoginType = 0,
        TrayType = 1,
    };

    enum LoadType {
        LoadNow = 0,
        LoadLater = 1,
    };

    virtual ~BaseModuleInterface() = default;

    virtual void init() = 0;
    virtual QString key() const = 0;
    virtual QWidget* content() = 0;
    virtual ModuleType type() const = 0;
    virtual LoadType loadPluginType() const { return LoadNow; }
};

} // namespace module
} // namespace pvo
