// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QWidget>

namespace PvoTest {

// What the widget paints, at its device pixel ratio, onto transparency: a
// window's background would otherwise hide what the widget leaves unpainted.
inline QImage renderOnTransparent(QWidget* widget)
{
    const qreal ratio = widget->devicePixelRatioF();
    QImage image(widget->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Mean absolute difference of the colour channels of two equally sized
// images (premultiplied, so transparency counts as black); a huge value when
// the sizes differ.
inline double meanColourDifference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (x.size() != y.size() || x.isNull())
        return 1e9;
    qint64 sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            sum += qAbs(qRed(p[col]) - qRed(q[col])) + qAbs(qGreen(p[col]) - qGreen(q[col]))
                + qAbs(qBlue(p[col]) - qBlue(q[col]));
        }
    }
    return double(sum) / (3.0 * x.width() * x.height());
}

// An SVG picture drawn straight into size device pixels over a background:
// the sharpest it can look at that size.
inline QImage svgImage(const QString& path, const QSize& size, const QColor& background = Qt::transparent)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QSvgRenderer(path).render(&painter, QRectF(QPointF(0, 0), size));
    return image;
}

// The same picture made at half the size and doubled, as a screen of ratio 2
// shows a picture that was not made for it: the blur to tell a sharp one from.
inline QImage svgImageDoubled(const QString& path, const QSize& size,
                              const QColor& background = Qt::transparent)
{
    return svgImage(path, size / 2, background).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace PvoTest
