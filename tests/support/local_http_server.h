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

// A minimal HTTP/1.1 responder on 127.0.0.1 for pages that tests show in a
// web view. GET only; every answer closes its connection and forbids caching.
class LocalHttpServer : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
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
    QUrl url(const QString& path, const QString& host = QStringLiteral("127.0.0.1")) const;

    // Serves body under path (query ignored). extraHeaders are whole header
    // lines without the line end, e.g. "Set-Cookie: a=1".
    void setPage(const QString& path, const QByteArray& body,
                 const QByteArray& contentType = QByteArrayLiteral("text/html; charset=utf-8"),
                 const QList<QByteArray>& extraHeaders = {});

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
    QHash<QTcpSocket*, QByteArray> m_pending;
    QList<Request> m_requests;
};

} // namespace PvoTest
