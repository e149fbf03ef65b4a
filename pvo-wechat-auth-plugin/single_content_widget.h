// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QMap>
#include <QPointer>
#include <QWidget>

class QHBoxLayout;

// Holds content widgets under integer ids and keeps exactly one of them
// visible. Hidden contents take no room in the layout, so the visible one is
// laid out alone, centred.
class SingleContentWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SingleContentWidget(QWidget* parent = nullptr);

    // Takes ownership through the layout. A later widget under the same id
    // replaces the first in the id map; the first stays in the layout.
    void addContent(int id, QWidget* widget);
    void showContent(int id);

    QWidget* content(int id) const { return m_contents.value(id); }
    QWidget* currentContent() const { return m_current; }

private:
    QHBoxLayout* m_layout = nullptr;
    QMap<int, QPointer<QWidget>> m_contents;
    QPointer<QWidget> m_current;
};
