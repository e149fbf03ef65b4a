// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace PvoTest {

// One message of a Qt Linguist translation source (.ts).
struct TsMessage
{
    QString context;
    QString source;
    QString type; // "", "unfinished", "vanished" or "obsolete"
    QString translation;
};

// Reads every message of a .ts file; returns an error text, empty on success.
QString readTsFile(const QString& path, QList<TsMessage>* messages);

// Runs the project's lupdate command (one argument a line, as CMake passes it) to refresh or write the
// given .ts files; returns an error text, empty on success.
QString runLupdate(const QString& command, const QStringList& tsFiles);

// The folder of the plugin's translation sources.
QString translationsSourceDir();

} // namespace PvoTest
