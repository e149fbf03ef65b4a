// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "zspinner.h"

#include <QPainter>
#include <QTimer>

#include <cmath>

namespace Zek {
namespace Widget {

namespace {
constexpr int DotCount = 12;
constexpr int FrameIntervalMs = 80;
} // namespace

ZSpinner::ZSpinner(QWidget* parent)
    : QWidget(parent)
    , m_timer(new QTimer(this))
    , m_color(QColor(QStringLiteral("#9A9A9A")))
{
    m_timer->setInterval(FrameIntervalMs);
    // Each tick moves the head one dot on, wrapping from 11 to 0, so a full turn takes 12 * 80 =
    // 960 ms.
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % DotCount;
        update();
    });
}

void ZSpinner::start()
{
    // Set before updateTimer(), which reads it. On a hidden spinner this only records the request;
    // showEvent() then starts the timer.
    m_running = true;
    updateTimer();
    update();
}

void ZSpinner::stop()
{
    m_running = false;
    updateTimer();
    // This repaint clears the ring, since paintEvent() draws nothing when not running. m_step is
    // kept, so a restart continues from the same position.
    update();
}

bool ZSpinner::isAnimating() const
{
    return m_timer->isActive();
}

void ZSpinner::setColor(const QColor& color)
{
    m_color = color;
    update();
}

QSize ZSpinner::sizeHint() const
{
    return QSize(32, 32);
}

void ZSpinner::paintEvent(QPaintEvent*)
{
    if (!m_running)
        return;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    const qreal side = qMin(width(), height());
    const qreal dotRadius = side / 12.0;
    // Leaves room for the dots: with side 32, 13.33 + 2.67 = 16, so they just reach the edge.
    const qreal ringRadius = side / 2.0 - dotRadius;
    painter.translate(width() / 2.0, height() / 2.0);

    for (int i = 0; i < DotCount; ++i) {
        // The head of the ring is fully opaque; the tail fades out behind it.
        const int age = (m_step - i + DotCount) % DotCount;
        QColor dot = m_color;
        // With m_step 2, dot 2 has age 0 and alpha 1.0, while dot 3 has age 11 and alpha about
        // 0.22. This replaces any alpha set in m_color.
        dot.setAlphaF(1.0 - age * (0.85 / DotCount));
        painter.setBrush(dot);
        // The quarter turn back puts dot 0 at the top; as y grows downwards, the dots run
        // clockwise.
        const qreal angle = 2.0 * M_PI * i / DotCount - M_PI / 2.0;
        painter.drawEllipse(QPointF(std::cos(angle) * ringRadius, std::sin(angle) * ringRadius), dotRadius,
                            dotRadius);
    }
}

void ZSpinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateTimer();
}

void ZSpinner::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    updateTimer();
}

void ZSpinner::updateTimer()
{
    const bool animate = m_running && isVisible();
    // Starting an active timer would restart its interval, so repeated start() calls could hold
    // back the next step.
    if (animate && !m_timer->isActive())
        m_timer->start();
    else if (!animate)
        m_timer->stop();
}

} // namespace Widget
} // namespace Zek
