// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QString>

namespace PvoTest {

// The plugin's answers to the shell's messages, as the text the shell receives (the JSON library's
// indented form, keys in order).

inline QString emptyAnswer()
{
    return QStringLiteral("{\n}\n");
}

inline QString getConfigsAnswer()
{
    return QStringLiteral("{\n"
                          "    \"Code\": 0,\n"
                          "    \"Data\": {\n"
                          "        \"ShowAvatar\": true,\n"
                          "        \"ShowLockButton\": false,\n"
                          "        \"ShowSwitchButton\": true,\n"
                          "        \"ShowUserName\": true\n"
                          "    }\n"
                          "}\n");
}

} // namespace PvoTest
