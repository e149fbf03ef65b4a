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
};

} // namespace Widget
} // namespace Zek
