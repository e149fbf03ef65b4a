// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "circle_widget.h"

#include <QMouseEvent>
#include <QPainter>

CircleWidget::CircleWidget(QWidget* parent)
    : QWidget(parent)
{
}

void CircleWidget::setPixmap(const QPixmap& pixmap)
{
    // Copies of a pixmap share their cache key, so setting the same one again costs no repaint;
    // one built separately from equal pixels has another key and does repaint.
    if (pixmap.cacheKey() == m_pixmap.cacheKey())
        return;
    m_pixmap = pixmap;
    update();
}

void CircleWidget::setIconSize(const QSize& size)
{
    if (size == m_iconSize)
        return;
    m_iconSize = size;
    update();
}

void CircleWidget::setColor(const QColor& color)
{
    m_color = color;
}

QRect CircleWidget::iconRect() const
{
    // For a width of 36 and an icon 15 wide, left is 17 - 7 = 10, which leaves 11 pixels on the
    // right.
    const int left = (width() - 1) / 2 - (m_iconSize.width() - 1) / 2;
    const int top = (height() - 1) / 2 - (m_iconSize.height() - 1) / 2;
    return QRect(QPoint(left, top), m_iconSize);
}

void CircleWidget::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    // The widget that took the press also gets the release, even when the pointer has left it by
    // then. The test uses the whole rectangle, corners included.
    if (rect().contains(event->pos()))
        emit clicked();
}

void CircleWidget::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);

    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawEllipse(QRect(0, 0, width(), height()));

    // Without a valid icon size there is no rectangle to draw into.
    if (!m_pixmap.isNull() && !m_iconSize.isEmpty())
        painter.drawPixmap(iconRect(), m_pixmap);
}
