#pragma once

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

namespace orvtest {

// A loopback port that passes every connection on to a server, byte for byte, and that the test
// can take away and bring back: while closed, connecting is refused and every relayed connection
// has been cut, as when the server's machine goes off the network. The server behind it keeps
// its state, so the client finds its session again when the relay opens. UI thread only.
class TcpRelay final {
public:
    explicit TcpRelay(quint16 target)
        : m_target(target)
    {
        QObject::connect(&m_listener, &QTcpServer::newConnection, &m_listener, [this] {
            while (QTcpSocket *inbound = m_listener.nextPendingConnection())
                relay(inbound);
        });
    }
    ~TcpRelay() { close(); }

    TcpRelay(const TcpRelay &) = delete;
    TcpRelay &operator=(const TcpRelay &) = delete;

    // Listens on `port` (a free one when 0; the port of the last opening when left out after
    // one). False when the port could not be taken.
    bool open(quint16 port = 0)
    {
        if (port == 0)
            port = m_port;
        if (!m_listener.listen(QHostAddress::LocalHost, port))
            return false;
        m_port = m_listener.serverPort();
        return true;
    }

    // Stops listening and cuts every relayed connection without a word.
    void close()
    {
        m_listener.close();
        for (const QPointer<QTcpSocket> &socket : std::as_const(m_sockets)) {
            if (socket)
                socket->abort();
        }
        m_sockets.clear();
    }

    [[nodiscard]] quint16 port() const { return m_port; }
    [[nodiscard]] QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

private:
    void relay(QTcpSocket *inbound)
    {
        auto *outbound = new QTcpSocket(inbound);
        m_sockets << inbound << outbound;
        // What the client sends before the server's side is connected waits in its socket.
        const auto forward = [inbound, outbound] {
            if (outbound->state() == QAbstractSocket::ConnectedState)
                outbound->write(inbound->readAll());
        };
        QObject::connect(inbound, &QTcpSocket::readyRead, outbound, forward);
        QObject::connect(outbound, &QTcpSocket::connected, outbound, forward);
        QObject::connect(outbound, &QTcpSocket::readyRead, inbound,
                         [inbound, outbound] { inbound->write(outbound->readAll()); });
        QObject::connect(outbound, &QTcpSocket::disconnected, inbound,
                         [inbound] { inbound->disconnectFromHost(); });
        QObject::connect(outbound, &QTcpSocket::errorOccurred, inbound, [inbound, outbound] {
            if (outbound->state() != QAbstractSocket::ConnectedState)
                inbound->abort();
        });
        QObject::connect(inbound, &QTcpSocket::disconnected, inbound, [inbound, outbound] {
            outbound->disconnectFromHost();
            inbound->deleteLater();
        });
        outbound->connectToHost(QHostAddress::LocalHost, m_target);
    }

    QTcpServer m_listener;
    quint16 m_target;
    quint16 m_port = 0;
    QList<QPointer<QTcpSocket>> m_sockets;
};

} // namespace orvtest
