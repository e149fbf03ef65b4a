// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

namespace QR_AUTH {

// What the login view tells the user; carried as a plain int, and values
// outside the enumeration are tolerated everywhere (hence the fixed
// underlying type: every int is a valid value of it).
enum HintType : int {
    HT_NONE = 0,
    HT_AUTH_SUCCESS = 1,
    HT_GETTING_QRCODE = 2,
    HT_SCAN_QRCODE = 3,
    HT_RESERVED = 4,
    HT_NETWORK_FAILURE = 5,
    HT_SERVER_ABNORMAL = 6,
    HT_QRCODE_FAILED = 7,
    HT_YRAID_UNBOUND_LOCAL = 8,
    HT_YRAID_UNBOUND_WECHAT = 9,
    HT_WECHAT_MISMATCH = 10,
    HT_VERIFY_FAILED = 11,
};

} // namespace QR_AUTH
