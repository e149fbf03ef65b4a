// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

// pvo-bench: the plugin against a bare web view and a bare request; see the README's Performance section.
//
//   pvo-bench [--rounds N] [--quick] [--warm N] [--checks N] [--cycles N] [--scans N] [--save FILE]
//
// Run it through scripts/run-bench.sh, which builds it and gives it a display and a session bus. It
// starts itself again as "--worker plugin|bare" for every measured process.
#include "bare_worker.h"
#include "bench_driver.h"
#include "plugin_worker.h"

#include "test_environment.h"

#include <QApplication>
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <cstring>

namespace {

int intArgument(int argc, char** argv, const char* name, int fallback)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0)
            return std::atoi(argv[i + 1]);
    }
    return fallback;
}

bool hasArgument(int argc, char** argv, const char* name)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0)
            return true;
    }
    return false;
}

const char* workerKind(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--worker") == 0)
            return argv[i + 1];
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    if (const char* kind = workerKind(argc, argv)) {
        PvoTest::prepareWebEngineEnvironment();
        QApplication app(argc, argv);
        app.setAttribute(Qt::AA_Use96Dpi, true);
        PvoBench::BenchWorker::Options options;
        options.warm = intArgument(argc, argv, "--warm", options.warm);
        options.checks = intArgument(argc, argv, "--checks", options.checks);
        options.cycles = intArgument(argc, argv, "--cycles", options.cycles);
        options.scans = intArgument(argc, argv, "--scans", options.scans);
        if (std::strcmp(kind, "plugin") == 0) {
            PvoBench::PluginWorker worker;
            return worker.run(options);
        }
        if (std::strcmp(kind, "bare") == 0) {
            PvoBench::BareWorker worker;
            return worker.run(options);
        }
        std::fprintf(stderr, "unknown worker %s\n", kind);
        return 2;
    }

    QCoreApplication app(argc, argv);
    PvoBench::BenchDriver::Options options;
    if (hasArgument(argc, argv, "--quick")) {
        options.rounds = 2;
        options.light = { 3, 10, 0, 0 };
        options.cycles = 50;
        options.scans = 200;
    }
    options.rounds = qMax(1, intArgument(argc, argv, "--rounds", options.rounds));
    options.light.warm = qMax(1, intArgument(argc, argv, "--warm", options.light.warm));
    options.light.checks = qMax(1, intArgument(argc, argv, "--checks", options.light.checks));
    options.cycles = qMax(0, intArgument(argc, argv, "--cycles", options.cycles));
    options.scans = qMax(0, intArgument(argc, argv, "--scans", options.scans));
    const QStringList arguments = app.arguments();
    const int save = arguments.indexOf(QStringLiteral("--save"));
    if (save > 0 && save + 1 < arguments.size())
        options.saveFile = arguments.at(save + 1);
    PvoBench::BenchDriver driver;
    return driver.run(options);
}
