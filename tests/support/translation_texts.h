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

// The login view's hints, in their source texts (as the view shows them untranslated).
namespace Hint {
inline QString authSuccess()
{
    return QStringLiteral("Authentication Success");
}
inline QString gettingQrCode()
{
    return QStringLiteral("Getting QR code now");
}
inline QString scanQrCode()
{
    return QStringLiteral("Login with WeChat");
}
inline QString networkFailure()
{
    return QStringLiteral("Network Connection Failure");
}
// The one tip, shown under the network failure title.
inline QString networkFailureTip()
{
    return QStringLiteral("Please check the network connection status, or use other ways to log in");
}
inline QString serverAbnormal()
{
    return QStringLiteral("Server access is abnormal, please refresh and try again");
}
inline QString qrcodeFailed()
{
    return QStringLiteral("Failed to get QR code, please refresh and try again");
}
inline QString unboundLocal()
{
    return QStringLiteral("YRA ID is not bound to the local account");
}
inline QString unboundWechat()
{
    return QStringLiteral("YRA ID is not bound to WeChat");
}
inline QString wechatMismatch()
{
    return QStringLiteral("Verification failed, WeChat does not match");
}
inline QString verifyFailed()
{
    return QStringLiteral("Verification failed, please refresh and try again");
}
} // namespace Hint

// The titles of the login view's hint table, in the order of its hints: with the tip, the texts every
// translation has to cover.
inline QStringList hintTitles()
{
    return { Hint::authSuccess(),    Hint::gettingQrCode(), Hint::scanQrCode(),   Hint::networkFailure(),
             Hint::serverAbnormal(), Hint::qrcodeFailed(),  Hint::unboundLocal(), Hint::unboundWechat(),
             Hint::wechatMismatch(), Hint::verifyFailed() };
}

// All eleven texts.
inline QStringList hintTexts()
{
    return hintTitles() << Hint::networkFailureTip();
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
