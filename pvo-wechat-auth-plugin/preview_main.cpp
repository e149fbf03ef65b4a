// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "login_widget.h"

#include <QApplication>

// Stand-alone preview of the login view, outside any shell: no plugin object is
// created and init() does not run.
extern "C" Q_DECL_EXPORT int main(int argc, char** argv)
{
    // The web view needs a shared OpenGL context, which must be asked for before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    auto* app = new QApplication(argc, argv);
    auto* widget = new LoginWidget;
    widget->show();
    const int exitCode = app->exec();
    delete widget;
    delete app;
    return exitCode;
}
