// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QAccessibleWidget>

class QLabel;

// The login view's title and tip lines: labels whose name is their text, with
// a text interface, so that a change of hint reaches assistive technology as
// a text change as well as a name change.
class HintLabelAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit HintLabelAccessible(QLabel* label);

    void* interface_cast(QAccessible::InterfaceType t) override;
    QString text(QAccessible::Text t) const override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    static bool isHintLabel(const QWidget* widget);
    // Tells assistive technology that the label's text went from previous to
    // its current one; nothing when it did not change.
    static void notifyTextChanged(QLabel* label, const QString& previous);

private:
    QLabel* label() const;
};
