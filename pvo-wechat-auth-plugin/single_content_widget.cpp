// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "single_content_widget.h"

#include <QHBoxLayout>

// Adds widgets to one layout and switches between them by id, hiding the current one before
// showing the next. The first widget added stays current until showContent() picks another.
SingleContentWidget::SingleContentWidget(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

void SingleContentWidget::addContent(int id, QWidget* widget)
{
    if (!widget)
        return;

    m_contents.insert(id, widget);

    // The layout's list must not be indexed past its end; such ids append.
    const int position = (id >= 0 && id <= m_layout->count()) ? id : -1;
    // In an empty layout id 1 is past the count of 0 and appends; a later id 0 goes first.
    m_layout->insertWidget(position, widget, 0, Qt::AlignCenter);

    if (m_current) {
        widget->setVisible(widget == m_current);
    } else {
        m_current = widget;
        widget->show();
    }
}

void SingleContentWidget::showContent(int id)
{
    QWidget* widget = m_contents.value(id);
    // An unknown id or a destroyed widget leaves the current content showing.
    if (!widget || widget == m_current)
        return;

    if (m_current)
        m_current->hide();
    widget->show();
    m_current = widget;
}
