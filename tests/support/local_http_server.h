// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

class QTcpServer;
class QTcpSocket;

namespace PvoTest {

// A minimal HTTP/1.1 responder on 127.0.0.1, the tests' one in-process server: pages that tests show in a
// web view, and the reply shapes that no real service gives (a server that never answers, one that closes
// every connection at once, a canned raw reply to any request, as a refusing proxy does). GET only for
// pages; every answer closes its connection and forbids caching.
class LocalHttpServer : public QObject
{
    Q_OBJECT
public:
    // What the server does with a new connection.
    enum class Mode {
        Serve, // reads the request and answers it
        Hold, // keeps the connection open and never answers (until releaseHeld())
        Close, // closes it at once
    };

    struct Request
    {
        QByteArray line; // the request line as sent, e.g. "CONNECT host:443 HTTP/1.1"
        QByteArray method;
        QString path; // without the query
        QUrl url; // path and query, relative
        QHash<QByteArray, QByteArray> headers; // names in lower case
    };

    explicit LocalHttpServer(QObject* parent = nullptr);
    ~LocalHttpServer() override;

    // Listens on 127.0.0.1 on a free port.
    bool listen();
    quint16 port() const;
    // Stops listening: the port is then one that nothing listens on.
    void close();
    QUrl url(const QString& path, const QString& host = QStringLiteral("127.0.0.1")) const;

    // Serves body under path (query ignored). extraHeaders are whole header
    // lines without the line end, e.g. "Set-Cookie: a=1".
    void setPage(const QString& path, const QByteArray& body,
                 const QByteArray& contentType = QByteArrayLiteral("text/html; charset=utf-8"),
                 const QList<QByteArray>& extraHeaders = {});

    // A whole raw HTTP response for every request that finds no page (instead of 404).
    void setFallbackReply(const QByteArray& response);

    void setMode(Mode mode);
    // Connections taken so far (held, answered or closed).
    int connectionCount() const { return m_connectionCount; }
    int heldCount() const { return m_held.size(); }
    // Closes the held connections.
    void releaseHeld();

    QList<Request> requests() const;
    QList<Request> requestsFor(const QString& path) const;
    void clearRequests();

signals:
    void requestServed(const QString& path);

private:
    struct Page
    {
        QByteArray body;
        QByteArray contentType;
        QList<QByteArray> extraHeaders;
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);

    QTcpServer* m_server = nullptr;
    QHash<QString, Page> m_pages;
    QByteArray m_fallbackReply;
    Mode m_mode = Mode::Serve;
    int m_connectionCount = 0;
    QList<QTcpSocket*> m_held;
    QHash<QTcpSocket*, QByteArray> m_pending;
    QList<Request> m_requests;
};

} // namespace PvoTest
