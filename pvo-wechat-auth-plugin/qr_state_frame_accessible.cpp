// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "qr_state_frame_accessible.h"

#include "qr_state_frame.h"

#include <QCoreApplication>

QrStateFrameAccessible::QrStateFrameAccessible(QrStateFrame* frame)
    : QAccessibleWidget(frame, QAccessible::Graphic)
{
}

QString QrStateFrameAccessible::text(QAccessible::Text t) const
{
    // Translated at every request, so that it follows the user's language.
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
        return QCoreApplication::translate("QrStateFrame", "WeChat login QR code");
    return QAccessibleWidget::text(t);
}
