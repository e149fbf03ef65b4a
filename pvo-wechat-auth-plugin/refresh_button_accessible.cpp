// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "refresh_button_accessible.h"

#include "circle_widget.h"
#include "hint_type.h"
#include "qr_state_frame.h"

#include <QCoreApplication>

using namespace QR_AUTH;

namespace {

const QString RefreshButtonName = QStringLiteral("refreshButton");

const QrStateFrame* frameOf(const QWidget* button)
{
    for (const QObject* object = button->parent(); object; object = object->parent()) {
        if (const auto* frame = qobject_cast<const QrStateFrame*>(object))
            return frame;
    }
    return nullptr;
}

} // namespace

RefreshButtonAccessible::RefreshButtonAccessible(QWidget* button)
    : QAccessibleWidget(button, QAccessible::Button)
{
}

bool RefreshButtonAccessible::isRefreshButton(const QWidget* widget)
{
    return widget->objectName() == RefreshButtonName && frameOf(widget);
}

QString RefreshButtonAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
        return QCoreApplication::translate("QrStateFrame", "Refresh QR code");
    return QAccessibleWidget::text(t);
}

QAccessible::State RefreshButtonAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    if (!refreshes())
        state.disabled = true;
    return state;
}

QStringList RefreshButtonAccessible::actionNames() const
{
    if (!refreshes())
        return {};
    return { pressAction() };
}

void RefreshButtonAccessible::doAction(const QString& actionName)
{
    if (actionName != pressAction() || !refreshes())
        return;
    // The click itself: the frame decides what it does, as for the mouse.
    emit static_cast<CircleWidget*>(widget())->clicked();
}

bool RefreshButtonAccessible::refreshes() const
{
    // The hints under which the frame shows the button with its refresh icon;
    // under any other the button shows the information icon or is hidden, and
    // no click can ask for a new code.
    const QrStateFrame* frame = frameOf(widget());
    if (!frame)
        return false;
    switch (frame->state()) {
    case HT_SERVER_ABNORMAL:
    case HT_QRCODE_FAILED:
    case HT_WECHAT_MISMATCH:
    case HT_VERIFY_FAILED:
        return true;
    default:
        return false;
    }
}
