#pragma once

#include "realtime/signalr/hubprotocol.h"

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

namespace orv::signalr {

// One way of carrying the hub's text between this client and the server.
//
// open() connects to the connect URL (the hub address with `id=<connectionToken>`); the transport
// adds the access token the way it carries it. Then exactly one of these follows, later from the
// event loop: opened() once text can flow, or closed() when it could not connect. After opened(),
// received() delivers the server's bytes as they arrive (cut anywhere: the receiver frames them),
// and closed() once when the connection ends: with an error text when it failed, with an empty
// one when the server ended it in order. close() ends the transport from our side; no signal
// follows it. A transport is opened once. UI thread only.
class HubTransport : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void open(const QUrl &url, const QString &accessToken) = 0;
    // Queues bytes (whole messages, each with its separator) for the server.
    virtual void send(const QByteArray &bytes) = 0;
    virtual void close() = 0;
    // True when the transport's own requests show the server that the client is alive, so no
    // pings are needed and no silence from the server means a lost connection.
    [[nodiscard]] virtual bool keepsItselfAlive() const { return false; }

Q_SIGNALS:
    void opened();
    void received(const QByteArray &bytes);
    void closed(const QString &error);
};

} // namespace orv::signalr
