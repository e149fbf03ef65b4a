// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "qr_auth_logging.h"

// Info and warnings by default; the debug lines (every check reply, page callback and shell message)
// only with the rule "org.orvane.kal.shell.qr-auth.debug=true".
Q_LOGGING_CATEGORY(PVO_QR_ATUH, "org.orvane.kal.shell.qr-auth", QtInfoMsg)

QString maskedKey(const QString& key)
{
    return key.isEmpty() ? QStringLiteral("<empty>") : QStringLiteral("<hidden>");
}

QString pageText(const QString& text)
{
    constexpr int LoggedChars = 200;
    if (text.size() <= LoggedChars)
        return text;
    return text.left(LoggedChars) + QStringLiteral("... (%1 characters)").arg(text.size());
}
