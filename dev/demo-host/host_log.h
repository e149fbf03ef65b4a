// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// One log for the whole exchange: the host's own lines and every Qt message of the process (the
// plugin's among them), each stamped with the time, on standard output and in the window's log pane.
class HostLog : public QObject
{
    Q_OBJECT

public:
    static HostLog* instance();

    // Routes the process's Qt messages here. The host is the application: unlike the plugin it may.
    static void installMessageHandler();

    // A line of the host's own, written as "host: <text>".
    void host(const QString& text);

    // The last lines written, oldest first, for a pane that opens late.
    QStringList history() const;

signals:
    // Delivered on the GUI thread, in the order written.
    void lineAdded(const QString& line);
    // The plugin's login view applied a hint (its "Set hint:" line); queued, so that a receiver sees
    // the view after the hint has been applied.
    void pluginHintApplied(int hint);

private:
    explicit HostLog(QObject* parent = nullptr);

    void write(const QString& line);
    static void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message);
};
