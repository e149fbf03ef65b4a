// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "round_widget.h"

#include <QPainter>
#include <QPainterPath>

namespace {
// Fills one antialiased rounded rectangle with the current colour; setColor() schedules the
// repaint that makes a new colour visible.
constexpr qreal CornerRadius = 8;
} // namespace

RoundWidget::RoundWidget(QWidget* parent)
    : QWidget(parent)
{
}

void RoundWidget::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void RoundWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // A 144 x 144 widget without margins fills 142 x 142 pixels, starting at (1, 1).
    const QRect area = contentsRect().adjusted(1, 1, -1, -1);
    QPainterPath path;
    path.addRoundedRect(area, CornerRadius, CornerRadius, Qt::AbsoluteSize);
    painter.fillPath(path, QBrush(m_color));
}
