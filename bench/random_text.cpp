// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "random_text.h"

#include <QRandomGenerator>

namespace PvoBench {

// Draws each character independently from 62 letters and digits; bounded() excludes its limit, so
// the index stays within the alphabet. Length 0 gives an empty text.
QString randomText(int length)
{
    static const QLatin1String alphabet("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    QString text;
    text.reserve(length);
    for (int i = 0; i < length; ++i)
        text.append(QLatin1Char(alphabet.at(QRandomGenerator::global()->bounded(alphabet.size()))));
    return text;
}

} // namespace PvoBench
