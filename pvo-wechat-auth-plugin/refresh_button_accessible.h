// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QAccessibleWidget>

// The QR area's round button as a push button named "Refresh QR code". Its
// press action does what a click does (a new QR cycle while the refresh icon is
// shown). The button takes no keyboard focus, since the shell keeps the
// keyboard: assistive technology reaches it through the action. While it shows
// the information icon, or is hidden, no click asks for a code: the button is
// then reported disabled, without actions.
class RefreshButtonAccessible : public QAccessibleWidget
{
public:
    explicit RefreshButtonAccessible(QWidget* button);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

    static bool isRefreshButton(const QWidget* widget);

private:
    bool refreshes() const;
};
