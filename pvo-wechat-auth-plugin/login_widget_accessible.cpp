// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "login_widget_accessible.h"

#include "hint_type.h"
#include "login_widget.h"
#include "qr_state_frame.h"

using namespace QR_AUTH;

// Adds a busy flag, read from the hint of the QR frame, to the state QAccessibleWidget reports;
// LoginWidget uses the same static test to announce changes, so the event and a later query agree.
LoginWidgetAccessible::LoginWidgetAccessible(LoginWidget* widget)
    : QAccessibleWidget(widget)
{
}

QAccessible::State LoginWidgetAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.busy = isBusy(static_cast<const LoginWidget*>(widget()));
    return state;
}

bool LoginWidgetAccessible::isBusy(const LoginWidget* widget)
{
    const auto* frame = widget->findChild<const QrStateFrame*>(QString(), Qt::FindDirectChildrenOnly);
    // Without a frame among the direct children the view counts as not busy.
    if (!frame)
        return false;
    const HintType hint = frame->state();
    return hint == HT_GETTING_QRCODE || hint == HT_NONE;
}
