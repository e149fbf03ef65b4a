// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "bench_worker.h"

#include "process_memory.h"
#include "qr_watch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

namespace PvoBench {

namespace {

// Runs one series of measurements from start to end; subclasses supply the content, the loads and
// the scans. run() goes through set-up, construction, first show, memory, warm loads, checks,
// growth over cycles and growth over scans, and gathers the figures in one JSON object. A failed
// step returns false, with its message kept by fail(), and run() then ends through its finish
// function, which prints that object and gives the exit code. A QrWatch armed before each load
// tells when the code was shown, and the heartbeat, started before construction, gives the pauses.
constexpr int QrTimeoutMs = 30000;
// Run before the first memory reading, so that one-time growth such as caches filling is not
// counted; ScanWarmUp does the same for scans.
constexpr int CycleWarmUp = 10;
constexpr int ScanWarmUp = 50;

} // namespace

BenchWorker::BenchWorker(QObject* parent)
    : QObject(parent)
{
}

BenchWorker::~BenchWorker() = default;

bool BenchWorker::fail(const QString& message)
{
    // Only the first message is kept, since it is nearest the cause; the false returned below lets
    // a caller fail and leave in one statement.
    if (m_error.isEmpty())
        m_error = message;
    return false;
}

void BenchWorker::settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    // Objects given to deleteLater() may still be pending when a nested loop ends. Deleting them
    // here keeps them out of the memory readings.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Wall-clock gaps, which the table judges, and beside them the GUI thread's own gaps (without its waits for
// a CPU that other processes held), which tell a loaded machine from the plugin.
QJsonObject BenchWorker::pausesJson(const PauseSummary& pauses)
{
    // BenchDriver reads figures by path, such as firstShowPause.largest, and takes a missing key
    // as 0, so a renamed key has to change there too.
    return QJsonObject { { QStringLiteral("largest"), pauses.largestMs },
                         { QStringLiteral("p99"), pauses.p99Ms },
                         { QStringLiteral("gaps"), pauses.gaps },
                         { QStringLiteral("over50Ms"), pauses.over50Ms },
                         { QStringLiteral("ownLargest"), pauses.ownLargestMs },
                         { QStringLiteral("ownP99"), pauses.ownP99Ms },
                         { QStringLiteral("ownOver50Ms"), pauses.ownOver50Ms } };
}

// The default measures nothing and succeeds, so a worker without checks, such as BareWorker, adds
// no check figures.
bool BenchWorker::measureChecks(int count, QJsonObject& result)
{
    Q_UNUSED(count)
    Q_UNUSED(result)
    return true;
}

QJsonObject BenchWorker::memoryJson() const
{
    const ProcessMemory::Reading reading = ProcessMemory::read(QCoreApplication::applicationPid());
    QJsonObject engines;
    // Entries with the same name are summed: two of 30000 and 20000 KiB become one of 50000.
    for (const auto& engine : reading.engineUssKiB)
        engines.insert(engine.first, engines.value(engine.first).toDouble() + double(engine.second));
    return QJsonObject { { QStringLiteral("engineUssKiB"), engines },
                         { QStringLiteral("treePssKiB"), reading.treePssKiB },
                         { QStringLiteral("ownPssKiB"), reading.ownPssKiB },
                         { QStringLiteral("ownRssKiB"), reading.ownRssKiB },
                         { QStringLiteral("treeUssKiB"), reading.treeUssKiB },
                         { QStringLiteral("ownUssKiB"), reading.ownUssKiB },
                         { QStringLiteral("ownAnonKiB"), reading.ownAnonKiB },
                         { QStringLiteral("engineProcesses"), reading.engineProcesses } };
}

// The web engine keeps working for a while after a page has drawn (its renderer and GPU processes
// finish starting, caches fill): read once the tree's PSS has stopped moving (within 0.5 % over half a
// second), after 2 s at least and 8 s at most.
QJsonObject BenchWorker::settledMemory() const
{
    settle(2000);
    QElapsedTimer elapsed;
    elapsed.start();
    qint64 previous = memoryJson().value(QStringLiteral("treeUssKiB")).toVariant().toLongLong();
    while (elapsed.elapsed() < 6000) {
        settle(500);
        const QJsonObject now = memoryJson();
        const qint64 pss = now.value(QStringLiteral("treeUssKiB")).toVariant().toLongLong();
        // Whole-number form of the 0.5 % test. From 400000 KiB a change of 1500 gives 300000, at
        // most 400000, so it has settled; a change of 3000 gives 600000 and the loop goes on.
        if (qAbs(pss - previous) * 200 <= previous)
            return now;
        previous = pss;
    }
    return memoryJson();
}

bool BenchWorker::loadCycle(QrWatch& watch, double* ms)
{
    // Armed before the load starts, so that the new code cannot appear unseen.
    watch.arm();
    const qint64 start = nowUs();
    beginCycle();
    const qint64 shown = watch.wait(QrTimeoutMs);
    if (shown == 0)
        return fail(QStringLiteral("no QR code within %1 ms of a new load cycle").arg(QrTimeoutMs));
    cycleMeasured(start, shown);
    if (ms)
        *ms = toMs(shown - start);
    return true;
}

int BenchWorker::run(const Options& options)
{
    QJsonObject result;
    // The printed line must be the last on stdout, since the driver parses only that one. On
    // failure the figures gathered so far go out with the error beside them.
    const auto finish = [&result, this](bool ok) {
        if (!ok)
            result.insert(QStringLiteral("error"), m_error);
        std::printf("%s\n", QJsonDocument(result).toJson(QJsonDocument::Compact).constData());
        std::fflush(stdout);
        return ok ? 0 : 1;
    };

    if (!setUp())
        return finish(false);
    m_heartbeat.start();
    settle(200);

    // Only construct() is timed here. BareWorker builds its surrounding view later, at the first
    // qrLabel() call, outside this figure.
    const qint64 constructStart = nowUs();
    if (!construct())
        return finish(false);
    const qint64 constructEnd = nowUs();
    result.insert(QStringLiteral("initMs"), toMs(constructEnd - constructStart));

    if (!qrLabel()) {
        fail(QStringLiteral("no QR snapshot label in the content"));
        return finish(false);
    }
    m_window = new QWidget;
    m_window->setWindowTitle(QStringLiteral("pvo-bench shell"));
    auto* layout = new QVBoxLayout(m_window);
    layout->addWidget(content(), 0, Qt::AlignCenter);
    m_window->resize(360, 320);

    QrWatch watch(qrLabel());
    watch.arm();
    const qint64 showStart = nowUs();
    m_window->show();
    startFirstLoad();
    const qint64 shown = watch.wait(QrTimeoutMs);
    if (shown == 0) {
        fail(QStringLiteral("no QR code within %1 ms of the first show").arg(QrTimeoutMs));
        return finish(false);
    }
    result.insert(QStringLiteral("coldShowMs"), toMs(shown - showStart));
    result.insert(QStringLiteral("firstShowPause"), pausesJson(m_heartbeat.pauses(showStart, shown)));

    result.insert(QStringLiteral("memory"), settledMemory());

    QJsonArray warm;
    for (int i = 0; i < options.warm; ++i) {
        double ms = 0;
        if (!loadCycle(watch, &ms))
            return finish(false);
        warm.append(ms);
    }
    result.insert(QStringLiteral("warmShowMs"), warm);

    if (options.checks > 0 && !measureChecks(options.checks, result))
        return finish(false);

    if (options.cycles > 0) {
        for (int i = 0; i < CycleWarmUp; ++i) {
            if (!loadCycle(watch, nullptr))
                return finish(false);
        }
        const QJsonObject before = settledMemory();
        for (int i = 0; i < options.cycles; ++i) {
            if (!loadCycle(watch, nullptr))
                return finish(false);
        }
        result.insert(QStringLiteral("cycles"),
                      QJsonObject { { QStringLiteral("count"), options.cycles },
                                    { QStringLiteral("before"), before },
                                    { QStringLiteral("after"), settledMemory() } });
    }

    if (options.scans > 0) {
        for (int i = 0; i < ScanWarmUp; ++i) {
            if (!scanOnce())
                return finish(false);
        }
        const QJsonObject before = settledMemory();
        QElapsedTimer elapsed;
        elapsed.start();
        for (int i = 0; i < options.scans; ++i) {
            if (!scanOnce())
                return finish(false);
        }
        // Read before settledMemory(), whose wait of at least 2 s would otherwise count as scan
        // time.
        const qint64 scanMs = elapsed.elapsed();
        result.insert(QStringLiteral("scans"),
                      QJsonObject { { QStringLiteral("count"), options.scans },
                                    { QStringLiteral("ms"), scanMs },
                                    { QStringLiteral("before"), before },
                                    { QStringLiteral("after"), settledMemory() } });
    }

    addFigures(result);
    m_heartbeat.stop();
    // The result is out before the teardown, yet a crash in the teardown still fails the run,
    // because the driver also checks the exit status.
    const int code = finish(true);
    // The content belongs to its maker (the plugin deletes its own); the window only showed it.
    if (QWidget* widget = content())
        widget->setParent(nullptr);
    // A QWidget deletes its children, so the content had to be unparented first; otherwise its
    // owner would delete it a second time.
    delete m_window;
    m_window = nullptr;
    return code;
}

} // namespace PvoBench
