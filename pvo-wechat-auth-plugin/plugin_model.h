// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include "zsingleton.h"

#include <QString>

#include <sys/types.h>

// Where the plugin runs and for whom: process-wide, read and written directly.
class PluginModel : public Zek::Core::ZSingleton<PluginModel>
{
public:
    enum AppType {
        Greeter = 1,
        Lock = 2,
    };

    PluginModel();
    ~PluginModel() override;

    QString getZConfigAppId() const;

    QString currentUser;
    uid_t uid;
    int appType = Lock;
};
