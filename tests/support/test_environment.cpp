// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "test_environment.h"

#include <QCoreApplication>

namespace PvoTest {

void prepareWebEngineEnvironment()
{
    // Web engine views need a shared OpenGL context, set before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

QString sourceDir()
{
    return QStringLiteral(PVO_SOURCE_DIR);
}

QString pluginPath()
{
    return QStringLiteral(PVO_PLUGIN_PATH);
}

QString buildTranslationsDir()
{
    return QStringLiteral(PVO_BUILD_TRANSLATIONS_DIR);
}

} // namespace PvoTest
