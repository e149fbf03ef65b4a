// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QAccessibleWidget>

class LoginWidget;

// The login view as assistive technology sees it: its name and description
// are the widget's own (the plugin names it, the view describes its hint);
// it is busy while the QR area shows its spinner, that is while a code is
// being fetched.
class LoginWidgetAccessible : public QAccessibleWidget
{
public:
    explicit LoginWidgetAccessible(LoginWidget* widget);

    QAccessible::State state() const override;

    static bool isBusy(const LoginWidget* widget);
};
