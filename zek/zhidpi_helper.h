// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QPixmap>
#include <QString>

namespace Zek {
namespace Widget {

class ZHiDPIHelper
{
public:
    // Renders a picture (SVG, or any image Qt reads) for the application's
    // device pixel ratio: the pixmap has nominal size x ratio device pixels and
    // carries that ratio, so it paints at its nominal size and stays crisp.
    static QPixmap loadNxPixmap(const QString& path);
    // The same, rendered to fit within size logical pixels (keeping its aspect
    // ratio). A vector picture is drawn straight at that size rather than
    // resampled from its own, so its edges stay crisp.
    static QPixmap loadNxPixmap(const QString& path, const QSize& size);
};

} // namespace Widget
} // namespace Zek
