#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QUrl>

class QTcpServer;
class QTcpSocket;

namespace PvoTest {

// A minimal HTTP/1.1 server on 127.0.0.1 for test pages: a GET of a registered
// path (the query is ignored) answers its body, anything else 404. Every answer
// closes the connection.
class PageServer : public QObject
{
    Q_OBJECT

public:
    explicit PageServer(QObject* parent = nullptr);
    ~PageServer() override;

    // Listens on 127.0.0.1 on a free port.
    bool listen();
    quint16 port() const;

    void setPage(const QString& path, const QByteArray& body,
                 const QByteArray& contentType = QByteArrayLiteral("text/html; charset=utf-8"));
    // http://127.0.0.1:<port> followed by pathAndQuery ("/qr?whiteMs=250").
    QUrl url(const QString& pathAndQuery) const;
    // How many requests named the path.
    int requestCount(const QString& path) const { return m_requestCounts.value(path); }

private:
    struct Page
    {
        QByteArray body;
        QByteArray contentType;
    };

    void onReadyRead(QTcpSocket* socket);

    QTcpServer* m_server = nullptr;
    QHash<QString, Page> m_pages;
    QHash<QString, int> m_requestCounts;
};

} // namespace PvoTest
