// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

namespace Zek {
namespace Core {

// Process-wide single instance of T: created on first use (thread-safe static
// initialisation) and destroyed at process exit.
template<class T> class ZSingleton
{
public:
    static T& ref()
    {
        static T instance;
        return instance;
    }

    ZSingleton(const ZSingleton&) = delete;
    ZSingleton& operator=(const ZSingleton&) = delete;

protected:
    ZSingleton() = default;
    virtual ~ZSingleton() = default;
};

} // namespace Core
} // namespace Zek
