#pragma once

#include <QList>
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
        int engineProcesses = 0;
    };

    static Reading read(qint64 pid);
    // The web engine processes among the descendants of pid.
    static QList<qint64> engineProcesses(qint64 pid);

private:
    static qint64 rollupField(qint64 pid, const char* field);
};

} // namespace PvoBench
