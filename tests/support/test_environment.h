// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QString>

namespace PvoTest {

// Prepares the process for QtWebEngine before the application object exists:
// the engine refuses to run as root with its sandbox on.
void prepareWebEngineEnvironment();

QString sourceDir();
QString pluginPath();
QString buildTranslationsDir();

} // namespace PvoTest

// QTEST_MAIN for tests that create web views.
#define PVO_WEBENGINE_TEST_MAIN(TestObject)                                                                  \
    int main(int argc, char* argv[])                                                                         \
    {                                                                                                        \
        PvoTest::prepareWebEngineEnvironment();                                                              \
        QApplication app(argc, argv);                                                                        \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                             \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }
