// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include "bench_worker.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace PvoBench {

class SampleSummary;

// Runs the workers, a fresh process each, plugin and bare in turn (the order swapped every round), and
// prints the table: each figure of the plugin beside the bare one, their ratio as the median of the
// rounds' ratios with its range, the goal, and MISS where the goal is missed.
class BenchDriver
{
public:
    struct Options
    {
        int rounds = 5;
        BenchWorker::Options light { 5, 20, 0, 0 };
        int cycles = 200;
        int scans = 1000;
        QString saveFile; // every worker's figures, as JSON
    };

    int run(const Options& options);

private:
    bool runWorker(const QString& kind, const BenchWorker::Options& options, QJsonObject* result);
    void printTable();
    void row(const QString& figure, const QString& plugin, const QString& bare, const QString& ratio,
             const QString& goal, bool met);
    void ratioRow(const QString& figure, const QString& unit, const QVector<double>& plugin,
                  const QVector<double>& bare, double goal, const QString& goalText);
    static QString machine();
    static QString loadAverage();

    QList<QJsonObject> m_plugin;
    QList<QJsonObject> m_bare;
    QStringList m_misses;
};

} // namespace PvoBench
