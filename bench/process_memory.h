// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QtGlobal>

namespace PvoBench {

// Memory of a process and of the web engine processes below it, from /proc.
class ProcessMemory
{
public:
    struct Reading
    {
        qint64 treePssKiB = 0; // the process and every QtWebEngineProcess below it
        qint64 ownPssKiB = 0; // the process alone
        qint64 ownRssKiB = 0;
        // Private pages (USS): unlike PSS, not moved by other processes that map the same libraries.
        qint64 treeUssKiB = 0;
        qint64 ownUssKiB = 0;
        // Anonymous pages of the process (its heap): not moved by memory it shares with the engine's
        // processes either.
        qint64 ownAnonKiB = 0;
        int engineProcesses = 0;
        // Private pages of each web engine process by its --type (renderer, gpu-process, zygote, ...).
        QList<QPair<QString, qint64>> engineUssKiB;
    };

    static Reading read(qint64 pid);
    // The web engine processes among the descendants of pid.
    static QList<qint64> engineProcesses(qint64 pid);

private:
    struct Rollup
    {
        qint64 pss = 0;
        qint64 rss = 0;
        qint64 uss = 0;
        qint64 anonymous = 0;
    };
    static Rollup rollup(qint64 pid);
};

} // namespace PvoBench
