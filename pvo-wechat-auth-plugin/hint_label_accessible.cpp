// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "hint_label_accessible.h"

#include "login_widget.h"

#include <QLabel>

namespace {

// These must equal the object names given to the labels; otherwise isHintLabel() no longer
// recognises them.
const QString TitleLabelName = QStringLiteral("titleLabel");
const QString TipLabelName = QStringLiteral("tipLabel");

} // namespace

HintLabelAccessible::HintLabelAccessible(QLabel* label)
    : QAccessibleWidget(label, QAccessible::StaticText)
{
}

bool HintLabelAccessible::isHintLabel(const QWidget* widget)
{
    // The name alone is not enough, as another widget in the process may use the same one; the
    // parent must be a LoginWidget too. A widget without a parent fails the cast and gives false.
    const QString name = widget->objectName();
    return (name == TitleLabelName || name == TipLabelName) && qobject_cast<LoginWidget*>(widget->parent());
}

// Call this after the label has its new text, with previous saved beforehand, because the current
// text is read from the label.
void HintLabelAccessible::notifyTextChanged(QLabel* label, const QString& previous)
{
    const QString current = label->text();
    if (current == previous)
        return;
    // Reported as a replacement from offset 0: the whole old text goes and the whole new one
    // comes.
    QAccessibleTextUpdateEvent event(label, 0, previous, current);
    QAccessible::updateAccessibility(&event);
}

QLabel* HintLabelAccessible::label() const
{
    return static_cast<QLabel*>(widget());
}

void* HintLabelAccessible::interface_cast(QAccessible::InterfaceType t)
{
    // The cast matters: with two base classes the text interface lies at another address than the
    // object's start, and a void pointer cannot correct that later.
    if (t == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

QString HintLabelAccessible::text(QAccessible::Text t) const
{
    // An accessible name set explicitly on the label wins over its text.
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
        return label()->text();
    return QAccessibleWidget::text(t);
}

// The text has no selection or caret: the queries answer zero and the setters do nothing.
void HintLabelAccessible::selection(int, int* startOffset, int* endOffset) const
{
    *startOffset = 0;
    *endOffset = 0;
}

int HintLabelAccessible::selectionCount() const
{
    return 0;
}

void HintLabelAccessible::addSelection(int, int) { }

void HintLabelAccessible::removeSelection(int) { }

void HintLabelAccessible::setSelection(int, int, int) { }

int HintLabelAccessible::cursorPosition() const
{
    return 0;
}

void HintLabelAccessible::setCursorPosition(int) { }

QString HintLabelAccessible::text(int startOffset, int endOffset) const
{
    const QString all = label()->text();
    const int start = qBound(0, startOffset, all.size());
    // A negative end means the end of the text. With "Scan code", (5, -1) gives "code", while (7,
    // 3) has its end raised to 7 and gives an empty string.
    const int end = endOffset < 0 ? all.size() : qBound(start, endOffset, all.size());
    return all.mid(start, end - start);
}

int HintLabelAccessible::characterCount() const
{
    return label()->text().size();
}

QRect HintLabelAccessible::characterRect(int) const
{
    // The label lays its text out privately; no character geometry is offered.
    return QRect();
}

int HintLabelAccessible::offsetAtPoint(const QPoint&) const
{
    // No character is ever found at a point, in keeping with the empty characterRect().
    return -1;
}

void HintLabelAccessible::scrollToSubstring(int, int) { }

QString HintLabelAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    *startOffset = offset;
    *endOffset = offset;
    return QString();
}
