// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "local_http_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace PvoTest {

// Serves canned HTTP replies on the loopback interface and records the requests it receives. Each
// accepted connection is closed, held or read according to the mode at that moment. A connection
// that is read collects bytes until its headers are complete, then gets one reply and is
// disconnected. Everything is driven by socket signals, so the owning thread must run its event
// loop.
LocalHttpServer::LocalHttpServer(QObject* parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &LocalHttpServer::onNewConnection);
}

LocalHttpServer::~LocalHttpServer() = default;

// Port 0 lets the system choose a free port; port() and url() are useful only after this succeeds.
bool LocalHttpServer::listen()
{
    return m_server->listen(QHostAddress::LocalHost, 0);
}

quint16 LocalHttpServer::port() const
{
    return m_server->serverPort();
}

void LocalHttpServer::close()
{
    m_server->close();
}

// Takes a complete raw response, status line and headers included, as it is written to the socket
// unchanged. An empty one brings back the built-in 404.
void LocalHttpServer::setFallbackReply(const QByteArray& response)
{
    m_fallbackReply = response;
}

// Applies to connections accepted from now on; those already held stay held until releaseHeld().
void LocalHttpServer::setMode(Mode mode)
{
    m_mode = mode;
}

void LocalHttpServer::releaseHeld()
{
    const QList<QTcpSocket*> held = m_held;
    m_held.clear();
    // Held sockets have no disconnected handler to delete them, so that happens here.
    for (QTcpSocket* socket : held) {
        socket->abort();
        socket->deleteLater();
    }
}

QUrl LocalHttpServer::url(const QString& path, const QString& host) const
{
    QUrl result;
    result.setScheme(QStringLiteral("http"));
    result.setHost(host);
    result.setPort(port());
    // The query is split off because setPath() would encode the question mark as part of the path:
    // "/login?state=1" becomes path "/login" and query "state=1".
    const int query = path.indexOf(QLatin1Char('?'));
    result.setPath(query < 0 ? path : path.left(query));
    if (query >= 0)
        result.setQuery(path.mid(query + 1));
    return result;
}

// Requests are matched by path alone, so the path given here must not contain a query. Setting the
// same path again replaces the page.
void LocalHttpServer::setPage(const QString& path, const QByteArray& body, const QByteArray& contentType,
                              const QList<QByteArray>& extraHeaders)
{
    m_pages.insert(path, Page { body, contentType, extraHeaders });
}

QList<LocalHttpServer::Request> LocalHttpServer::requests() const
{
    return m_requests;
}

QList<LocalHttpServer::Request> LocalHttpServer::requestsFor(const QString& path) const
{
    QList<Request> result;
    for (const Request& request : m_requests) {
        if (request.path == path)
            result.append(request);
    }
    return result;
}

void LocalHttpServer::clearRequests()
{
    m_requests.clear();
}

void LocalHttpServer::onNewConnection()
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        // The socket would otherwise belong to the QTcpServer and be deleted with it.
        socket->setParent(this);
        ++m_connectionCount;
        if (m_mode == Mode::Close) {
            socket->close();
            socket->deleteLater();
            continue;
        }
        // Without a readyRead handler the request is neither answered nor recorded, and the client
        // is left waiting.
        if (m_mode == Mode::Hold) {
            m_held.append(socket);
            continue;
        }
        connect(socket, &QTcpSocket::readyRead, this, [this, socket]() {
            onReadyRead(socket);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket]() {
            m_pending.remove(socket);
            socket->deleteLater();
        });
    }
}

void LocalHttpServer::onReadyRead(QTcpSocket* socket)
{
    QByteArray& buffer = m_pending[socket];
    buffer += socket->readAll();
    const int headerEnd = buffer.indexOf("\r\n\r\n");
    // Headers may arrive in pieces; the buffer keeps them until the blank line comes.
    if (headerEnd < 0)
        return;

    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    buffer.clear();
    // value() yields an empty array for a missing part, so a malformed request line doesn't index
    // out of range.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    Request request;
    request.line = lines.value(0).trimmed();
    request.method = requestLine.value(0);
    request.url = QUrl::fromEncoded(requestLine.value(1));
    request.path = request.url.path();
    for (int i = 1; i < lines.size(); ++i) {
        // Only the first colon separates, so "Host: localhost:8080" keeps its port in the value.
        const int colon = lines.at(i).indexOf(':');
        if (colon > 0)
            request.headers.insert(lines.at(i).left(colon).trimmed().toLower(),
                                   lines.at(i).mid(colon + 1).trimmed());
    }
    m_requests.append(request);

    QByteArray response;
    const auto page = m_pages.constFind(request.path);
    // The fallback covers unknown paths and every method other than GET, even on a path that has a
    // page.
    if ((request.method != "GET" || page == m_pages.constEnd()) && !m_fallbackReply.isEmpty()) {
        response = m_fallbackReply;
    } else if (request.method != "GET" || page == m_pages.constEnd()) {
        const QByteArray body("not found");
        response = "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\n";
        response += "Cache-Control: no-store\r\nConnection: close\r\n\r\n" + body;
    } else {
        response = "HTTP/1.1 200 OK\r\nContent-Type: " + page->contentType
            + "\r\nContent-Length: " + QByteArray::number(page->body.size()) + "\r\n";
        // Extra headers are given as whole "Name: value" lines without a line ending.
        for (const QByteArray& header : page->extraHeaders)
            response += header + "\r\n";
        response += "Cache-Control: no-store\r\nConnection: close\r\n\r\n" + page->body;
    }
    socket->write(response);
    // Closes only after the pending response bytes are written. The disconnected handler then
    // drops this socket's buffer, so the reference to it must not be used from here on.
    socket->disconnectFromHost();
    emit requestServed(request.path);
}

} // namespace PvoTest
