/*
 * Serves in-memory pages over plain HTTP on the loopback address. Pages are stored by path and
 * looked up when a request comes in, so a page can be replaced between requests. A connection's
 * bytes are gathered until the request head is complete, then one answer is written and the
 * connection is closed. The work is done in signal handlers, so the thread needs a running event
 * loop. listen() must succeed before port() and url() give usable values.
 */
#include "page_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace PvoTest {

namespace {
constexpr int MaxRequestHeaderBytes = 64 * 1024;
} // namespace

PageServer::PageServer(QObject* parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                onReadyRead(socket);
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

PageServer::~PageServer() = default;

bool PageServer::listen()
{
    return m_server->listen(QHostAddress::LocalHost, 0);
}

quint16 PageServer::port() const
{
    return m_server->serverPort();
}

void PageServer::setPage(const QString& path, const QByteArray& body, const QByteArray& contentType)
{
    m_pages.insert(path, Page { body, contentType });
}

QUrl PageServer::url(const QString& pathAndQuery) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(pathAndQuery));
}

void PageServer::onReadyRead(QTcpSocket* socket)
{
    // Wait for the whole request head; bodies are not expected and ignored.
    QByteArray head = socket->property("head").toByteArray() + socket->readAll();
    const int end = head.indexOf("\r\n\r\n");
    if (end < 0) {
        if (head.size() > MaxRequestHeaderBytes)
            socket->abort();
        else
            socket->setProperty("head", head);
        return;
    }
    socket->setProperty("head", QVariant());
    // One answer per connection: with the handler gone, later bytes such as a body cannot set off
    // a second one.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);

    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    const QByteArray method = requestLine.value(0);
    // The query is cut off, so "/a?x=1" is looked up and counted as "/a". Requests answered with
    // 404 or 405 are counted too.
    const QString path = QUrl(QString::fromLatin1(requestLine.value(1))).path();
    ++m_requestCounts[path];

    QByteArray status = QByteArrayLiteral("200 OK");
    Page page;
    if (method != "GET" && method != "HEAD") {
        status = QByteArrayLiteral("405 Method Not Allowed");
    } else if (m_pages.contains(path)) {
        page = m_pages.value(path);
    } else {
        status = QByteArrayLiteral("404 Not Found");
    }
    if (page.contentType.isEmpty())
        page.contentType = QByteArrayLiteral("text/plain");

    QByteArray response = "HTTP/1.1 " + status + "\r\nContent-Type: " + page.contentType
        + "\r\nContent-Length: " + QByteArray::number(page.body.size())
        + "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
    // A HEAD answer still carries the Content-Length of the full body.
    if (method != "HEAD")
        response += page.body;
    socket->write(response);
    socket->disconnectFromHost();
}

} // namespace PvoTest
