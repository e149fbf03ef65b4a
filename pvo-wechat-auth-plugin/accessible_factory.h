// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// The accessibility interfaces of the login view's own widgets: the view (busy
// while a code is fetched), the QR area (a graphic), its round button (a push
// button with a press action) and the two hint lines (labels with text). The
// factory answers for these widgets only; every other widget of the shell's
// process keeps the interface Qt gives it.
class AccessibleFactory
{
public:
    // Held by every login view while it exists: the factory is installed with
    // the first and removed with the last, so no factory of this library stays
    // installed in the shell once its views are gone.
    static void acquire();
    static void release();

    static QAccessibleInterface* create(const QString& className, QObject* object);
};
