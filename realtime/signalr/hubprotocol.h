#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QJsonArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <exception>
#include <optional>

// The wire format of the hub: negotiation answers, the JSON hub protocol with its record
// separator, Server-Sent Events framing and the reconnection schedule. Pure functions and small
// value types, no I/O.
namespace orv::signalr {

// Why a hub connection could not start or ended. The text is for developers and tests; the
// interface shows its own wording for "not connected".
class HubError final : public std::exception {
public:
    explicit HubError(QString message);

    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

inline constexpr char kRecordSeparator = '\x1e';

enum class TransportKind : quint8 { WebSockets, ServerSentEvents, LongPolling };

// The longest message this client takes from the hub (its own are a few dozen bytes, and the
// server's are short invocations), and the longest piece a transport hands over at once (a
// WebSocket message, a Server-Sent Event, a poll's answer), which may hold several messages.
// A peer that goes past either has broken the protocol; what it sent is dropped unread.
inline constexpr qsizetype kMaxRecordBytes = 1024 * 1024;
inline constexpr qsizetype kMaxFrameBytes = 4 * kMaxRecordBytes;

// Bytes of one transport, cut into messages at each record separator. Frames may hold several
// messages or any part of one, so the tail after the last separator is kept for the next frame.
// A message longer than kMaxRecordBytes makes the buffer overflow: it drops everything, hands out
// nothing more and says so until cleared.
class RecordBuffer final {
public:
    void append(QByteArrayView bytes);
    // The next complete message without its separator, or nothing until one is complete.
    [[nodiscard]] std::optional<QByteArray> next();
    [[nodiscard]] bool isEmpty() const { return m_bytes.size() == m_start; }
    [[nodiscard]] bool overflowed() const { return m_overflowed; }
    void clear();

private:
    QByteArray m_bytes;
    qsizetype m_start = 0;
    // Bytes after the last separator: the message still being received.
    qsizetype m_unfinished = 0;
    bool m_overflowed = false;
};

// Server-Sent Events framing as the hub writes it: every "data:" line of an event joined with
// LF (one space after the colon dropped), comments and other fields ignored, an empty line ends
// the event. Lines end in LF with an optional CR before it; chunks may cut anywhere. A line or an
// event longer than kMaxFrameBytes makes the parser overflow: it drops what it holds and ignores
// everything after.
class SseParser final {
public:
    // The data of every event completed by `bytes`, in order.
    [[nodiscard]] QList<QByteArray> feed(QByteArrayView bytes);
    [[nodiscard]] bool overflowed() const { return m_overflowed; }

private:
    void takeLine(QByteArrayView line, QList<QByteArray> &events);
    void overflow();

    QByteArray m_line;
    QByteArray m_data;
    bool m_hasData = false;
    bool m_overflowed = false;
};

// One message of the JSON hub protocol. Only the fields this client acts on are kept.
struct HubMessage {
    enum Type : int { Invocation = 1, Ping = 6, Close = 7 };

    int type = 0;
    QString target;
    QJsonArray arguments;
    std::optional<QString> invocationId;
    std::optional<QString> error;
    bool allowReconnect = false;
};

// Nothing when the text is not a JSON object with a numeric `type`, or an invocation without a
// text `target` and an `arguments` list: the peer broke the protocol.
[[nodiscard]] std::optional<HubMessage> parseHubMessage(QByteArrayView json);

// The messages this client writes, each with its separator.
[[nodiscard]] QByteArray handshakeRequest();
[[nodiscard]] QByteArray pingMessage();
[[nodiscard]] QByteArray closeMessage();
// The answer to an invocation that expects a result: this client never provides one.
[[nodiscard]] QByteArray noResultCompletion(const QString &invocationId);

// The server's handshake answer (without its separator): nothing when it accepts, otherwise why
// not, its own `error` text included.
[[nodiscard]] std::optional<QString> handshakeFailure(QByteArrayView json);

// What a negotiation answered.
struct NegotiateAnswer {
    enum class Kind : quint8 { Connect, Redirect, Error };

    Kind kind = Kind::Error;
    QString error;
    // Redirect: the hub to negotiate with instead, and the token that replaces ours if given.
    QUrl redirectUrl;
    std::optional<QString> redirectToken;
    // Connect: the secret id of this connection and the transports that carry text, in the
    // server's order of preference.
    QString connectionToken;
    QList<TransportKind> transports;
};

[[nodiscard]] NegotiateAnswer parseNegotiateAnswer(QByteArrayView body);

// hub + "/negotiate", the hub's own query kept, negotiateVersion=1 added unless present.
[[nodiscard]] QUrl negotiateUrl(const QUrl &hub);
// hub with id=<connectionToken> added to its query.
[[nodiscard]] QUrl connectUrl(const QUrl &hub, const QString &connectionToken);
// url with `name`=`value` added to its query.
[[nodiscard]] QUrl withQueryItem(const QUrl &url, const QString &name, const QString &value);

// Delay before reconnection attempt `attempt` (the number of earlier attempts, from 0):
// 1, 2, 4, 8, 16 s, then 30 s for every further attempt, plus `jitterMs`.
inline constexpr int kMaxReconnectJitterMs = 500;
[[nodiscard]] int reconnectDelayMs(int attempt, int jitterMs);
// A value in [0, 1) from a random source as the jitter in ms, 0 to kMaxReconnectJitterMs; a
// source that strays outside [0, 1) still gives a jitter within those bounds.
[[nodiscard]] int jitterFromRandom(double random);

} // namespace orv::signalr
