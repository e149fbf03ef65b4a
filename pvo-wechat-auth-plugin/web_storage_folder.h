// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QString>

class QWebEngineProfile;

// Where the web profile of the login page keeps its data: a private folder in
// the user's runtime folder (a memory file system), made once per process and
// removed when the process ends. Folders that ended processes left behind are
// removed when the next one starts. Nothing of a page reaches the user's
// profile folder on disk, so a page cannot recognise the machine across
// sessions.
class WebStorageFolder
{
public:
    // Points the profile's storage and cache at the process's folder. Must come
    // before the profile's first page; later calls change nothing.
    static void applyTo(QWebEngineProfile* profile);
    // The process's folder; empty before applyTo.
    static QString path();

private:
    static void removeLeftovers(const QString& base);
    static void removeFolder();
};
