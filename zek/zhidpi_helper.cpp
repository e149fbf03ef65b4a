// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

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

// Rounds up so a fractional size isn't cut short: 15 at ratio 1.25 is 18.75, giving 19.
// Subtracting 1e-9 absorbs floating-point noise, as 100 * 1.1 comes out slightly above 110 and
// would otherwise become 111.
QSize deviceSize(const QSize& nominal, qreal ratio)
{
    return QSize(int(std::ceil(nominal.width() * ratio - 1e-9)),
                 int(std::ceil(nominal.height() * ratio - 1e-9)));
}

} // namespace

QPixmap ZHiDPIHelper::loadNxPixmap(const QString& path)
{
    return loadNxPixmap(path, QSize());
}

QPixmap ZHiDPIHelper::loadNxPixmap(const QString& path, const QSize& size)
{
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    // Fits the picture's own size into the requested one, in device pixels.
    const auto fitted = [&size, ratio](const QSize& nominal) {
        const QSize natural = deviceSize(nominal, ratio);
        // An empty size means no limit. Otherwise a 100x50 picture at ratio 2 asked to fit 40x40
        // goes from 200x100 into 80x80, giving 80x40; smaller pictures are enlarged the same way.
        return size.isEmpty() ? natural : natural.scaled(deviceSize(size, ratio), Qt::KeepAspectRatio);
    };

    QSvgRenderer renderer(path);
    if (renderer.isValid()) {
        QImage image(fitted(renderer.defaultSize()), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, so it must be cleared before drawing.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(QPointF(0, 0), image.size()));
        painter.end();
        QPixmap pixmap = QPixmap::fromImage(image);
        pixmap.setDevicePixelRatio(ratio);
        return pixmap;
    }

    // Raster pictures are scaled from their own size.
    QImageReader reader(path);
    const QSize nominal = reader.size();
    // The scaled size must be set before read(), which applies it while loading.
    if (nominal.isValid())
        reader.setScaledSize(fitted(nominal));
    QPixmap pixmap = QPixmap::fromImage(reader.read());
    // A failed read yields a null pixmap, which is returned untouched.
    if (!pixmap.isNull())
        pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

} // namespace Widget
} // namespace Zek
