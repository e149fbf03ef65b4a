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
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const int open = line.indexOf('(');
        const int close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (rest.size() < 2)
            continue;
        processes.insert(pid, ProcessInfo { rest.at(1).toLongLong(), line.mid(open + 1, close - open - 1) });
    }
    return processes;
}

} // namespace

qint64 ProcessMemory::rollupField(qint64 pid, const char* field)
{
    QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray name = QByteArray(field) + ':';
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

QList<qint64> ProcessMemory::engineProcesses(qint64 pid)
{
    const QHash<qint64, ProcessInfo> processes = allProcesses();
    QList<qint64> engines;
    for (auto it = processes.constBegin(); it != processes.constEnd(); ++it) {
        // The kernel keeps 15 characters of the name: "QtWebEngineProc".
        if (!it.value().name.startsWith("QtWebEngineProc"))
            continue;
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
    reading.ownPssKiB = rollupField(pid, "Pss");
    reading.ownRssKiB = rollupField(pid, "Rss");
    reading.treePssKiB = reading.ownPssKiB;
    const QList<qint64> engines = engineProcesses(pid);
    reading.engineProcesses = engines.size();
    for (qint64 engine : engines)
        reading.treePssKiB += rollupField(engine, "Pss");
    return reading;
}

} // namespace PvoBench
