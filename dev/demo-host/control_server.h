// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;
class DemoHost;
class DemoWindow;

// Lets the demo's control command play the person at the screen: one command per line on a local
// socket, one JSON object per line back. Commands:
//   status                      user, hint, visible texts, authentication, shots
//   user NAME | user next       switch user (CurrentUserChanged) and show the login anew
//   present                     hide the plugin's content and show it again
//   method plugin|password      the switch button
//   get-configs | is-plugin-enabled | reinit
//   shot PATH [screen|window]   save a picture (default: the screen alone)
//   flush-shots                 take the pending automatic picture now
//   quit [CODE]
class ControlServer : public QObject
{
    Q_OBJECT

public:
    explicit ControlServer(DemoHost* host, DemoWindow* window, QObject* parent = nullptr);
    ~ControlServer() override;

    // Listens on this socket path; the reason on failure.
    QString listen(const QString& path);

private:
    void onReadyRead(QLocalSocket* socket);
    QJsonObject run(const QStringList& words);
    QJsonObject status() const;

    DemoHost* m_host = nullptr;
    DemoWindow* m_window = nullptr;
    QLocalServer* m_server = nullptr;
};
