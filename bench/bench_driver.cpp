// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "bench_driver.h"

#include "sample_summary.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QThread>

#include <cstdio>

namespace PvoBench {

namespace {

// Compares the plugin with a bare web view by starting its own executable as worker processes and
// reading one line of JSON from each. run() collects the results in m_plugin and m_bare, where the
// same index is the same round, and printTable() then reduces the figures over the rounds. The
// small helpers pick a value out of a result by its dotted path or format it. Rows that miss their
// goal gather in m_misses, which run() prints last; they do not change its return value, which is
// 1 only when a worker fails twice in a row.
constexpr int WorkerTimeoutMs = 15 * 60 * 1000;

void out(const QString& text)
{
    std::printf("%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

// Walks the nested objects one key per dot: "phases.load.p99" goes through phases and load to p99.
// A missing key gives an undefined value, which becomes an empty object and at last 0, so a
// misspelt path reads as 0 without an error.
double number(const QJsonObject& object, const QString& path)
{
    QJsonValue value = object;
    for (const QString& part : path.split(QLatin1Char('.')))
        value = value.toObject().value(part);
    return value.toDouble();
}

double medianOfArray(const QJsonObject& object, const QString& key)
{
    QVector<double> samples;
    for (const QJsonValue& value : object.value(key).toArray())
        samples.append(value.toDouble());
    return SampleSummary::medianOf(samples);
}

// One value for each round, in round order, which ratioRow() needs to pair plugin and bare.
QVector<double> perRound(const QList<QJsonObject>& rounds, const std::function<double(const QJsonObject&)>& f)
{
    QVector<double> values;
    for (const QJsonObject& round : rounds)
        values.append(f(round));
    return values;
}

QString fixed(double value, int decimals = 1)
{
    return QString::number(value, 'f', decimals);
}

QString range(const SampleSummary& s, int decimals = 1)
{
    return QStringLiteral("%1 [%2-%3]")
        .arg(fixed(s.median(), decimals), fixed(s.min(), decimals), fixed(s.max(), decimals));
}

QString mib(double kib)
{
    return fixed(kib / 1024.0, 1) + QStringLiteral(" MiB");
}

// A negative number brings its own minus, so only the plus is added: 512 KiB gives +0.50 MiB, -512
// KiB gives -0.50 MiB.
QString signedMib(double kib)
{
    return (kib >= 0 ? QStringLiteral("+") : QString()) + fixed(kib / 1024.0, 2) + QStringLiteral(" MiB");
}

} // namespace

QString BenchDriver::machine()
{
    QString cpu;
    QFile cpuinfo(QStringLiteral("/proc/cpuinfo"));
    if (cpuinfo.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : cpuinfo.readAll().split('\n')) {
            // The entry repeats for each logical CPU, so the first is enough; where there is none
            // the name stays empty.
            if (line.startsWith("model name")) {
                cpu = QString::fromUtf8(line.mid(line.indexOf(':') + 1).trimmed());
                break;
            }
        }
    }
    QString memory;
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (meminfo.open(QIODevice::ReadOnly)) {
        // The first line is MemTotal in kB. From "MemTotal:  16384000 kB" the part after the colon
        // is trimmed, its first word is 16384000, and mib() prints 16000.0 MiB.
        const QByteArray first = meminfo.readLine();
        memory = mib(first.mid(first.indexOf(':') + 1).trimmed().split(' ').value(0).toDouble());
    }
    return QStringLiteral("%1 cores (nproc), %2, %3 memory, Qt %4")
        .arg(QThread::idealThreadCount())
        .arg(cpu, memory, QString::fromLatin1(qVersion()));
}

QString BenchDriver::loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(file.readAll().split(' ').mid(0, 3).join(' '));
}

bool BenchDriver::runWorker(const QString& kind, const BenchWorker::Options& options, QJsonObject* result)
{
    QProcess process;
    // The worker is this same program, started anew so that no web engine or heap is left over
    // from an earlier measurement.
    process.setProgram(QCoreApplication::applicationFilePath());
    process.setArguments(
        { QStringLiteral("--worker"), kind, QStringLiteral("--warm"), QString::number(options.warm),
          QStringLiteral("--checks"), QString::number(options.checks), QStringLiteral("--cycles"),
          QString::number(options.cycles), QStringLiteral("--scans"), QString::number(options.scans) });
    QElapsedTimer elapsed;
    elapsed.start();
    process.start();
    // Blocks until the worker ends. After a time-out the killed process is waited for again, so
    // that its exit status and output are complete below; the kill counts as a crash and fails the
    // run.
    if (!process.waitForFinished(WorkerTimeoutMs)) {
        process.kill();
        process.waitForFinished();
    }
    const QByteArray stdoutData = process.readAllStandardOutput().trimmed();
    // Only the last line is the result; anything printed before it is skipped. With "note", a
    // newline and the JSON, lastIndexOf() is 4 and the text from 5 on is taken; with no newline it
    // is -1 and the whole output is taken from 0.
    const QByteArray lastLine = stdoutData.mid(stdoutData.lastIndexOf('\n') + 1);
    *result = QJsonDocument::fromJson(lastLine).object();
    // The check for an empty object catches output that is no JSON object and a program that did
    // not start, since neither need show in the exit code.
    const bool ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0
        && !result->isEmpty() && !result->contains(QStringLiteral("error"));
    out(QStringLiteral("  %1 worker: %2 in %3 s")
            .arg(kind, ok ? QStringLiteral("done") : QStringLiteral("FAILED"))
            .arg(fixed(elapsed.elapsed() / 1000.0)));
    if (!ok) {
        out(QStringLiteral("  error: %1").arg(result->value(QStringLiteral("error")).toString()));
        const QList<QByteArray> lines = process.readAllStandardError().split('\n');
        // Keeps the last 40 lines: of 100 it starts at 60, and qMax() keeps a shorter output from
        // giving a negative start.
        for (const QByteArray& line : lines.mid(qMax(0, lines.size() - 40)))
            out(QStringLiteral("    | ") + QString::fromUtf8(line));
    }
    return ok;
}

int BenchDriver::run(const Options& options)
{
    QElapsedTimer elapsed;
    elapsed.start();
    out(QStringLiteral("pvo-bench: %1 rounds; growth over %2 refresh cycles and %3 scans")
            .arg(options.rounds)
            .arg(options.cycles)
            .arg(options.scans));
    out(QStringLiteral("machine: %1").arg(machine()));
    const QString loadBefore = loadAverage();
    out(QStringLiteral("load average at start: %1").arg(loadBefore));

    for (int round = 0; round < options.rounds; ++round) {
        // The first round also measures the memory growth; every round swaps who goes first.
        BenchWorker::Options workerOptions = options.light;
        if (round == 0) {
            // One round with the long growth loops is enough, since printTable() reads growth from
            // the first round only.
            workerOptions.cycles = options.cycles;
            workerOptions.scans = options.scans;
        }
        out(QStringLiteral("round %1 of %2").arg(round + 1).arg(options.rounds));
        QJsonObject plugin;
        QJsonObject bare;
        const QStringList order = round % 2 == 0
            ? QStringList { QStringLiteral("plugin"), QStringLiteral("bare") }
            : QStringList { QStringLiteral("bare"), QStringLiteral("plugin") };
        for (const QString& kind : order) {
            // Chooses the target by kind, not by position, so the swapped order does not matter.
            // runWorker() overwrites the whole object, so a repeat keeps nothing of the failed
            // try.
            QJsonObject* result = kind == QLatin1String("plugin") ? &plugin : &bare;
            // A busy machine can stall one process past a time-out; a second failure ends the run.
            if (!runWorker(kind, workerOptions, result) && !runWorker(kind, workerOptions, result))
                return 1;
        }
        // Both are added only after both workers succeeded, which keeps the two lists equally long
        // and in step.
        m_plugin.append(plugin);
        m_bare.append(bare);
    }

    printTable();
    if (!options.saveFile.isEmpty()) {
        QJsonArray rounds;
        for (int i = 0; i < m_plugin.size(); ++i)
            rounds.append(QJsonObject { { QStringLiteral("plugin"), m_plugin.at(i) },
                                        { QStringLiteral("bare"), m_bare.at(i) } });
        QFile file(options.saveFile);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(QJsonDocument(rounds).toJson());
        out(QStringLiteral("every worker's figures: %1").arg(options.saveFile));
    }
    const QString loadAfter = loadAverage();
    out(QString());
    out(QStringLiteral("load average at start: %1, at end: %2; %3 s in all")
            .arg(loadBefore, loadAfter, fixed(elapsed.elapsed() / 1000.0, 0)));
    if (!m_misses.isEmpty())
        out(QStringLiteral("goals missed: %1").arg(m_misses.join(QStringLiteral("; "))));
    return 0;
}

void BenchDriver::row(const QString& figure, const QString& plugin, const QString& bare, const QString& ratio,
                      const QString& goal, bool met)
{
    out(QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 |")
            .arg(figure, plugin, bare, ratio, goal, met ? QStringLiteral("ok") : QStringLiteral("MISS")));
    if (!met)
        m_misses.append(figure);
}

void BenchDriver::ratioRow(const QString& figure, const QString& unit, const QVector<double>& plugin,
                           const QVector<double>& bare, double goal, const QString& goalText)
{
    QVector<double> ratios;
    // Divides round by round before taking the median. With plugin 110, 240, 90 and bare 100, 200,
    // 50 the ratios are 1.1, 1.2 and 1.8, median 1.2, which misses a goal of 1.15; the quotient of
    // the medians, 110 / 100, would have met it. A bare value of 0 gives ratio 0 instead of a
    // division by zero.
    for (int i = 0; i < plugin.size() && i < bare.size(); ++i)
        ratios.append(bare.at(i) > 0 ? plugin.at(i) / bare.at(i) : 0);
    const SampleSummary ratio(ratios);
    row(figure, range(SampleSummary(plugin)) + QLatin1Char(' ') + unit,
        range(SampleSummary(bare)) + QLatin1Char(' ') + unit, range(ratio, 2) + QStringLiteral("x"), goalText,
        ratio.median() <= goal);
}

void BenchDriver::printTable()
{
    out(QString());
    out(QStringLiteral("Figures: median [min-max] over %1 rounds; a ratio is the median of the rounds' "
                       "plugin/bare ratios.")
            .arg(m_plugin.size()));
    out(QString());
    out(QStringLiteral("| figure | plugin | bare | ratio | goal | |"));
    out(QStringLiteral("|---|---|---|---|---|---|"));

    // Builds the readers that perRound() applies to each result; the path is captured by value
    // because the inner function outlives the call.
    const auto field = [](const QString& path) {
        return [path](const QJsonObject& o) {
            return number(o, path);
        };
    };
    const auto arrayMedian = [](const QString& key) {
        return [key](const QJsonObject& o) {
            return medianOfArray(o, key);
        };
    };

    ratioRow(QStringLiteral("show to QR code, cold (first show in a fresh process)"), QStringLiteral("ms"),
             perRound(m_plugin, field(QStringLiteral("coldShowMs"))),
             perRound(m_bare, field(QStringLiteral("coldShowMs"))), 1.15, QStringLiteral("<= 1.15x"));
    ratioRow(QStringLiteral("show to QR code, warm"), QStringLiteral("ms"),
             perRound(m_plugin, arrayMedian(QStringLiteral("warmShowMs"))),
             perRound(m_bare, arrayMedian(QStringLiteral("warmShowMs"))), 1.15, QStringLiteral("<= 1.15x"));
    ratioRow(QStringLiteral("GUI pause, first show: largest gap"), QStringLiteral("ms"),
             perRound(m_plugin, field(QStringLiteral("firstShowPause.largest"))),
             perRound(m_bare, field(QStringLiteral("firstShowPause.largest"))), 1.2,
             QStringLiteral("<= 1.2x"));
    ratioRow(QStringLiteral("GUI pause, first show: 99th percentile"), QStringLiteral("ms"),
             perRound(m_plugin, field(QStringLiteral("firstShowPause.p99"))),
             perRound(m_bare, field(QStringLiteral("firstShowPause.p99"))), 1.2, QStringLiteral("<= 1.2x"));

    // The bare worker reports no phases, so its one reload figure stands beside the plugin's load
    // row and the other phase rows show a dash.
    const QVector<double> bareReload = perRound(m_bare, field(QStringLiteral("reloadPause.largest")));
    const QString bareReloadText = range(SampleSummary(bareReload)) + QStringLiteral(" ms (whole reload)");
    for (const QString& phase :
         { QStringLiteral("lookup"), QStringLiteral("load"), QStringLiteral("snapshot"),
           QStringLiteral("check"), QStringLiteral("callback") }) {
        const SampleSummary largest(
            perRound(m_plugin, field(QStringLiteral("phases.%1.largest").arg(phase))));
        const SampleSummary p99(perRound(m_plugin, field(QStringLiteral("phases.%1.p99").arg(phase))));
        // Counts are added up over the rounds, while the largest gap and p99 beside them are
        // medians: 2, 0 and 1 gaps over 50 ms print as 3.
        const auto total = [this](const QString& path) {
            int sum = 0;
            for (const QJsonObject& o : qAsConst(m_plugin))
                sum += int(number(o, path));
            return sum;
        };
        const int over50 = total(QStringLiteral("phases.%1.over50Ms").arg(phase));
        const int gaps = total(QStringLiteral("phases.%1.gaps").arg(phase));
        // Judged against a fixed 50 ms, not against the bare view: five rounds with largest gaps
        // of 30, 35, 40, 60 and 90 ms have the median 40 and pass.
        row(QStringLiteral("GUI pause, later %1: largest gap (p99; gaps over 50 ms)").arg(phase),
            QStringLiteral("%1 ms (%2; %3 of %4)")
                .arg(range(largest), fixed(p99.median()))
                .arg(over50)
                .arg(gaps),
            phase == QLatin1String("load") ? bareReloadText : QStringLiteral("-"), QStringLiteral("-"),
            QStringLiteral("< 50 ms"), largest.median() < 50);
    }

    // Turns KiB into MiB for display; both sides are divided alike, so the ratio stays the same.
    const auto kib = [](const QString& path) {
        return [path](const QJsonObject& o) {
            return number(o, path) / 1024;
        };
    };
    ratioRow(QStringLiteral("PSS of the process tree, QR code shown"), QStringLiteral("MiB"),
             perRound(m_plugin, kib(QStringLiteral("memory.treePssKiB"))),
             perRound(m_bare, kib(QStringLiteral("memory.treePssKiB"))), 1.10, QStringLiteral("<= 1.10x"));
    ratioRow(QStringLiteral("private memory (USS) of the process tree, QR code shown"), QStringLiteral("MiB"),
             perRound(m_plugin, kib(QStringLiteral("memory.treeUssKiB"))),
             perRound(m_bare, kib(QStringLiteral("memory.treeUssKiB"))), 1.10, QStringLiteral("<= 1.10x"));

    // Growth: the plugin lives in the shell's process, and its heap is that process's anonymous memory.
    // The engine's processes run the same page in both cases; their private memory swings by megabytes
    // with the page's garbage collection, and the shell's own private memory with what it shares with
    // them at the moment (shown, not judged).
    const QJsonObject plugin = m_plugin.value(0);
    const QJsonObject bare = m_bare.value(0);
    // After minus before, so a shrinking heap gives a negative number; for the cycles the paths
    // are cycles.after.ownAnonKiB and cycles.before.ownAnonKiB.
    const auto growth = [](const QJsonObject& o, const QString& what, const QString& field) {
        return number(o, QStringLiteral("%1.after.%2").arg(what, field))
            - number(o, QStringLiteral("%1.before.%2").arg(what, field));
    };
    const auto growthText = [&growth](const QJsonObject& o, const QString& what) {
        return QStringLiteral("%1 heap (own: RSS %2, USS %3; tree: USS %4, PSS %5)")
            .arg(signedMib(growth(o, what, QStringLiteral("ownAnonKiB"))),
                 signedMib(growth(o, what, QStringLiteral("ownRssKiB"))),
                 signedMib(growth(o, what, QStringLiteral("ownUssKiB"))),
                 signedMib(growth(o, what, QStringLiteral("treeUssKiB"))),
                 signedMib(growth(o, what, QStringLiteral("treePssKiB"))));
    };
    // Only a worker run with cycles writes this object, so the row is left out when run() was
    // given 0 cycles.
    if (plugin.contains(QStringLiteral("cycles"))) {
        const int count = int(number(plugin, QStringLiteral("cycles.count")));
        // Within 256 KiB of the bare view's own growth: allocator noise of the same order.
        row(QStringLiteral("memory growth over %1 refresh cycles (bare: reloads)").arg(count),
            growthText(plugin, QStringLiteral("cycles")), growthText(bare, QStringLiteral("cycles")),
            QStringLiteral("-"), QStringLiteral("<= bare"),
            growth(plugin, QStringLiteral("cycles"), QStringLiteral("ownAnonKiB"))
                <= growth(bare, QStringLiteral("cycles"), QStringLiteral("ownAnonKiB")) + 256);
    }
    // Unlike the cycles row this one has a fixed limit: the plugin's growth must stay under 1024
    // KiB whatever the bare view does.
    if (plugin.contains(QStringLiteral("scans"))) {
        const int count = int(number(plugin, QStringLiteral("scans.count")));
        row(QStringLiteral("memory growth over %1 confirmed scans on one page (bare: web-channel calls)")
                .arg(count),
            growthText(plugin, QStringLiteral("scans")), growthText(bare, QStringLiteral("scans")),
            QStringLiteral("-"), QStringLiteral("< 1 MiB"),
            growth(plugin, QStringLiteral("scans"), QStringLiteral("ownAnonKiB")) < 1024);
    }

    // Both lists come from the plugin's results: the plain POST is timed in the plugin's own
    // worker, so that load on the machine falls on both alike.
    ratioRow(QStringLiteral(
                 "check: page's success report to shell callback (bare: POST, same process, alternating)"),
             QStringLiteral("ms"), perRound(m_plugin, arrayMedian(QStringLiteral("checkMs"))),
             perRound(m_plugin, arrayMedian(QStringLiteral("barePostMs"))), 1.2, QStringLiteral("<= 1.2x"));
    const SampleSummary before(perRound(m_plugin, arrayMedian(QStringLiteral("checkBeforeRequestMs"))));
    const SampleSummary request(perRound(m_plugin, arrayMedian(QStringLiteral("checkRequestMs"))));
    const SampleSummary after(perRound(m_plugin, arrayMedian(QStringLiteral("checkAfterAnswerMs"))));
    // Printed without row(), because these parts have no bare figure and no goal; they break down
    // the line above and cannot become a miss.
    out(QStringLiteral(
            "| check, the plugin's parts: before its request, the request, after the answer | %1 ms, "
            "%2 ms, %3 ms | | | | |")
            .arg(range(before, 2), range(request, 2), range(after, 2)));
    // Both figures are the time of the worker's construct() call alone.
    ratioRow(QStringLiteral("init() on the GUI thread (bare: new QWebEngineView)"), QStringLiteral("ms"),
             perRound(m_plugin, field(QStringLiteral("initMs"))),
             perRound(m_bare, field(QStringLiteral("initMs"))), 1.2, QStringLiteral("<= 1.2x"));
}

} // namespace PvoBench
