#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <memory>

namespace orv::signalr {

// The WebSocket itself lives in a module of its own (orvanta-websocket, next to the program),
// loaded when the hub first tries a WebSocket: the WebSocket library is not needed to show the
// first screen. The program and the module meet only through these two plain interfaces and one
// C entry point, so the module carries no copy of the program's classes or meta-objects.

// What the channel reports, always from the event loop, never from inside a call into it.
class WebSocketListener {
public:
    virtual void channelOpened() = 0;
    virtual void channelReceived(const QByteArray &bytes) = 0;
    // Once, when the connection ends: with an error text when it failed, with an empty one when
    // the server closed it normally after it had opened. Not after close().
    virtual void channelClosed(const QString &error) = 0;

protected:
    ~WebSocketListener() = default;
};

// One WebSocket connection, opened once. After close() it finishes the closing handshake on its
// own and reports nothing more. Destroying it cuts a connection still open. UI thread only.
class WebSocketChannel {
public:
    virtual ~WebSocketChannel() = default;
    // `url` is the ws:// or wss:// address to connect to, query included.
    virtual void open(const QUrl &url) = 0;
    // Sends the bytes (UTF-8 text) as one text message.
    virtual void send(const QByteArray &bytes) = 0;
    virtual void close() = 0;
};

// The module's file name without prefix or suffix (the loader adds them per platform).
inline constexpr char kWebSocketModuleName[] = "orvanta-websocket";
// The module's entry: makes a channel that reports to `listener` (which outlives it) and refuses
// incoming messages longer than `maxMessageBytes`.
inline constexpr char kWebSocketModuleEntry[] = "orv_make_websocket_channel";
using MakeWebSocketChannel = WebSocketChannel *(*)(WebSocketListener *listener,
                                                   qint64 maxMessageBytes);

// The folder the module is loaded from: the program's own folder unless set (tests point it at
// the build's program folder).
[[nodiscard]] QString webSocketModuleFolder();
void setWebSocketModuleFolder(const QString &folder);

// Makes a channel from the module, loading it at the first call; nothing when the module is
// missing or broken (the hub then goes on with its other transports).
[[nodiscard]] std::unique_ptr<WebSocketChannel> makeWebSocketChannel(WebSocketListener &listener,
                                                                     qint64 maxMessageBytes);

} // namespace orv::signalr
