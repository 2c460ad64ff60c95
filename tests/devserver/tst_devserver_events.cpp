/*
 * Drives a running development server from outside and checks its per-account event streams, its
 * unread and seen state, and the hub that tells connected clients to read. One server process
 * serves all tests; before each test or data row it is reset and the test account signs in again,
 * so sequence numbers start at 1. Tests prepare state through the `/_dev/` control paths and read
 * it back through the `/api/` paths with a session token. Hub tests negotiate first, open a
 * transport with the token they got, send the handshake, and only then expect updates. Hub
 * messages end in the byte 0x1e, whichever transport carries them.
 */
#include "jobsubmit.h"
#include "serverclient.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QUrlQuery>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWebSockets/QWebSocket>

#include <memory>

using namespace Qt::StringLiterals;

using namespace seeded;

namespace {

// Upper bound for one wait. The waits end as soon as their condition holds, so a generous value
// costs time only when a test fails.
constexpr int kWaitMs = 5000;
// Short hub intervals so pings, time-outs and empty polls show up within a test.
constexpr int kKeepAliveMs = 300;
// A test that expects a time-out waits this long plus kWaitMs, 8000 ms in all, because the whole
// interval has to pass before the hub gives up.
constexpr int kTimeoutMs = 3000;
// More than three keep-alive intervals, so a poll that comes back empty after this time also shows
// that no ping was queued for it.
constexpr int kPollMs = 1000;

// The separator is part of what is sent, while the constants below lack it because takeMessages
// strips it. A hex escape swallows any hex digits that follow it, so \x1e must be followed by the
// closing quote or by a character such as `{`.
const QByteArray kHandshake = "{\"protocol\":\"json\",\"version\":1}\x1e"_ba;
// This and the next two are compared byte for byte with what the server sent, so a change in its
// key order or spacing fails the tests even if the JSON means the same.
const QByteArray kHandshakeOk = "{}"_ba;
const QByteArray kUpdate = "{\"type\":1,\"target\":\"update\",\"arguments\":[]}"_ba;
const QByteArray kPing = "{\"type\":6}"_ba;

// The events control path takes an array as its body, hence a helper beside the json() calls used
// for objects.
QByteArray jsonList(const QJsonArray &list)
{
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

// Cuts what arrived at each record separator; the unfinished tail stays in `buffer`.
QList<QByteArray> takeMessages(QByteArray &buffer)
{
    QList<QByteArray> messages;
    qsizetype end = 0;
    // Each pass cuts one message off the front together with its separator, so the next search
    // starts at the following message. With A, B and C parted by separators and none after C, the
    // result is A and B, and C stays in `buffer` until its end arrives.
    while ((end = buffer.indexOf('\x1e')) >= 0) {
        messages.append(buffer.first(end));
        buffer.remove(0, end + 1);
    }
    return messages;
}

// Pings come on a timer, so a comparison of exact message lists would depend on timing if they
// stayed in.
QList<QByteArray> withoutPings(const QList<QByteArray> &messages)
{
    QList<QByteArray> kept;
    for (const QByteArray &message : messages) {
        if (message != kPing)
            kept.append(message);
    }
    return kept;
}

// A WebSocket on the hub that keeps every message the server sent, in order.
struct RawSocket {
    QWebSocket socket;
    // Lives as long as the socket, since one message may be spread over several frames.
    QByteArray buffer;
    // Pings included; tests that look for a ping read this list, the others go through received().
    QList<QByteArray> messages;

    RawSocket()
    {
        // The lambda holds `this`, so the object must stay where it was built. The QWebSocket
        // member, which can't be copied, already rules out copies and moves.
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString &text) {
            buffer += text.toUtf8();
            messages += takeMessages(buffer);
        });
    }
    [[nodiscard]] QList<QByteArray> received() const { return withoutPings(messages); }
    // Counts messages equal to kUpdate to the byte; an update with arguments would not be counted.
    [[nodiscard]] qsizetype updates() const { return received().count(kUpdate); }
};

// The messages of an event stream: the data lines of each finished event, joined, then cut at
// the record separators.
QList<QByteArray> eventStreamMessages(const QByteArray &stream)
{
    // Parses the whole stream from its start on each call and keeps nothing between calls, so
    // callers pass everything received so far, not just the newest piece.
    QList<QByteArray> messages;
    const QList<QByteArray> events = stream.split('\n');
    QByteArray data;
    // Taken by value because the carriage return is cut off below. Lines that are neither data nor
    // empty, such as a comment line starting with a colon, fall through both branches and are
    // ignored.
    for (QByteArray line : events) {
        if (line.endsWith('\r'))
            line.chop(1);
        // Six is the length of the prefix "data: ". Lines after the first are joined with a
        // newline, and the empty line that ends the event hands the joined text to takeMessages.
        if (line.startsWith("data: "))
            data += (data.isEmpty() ? QByteArray() : "\n"_ba) + line.mid(6);
        else if (line.isEmpty() && !data.isEmpty())
            messages += takeMessages(data);
    }
    return messages;
}

} // namespace

// QtTest runs the private slots that return nothing and take no parameters as tests, and a slot
// named with `_data` supplies the rows for the test of the same name. Helpers therefore stay in
// the plain private section above the slots.
class EventsTest : public QObject {
    Q_OBJECT

private:
    // Declared before m_client, which is built from it, so that the client is destroyed first.
    ServerProcess m_server;
    std::unique_ptr<ServerClient> m_client;
    // Used by the Server-Sent Events test, which has to read a reply while it is still open; the
    // other requests go through m_client.
    QNetworkAccessManager m_nam;
    // Access token of the kCredits session that init() opened; helpers use it where no other token
    // is given.
    QString m_token;

    QList<qint64> append(const QJsonArray &events)
    {
        QList<qint64> sequences;
        // The server answers one sequence number per event, in the order of the request. A refused
        // call has no such list and so returns an empty one here, which a comparison with the
        // expected numbers catches.
        const HttpResult result =
            m_client->send({.method = "POST", .path = u"/_dev/events"_s, .body = jsonList(events)});
        for (const QJsonValue &sequence : result.object().value("sequences"_L1).toArray())
            sequences.append(sequence.toInteger());
        return sequences;
    }
    QList<qint64> appendMany(const QString &email, int count)
    {
        // Sends all events in a single request. That matters to the hub tests, where one request
        // gives one update however many events it holds.
        QJsonArray events;
        for (int i = 0; i < count; ++i)
            events.append(QJsonObject{{u"email"_s, email}, {u"kind"_s, u"deliver"_s}});
        return append(events);
    }
    QJsonObject events(const QString &after, const QString &token = {})
    {
        // Null and empty differ on purpose: a null `after` leaves the query out, while an empty
        // one sends `?after=`, which the server treats as an unknown cursor.
        const QString query = after.isNull() ? QString() : u"?after="_s + after;
        return m_client->get(u"/api/events"_s + query, token.isEmpty() ? m_token : token).object();
    }
    static QList<qint64> sequencesOf(const QJsonObject &page)
    {
        // A page without events gives an empty list, and an event without a number would show up
        // as 0, which no expected list contains.
        QList<qint64> sequences;
        for (const QJsonValue &event : page.value("events"_L1).toArray())
            sequences.append(event.toObject().value("sequence"_L1).toInteger());
        return sequences;
    }
    // Both ends are included. A `last` below `first` gives an empty list, as in range(1, 0) for a
    // stream of which nothing was kept.
    static QList<qint64> range(qint64 first, qint64 last)
    {
        QList<qint64> numbers;
        for (qint64 n = first; n <= last; ++n)
            numbers.append(n);
        return numbers;
    }
    // The answer maps job ids to sections and those to sequence numbers, for example J-1 to an
    // object with Chat at 5. It is read through the control API and needs no session.
    QJsonObject seen(const QString &email)
    {
        return m_client->get(u"/_dev/seen?email="_s + email).object();
    }
    // The job is fixed, so what a test marks here appears under J-1 in seen().
    HttpResult markSeen(const QJsonObject &body)
    {
        return m_client->post(u"/api/jobs/J-1/seen"_s, body, m_token);
    }
    // Switches left out of the object keep their value. A test need not set them back, because the
    // reset in init() does so; resetForgetsTheFeedAndTheHub checks that.
    HttpResult setHub(const QJsonObject &switches)
    {
        return m_client->send({.method = "PUT", .path = u"/_dev/hub"_s, .body = json(switches)});
    }
    QJsonArray hubConnections()
    {
        return m_client->get(u"/_dev/hub"_s).object().value("connections"_L1).toArray();
    }

    // The connection token of a fresh negotiation.
    QString negotiate(const QString &token)
    {
        // The hub's paths take this connection token as their `id` parameter, not the connection
        // id that stands beside it in the answer. An answer without the field gives an empty
        // string.
        const HttpResult result =
            m_client->send({.method = "POST",
                            .path = u"/hubs/client/negotiate?negotiateVersion=1"_s,
                            .token = token});
        return result.object().value("connectionToken"_L1).toString();
    }
    // The scheme picks the use: `ws` for a WebSocket, `http` for an event stream. The access token
    // travels in the query here, while upgradeStatus sends it in a header, so the tests cover both
    // ways.
    QUrl hubUrl(const QString &scheme, const QString &id, const QString &accessToken = {})
    {
        QUrl url = m_server.url(u"/hubs/client"_s);
        url.setScheme(scheme);
        QUrlQuery query;
        query.addQueryItem(u"id"_s, id);
        if (!accessToken.isEmpty())
            query.addQueryItem(u"access_token"_s, accessToken);
        url.setQuery(query);
        return url;
    }
    // Opens a WebSocket on a new connection of the token's account and completes the handshake.
    bool connectSocket(RawSocket &raw, const QString &token)
    {
        raw.socket.open(hubUrl(u"ws"_s, negotiate(token), token));
        // Created after open() without risk of missing the signal: open() only starts connecting,
        // and the signal needs the event loop, which first runs inside wait().
        QSignalSpy connected(&raw.socket, &QWebSocket::connected);
        if (!connected.wait(kWaitMs))
            return false;
        raw.socket.sendTextMessage(QString::fromUtf8(kHandshake));
        // received() leaves pings out, so the first entry is the handshake answer. The second
        // operand is evaluated only after the wait succeeded, which keeps constFirst() away from
        // an empty list.
        return QTest::qWaitFor([&] { return !raw.received().isEmpty(); }, kWaitMs)
               && raw.received().constFirst() == kHandshakeOk;
    }
    // The status line's code of a WebSocket upgrade request sent by hand.
    int upgradeStatus(const QString &pathAndQuery, const QByteArray &authorization = {})
    {
        // A plain socket shows the HTTP status of a refused upgrade directly. Its blocking waits
        // don't hold up the server, which runs in its own process. No connection, or no complete
        // first line in time, returns 0, a status no row expects.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_server.port());
        if (!socket.waitForConnected(kWaitMs))
            return 0;
        QByteArray request = "GET "_ba + pathAndQuery.toUtf8()
                             + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Upgrade\r\n"
                               "Upgrade: websocket\r\nSec-WebSocket-Version: 13\r\n"
                               "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"_ba;
        if (!authorization.isEmpty())
            request += "Authorization: Bearer "_ba + authorization + "\r\n"_ba;
        // The extra line break is the empty line that ends the request headers; without it the
        // server would go on waiting for more of them.
        socket.write(request + "\r\n"_ba);
        // The status line may arrive in pieces, so this reads on until a full line is there. Each
        // piece starts a new wait of up to kWaitMs.
        while (!socket.canReadLine()) {
            if (!socket.waitForReadyRead(kWaitMs))
                return 0;
        }
        // In "HTTP/1.1 101 Switching Protocols" the second word is the code. A line without a
        // second word gives 0.
        return socket.readLine().split(' ').value(1).toInt();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A failure here keeps QtTest from running any of the tests, and the message shows the
        // server's own error.
        QVERIFY2(m_server.start({u"--seed"_s, u"test"_s, u"--hub-keepalive-ms"_s,
                                 QString::number(kKeepAliveMs), u"--hub-timeout-ms"_s,
                                 QString::number(kTimeoutMs), u"--hub-poll-ms"_s,
                                 QString::number(kPollMs)}),
                 qPrintable(m_server.error()));
        m_client = std::make_unique<ServerClient>(m_server);
    }

    void init()
    {
        // The reset comes before the sign-in so that the session belongs to the fresh state. As
        // init() also runs before each data row, rows can't influence one another.
        QCOMPARE(m_client->post(u"/_dev/reset"_s, {}).status, 204);
        m_token = accessOf(m_client->signIn(kCredits, kCreditsPassword));
        QVERIFY(!m_token.isEmpty());
    }

    // --- event stream -------------------------------------------------------------------------

    void eventsComeInPagesOf500()
    {
        // 1200 events make two full pages and a last one of 200, so both values of `hasMore`
        // occur.
        QCOMPARE(appendMany(kCredits, 1200), range(1, 1200));
        // A cursor is the last sequence already read and is itself left out of the answer: after
        // 500 the page starts at 501.
        const QList<std::pair<QString, QList<qint64>>> pages = {
            {u"0"_s, range(1, 500)}, {u"500"_s, range(501, 1000)}, {u"1000"_s, range(1001, 1200)}};
        for (const auto &[after, expected] : pages) {
            const QJsonObject page = events(after);
            QCOMPARE(sequencesOf(page), expected);
            // True for the pages ending at 500 and 1000, false for the one that ends at 1200.
            QCOMPARE(page.value("hasMore"_L1).toBool(), expected.last() < 1200);
            QCOMPARE(page.value("reset"_L1).toBool(), false);
        }
        // A cursor on the newest event is valid and gives an empty page, not a reset.
        QCOMPARE(sequencesOf(events(u"1200"_s)), QList<qint64>());
    }

    void eventsAreServedAsAppended()
    {
        // One request mixes two accounts to show that their numbers don't influence each other,
        // although the answer lists them together in request order.
        const QList<qint64> sequences = append(QJsonArray{
            QJsonObject{{u"email"_s, kCredits},
                        {u"kind"_s, u"chat"_s},
                        {u"jobId"_s, u"J-7"_s},
                        {u"at"_s, u"2026-01-05T10:30:00+01:00"_s},
                        {u"note"_s, u"kept"_s}},
            QJsonObject{{u"email"_s, kEuro}, {u"kind"_s, u"refund"_s}},
            QJsonObject{{u"email"_s, kCredits}, {u"kind"_s, u"pricing-updated"_s}},
        });
        // Each account has its own numbering.
        QCOMPARE(sequences, (QList<qint64>{1, 1, 2}));

        const QJsonArray list = events(u"0"_s).value("events"_L1).toArray();
        // The kEuro event from the same request must not appear in this account's stream.
        QCOMPARE(list.size(), 2);
        const QJsonObject first = list[0].toObject();
        QCOMPARE(first.value("kind"_L1).toString(), u"chat"_s);
        QCOMPARE(first.value("jobId"_L1).toString(), u"J-7"_s);
        // Times are turned into UTC and given milliseconds: 10:30 at an offset of +01:00 becomes
        // 09:30:00.000Z.
        QCOMPARE(first.value("at"_L1).toString(), u"2026-01-05T09:30:00.000Z"_s);
        // A field the server has no special use for is handed on unchanged.
        QCOMPARE(first.value("note"_L1).toString(), u"kept"_s);
        const QJsonObject second = list[1].toObject();
        QVERIFY(!second.contains("jobId"_L1));
        // Without `at`, the time of appending, in UTC with milliseconds.
        const QDateTime at =
            QDateTime::fromString(second.value("at"_L1).toString(), Qt::ISODateWithMs);
        QVERIFY(second.value("at"_L1).toString().endsWith(u'Z'));
        // The minute leaves room for a slow run; the check is there to catch a wrong time zone or
        // a fixed date.
        QVERIFY(qAbs(at.secsTo(QDateTime::currentDateTimeUtc())) < 60);
    }

    void unknownCursorAnswersReset_data()
    {
        // Rows run against a stream of three events. A cursor from 0 to 3 is known to it; anything
        // else restarts the reader at event 1 with `reset` set.
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("reset");
        QTest::addColumn<QList<qint64>>("sequences");
        QTest::newRow("absent") << QString() << false << range(1, 3);
        QTest::newRow("inside") << u"1"_s << false << range(2, 3);
        QTest::newRow("at the end") << u"3"_s << false << QList<qint64>();
        // 3 is the newest event, so 4 can't have come from this stream.
        QTest::newRow("beyond the end") << u"4"_s << true << range(1, 3);
        QTest::newRow("negative") << u"-1"_s << true << range(1, 3);
        QTest::newRow("not a number") << u"abc"_s << true << range(1, 3);
        // An empty string that is not null: the parameter is sent without a value, unlike in the
        // absent row, and counts as unreadable.
        QTest::newRow("empty") << u""_s << true << range(1, 3);
    }
    void unknownCursorAnswersReset()
    {
        QFETCH(QString, after);
        QFETCH(bool, reset);
        QFETCH(QList<qint64>, sequences);
        appendMany(kCredits, 3);
        const QJsonObject page = events(after);
        QCOMPARE(page.value("reset"_L1).toBool(), reset);
        QCOMPARE(sequencesOf(page), sequences);
    }

    void forgottenStreamResetsEachSessionOnce()
    {
        appendMany(kCredits, 600);
        QCOMPARE(sequencesOf(events(u"500"_s)), range(501, 600));
        // Without `renumber` the events and their numbers stay as they are; what changes is that
        // readers are told to start over.
        QCOMPARE(m_client->post(u"/_dev/events/reset"_s, {{u"email"_s, kCredits}}).status, 204);

        // The reset starts this session over; the pages that follow are read normally.
        QJsonObject page = events(u"600"_s);
        // After 600 there would be nothing left to read. The reset ignores the cursor and answers
        // with the first page instead.
        QCOMPARE(page.value("reset"_L1).toBool(), true);
        QCOMPARE(sequencesOf(page), range(1, 500));
        QCOMPARE(page.value("hasMore"_L1).toBool(), true);
        page = events(u"500"_s);
        QCOMPARE(page.value("reset"_L1).toBool(), false);
        QCOMPARE(sequencesOf(page), range(501, 600));
        // The same cursor that was answered with a reset above is accepted now, as this session
        // has had its one reset.
        QCOMPARE(events(u"600"_s).value("reset"_L1).toBool(), false);

        // Another session still holding a cursor from before gets its own reset; a session that
        // reads from the start has nothing to reset.
        const QString other = accessOf(m_client->signIn(kCredits, kCreditsPassword));
        // This session signed in after the reset was made, yet its first read with a cursor above
        // 0 is still answered with one.
        QCOMPARE(events(u"250"_s, other).value("reset"_L1).toBool(), true);
        const QString fresh = accessOf(m_client->signIn(kCredits, kCreditsPassword));
        QCOMPARE(events(u"0"_s, fresh).value("reset"_L1).toBool(), false);
        // Its first read, from 0, settled the matter, so a later cursor is taken as it is.
        QCOMPARE(events(u"500"_s, fresh).value("reset"_L1).toBool(), false);
    }

    // Ten events k1..k10, read by this session up to `cursor`, then the stream renumbered
    // keeping the newest `keep` (all when negative): the session gets one reset whatever its
    // cursor, even one that now points inside the shorter stream.
    void renumberingResetRestartsTheStream_data()
    {
        QTest::addColumn<int>("keep");
        QTest::addColumn<QString>("cursor");
        QTest::addColumn<QStringList>("kinds");
        const auto kinds = [](int first, int last) {
            QStringList list;
            for (int n = first; n <= last; ++n)
                list.append(u"k%1"_s.arg(n));
            return list;
        };
        // The cursor exists both before and after the renumbering, so nothing about the number
        // itself gives the change away.
        QTest::newRow("every event, cursor inside") << -1 << u"4"_s << kinds(1, 10);
        QTest::newRow("every event, cursor at the end") << -1 << u"10"_s << kinds(1, 10);
        // Events 7 to 10 become 1 to 4. Cursor 8 lies beyond the new end and would be answered
        // with a reset in any stream of four events.
        QTest::newRow("newest four, cursor above them") << 4 << u"8"_s << kinds(7, 10);
        // Cursor 2 is valid in the new stream of four, so only what the server remembers about the
        // session can bring the reset.
        QTest::newRow("newest four, cursor among them") << 4 << u"2"_s << kinds(7, 10);
        QTest::newRow("more kept than there are") << 50 << u"10"_s << kinds(1, 10);
        // The stream is empty afterwards, and numbering starts again with 1 for the next event.
        QTest::newRow("none kept") << 0 << u"10"_s << QStringList();
    }
    void renumberingResetRestartsTheStream()
    {
        QFETCH(int, keep);
        QFETCH(QString, cursor);
        QFETCH(QStringList, kinds);
        QJsonArray added;
        for (int n = 1; n <= 10; ++n)
            added.append(QJsonObject{{u"email"_s, kCredits}, {u"kind"_s, u"k%1"_s.arg(n)}});
        append(added);
        // Makes this session one that has read the old numbering, and shows that no reset was due
        // before the one made below. The second session does the same.
        QCOMPARE(events(cursor).value("reset"_L1).toBool(), false);
        const QString other = accessOf(m_client->signIn(kCredits, kCreditsPassword));
        QCOMPARE(events(u"10"_s, other).value("reset"_L1).toBool(), false);

        QJsonObject body{{u"email"_s, kCredits}, {u"renumber"_s, true}};
        // A negative value in the table only means that the field is left out; the server itself
        // refuses a negative `keep`, as renumberingResetIsChecked shows.
        if (keep >= 0)
            body.insert(u"keep"_s, keep);
        QCOMPARE(m_client->post(u"/_dev/events/reset"_s, body).status, 204);

        QJsonObject page = events(cursor);
        QCOMPARE(page.value("reset"_L1).toBool(), true);
        QCOMPARE(kindsOf(page.value("events"_L1).toArray()), kinds);
        // New numbers start at 1 without gaps, so the number of kept events is also the newest
        // sequence. With four kept, the cursor to go on from is 4 and the next event gets 5.
        const qint64 last = kinds.size();
        QCOMPARE(sequencesOf(page), range(1, last));
        // Once: the session reads on from the new numbering, and the next event follows it.
        QCOMPARE(events(QString::number(last)).value("reset"_L1).toBool(), false);
        QCOMPARE(append({QJsonObject{{u"email"_s, kCredits}, {u"kind"_s, u"after"_s}}}),
                 QList<qint64>{last + 1});
        page = events(QString::number(last));
        QCOMPARE(page.value("reset"_L1).toBool(), false);
        QCOMPARE(kindsOf(page.value("events"_L1).toArray()), QStringList{u"after"_s});
        // Every other session that read before gets its own reset.
        QCOMPARE(events(u"1"_s, other).value("reset"_L1).toBool(), true);
    }

    void renumberingResetIsChecked_data()
    {
        QTest::addColumn<QJsonObject>("body");
        QTest::newRow("unknown account")
            << QJsonObject{{u"email"_s, u"nobody@orvanta.test"_s}, {u"renumber"_s, true}};
        QTest::newRow("renumber not a flag")
            << QJsonObject{{u"email"_s, kCredits}, {u"renumber"_s, u"yes"_s}};
        // `keep` has a meaning only together with `renumber`, so alone it is refused, not ignored.
        QTest::newRow("keep without renumber")
            << QJsonObject{{u"email"_s, kCredits}, {u"keep"_s, 2}};
        QTest::newRow("keep negative")
            << QJsonObject{{u"email"_s, kCredits}, {u"renumber"_s, true}, {u"keep"_s, -1}};
        QTest::newRow("keep a fraction")
            << QJsonObject{{u"email"_s, kCredits}, {u"renumber"_s, true}, {u"keep"_s, 1.5}};
    }
    void renumberingResetIsChecked()
    {
        QFETCH(QJsonObject, body);
        appendMany(kCredits, 3);
        // Reads first, so that a reset wrongly carried out by the refused request would show in
        // the next read.
        QCOMPARE(events(u"3"_s).value("reset"_L1).toBool(), false);
        const HttpResult result = m_client->post(u"/_dev/events/reset"_s, body);
        QCOMPARE(result.status, 400);
        QVERIFY(!result.object().value("message"_L1).toString().isEmpty());
        // Refused means untouched: no reset, nothing renumbered.
        const QJsonObject page = events(u"1"_s);
        QCOMPARE(page.value("reset"_L1).toBool(), false);
        QCOMPARE(sequencesOf(page), range(2, 3));
    }

    // A job's unread sections and the seen markers move to the new numbers with the events, so
    // a job stays unread until the customer marks the renumbered event seen.
    void renumberingCarriesUnreadJobsAndSeenMarkers()
    {
        // Filler events, so that the job's own events get numbers well above the ones they have
        // after the renumbering.
        appendMany(kCredits, 5);
        const QString jobId = jobsubmit::submit(*m_client, m_token).value("id"_L1).toString();
        QVERIFY(!jobId.isEmpty());
        // Writes a message to the job from the other side and returns the HTTP status, which is
        // 201 when the message was created.
        const auto technicianWrites = [&] {
            return m_client
                ->post(u"/_dev/jobs/"_s + jobId + u"/message"_s, {{u"body"_s, u"Ciao"_s}})
                .status;
        };
        QCOMPARE(technicianWrites(), 201);
        const QJsonObject before = seen(kCredits);
        // Submitting the job already left a marker on Details, at event 6. The technician's
        // message comes after it as event 7 and is what makes the job unread.
        QCOMPARE(before.value(jobId)[u"Details"_s].toInteger(), 6);
        QCOMPARE(m_client->get(u"/api/unread-jobs"_s, m_token).array(), QJsonArray{jobId});
        // Connected only now, so updates from the earlier events can't be counted and the single
        // one expected below belongs to the reset.
        RawSocket raw;
        QVERIFY(connectSocket(raw, m_token));

        QCOMPARE(m_client
                     ->post(u"/_dev/events/reset"_s,
                            {{u"email"_s, kCredits}, {u"renumber"_s, true}, {u"keep"_s, 2}})
                     .status,
                 204);
        // Connected clients are told to read.
        QTRY_COMPARE_WITH_TIMEOUT(raw.updates(), 1, kWaitMs);
        // Of seven events the newest two stay, which lowers numbers by 5: the Details marker goes
        // from 6 to 1 and the message from 7 to 2.
        QCOMPARE(seen(kCredits).value(jobId)[u"Details"_s].toInteger(), 1);
        QCOMPARE(m_client->get(u"/api/unread-jobs"_s, m_token).array(), QJsonArray{jobId});
        // 2 is the new number of the message. Marking the section up to there leaves the job with
        // nothing unread.
        QCOMPARE(m_client
                     ->post(u"/api/jobs/"_s + jobId + u"/seen"_s,
                            {{u"section"_s, u"Chat"_s}, {u"sequence"_s, 2}}, m_token)
                     .status,
                 204);
        QCOMPARE(m_client->get(u"/api/unread-jobs"_s, m_token).array(), QJsonArray());
        // The new message is numbered 3, above the Chat marker at 2, so the job is unread once
        // more.
        QCOMPARE(technicianWrites(), 201);
        QCOMPARE(m_client->get(u"/api/unread-jobs"_s, m_token).array(), QJsonArray{jobId});
    }

    void badControlEventsAppendNothing_data()
    {
        // Each row has a single fault, so the refusal can be put down to that field.
        QTest::addColumn<QJsonObject>("event");
        QTest::newRow("unknown account")
            << QJsonObject{{u"email"_s, u"nobody@orvanta.test"_s}, {u"kind"_s, u"deliver"_s}};
        QTest::newRow("no kind") << QJsonObject{{u"email"_s, kCredits}};
        QTest::newRow("job id not text")
            << QJsonObject{{u"email"_s, kCredits}, {u"kind"_s, u"deliver"_s}, {u"jobId"_s, 7}};
        QTest::newRow("date unreadable")
            << QJsonObject{{u"email"_s, kCredits}, {u"kind"_s, u"deliver"_s}, {u"at"_s, u"soon"_s}};
    }
    void badControlEventsAppendNothing()
    {
        QFETCH(QJsonObject, event);
        // A valid event goes first in the request. If the server appended events one by one while
        // checking them, this one would be left in the stream.
        const QJsonObject good{{u"email"_s, kCredits}, {u"kind"_s, u"deliver"_s}};
        const HttpResult result = m_client->send(
            {.method = "POST", .path = u"/_dev/events"_s, .body = jsonList({good, event})});
        QCOMPARE(result.status, 400);
        QVERIFY(!result.object().value("message"_L1).toString().isEmpty());
        QCOMPARE(sequencesOf(events(u"0"_s)), QList<qint64>());
    }

    // --- unread jobs and seen markers ---------------------------------------------------------

    void unreadJobsAreTheCallersOwn()
    {
        QCOMPARE(m_client->get(u"/api/unread-jobs"_s, m_token).array(), QJsonArray());
        const HttpResult set = m_client->send(
            {.method = "PUT",
             .path = u"/_dev/unread-jobs"_s,
             .body = json({{u"email"_s, kCredits}, {u"jobs"_s, QJsonArray{u"J-2"_s, u"J-1"_s}}})});
        QCOMPARE(set.status, 204);
        // The list comes back in the order it was set, J-2 before J-1; it is neither sorted nor
        // checked against existing jobs.
        QCOMPARE(m_client->get(u"/api/unread-jobs"_s, m_token).array(),
                 (QJsonArray{u"J-2"_s, u"J-1"_s}));
        const QString euro = accessOf(m_client->signIn(kEuro, kEuroPassword));
        QCOMPARE(m_client->get(u"/api/unread-jobs"_s, euro).array(), QJsonArray());
    }

    void seenMarkerKeepsTheLargest()
    {
        // The 3 arrives after the 5 and is accepted with 204, yet the marker stays at 5. A late or
        // repeated request therefore can't make something unread again.
        for (const int sequence : {5, 3})
            QCOMPARE(markSeen({{u"section"_s, u"Chat"_s}, {u"sequence"_s, sequence}}).status, 204);
        // 0 is a valid sequence and creates a marker; negative values are refused in
        // seenRefusesBadFields.
        QCOMPARE(markSeen({{u"section"_s, u"Quote"_s}, {u"sequence"_s, 0}}).status, 204);
        QCOMPARE(seen(kCredits),
                 (QJsonObject{{u"J-1"_s, QJsonObject{{u"Chat"_s, 5}, {u"Quote"_s, 0}}}}));
        QCOMPARE(markSeen({{u"section"_s, u"Chat"_s}, {u"sequence"_s, 9}}).status, 204);
        QCOMPARE(seen(kCredits).value("J-1"_L1).toObject().value("Chat"_L1).toInt(), 9);
        QCOMPARE(seen(kEuro), QJsonObject());

        // The control API sets markers as given, lower ones included.
        const QJsonObject markers{{u"J-9"_s, QJsonObject{{u"Delivery"_s, 2}}}};
        // Setting replaces everything stored for the account: the markers of J-1 from above are
        // gone in the comparison that follows.
        QCOMPARE(m_client
                     ->send({.method = "PUT",
                             .path = u"/_dev/seen"_s,
                             .body = json({{u"email"_s, kCredits}, {u"seen"_s, markers}})})
                     .status,
                 204);
        QCOMPARE(seen(kCredits), markers);
    }

    void seenRefusesBadFields_data()
    {
        QTest::addColumn<QJsonObject>("body");
        QTest::newRow("unknown section")
            << QJsonObject{{u"section"_s, u"Overview"_s}, {u"sequence"_s, 1}};
        // Section names are matched with their exact case.
        QTest::newRow("section in lower case")
            << QJsonObject{{u"section"_s, u"chat"_s}, {u"sequence"_s, 1}};
        QTest::newRow("no section") << QJsonObject{{u"sequence"_s, 1}};
        QTest::newRow("negative") << QJsonObject{{u"section"_s, u"Chat"_s}, {u"sequence"_s, -1}};
        QTest::newRow("fraction") << QJsonObject{{u"section"_s, u"Chat"_s}, {u"sequence"_s, 1.5}};
        QTest::newRow("text") << QJsonObject{{u"section"_s, u"Chat"_s}, {u"sequence"_s, u"3"_s}};
        QTest::newRow("no sequence") << QJsonObject{{u"section"_s, u"Chat"_s}};
    }
    void seenRefusesBadFields()
    {
        QFETCH(QJsonObject, body);
        const HttpResult result = markSeen(body);
        QCOMPARE(result.status, 400);
        QCOMPARE(result.code(), u"invalid_field"_s);
        // A refused request leaves no entry behind, not even an empty one for the job.
        QCOMPARE(seen(kCredits), QJsonObject());
    }

    void feedNeedsASignedInCaller_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::newRow("events") << "GET"_ba << u"/api/events?after=0"_s;
        QTest::newRow("unread jobs") << "GET"_ba << u"/api/unread-jobs"_s;
        QTest::newRow("seen") << "POST"_ba << u"/api/jobs/J-1/seen"_s;
    }
    void feedNeedsASignedInCaller()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        // The body is valid for the seen path, so the 401 can only stem from the missing token.
        // The GET rows send it as well.
        const QByteArray body = json({{u"section"_s, u"Chat"_s}, {u"sequence"_s, 1}});
        const HttpResult result = m_client->send({.method = method, .path = path, .body = body});
        QCOMPARE(result.status, 401);
        QCOMPARE(result.code(), u"session"_s);
    }

    void resetForgetsTheFeedAndTheHub()
    {
        appendMany(kCredits, 2);
        m_client->send({.method = "PUT",
                        .path = u"/_dev/unread-jobs"_s,
                        .body = json({{u"email"_s, kCredits}, {u"jobs"_s, QJsonArray{u"J"_s}}})});
        markSeen({{u"section"_s, u"Chat"_s}, {u"sequence"_s, 1}});
        RawSocket raw;
        QVERIFY(connectSocket(raw, m_token));
        // Set up before the reset, which is what closes the connection.
        QSignalSpy disconnected(&raw.socket, &QWebSocket::disconnected);
        // Switched only after the socket is connected, because a failing negotiation would have
        // kept it from opening.
        setHub({{u"webSockets"_s, false}, {u"negotiateFails"_s, true}});

        QCOMPARE(m_client->post(u"/_dev/reset"_s, {}).status, 204);
        QTRY_COMPARE_WITH_TIMEOUT(disconnected.size(), 1, kWaitMs);
        // Signs in again to read the state through a session made after the reset.
        const QString token = accessOf(m_client->signIn(kCredits, kCreditsPassword));
        QCOMPARE(sequencesOf(events(u"0"_s, token)), QList<qint64>());
        QCOMPARE(m_client->get(u"/api/unread-jobs"_s, token).array(), QJsonArray());
        QCOMPARE(seen(kCredits), QJsonObject());
        const QJsonObject hub = m_client->get(u"/_dev/hub"_s).object();
        QCOMPARE(hub.value("webSockets"_L1).toBool(), true);
        QCOMPARE(hub.value("negotiateFails"_L1).toBool(), false);
        // A connection closed by the reset must also be gone from the list, not just marked as
        // closed.
        QCOMPARE(hub.value("connections"_L1).toArray(), QJsonArray());
    }

    // --- hub: negotiation ---------------------------------------------------------------------

    void negotiateNeedsAValidToken_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<int>("status");
        QTest::newRow("no token") << QString() << 401;
        QTest::newRow("unknown token") << u"not-a-token"_s << 401;
        // A placeholder that the test replaces by m_token. Rows are built before init() signs in
        // for them, so the real token can't stand here.
        QTest::newRow("signed in") << u"valid"_s << 200;
    }
    void negotiateNeedsAValidToken()
    {
        QFETCH(QString, token);
        QFETCH(int, status);
        const HttpResult result =
            m_client->send({.method = "POST",
                            .path = u"/hubs/client/negotiate?negotiateVersion=1"_s,
                            .token = token == u"valid"_s ? m_token : token,
                            .wallets = {}});
        QCOMPARE(result.status, status);
        if (status != 200)
            return;
        // From here on the row is the successful one; the refused rows have no such answer to look
        // at.
        const QJsonObject answer = result.object();
        QCOMPARE(answer.value("negotiateVersion"_L1).toInt(), 1);
        QVERIFY(!answer.value("connectionId"_L1).toString().isEmpty());
        QVERIFY(!answer.value("connectionToken"_L1).toString().isEmpty());
        QVERIFY(answer.value("connectionToken"_L1) != answer.value("connectionId"_L1));
    }

    void offeredTransportsFollowTheSwitches_data()
    {
        QTest::addColumn<QJsonObject>("switches");
        QTest::addColumn<QJsonArray>("offered");
        const QJsonObject ws{{u"transport"_s, u"WebSockets"_s},
                             {u"transferFormats"_s, QJsonArray{u"Text"_s, u"Binary"_s}}};
        const QJsonObject sse{{u"transport"_s, u"ServerSentEvents"_s},
                              {u"transferFormats"_s, QJsonArray{u"Text"_s}}};
        const QJsonObject lp{{u"transport"_s, u"LongPolling"_s},
                             {u"transferFormats"_s, QJsonArray{u"Text"_s, u"Binary"_s}}};
        // The lists are compared as arrays, so the order of the transports counts too: WebSockets,
        // then Server-Sent Events, then long polling.
        QTest::newRow("all") << QJsonObject() << QJsonArray{ws, sse, lp};
        // Only the switch named is changed; the two transports not mentioned are still offered.
        QTest::newRow("no WebSockets")
            << QJsonObject{{u"webSockets"_s, false}} << QJsonArray{sse, lp};
        QTest::newRow("long polling only")
            << QJsonObject{{u"webSockets"_s, false}, {u"serverSentEvents"_s, false}}
            << QJsonArray{lp};
        QTest::newRow("none") << QJsonObject{{u"webSockets"_s, false},
                                             {u"serverSentEvents"_s, false},
                                             {u"longPolling"_s, false}}
                              << QJsonArray();
    }
    void offeredTransportsFollowTheSwitches()
    {
        QFETCH(QJsonObject, switches);
        QFETCH(QJsonArray, offered);
        QCOMPARE(setHub(switches).status, 200);
        const HttpResult result =
            m_client->send({.method = "POST",
                            .path = u"/hubs/client/negotiate?negotiateVersion=1"_s,
                            .token = m_token});
        QCOMPARE(result.object().value("availableTransports"_L1).toArray(), offered);
    }

    void negotiateCanBeMadeToFail()
    {
        setHub({{u"negotiateFails"_s, true}});
        QCOMPARE(
            m_client
                ->send({.method = "POST", .path = u"/hubs/client/negotiate"_s, .token = m_token})
                .status,
            503);
        // Has to be off before the fault is tried, or the 503 of the switch and the 502 of the
        // fault could not be told apart.
        setHub({{u"negotiateFails"_s, false}});
        // Faults reach the hub's paths like any other.
        m_client->post(u"/_dev/faults"_s,
                       {{u"path"_s, u"/hubs/client/negotiate"_s}, {u"status"_s, 502}});
        QCOMPARE(
            m_client
                ->send({.method = "POST", .path = u"/hubs/client/negotiate"_s, .token = m_token})
                .status,
            502);
        QVERIFY(!negotiate(m_token).isEmpty());
    }

    // --- hub: WebSockets ----------------------------------------------------------------------

    void webSocketDeliversUpdatesAndPings()
    {
        RawSocket raw;
        QVERIFY(connectSocket(raw, m_token));
        const QJsonArray connections = hubConnections();
        QCOMPARE(connections.size(), 1);
        QCOMPARE(connections[0].toObject().value("transport"_L1).toString(), u"WebSockets"_s);
        QCOMPARE(connections[0].toObject().value("email"_L1).toString(), kCredits);
        // `ready` is expected here because connectSocket returns only after the handshake was
        // answered.
        QCOMPARE(connections[0].toObject().value("ready"_L1).toBool(), true);

        // The update carries no event data. It only tells the client that reading the event stream
        // is worthwhile.
        appendMany(kCredits, 1);
        QTRY_COMPARE_WITH_TIMEOUT(raw.updates(), 1, kWaitMs);
        // A silent server pings.
        QTRY_VERIFY_WITH_TIMEOUT(raw.messages.contains(kPing), kWaitMs);
    }

    void updateReachesEveryConnectionOfItsAccountOnce()
    {
        RawSocket first;
        RawSocket second;
        RawSocket euro;
        QVERIFY(connectSocket(first, m_token));
        QVERIFY(connectSocket(second, m_token));
        QVERIFY(connectSocket(euro, accessOf(m_client->signIn(kEuro, kEuroPassword))));

        appendMany(kCredits, 3); // one call, one update
        appendMany(kEuro, 1);
        appendMany(kCredits, 1);
        // Four events in two requests give two updates, and the event of the other account adds
        // none.
        QTRY_COMPARE_WITH_TIMEOUT(first.updates(), 2, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(second.updates(), 2, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(euro.updates(), 1, kWaitMs);
        // Compares the whole list, so a repeated update or an unexpected message that has arrived
        // by now fails the test, which a count of updates alone would not show.
        QCOMPARE(first.received(), (QList<QByteArray>{kHandshakeOk, kUpdate, kUpdate}));
    }

    void webSocketUpgradeIsChecked_data()
    {
        QTest::addColumn<QString>("problem");
        QTest::addColumn<int>("status");
        QTest::newRow("no token") << u"no token"_s << 401;
        QTest::newRow("another account's token") << u"euro token"_s << 403;
        QTest::newRow("unknown id") << u"unknown id"_s << 404;
        QTest::newRow("no id") << u"no id"_s << 400;
        // The id is still a valid one; the transport is what is no longer there, and the answer is
        // the same 404 as for an unknown id.
        QTest::newRow("switched off after negotiate") << u"switched off"_s << 404;
        QTest::newRow("second socket") << u"second socket"_s << 409;
        QTest::newRow("accepted") << QString() << 101;
    }
    void webSocketUpgradeIsChecked()
    {
        QFETCH(QString, problem);
        QFETCH(int, status);
        // Negotiated with the kCredits token in each row, so the kEuro token is valid in itself
        // but doesn't own this connection, hence 403 and not 401.
        QString id = negotiate(m_token);
        QByteArray token = m_token.toLatin1();
        if (problem == u"no token"_s)
            token.clear();
        else if (problem == u"euro token"_s)
            token = accessOf(m_client->signIn(kEuro, kEuroPassword)).toLatin1();
        else if (problem == u"unknown id"_s)
            id = u"unknown"_s;
        else if (problem == u"switched off"_s)
            setHub({{u"webSockets"_s, false}});
        // Declared outside the branch so that the first socket stays open until the second upgrade
        // was tried; closed earlier, there would be no conflict to answer with 409.
        RawSocket first;
        if (problem == u"second socket"_s) {
            first.socket.open(hubUrl(u"ws"_s, id, m_token));
            QSignalSpy connected(&first.socket, &QWebSocket::connected);
            QVERIFY(connected.wait(kWaitMs));
        }
        const QString path = problem == u"no id"_s ? u"/hubs/client"_s : u"/hubs/client?id="_s + id;
        QCOMPARE(upgradeStatus(path, token), status);
    }

    void handshakeMustBeJsonVersion1_data()
    {
        QTest::addColumn<QByteArray>("handshake");
        QTest::addColumn<QString>("error");
        QTest::newRow("another protocol") << "{\"protocol\":\"xml\",\"version\":1}\x1e"_ba
                                          << u"The protocol 'xml' is not supported."_s;
        QTest::newRow("another version")
            << "{\"protocol\":\"json\",\"version\":2}\x1e"_ba
            << u"The server does not support version 2 of the 'json' protocol."_s;
        QTest::newRow("not JSON") << "hello\x1e"_ba << u"The handshake request is not valid."_s;
    }
    void handshakeMustBeJsonVersion1()
    {
        QFETCH(QByteArray, handshake);
        QFETCH(QString, error);
        RawSocket raw;
        // Opened by hand, as connectSocket would send a valid handshake.
        raw.socket.open(hubUrl(u"ws"_s, negotiate(m_token), m_token));
        QSignalSpy connected(&raw.socket, &QWebSocket::connected);
        QVERIFY(connected.wait(kWaitMs));
        // In place before the bad handshake goes out, since the server closes the connection in
        // answer to it.
        QSignalSpy disconnected(&raw.socket, &QWebSocket::disconnected);
        raw.socket.sendTextMessage(QString::fromUtf8(handshake));
        QVERIFY(disconnected.wait(kWaitMs));
        // Counts `messages` and not received(), so a ping sent before a completed handshake would
        // fail the test too.
        QCOMPARE(raw.messages.size(), 1);
        QCOMPARE(QJsonDocument::fromJson(raw.messages[0]).object().value("error"_L1).toString(),
                 error);
    }

    void clientInvocationsAreRefusedOrIgnored()
    {
        RawSocket raw;
        raw.socket.open(hubUrl(u"ws"_s, negotiate(m_token), m_token));
        QSignalSpy connected(&raw.socket, &QWebSocket::connected);
        QVERIFY(connected.wait(kWaitMs));
        // Messages may be split anywhere and several may share a frame.
        raw.socket.sendTextMessage(u"{\"protocol\":\"json\","_s);
        raw.socket.sendTextMessage(
            u"\"version\":1}\x1e{\"type\":1,\"target\":\"Fire\",\"arguments\":[]}\x1e{\"type\":1,"_s);
        raw.socket.sendTextMessage(
            u"\"target\":\"Ask\",\"arguments\":[],\"invocationId\":\"7\"}\x1e{\"type\":6}\x1e"_s);
        // One message is the handshake answer, the other the reply to Ask. Fire has no invocation
        // id and so gets no reply, and neither does the ping.
        QTRY_COMPARE_WITH_TIMEOUT(raw.received().size(), 2, kWaitMs);
        QCOMPARE(raw.received()[0], kHandshakeOk);
        const QJsonObject completion = QJsonDocument::fromJson(raw.received()[1]).object();
        // 3 is the type of a completion message. It repeats the id of the call, so the caller can
        // match it, and holds an error in place of a result.
        QCOMPARE(completion.value("type"_L1).toInt(), 3);
        QCOMPARE(completion.value("invocationId"_L1).toString(), u"7"_s);
        QVERIFY(completion.value("error"_L1).toString().contains(u"Ask"_s));
        QVERIFY(!completion.contains("result"_L1));
    }

    void silentClientTimesOut()
    {
        RawSocket raw;
        QVERIFY(connectSocket(raw, m_token));
        QSignalSpy disconnected(&raw.socket, &QWebSocket::disconnected);
        // The socket sends nothing after the handshake. The pings the server sends meanwhile don't
        // keep the connection alive; only messages from the client count.
        QVERIFY(disconnected.wait(kTimeoutMs + kWaitMs));
        QCOMPARE(raw.received().constLast(),
                 "{\"type\":7,\"error\":\"Server timeout elapsed without receiving a message "
                 "from the client.\"}"_ba);
        QCOMPARE(raw.socket.closeCode(), QWebSocketProtocol::CloseCodeNormal);
        // Polled, because the client may see the close before the connection has left the server's
        // list.
        QTRY_COMPARE_WITH_TIMEOUT(hubConnections().size(), 0, kWaitMs);
    }

    void dropCutsOrClosesEveryConnection()
    {
        RawSocket cut;
        QVERIFY(connectSocket(cut, m_token));
        QSignalSpy cutDown(&cut.socket, &QWebSocket::disconnected);
        // `error` is both a getter and a signal of QWebSocket, so the overload that takes the
        // error code has to be picked explicitly.
        QSignalSpy failed(&cut.socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error));
        QCOMPARE(m_client->post(u"/_dev/hub/drop"_s, {}).status, 204);
        QTRY_COMPARE_WITH_TIMEOUT(cutDown.size(), 1, kWaitMs);
        // Cut like a lost network: no close message, no closing handshake.
        QCOMPARE(cut.received(), QList<QByteArray>{kHandshakeOk});
        QCOMPARE(failed.size(), 1);
        // First emission, first argument: the other end went away without a closing handshake.
        QCOMPARE(failed.at(0).at(0).value<QAbstractSocket::SocketError>(),
                 QAbstractSocket::RemoteHostClosedError);

        RawSocket closed;
        QVERIFY(connectSocket(closed, m_token));
        QSignalSpy closedDown(&closed.socket, &QWebSocket::disconnected);
        // Stays empty in this half: a connection closed in the orderly way reports no socket
        // error, which is how a client can tell the two cases apart.
        QSignalSpy closedFailed(&closed.socket,
                                qOverload<QAbstractSocket::SocketError>(&QWebSocket::error));
        QCOMPARE(m_client
                     ->post(u"/_dev/hub/drop"_s, {{u"close"_s, true},
                                                  {u"error"_s, u"Restarting"_s},
                                                  {u"allowReconnect"_s, true}})
                     .status,
                 204);
        QTRY_COMPARE_WITH_TIMEOUT(closedDown.size(), 1, kWaitMs);
        QCOMPARE(closedFailed.size(), 0);
        QCOMPARE(closed.socket.closeCode(), QWebSocketProtocol::CloseCodeNormal);
        // The text and the reconnect flag from the request are passed on to the client in the
        // close message.
        QCOMPARE(closed.received().constLast(),
                 "{\"type\":7,\"error\":\"Restarting\",\"allowReconnect\":true}"_ba);
        QCOMPARE(hubConnections().size(), 0);
    }

    // --- hub: Server-Sent Events and long polling ---------------------------------------------

    void serverSentEventsCarryTheHub()
    {
        const QString id = negotiate(m_token);
        QNetworkRequest request(hubUrl(u"http"_s, id, m_token));
        request.setRawHeader("Accept", "text/event-stream");
        std::unique_ptr<QNetworkReply> stream(m_nam.get(request));
        QByteArray received;
        // Collects the whole stream, since eventStreamMessages parses it from the beginning each
        // time.
        connect(stream.get(), &QNetworkReply::readyRead, this,
                [&] { received += stream->readAll(); });
        // The server opens the stream with a comment line, which starts with a colon. Waiting for
        // it makes sure the transport is open before the handshake is posted.
        QTRY_VERIFY_WITH_TIMEOUT(received.startsWith(":"), kWaitMs);
        QCOMPARE(stream->header(QNetworkRequest::ContentTypeHeader).toString(),
                 u"text/event-stream"_s);

        const QString send = u"/hubs/client?id="_s + id;
        // An event stream runs only towards the client, so the client's own messages go by POST to
        // the same id; their effects show up in the stream.
        QCOMPARE(m_client
                     ->send({.method = "POST",
                             .path = send,
                             .body = kHandshake,
                             .wallets = {},
                             .contentType = "text/plain"})
                     .status,
                 200);
        // value(0) gives an empty array as long as no message has arrived, so this can be tried
        // again and again without a check of the size.
        QTRY_COMPARE_WITH_TIMEOUT(eventStreamMessages(received).value(0), kHandshakeOk, kWaitMs);
        appendMany(kCredits, 1);
        QTRY_VERIFY_WITH_TIMEOUT(withoutPings(eventStreamMessages(received)).contains(kUpdate),
                                 kWaitMs);
        QCOMPARE(hubConnections()[0].toObject().value("transport"_L1).toString(),
                 u"ServerSentEvents"_s);

        // The client leaves by closing the stream.
        stream->abort();
        QTRY_COMPARE_WITH_TIMEOUT(hubConnections().size(), 0, kWaitMs);
        // The id ends with its stream, so a late message from the client finds no connection.
        QCOMPARE(m_client
                     ->send({.method = "POST",
                             .path = send,
                             .body = "{\"type\":6}\x1e"_ba,
                             .wallets = {},
                             .contentType = "text/plain"})
                     .status,
                 404);
    }

    void longPollingHoldsAndDeliversMessages()
    {
        const QString poll = u"/hubs/client?id="_s + negotiate(m_token);
        // The same call serves for all polls below; what comes back depends on the state of the
        // connection.
        const HttpCall pollCall{.path = poll, .token = m_token, .wallets = {}};

        // The first poll only opens the transport.
        HttpResult first = m_client->send(pollCall);
        QCOMPARE(first.status, 200);
        QCOMPARE(first.body, QByteArray());

        // A held poll is answered as soon as there is something to say.
        std::unique_ptr<QNetworkReply> held(m_client->start(pollCall));
        QCOMPARE(m_client
                     ->send({.method = "POST",
                             .path = poll,
                             .body = kHandshake,
                             .wallets = {},
                             .contentType = "text/plain"})
                     .status,
                 200);
        QTRY_VERIFY_WITH_TIMEOUT(held->isFinished(), kWaitMs);
        // The body is compared as sent, with its separators, since takeMessages is not involved
        // here.
        QCOMPARE(held->readAll(), kHandshakeOk + '\x1e');

        // Messages wait for the next poll; neither side pings on long polling.
        appendMany(kCredits, 1);
        appendMany(kCredits, 1);
        // Both updates come in one answer, each with its own separator. They are two because the
        // events were appended in two requests.
        HttpResult queued = m_client->send(pollCall);
        QCOMPARE(queued.status, 200);
        QCOMPARE(queued.body, kUpdate + '\x1e' + kUpdate + '\x1e');

        // Nothing to say: the poll comes back empty after the poll time.
        HttpResult empty = m_client->send(pollCall);
        QCOMPARE(empty.status, 200);
        QCOMPARE(empty.body, QByteArray());

        // DELETE ends the open poll with 204 and the connection with it.
        held.reset(m_client->start(pollCall));
        // Waits until the server reports the poll as open. Otherwise the DELETE could overtake it,
        // and the poll would find no connection instead of ending with 204.
        QTRY_VERIFY_WITH_TIMEOUT(hubConnections().at(0).toObject().value("polling"_L1).toBool(),
                                 kWaitMs);
        QCOMPARE(m_client->send({.method = "DELETE", .path = poll, .wallets = {}}).status, 202);
        QTRY_VERIFY_WITH_TIMEOUT(held->isFinished(), kWaitMs);
        QCOMPARE(held->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 204);
        QCOMPARE(m_client->send(pollCall).status, 404);
    }

    void longPollingDeliversTheCloseBeforeEnding()
    {
        const QString poll = u"/hubs/client?id="_s + negotiate(m_token);
        const HttpCall pollCall{.path = poll, .token = m_token, .wallets = {}};
        // Opens the transport, as the first poll does; messages can be fetched from the next one
        // on.
        QCOMPARE(m_client->send(pollCall).status, 200);
        m_client->send({.method = "POST",
                        .path = poll,
                        .body = kHandshake,
                        .wallets = {},
                        .contentType = "text/plain"});
        QCOMPARE(m_client->send(pollCall).body, kHandshakeOk + '\x1e');

        // Closed while no poll is waiting: the next poll carries the close message, the one
        // after it learns that the connection is over.
        m_client->post(u"/_dev/hub/drop"_s, {{u"close"_s, true}});
        const HttpResult closing = m_client->send(pollCall);
        QCOMPARE(closing.status, 200);
        QCOMPARE(closing.body, "{\"type\":7}\x1e"_ba);
        // 204 tells the client to stop polling. After that the id is forgotten and gives 404.
        QCOMPARE(m_client->send(pollCall).status, 204);
        QCOMPARE(m_client->send(pollCall).status, 404);
    }

    void longPollingClientThatStopsPollingIsDropped()
    {
        const QString poll = u"/hubs/client?id="_s + negotiate(m_token);
        // A single poll and no handshake: the connection exists from here on, but nothing is heard
        // from the client again.
        QCOMPARE(m_client->send({.path = poll, .token = m_token, .wallets = {}}).status, 200);
        QCOMPARE(hubConnections().size(), 1);
        // No request reaches this connection while the list is read, as the control path doesn't
        // count as a sign of life.
        QTRY_COMPARE_WITH_TIMEOUT(hubConnections().size(), 0, kTimeoutMs + kWaitMs);
        QCOMPARE(m_client->send({.path = poll, .token = m_token, .wallets = {}}).status, 404);
    }
};

// Runs without a GUI but with an event loop, which the sockets and signal spies need. The moc
// output is included below because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(EventsTest)
#include "tst_devserver_events.moc"
