// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "web_storage_folder.h"

#include "qr_auth_logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWebEngineProfile>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sys/types.h>
#include <unistd.h>

namespace {

// Gives a web engine profile a storage and a cache folder that last as long as the process. The
// folder's name carries the process id, so a later run can tell which folders have lost their
// process and remove them first. The path, once set, turns further calls into no-ops and tells the
// exit handler what to delete.
const QString FolderPrefix = QStringLiteral("pvo-qrauth-webengine-");

QString s_path;

} // namespace

void WebStorageFolder::applyTo(QWebEngineProfile* profile)
{
    if (!s_path.isEmpty() || !profile)
        return;

    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty() || !QFileInfo(base).isDir())
        base = QDir::tempPath();
    removeLeftovers(base);

    QTemporaryDir folder(base + QLatin1Char('/') + FolderPrefix + QString::number(getpid())
                         + QLatin1String("-XXXXXX"));
    if (!folder.isValid()) {
        qCWarning(PVO_QR_ATUH) << "Cannot create the web storage folder in" << base;
        return;
    }
    // Otherwise the local QTemporaryDir would delete the folder when this function returns.
    folder.setAutoRemove(false);
    s_path = folder.path();
    // At exit, after the application object and with it the web engine have
    // gone: the engine writes its last files while it shuts down.
    std::atexit(&WebStorageFolder::removeFolder);
    profile->setPersistentStoragePath(s_path + QStringLiteral("/storage"));
    profile->setCachePath(s_path + QStringLiteral("/cache"));
    qCInfo(PVO_QR_ATUH) << "Web storage folder:" << s_path;
}

QString WebStorageFolder::path()
{
    return s_path;
}

void WebStorageFolder::removeLeftovers(const QString& base)
{
    const QFileInfoList entries
        = QDir(base).entryInfoList({ FolderPrefix + QLatin1Char('*') }, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink() || entry.ownerId() != geteuid())
            continue;
        // For "pvo-qrauth-webengine-1234-AbCdEf" this gives "1234".
        const QString pidText = entry.fileName().mid(FolderPrefix.size()).section(QLatin1Char('-'), 0, 0);
        bool ok = false;
        const pid_t pid = pidText.toInt(&ok);
        // Zero and negative ids must not reach kill(), which would take them as process groups.
        if (!ok || pid <= 0 || pid == getpid())
            continue;
        // Signal 0 only tests for existence. ESRCH alone proves the process gone; EPERM, for
        // instance, means it runs under another user, so the folder stays.
        if (kill(pid, 0) == 0 || errno != ESRCH)
            continue;
        QDir(entry.absoluteFilePath()).removeRecursively();
    }
}

void WebStorageFolder::removeFolder()
{
    if (!s_path.isEmpty())
        QDir(s_path).removeRecursively();
}
