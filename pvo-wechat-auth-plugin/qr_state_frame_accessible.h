// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QAccessibleWidget>

class QrStateFrame;

// The QR area: a graphic named for what it is, described by the title of the
// hint it shows (the login view sets that description).
class QrStateFrameAccessible : public QAccessibleWidget
{
public:
    explicit QrStateFrameAccessible(QrStateFrame* frame);

    QString text(QAccessible::Text t) const override;
};
