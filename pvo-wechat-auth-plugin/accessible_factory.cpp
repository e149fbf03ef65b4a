// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "accessible_factory.h"

#include "hint_label_accessible.h"
#include "login_widget.h"
#include "login_widget_accessible.h"
#include "qr_state_frame.h"
#include "qr_state_frame_accessible.h"
#include "refresh_button_accessible.h"

#include <QAccessible>
#include <QLabel>

namespace {

// Counts the acquire() calls not yet released. The first installs the factory and the last
// release() removes it, so calls have to come in pairs.
int s_users = 0;

} // namespace

void AccessibleFactory::acquire()
{
    if (s_users++ == 0)
        QAccessible::installFactory(&AccessibleFactory::create);
}

void AccessibleFactory::release()
{
    if (--s_users == 0)
        QAccessible::removeFactory(&AccessibleFactory::create);
}

QAccessibleInterface* AccessibleFactory::create(const QString& className, QObject* object)
{
    // The widget test is what makes the cast to QWidget below valid.
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);

    if (className == QLatin1String("LoginWidget"))
        return new LoginWidgetAccessible(static_cast<LoginWidget*>(widget));
    if (className == QLatin1String("QrStateFrame"))
        return new QrStateFrameAccessible(static_cast<QrStateFrame*>(widget));
    // Other widgets share this class name, as they do QLabel below, so the widget itself is tested
    // too.
    if (className == QLatin1String("CircleWidget") && RefreshButtonAccessible::isRefreshButton(widget))
        return new RefreshButtonAccessible(widget);
    if (className == QLatin1String("QLabel") && HintLabelAccessible::isHintLabel(widget))
        return new HintLabelAccessible(static_cast<QLabel*>(widget));
    // Null tells Qt to go on looking for another interface for the object.
    return nullptr;
}
