// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "plugin_model.h"

#include "constants.h"

#include <unistd.h>

// Records the real user id at construction; for the configuration id, an appType other than Lock
// counts as greeter.
PluginModel::PluginModel()
    : uid(getuid())
{
}

PluginModel::~PluginModel() = default;

QString PluginModel::getZConfigAppId() const
{
    return appType == Lock ? QString(PvoConstants::LockAppId) : QString(PvoConstants::GreeterAppId);
}
