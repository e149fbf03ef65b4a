// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QString>

namespace PvoTest {

// Prepares the process for QtWebEngine before the application object exists. The engine refuses to run
// as root with its sandbox on: the scripts that run the tests as root turn it off
// (tests/session-fixture.sh), never the tests themselves.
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
