// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "qr_auth_logging.h"

Q_LOGGING_CATEGORY(PVO_QR_ATUH, "org.orvane.kal.shell.qr-auth")

QString maskedKey(const QString& key)
{
    return key.isEmpty() ? QStringLiteral("<empty>") : QStringLiteral("<hidden>");
}
