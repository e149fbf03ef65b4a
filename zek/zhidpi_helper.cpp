#include "zhidpi_helper.h"

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace Zek {
namespace Widget {

namespace {

QSize deviceSize(const QSize& nominal, qreal ratio)
{
    return QSize(int(std::ceil(nominal.width() * ratio - 1e-9)), int(std::ceil(nominal.height() * ratio - 1e-9)));
}

} // namespace

QPixmap ZHiDPIHelper::loadNxPixmap(const QString& path)
{
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;

    QSvgRenderer renderer(path);
    if (renderer.isValid()) {
        QImage image(deviceSize(renderer.defaultSize(), ratio), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        QPixmap pixmap = QPixmap::fromImage(image);
        pixmap.setDevicePixelRatio(ratio);
        return pixmap;
    }

    // Raster pictures are scaled to the ratio from their own size.
    QImageReader reader(path);
    const QSize nominal = reader.size();
    if (nominal.isValid())
        reader.setScaledSize(deviceSize(nominal, ratio));
    QPixmap pixmap = QPixmap::fromImage(reader.read());
    if (!pixmap.isNull())
        pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

} // namespace Widget
} // namespace Zek
