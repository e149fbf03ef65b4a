// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QWidget>

// A filled circle with a centred icon that reports mouse releases over it.
class CircleWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CircleWidget(QWidget* parent = nullptr);

    void setPixmap(const QPixmap& pixmap);
    QPixmap pixmap() const { return m_pixmap; }

    void setIconSize(const QSize& size);
    QSize iconSize() const { return m_iconSize; }

    // Takes effect at the next repaint; callers that need it at once update().
    void setColor(const QColor& color);
    QColor color() const { return m_color; }

    // Where the icon is painted: m_iconSize centred, rounding towards the top left.
    QRect iconRect() const;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_pixmap;
    QColor m_color = Qt::white;
    QSize m_iconSize;
};
