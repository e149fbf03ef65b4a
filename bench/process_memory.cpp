// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "process_memory.h"

#include <QDir>
#include <QFile>
#include <QHash>

namespace PvoBench {

namespace {

// ppid and command name of every process, from /proc/<pid>/stat.
struct ProcessInfo
{
    qint64 ppid = 0;
    QByteArray name;
};

QHash<qint64, ProcessInfo> allProcesses()
{
    QHash<qint64, ProcessInfo> processes;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // A process may have ended since the directory was listed; it is left out.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const int open = line.indexOf('(');
        const int close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        // Skips the parenthesis and the space after it: "42 (a) b) S 7 ..." leaves "S 7 ...", so
        // index 0 is the state and index 1 the parent.
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (rest.size() < 2)
            continue;
        processes.insert(pid, ProcessInfo { rest.at(1).toLongLong(), line.mid(open + 1, close - open - 1) });
    }
    return processes;
}

// Empty when the process has gone or its command line holds no --type argument.
QString processType(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // The engine rewrites its command line into one string with spaces.
    for (const QByteArray& argument : file.readAll().replace('\0', ' ').split(' ')) {
        if (argument.startsWith("--type="))
            return QString::fromLatin1(argument.mid(7));
    }
    return QString();
}

} // namespace

// Values stay 0 when the file can't be opened, so a process that has ended adds nothing to the
// sums in read().
ProcessMemory::Rollup ProcessMemory::rollup(qint64 pid)
{
    Rollup values;
    QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return values;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const int colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = line.left(colon);
        // "Pss:    1234 kB" gives 1234: trimming removes the padding, and the first word is the
        // number without its unit.
        const qint64 kib = line.mid(colon + 1).trimmed().split(' ').value(0).toLongLong();
        // The header line also contains a colon, but what precedes it matches none of these names.
        // Private pages come in two lines, clean and dirty, hence the sum for uss where the others
        // are assigned.
        if (name == "Pss")
            values.pss = kib;
        else if (name == "Rss")
            values.rss = kib;
        else if (name == "Anonymous")
            values.anonymous = kib;
        else if (name == "Private_Clean" || name == "Private_Dirty")
            values.uss += kib;
    }
    return values;
}

QList<qint64> ProcessMemory::engineProcesses(qint64 pid)
{
    const QHash<qint64, ProcessInfo> processes = allProcesses();
    QList<qint64> engines;
    for (auto it = processes.constBegin(); it != processes.constEnd(); ++it) {
        // The kernel keeps 15 characters of the name: "QtWebEngineProc".
        if (!it.value().name.startsWith("QtWebEngineProc"))
            continue;
        // Climbs from parent to parent, so engines started through intermediate processes are
        // found too. A parent missing from the snapshot yields a default entry with ppid 0, which
        // ends the climb just as reaching process 1 does.
        for (qint64 ancestor = it.value().ppid; ancestor > 1; ancestor = processes.value(ancestor).ppid) {
            if (ancestor == pid) {
                engines.append(it.key());
                break;
            }
        }
    }
    return engines;
}

ProcessMemory::Reading ProcessMemory::read(qint64 pid)
{
    Reading reading;
    const Rollup own = rollup(pid);
    reading.ownPssKiB = own.pss;
    reading.ownRssKiB = own.rss;
    reading.ownUssKiB = own.uss;
    reading.ownAnonKiB = own.anonymous;
    // The tree sums start with the process itself; the loop below adds the engines.
    reading.treePssKiB = own.pss;
    reading.treeUssKiB = own.uss;
    const QList<qint64> engines = engineProcesses(pid);
    reading.engineProcesses = engines.size();
    for (qint64 engine : engines) {
        // An engine that ended after the listing still counts in engineProcesses and gets an
        // entry, with 0 KiB.
        const Rollup values = rollup(engine);
        reading.treePssKiB += values.pss;
        reading.treeUssKiB += values.uss;
        reading.engineUssKiB.append({ processType(engine), values.uss });
    }
    return reading;
}

} // namespace PvoBench
