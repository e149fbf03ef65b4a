// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QLoggingCategory>
#include <QString>

// The plugin's one logging category, "org.orvane.kal.shell.qr-auth".
Q_DECLARE_LOGGING_CATEGORY(PVO_QR_ATUH)

// What a log line shows in place of a recheck key, which is a credential: only whether there is one,
// "<hidden>" or "<empty>".
QString maskedKey(const QString& key);

// What a log line shows of a text that came from the page, which may be of any length: at most the
// first 200 characters, followed by "... (<n> characters)" when it was cut.
QString pageText(const QString& text);
