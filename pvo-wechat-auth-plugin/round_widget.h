// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QColor>
#include <QWidget>

// A filled rounded rectangle, inset by one pixel: a background or, with a
// translucent colour, a mask over what lies beneath.
class RoundWidget : public QWidget
{
    Q_OBJECT

public:
    explicit RoundWidget(QWidget* parent = nullptr);

    void setColor(const QColor& color);
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color = Qt::white;
};
