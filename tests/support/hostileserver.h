#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

namespace orvtest {

// An HTTP server inside the test for the faults the local server cannot produce: an answer that
// never ends, one the test trickles out piece by piece, or one that stops where the test says.
// Every request gets `head` (status line and headers, blank line included); then an endless body
// is written as fast as the client takes it, a held one only when the test calls trickle(), or
// `given` at once, after which the server hangs up. Counts the body bytes it wrote and
// notices the client hanging up. UI thread only.
class HostileServer final {
public:
    enum class Body { Endless, Held, Given };

    static QByteArray chunkedHead(const QByteArray &status = "200 OK")
    {
        return "HTTP/1.1 " + status
               + "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
    }
    static QByteArray sizedHead(qint64 contentLength)
    {
        return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
               + QByteArray::number(contentLength) + "\r\n\r\n";
    }

    explicit HostileServer(Body body, QByteArray head = chunkedHead())
        : m_body(body)
        , m_head(std::move(head))
        , m_chunked(m_head.contains("chunked"))
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                accept(socket);
        });
        m_server.listen(QHostAddress::LocalHost);
    }

    // The server's base address (no trailing slash).
    [[nodiscard]] QString base() const
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
    }

    // Sends `bytes` as body on the connection being answered (as one chunk when chunked).
    void trickle(const QByteArray &bytes)
    {
        if (m_socket)
            writeBody(m_socket, bytes);
    }

    // The body of Body::Given.
    QByteArray given;

    // Requests whose head was answered, body bytes written, and whether the client hung up.
    int answered = 0;
    qint64 bodyBytes = 0;
    bool hungUp = false;

private:
    static constexpr qint64 kPiece = 64 * 1024;
    // Kept small so the count says what reached the client, not what waits in our own buffer.
    static constexpr qint64 kQueued = 256 * 1024;

    void accept(QTcpSocket *socket)
    {
        socket->setParent(&m_server);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            m_request += socket->readAll();
            if (!m_request.contains("\r\n\r\n") || socket->property("answered").toBool())
                return;
            socket->setProperty("answered", true);
            m_request.clear();
            ++answered;
            m_socket = socket;
            socket->write(m_head);
            if (m_body == Body::Endless)
                pump(socket);
            if (m_body == Body::Given) {
                writeBody(socket, given);
                socket->disconnectFromHost();
            }
        });
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] {
            if (m_body == Body::Endless)
                pump(socket);
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
            hungUp = true;
            socket->deleteLater();
        });
    }

    void pump(QTcpSocket *socket)
    {
        const QByteArray piece(kPiece, ' ');
        while (socket->state() == QAbstractSocket::ConnectedState
               && socket->bytesToWrite() < kQueued)
            writeBody(socket, piece);
    }

    void writeBody(QTcpSocket *socket, const QByteArray &bytes)
    {
        if (m_chunked)
            socket->write(QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n");
        else
            socket->write(bytes);
        bodyBytes += bytes.size();
    }

    QTcpServer m_server;
    Body m_body;
    QByteArray m_head;
    bool m_chunked;
    QByteArray m_request;
    QPointer<QTcpSocket> m_socket;
};

} // namespace orvtest
