// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QWidget>

class QTimer;

namespace Zek {
namespace Widget {

// A busy indicator: a ring of dots whose highlight turns while running.
// The animation timer runs only while the spinner is started and visible, so a
// stopped or hidden spinner costs nothing.
class ZSpinner : public QWidget
{
    Q_OBJECT

public:
    explicit ZSpinner(QWidget* parent = nullptr);

    void start();
    void stop();
    bool isRunning() const { return m_running; }
    bool isAnimating() const;

    void setColor(const QColor& color);
    QColor color() const { return m_color; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateTimer();

    QTimer* m_timer = nullptr;
    QColor m_color;
    int m_step = 0;
    bool m_running = false;
};

} // namespace Widget
} // namespace Zek
