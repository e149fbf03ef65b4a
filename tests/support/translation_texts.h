// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QStringList>

namespace PvoTest {

// The languages the plugin ships a translation for, as the locale names of its translation files.
inline QStringList shippedLocales()
{
    return {
        QStringLiteral("de"), QStringLiteral("en_US"), QStringLiteral("es"),    QStringLiteral("fr"),
        QStringLiteral("it"), QStringLiteral("ja"),    QStringLiteral("ko"),    QStringLiteral("pt_BR"),
        QStringLiteral("ru"), QStringLiteral("zh_CN"), QStringLiteral("zh_HK"), QStringLiteral("zh_TW")
    };
}

// The translation context of the login view's texts.
constexpr char HintContext[] = "LoginWidget";

// The titles of the login view's hint table, in the order of its hints, and the one tip (shown under
// the network failure title): the texts every translation has to cover.
inline QStringList hintTitles()
{
    return { QStringLiteral("Authentication Success"),
             QStringLiteral("Getting QR code now"),
             QStringLiteral("Login with WeChat"),
             QStringLiteral("Network Connection Failure"),
             QStringLiteral("Server access is abnormal, please refresh and try again"),
             QStringLiteral("Failed to get QR code, please refresh and try again"),
             QStringLiteral("YRA ID is not bound to the local account"),
             QStringLiteral("YRA ID is not bound to WeChat"),
             QStringLiteral("Verification failed, WeChat does not match"),
             QStringLiteral("Verification failed, please refresh and try again") };
}

inline QString networkFailureTitle()
{
    return QStringLiteral("Network Connection Failure");
}

inline QString networkFailureTip()
{
    return QStringLiteral("Please check the network connection status, or use other ways to log in");
}

// All eleven texts.
inline QStringList hintTexts()
{
    return hintTitles() << networkFailureTip();
}

// The context of the names that assistive technology reads for the QR area and its round button.
constexpr char AccessibleContext[] = "QrStateFrame";

inline QString qrAreaName()
{
    return QStringLiteral("WeChat login QR code");
}

inline QString refreshButtonName()
{
    return QStringLiteral("Refresh QR code");
}

inline QStringList accessibleTexts()
{
    return { qrAreaName(), refreshButtonName() };
}

} // namespace PvoTest
