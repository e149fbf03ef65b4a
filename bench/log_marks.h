// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include "log_capture.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

namespace PvoBench {

// Notes when the plugin writes certain log lines (its category, a text prefix) on the bench's clock:
// the lines mark where one phase of the flow ends and the next begins. Listens through a log capture
// that keeps nothing and forwards nothing; warnings and worse go to stderr. One instance per process.
class LogMarks : public QObject
{
    Q_OBJECT

public:
    explicit LogMarks(const QStringList& prefixes, QObject* parent = nullptr);
    ~LogMarks() override;

    // The time of the latest line with this prefix, 0 if none since clear().
    qint64 last(const QString& prefix) const;
    int count(const QString& prefix) const;
    void clear();

    // Waits (running the event loop) until a line with this prefix has been written since clear(), or
    // the time-out has passed.
    bool waitFor(const QString& prefix, int timeoutMs);

signals:
    // Emitted from the thread that wrote the line.
    void marked(const QString& prefix);

private:
    void onLine(const PvoTest::LogCapture::Entry& entry);

    PvoTest::LogCapture m_capture { false };
    QStringList m_prefixes;
    mutable QMutex m_mutex;
    QHash<QString, qint64> m_last;
    QHash<QString, int> m_count;
};

} // namespace PvoBench
