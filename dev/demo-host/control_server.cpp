// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "control_server.h"

#include "demo_host.h"
#include "demo_window.h"
#include "host_log.h"
#include "lock_screen.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

namespace {

// Accepts clients on a local socket, runs each complete line they send as a command against the
// demo host or window, and writes one line of compact JSON back. onReadyRead() cuts the input into
// words, run() picks the action, and status() gathers the state that many replies carry. Each
// reply passes through success() or failure(), so "ok" is present in all of them. The server does
// not own the host or the window; both must live as long as commands can arrive.
QJsonObject failure(const QString& error)
{
    return QJsonObject { { QStringLiteral("ok"), false }, { QStringLiteral("error"), error } };
}

QJsonObject success(QJsonObject reply = QJsonObject())
{
    reply.insert(QStringLiteral("ok"), true);
    return reply;
}

} // namespace

ControlServer::ControlServer(DemoHost* host, DemoWindow* window, QObject* parent)
    : QObject(parent)
    , m_host(host)
    , m_window(window)
    , m_server(new QLocalServer(this))
{
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        // One newConnection signal can stand for several waiting clients, so the queue is emptied
        // here.
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                onReadyRead(socket);
            });
            // The sockets are children of m_server; without this, finished clients would pile up
            // until the server itself goes.
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

ControlServer::~ControlServer()
{
    m_server->close();
}

QString ControlServer::listen(const QString& path)
{
    // On Unix a socket file left by a crashed run would make listen() fail, so it is removed
    // first.
    QLocalServer::removeServer(path);
    // Must be set before listen(), which applies it: only the same user may connect.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path))
        return m_server->errorString();
    HostLog::instance()->host(QStringLiteral("control socket %1").arg(path));
    return QString();
}

void ControlServer::onReadyRead(QLocalSocket* socket)
{
    // One readyRead can bring several lines or part of one; an unfinished line stays buffered
    // until its newline arrives.
    while (socket->canReadLine()) {
        const QString line = QString::fromUtf8(socket->readLine()).trimmed();
        // A blank line gets no reply, so a client must not wait for one.
        if (line.isEmpty())
            continue;
        // There is no quoting: an argument, such as a path, cannot contain a space.
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QJsonObject reply = run(words);
        socket->write(QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n');
        socket->flush();
    }
}

QJsonObject ControlServer::run(const QStringList& words)
{
    // value() gives an empty string for a missing word, which the checks below rely on.
    const QString command = words.value(0);
    const QString argument = words.value(1);
    // Polling "status" adds nothing to the log.
    if (command != QLatin1String("status"))
        HostLog::instance()->host(QStringLiteral("control: %1").arg(words.join(QLatin1Char(' '))));

    if (command == QLatin1String("status"))
        return status();
    if (command == QLatin1String("user")) {
        if (argument.isEmpty())
            return failure(QStringLiteral("user NAME or user next"));
        // "next" is taken as a keyword before names are looked up, so an account of that name
        // cannot be chosen by name.
        if (argument == QLatin1String("next")) {
            const QString next = m_window->nextAccountName();
            if (next.isEmpty())
                return failure(QStringLiteral("only one account"));
            m_window->switchUser(next);
        } else if (!m_window->switchUser(argument)) {
            return failure(QStringLiteral("no account named %1").arg(argument));
        }
        return status();
    }
    if (command == QLatin1String("present")) {
        m_window->presentAgain();
        return status();
    }
    if (command == QLatin1String("method")) {
        if (argument != QLatin1String("plugin") && argument != QLatin1String("password"))
            return failure(QStringLiteral("method plugin|password"));
        m_window->screen()->showPluginMethod(argument == QLatin1String("plugin"));
        return status();
    }
    if (command == QLatin1String("get-configs"))
        return success({ { QStringLiteral("answer"), m_host->getConfigs() } });
    if (command == QLatin1String("is-plugin-enabled"))
        return success({ { QStringLiteral("answer"), m_host->isPluginEnabled() } });
    if (command == QLatin1String("reinit")) {
        m_host->reinit();
        return status();
    }
    if (command == QLatin1String("shot")) {
        const QString what = words.value(2, QStringLiteral("screen"));
        if (argument.isEmpty() || (what != QLatin1String("screen") && what != QLatin1String("window")))
            return failure(QStringLiteral("shot PATH [screen|window]"));
        // The string is the reason for a failure; empty means the picture was saved.
        const QString error = m_window->saveShot(argument, what == QLatin1String("window"));
        return error.isEmpty() ? success({ { QStringLiteral("path"), argument } }) : failure(error);
    }
    if (command == QLatin1String("flush-shots")) {
        m_window->flushShot();
        return status();
    }
    if (command == QLatin1String("quit")) {
        // Starts true so that a missing code counts as valid: "quit" exits with 0, "quit 3" with
        // 3, and "quit x" is refused and the program runs on.
        bool ok = true;
        const int code = argument.isEmpty() ? 0 : argument.toInt(&ok);
        if (!ok)
            return failure(QStringLiteral("quit [CODE]"));
        // The shot timer cannot fire once the event loop has ended, so a waiting picture is taken
        // now.
        m_window->flushShot();
        // After the reply has gone out.
        QTimer::singleShot(0, qApp, [code] {
            QCoreApplication::exit(code);
        });
        return success();
    }
    return failure(QStringLiteral("unknown command %1").arg(command));
}

QJsonObject ControlServer::status() const
{
    const DemoHost::Account account = m_host->currentAccount();
    // Before the first hint this is -1, and hintName is then sent empty.
    const int hint = m_window->hint();
    return success({
        { QStringLiteral("user"), account.name },
        { QStringLiteral("uid"), static_cast<qint64>(account.uid) },
        { QStringLiteral("displayName"), account.displayName },
        { QStringLiteral("hint"), hint },
        { QStringLiteral("hintName"), hint < 0 ? QString() : DemoWindow::hintName(hint) },
        { QStringLiteral("hintCount"), m_window->hintCount() },
        { QStringLiteral("texts"), QJsonArray::fromStringList(m_window->contentTexts()) },
        { QStringLiteral("pluginShown"), m_window->screen()->pluginMethodShown() },
        { QStringLiteral("authenticated"), m_window->authenticatedAccount() },
        { QStringLiteral("authenticationCount"), m_window->authenticationCount() },
        { QStringLiteral("screenText"), m_window->screen()->authenticatedText() },
        { QStringLiteral("shots"), QJsonArray::fromStringList(m_window->shots()) },
        { QStringLiteral("shotPending"), m_window->shotPending() },
    });
}
