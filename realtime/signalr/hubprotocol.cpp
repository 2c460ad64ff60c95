/*
 * Converts between the hub's wire text and typed values. Incoming bytes are framed first, by
 * SseParser for event streams and by RecordBuffer for separator-ended records, and a whole record
 * can then be read by handshakeFailure() or parseHubMessage(). Only these two framing classes keep
 * state between calls; the other functions depend on their arguments alone. Bad input is reported
 * through the return value or an overflow flag, not by an exception.
 */
#include "realtime/signalr/hubprotocol.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QUrlQuery>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace orv::signalr {

namespace {

QByteArray withSeparator(QByteArray json)
{
    json.append(kRecordSeparator);
    return json;
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Broken JSON and valid JSON with another root, such as [1], both give nothing, so callers need a
// single check.
std::optional<QJsonObject> objectOf(QByteArrayView json)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// The server's own words for a refusal; nothing when it gave no text (or an empty one), so the
// caller names the failure itself rather than reporting a failure without a reason.
std::optional<QString> serverReason(const QJsonValue &error)
{
    // toString() gives an empty text for a value that is not a string, so an error of null or 5
    // also ends as "no reason given".
    const QString text = error.toString();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// The match is exact, case included. An unknown name gives nothing, and parseNegotiateAnswer()
// then skips that entry instead of failing the negotiation.
std::optional<TransportKind> transportNamed(const QString &name)
{
    if (name == u"WebSockets"_s)
        return TransportKind::WebSockets;
    if (name == u"ServerSentEvents"_s)
        return TransportKind::ServerSentEvents;
    if (name == u"LongPolling"_s)
        return TransportKind::LongPolling;
    return std::nullopt;
}

} // namespace

// m_what is built from m_message, so m_message must stay declared first. Keeping the UTF-8 copy as
// a member keeps the pointer from what() valid as long as the exception lives.
HubError::HubError(QString message)
    : m_message(std::move(message))
    , m_what(m_message.toUtf8())
{
}

void RecordBuffer::append(QByteArrayView bytes)
{
    if (m_overflowed)
        return;
    // Measured before anything is kept: a peer that never sends a separator costs no memory.
    qsizetype run = m_unfinished;
    // run is the length of the current message across chunks. With "ab" pending (run 2) and a
    // chunk of "c", separator, "de", it reaches 3 at the separator, restarts at 0 and ends at 2,
    // the new m_unfinished.
    for (qsizetype from = 0;;) {
        const qsizetype end = bytes.indexOf(kRecordSeparator, from);
        run += (end < 0 ? bytes.size() : end) - from;
        if (run > kMaxRecordBytes) {
            // clear() also resets the overflow flag, so the flag has to be set after it.
            clear();
            m_overflowed = true;
            return;
        }
        if (end < 0)
            break;
        run = 0;
        from = end + 1;
    }
    m_unfinished = run;
    // Drop what was already handed out before growing, so a long connection stays small.
    if (m_start > 0) {
        m_bytes.remove(0, m_start);
        m_start = 0;
    }
    m_bytes.append(bytes);
}

std::optional<QByteArray> RecordBuffer::next()
{
    if (m_overflowed)
        return std::nullopt;
    // Records already handed out stay in m_bytes in front of m_start until the next append() or
    // until all are consumed. Two separators in a row give an empty record, which is not the same
    // as nothing.
    const qsizetype end = m_bytes.indexOf(kRecordSeparator, m_start);
    if (end < 0)
        return std::nullopt;
    QByteArray record = m_bytes.sliced(m_start, end - m_start);
    m_start = end + 1;
    // The last byte taken was a separator, so no message is pending and resetting m_unfinished to
    // 0 loses nothing.
    if (m_start == m_bytes.size())
        clear();
    return record;
}

void RecordBuffer::clear()
{
    m_bytes.clear();
    m_start = 0;
    m_unfinished = 0;
    m_overflowed = false;
}

QList<QByteArray> SseParser::feed(QByteArrayView bytes)
{
    QList<QByteArray> events;
    qsizetype from = 0;
    // An overflow ends the loop, but events completed earlier in the same chunk are still
    // returned.
    while (from < bytes.size() && !m_overflowed) {
        const qsizetype end = bytes.indexOf('\n', from);
        if (end < 0) {
            // m_line holds just the start of a line whose LF has not come yet. The length is
            // tested before the append, so it never grows past the limit.
            if (m_line.size() + bytes.size() - from > kMaxFrameBytes) {
                overflow();
                break;
            }
            m_line.append(bytes.sliced(from));
            break;
        }
        if (m_line.size() + end - from > kMaxFrameBytes) {
            overflow();
            break;
        }
        const QByteArrayView piece = bytes.sliced(from, end - from);
        if (m_line.isEmpty()) {
            takeLine(piece, events);
        } else {
            m_line.append(piece);
            // The line is moved out of m_line first: takeLine() works on a view and may call
            // overflow(), which clears m_line.
            const QByteArray line = std::exchange(m_line, {});
            takeLine(line, events);
        }
        from = end + 1;
    }
    return events;
}

void SseParser::takeLine(QByteArrayView line, QList<QByteArray> &events)
{
    // Done on the joined line, so a CR at the end of one chunk and its LF at the start of the next
    // are still handled.
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty()) {
        // m_hasData, not the length of m_data, decides: a lone "data:" line gives an empty event,
        // while an empty line with no data before it gives none.
        if (m_hasData)
            events.append(std::exchange(m_data, {}));
        m_hasData = false;
        return;
    }
    if (line.startsWith(':'))
        return;
    const qsizetype colon = line.indexOf(':');
    const QByteArrayView field = colon < 0 ? line : line.first(colon);
    if (field != "data")
        return;
    QByteArrayView value = colon < 0 ? QByteArrayView() : line.sliced(colon + 1);
    if (value.startsWith(' '))
        value = value.sliced(1);
    // The 1 stands for the joining LF and is counted for the first line too, so a single value may
    // have at most kMaxFrameBytes - 1 bytes.
    if (m_data.size() + value.size() + 1 > kMaxFrameBytes) {
        overflow();
        return;
    }
    // "data: a" and "data: b" become "a", LF, "b". The LF goes between values, so the event does
    // not end in one.
    if (m_hasData)
        m_data.append('\n');
    m_data.append(value);
    m_hasData = true;
}

void SseParser::overflow()
{
    m_overflowed = true;
    m_line.clear();
    m_data.clear();
    m_hasData = false;
}

std::optional<HubMessage> parseHubMessage(QByteArrayView json)
{
    const std::optional<QJsonObject> object = objectOf(json);
    if (!object)
        return std::nullopt;
    const QJsonValue type = object->value("type"_L1);
    if (!type.isDouble())
        return std::nullopt;

    HubMessage message;
    // A number that is not whole, such as 1.5, becomes 0. Types other than Invocation and Close
    // are returned with nothing but their type filled in, not rejected.
    message.type = type.toInt();
    if (message.type == HubMessage::Invocation) {
        const QJsonValue target = object->value("target"_L1);
        const QJsonValue arguments = object->value("arguments"_L1);
        if (!target.isString() || !arguments.isArray())
            return std::nullopt;
        message.target = target.toString();
        message.arguments = arguments.toArray();
        const QJsonValue id = object->value("invocationId"_L1);
        if (id.isString())
            message.invocationId = id.toString();
    } else if (message.type == HubMessage::Close) {
        const QJsonValue error = object->value("error"_L1);
        if (error.isString())
            message.error = error.toString();
        // A close message that leaves the field out forbids reconnection.
        message.allowReconnect = object->value("allowReconnect"_L1).toBool(false);
    }
    return message;
}

QByteArray handshakeRequest()
{
    return withSeparator(R"({"protocol":"json","version":1})");
}

QByteArray pingMessage()
{
    return withSeparator(R"({"type":6})");
}

QByteArray closeMessage()
{
    return withSeparator(R"({"type":7})");
}

QByteArray noResultCompletion(const QString &invocationId)
{
    // Built as a JSON object, not pasted into a literal like the other messages, because the id
    // comes from the server and may need escaping.
    return withSeparator(compact({{u"type"_s, 3},
                                  {u"invocationId"_s, invocationId},
                                  {u"error"_s, u"Client didn't provide a result."_s}}));
}

std::optional<QString> handshakeFailure(QByteArrayView json)
{
    const std::optional<QJsonObject> object = objectOf(json);
    if (!object)
        return u"The handshake answer is not a JSON object."_s;
    const QJsonValue error = object->value("error"_L1);
    // Any `error` key counts as a refusal, even null, which gets the general text. An answer of {}
    // is an acceptance.
    if (!error.isUndefined())
        return serverReason(error).value_or(u"The server refused the handshake."_s);
    // A hub message where the handshake answer belongs means the peer is out of step.
    if (object->contains("type"_L1))
        return u"Expected a handshake answer, got a hub message."_s;
    return std::nullopt;
}

NegotiateAnswer parseNegotiateAnswer(QByteArrayView body)
{
    // The kind starts as Error, so an early return has to fill in only the text. It changes just
    // where a redirect or a complete connect answer is recognised.
    NegotiateAnswer answer;
    const std::optional<QJsonObject> object = objectOf(body);
    if (!object) {
        answer.error = u"The negotiation answer is not a JSON object."_s;
        return answer;
    }
    const QJsonValue error = object->value("error"_L1);
    if (!error.isUndefined()) {
        answer.error = serverReason(error).value_or(u"The negotiation failed."_s);
        return answer;
    }
    if (object->contains("ProtocolVersion"_L1)) {
        answer.error = u"The server speaks an older protocol than this client."_s;
        return answer;
    }
    const QJsonValue url = object->value("url"_L1);
    if (url.isString()) {
        answer.kind = NegotiateAnswer::Kind::Redirect;
        // Strict parsing turns a malformed address into an invalid QUrl, yet the kind stays
        // Redirect, so the caller has to check the URL.
        answer.redirectUrl = QUrl(url.toString(), QUrl::StrictMode);
        const QJsonValue token = object->value("accessToken"_L1);
        if (token.isString())
            answer.redirectToken = token.toString();
        return answer;
    }
    if (object->value("useStatefulReconnect"_L1).toBool(false)) {
        answer.error = u"The server offered stateful reconnection, which was not asked for."_s;
        return answer;
    }

    // Version 0 answers carry no separate secret: the public id doubles as the token.
    const bool versioned = object->value("negotiateVersion"_L1).toInt(0) >= 1;
    // A missing or non-text value reads as empty and is caught by the next check.
    answer.connectionToken =
        object->value(versioned ? "connectionToken"_L1 : "connectionId"_L1).toString();
    if (answer.connectionToken.isEmpty()) {
        answer.error = u"The negotiation answer has no connection token."_s;
        return answer;
    }
    const QJsonArray offered = object->value("availableTransports"_L1).toArray();
    for (const QJsonValue &entry : offered) {
        const QJsonObject transport = entry.toObject();
        const std::optional<TransportKind> kind =
            transportNamed(transport.value("transport"_L1).toString());
        const QJsonArray formats = transport.value("transferFormats"_L1).toArray();
        // Keeps the first mention of each known transport that lists "Text". One offering only
        // "Binary" is left out, so the list may be empty although the kind is Connect.
        if (kind && formats.contains(u"Text"_s) && !answer.transports.contains(*kind))
            answer.transports.append(*kind);
    }
    answer.kind = NegotiateAnswer::Kind::Connect;
    return answer;
}

QUrl negotiateUrl(const QUrl &hub)
{
    QUrl url = hub;
    QString path = url.path();
    // "/hubs/client" and "/hubs/client/" both lead to "/hubs/client/negotiate".
    if (!path.endsWith(u'/'))
        path += u'/';
    url.setPath(path + u"negotiate"_s);
    QUrlQuery query(hub);
    if (!query.hasQueryItem(u"negotiateVersion"_s))
        query.addQueryItem(u"negotiateVersion"_s, u"1"_s);
    url.setQuery(query);
    return url;
}

QUrl withQueryItem(const QUrl &url, const QString &name, const QString &value)
{
    QUrl result = url;
    // "a+b=" goes out as "a%2Bb%3D". An item of the same name already in the query stays, as this
    // adds and does not replace.
    QUrlQuery query(url);
    // Tokens may hold '+', '/', '=' and '&': encode them fully so the server reads them back.
    query.addQueryItem(name, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    result.setQuery(query);
    return result;
}

QUrl connectUrl(const QUrl &hub, const QString &connectionToken)
{
    return withQueryItem(hub, u"id"_s, connectionToken);
}

int reconnectDelayMs(int attempt, int jitterMs)
{
    // The clamp keeps the shift between 0 and 5. Attempt 3 gives 8000 ms; attempt 5 would give
    // 32000 and is cut to 30000. Jitter is added after the cap, so the longest wait can pass 30 s.
    const int doublings = std::clamp(attempt, 0, 5);
    return std::min(30'000, 1000 << doublings) + jitterMs;
}

int jitterFromRandom(double random)
{
    if (!(random >= 0.0)) // also catches NaN
        return 0;
    // Multiplying by 501 gives each value from 0 to 500 an equal share: 0.5 becomes 250 and 0.999
    // becomes 500. An input of 1.0 would give 501, which min() brings back to 500.
    return std::min(kMaxReconnectJitterMs, int(random * (kMaxReconnectJitterMs + 1)));
}

} // namespace orv::signalr
