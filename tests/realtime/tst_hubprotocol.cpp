#include "realtime/signalr/hubprotocol.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QUrlQuery>
#include <QtTest/QTest>

#include <cmath>

using namespace Qt::StringLiterals;
using orv::signalr::HubMessage;
using orv::signalr::NegotiateAnswer;
using orv::signalr::TransportKind;

using Chunks = QList<QByteArray>;
// What each chunk completes, chunk by chunk.
using Yields = QList<QByteArrayList>;

Q_DECLARE_METATYPE(NegotiateAnswer::Kind)

class HubProtocolTest final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void framing_data()
    {
        QTest::addColumn<Chunks>("frames");
        QTest::addColumn<Yields>("yields");
        const QByteArray update = "{\"type\":1,\"target\":\"update\",\"arguments\":[]}";
        QTest::newRow("handshake answer then a ping in one frame")
            << Chunks{"{}\x1e{\"type\":6}\x1e"} << Yields{{"{}", "{\"type\":6}"}};
        QTest::newRow("ping and update in one frame")
            << Chunks{"{\"type\":6}\x1e" + update + "\x1e"} << Yields{{"{\"type\":6}", update}};
        QTest::newRow("one message across three frames")
            << Chunks{"{\"type\":1,\"tar", "get\":\"update\",\"argu", "ments\":[]}\x1e"}
            << Yields{{}, {}, {update}};
        QTest::newRow("separator alone in the next frame")
            << Chunks{"{\"type\":6}", "\x1e"} << Yields{{}, {"{\"type\":6}"}};
        QTest::newRow("a frame ending inside the next message")
            << Chunks{"{\"type\":6}\x1e{\"ty", "pe\":6}\x1e"}
            << Yields{{"{\"type\":6}"}, {"{\"type\":6}"}};
        QTest::newRow("empty frames change nothing")
            << Chunks{"", "{\"type\":6}", "", "\x1e"} << Yields{{}, {}, {}, {"{\"type\":6}"}};
    }
    void framing()
    {
        QFETCH(Chunks, frames);
        QFETCH(Yields, yields);
        orv::signalr::RecordBuffer buffer;
        for (qsizetype i = 0; i < frames.size(); ++i) {
            buffer.append(frames[i]);
            QByteArrayList got;
            while (const std::optional<QByteArray> record = buffer.next())
                got << *record;
            QCOMPARE(got, yields[i]);
        }
        QVERIFY(buffer.isEmpty());
    }

    // A message may reach the limit but not pass it, however its bytes are cut into frames;
    // past it nothing more comes out until the buffer is cleared for a new connection.
    void framingLimit_data()
    {
        using orv::signalr::kMaxRecordBytes;
        QTest::addColumn<Chunks>("frames");
        QTest::addColumn<bool>("overflows");
        const QByteArray piece(64 * 1024, 'x');
        Chunks longTail;
        for (qsizetype sent = 0; sent <= kMaxRecordBytes; sent += piece.size())
            longTail << piece;
        QTest::newRow("at the limit, then its separator")
            << Chunks{QByteArray(kMaxRecordBytes, 'x'), ""} << false;
        QTest::newRow("one byte past it in one frame")
            << Chunks{QByteArray(kMaxRecordBytes + 1, 'x') + '\x1e'} << true;
        QTest::newRow("past it across many frames") << longTail << true;
        QTest::newRow("short messages adding up to more") << Chunks{[] {
            QByteArray frame;
            while (frame.size() <= kMaxRecordBytes)
                frame += "{\"type\":6}\x1e";
            return frame;
        }()} << false;
    }
    void framingLimit()
    {
        QFETCH(Chunks, frames);
        QFETCH(bool, overflows);
        orv::signalr::RecordBuffer buffer;
        int records = 0;
        for (const QByteArray &frame : frames) {
            buffer.append(frame);
            while (buffer.next())
                ++records;
        }
        QCOMPARE(buffer.overflowed(), overflows);
        QCOMPARE(records > 0, !overflows);
        if (overflows) {
            buffer.append("{\"type\":6}\x1e");
            QVERIFY(!buffer.next());
            buffer.clear();
            buffer.append("{\"type\":6}\x1e");
            QCOMPARE(buffer.next(), std::optional<QByteArray>("{\"type\":6}"));
        }
    }

    void serverSentEventsLimit_data()
    {
        using orv::signalr::kMaxFrameBytes;
        QTest::addColumn<Chunks>("chunks");
        QTest::addColumn<bool>("overflows");
        QTest::newRow("a line that never ends")
            << Chunks{"data: " + QByteArray(kMaxFrameBytes / 2, 'x'),
                      QByteArray(kMaxFrameBytes / 2, 'x')}
            << true;
        QTest::newRow("an event of many lines that never ends") << Chunks{[] {
            QByteArray chunk;
            const QByteArray line = "data: " + QByteArray(1000, 'x') + '\n';
            while (chunk.size() <= 2 * kMaxFrameBytes)
                chunk += line;
            return chunk;
        }()} << true;
        QTest::newRow("many small events") << Chunks{[] {
            QByteArray chunk;
            while (chunk.size() <= kMaxFrameBytes)
                chunk += "data: {\"type\":6}\x1e\r\n\r\n";
            return chunk;
        }()} << false;
    }
    void serverSentEventsLimit()
    {
        QFETCH(Chunks, chunks);
        QFETCH(bool, overflows);
        orv::signalr::SseParser parser;
        for (const QByteArray &chunk : chunks)
            (void)parser.feed(chunk);
        QCOMPARE(parser.overflowed(), overflows);
        if (overflows)
            QVERIFY(parser.feed("\n\ndata: a\n\n").isEmpty());
    }

    void serverSentEvents_data()
    {
        QTest::addColumn<Chunks>("chunks");
        QTest::addColumn<Yields>("yields");
        QTest::newRow("ping event")
            << Chunks{"data: {\"type\":6}\x1e\r\n\r\n"} << Yields{{"{\"type\":6}\x1e"}};
        QTest::newRow("opening comment, then an event")
            << Chunks{":\r\n", "data: a\r\n\r\n"} << Yields{{}, {"a"}};
        QTest::newRow("multi-line data joined with LF")
            << Chunks{"data: one\r\ndata: two\r\ndata:three\r\n\r\n"}
            << Yields{{"one\ntwo\nthree"}};
        QTest::newRow("only one space after the colon dropped")
            << Chunks{"data:  two spaces\n\n"} << Yields{{" two spaces"}};
        QTest::newRow("comments and other fields inside an event ignored")
            << Chunks{"event: x\r\n: note\r\ndata: a\r\nid: 7\r\nretry: 10\r\n\r\n"}
            << Yields{{"a"}};
        QTest::newRow("cut inside a line, inside CRLF and between events")
            << Chunks{"da", "ta: a\r", "\n\r\ndata: b\r\n", "\r\n"} << Yields{{}, {}, {"a"}, {"b"}};
        QTest::newRow("two events in one chunk, LF only")
            << Chunks{"data: a\n\ndata: b\n\n"} << Yields{{"a", "b"}};
        QTest::newRow("empty line without data is no event")
            << Chunks{"\r\n:\r\n\r\n"} << Yields{{}};
        QTest::newRow("data field without colon is an empty line of data")
            << Chunks{"data\ndata: x\n\n"} << Yields{{"\nx"}};
    }
    void serverSentEvents()
    {
        QFETCH(Chunks, chunks);
        QFETCH(Yields, yields);
        orv::signalr::SseParser parser;
        for (qsizetype i = 0; i < chunks.size(); ++i)
            QCOMPARE(parser.feed(chunks[i]), yields[i]);
    }

    void hubMessages_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("type"); // 0: unreadable
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("allowReconnect");
        QTest::newRow("update") << QByteArray("{\"type\":1,\"target\":\"update\",\"arguments\":[]}")
                                << 1 << u"update"_s << QString() << false;
        QTest::newRow("ping") << QByteArray("{\"type\":6}") << 6 << QString() << QString() << false;
        QTest::newRow("close with error")
            << QByteArray("{\"type\":7,\"error\":\"Connection closed with an error.\"}") << 7
            << QString() << u"Connection closed with an error."_s << false;
        QTest::newRow("reconnectable close")
            << QByteArray("{\"type\":7,\"error\":\"Restarting\",\"allowReconnect\":true}") << 7
            << QString() << u"Restarting"_s << true;
        QTest::newRow("unknown type is read, to be ignored")
            << QByteArray("{\"type\":42}") << 42 << QString() << QString() << false;
        QTest::newRow("no type") << QByteArray("{\"target\":\"update\"}") << 0 << QString()
                                 << QString() << false;
        QTest::newRow("type as text")
            << QByteArray("{\"type\":\"1\"}") << 0 << QString() << QString() << false;
        QTest::newRow("invocation without arguments")
            << QByteArray("{\"type\":1,\"target\":\"update\"}") << 0 << QString() << QString()
            << false;
        QTest::newRow("not JSON") << QByteArray("{type:6") << 0 << QString() << QString() << false;
    }
    void hubMessages()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, type);
        QFETCH(QString, target);
        QFETCH(QString, error);
        QFETCH(bool, allowReconnect);
        const std::optional<HubMessage> message = orv::signalr::parseHubMessage(json);
        QCOMPARE(message.has_value(), type != 0);
        if (!message)
            return;
        QCOMPARE(message->type, type);
        QCOMPARE(message->target, target);
        QCOMPARE(message->error.value_or(QString()), error);
        QCOMPARE(message->allowReconnect, allowReconnect);
    }

    void handshakeAnswers_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("failure"); // empty: accepted
        QTest::newRow("accepted") << QByteArray("{}") << QString();
        QTest::newRow("older server's minor version")
            << QByteArray("{\"minorVersion\":0}") << QString();
        QTest::newRow("refused") << QByteArray("{\"error\":\"Protocol 'xml' not supported.\"}")
                                 << u"Protocol 'xml' not supported."_s;
        QTest::newRow("a hub message instead")
            << QByteArray("{\"type\":6}") << u"Expected a handshake answer, got a hub message."_s;
        QTest::newRow("not JSON") << QByteArray("hello")
                                  << u"The handshake answer is not a JSON object."_s;
        QTest::newRow("refused without a reason")
            << QByteArray("{\"error\":\"\"}") << u"The server refused the handshake."_s;
    }
    void handshakeAnswers()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, failure);
        QCOMPARE(orv::signalr::handshakeFailure(json).value_or(QString()), failure);
    }

    void messagesWeWrite()
    {
        QCOMPARE(orv::signalr::handshakeRequest(),
                 QByteArray("{\"protocol\":\"json\",\"version\":1}\x1e"));
        QCOMPARE(orv::signalr::pingMessage(), QByteArray("{\"type\":6}\x1e"));
        const QByteArray completion = orv::signalr::noResultCompletion(u"7"_s);
        QVERIFY(completion.endsWith('\x1e'));
        const QJsonObject object = QJsonDocument::fromJson(completion.chopped(1)).object();
        QCOMPARE(object.value("type"_L1).toInt(), 3);
        QCOMPARE(object.value("invocationId"_L1).toString(), u"7"_s);
        QVERIFY(object.value("error"_L1).isString());
        QVERIFY(!object.contains("result"_L1));
    }

    void negotiateAnswers_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<NegotiateAnswer::Kind>("kind");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QList<TransportKind>>("transports");
        const QList<TransportKind> all{TransportKind::WebSockets, TransportKind::ServerSentEvents,
                                       TransportKind::LongPolling};
        QTest::newRow("version 1") << QByteArray(
            "{\"connectionId\":\"c1\",\"connectionToken\":\"t1\",\"negotiateVersion\":1,"
            "\"availableTransports\":[{\"transport\":\"WebSockets\",\"transferFormats\":[\"Text\","
            "\"Binary\"]},{\"transport\":\"ServerSentEvents\",\"transferFormats\":[\"Text\"]},{"
            "\"transport\":\"LongPolling\",\"transferFormats\":[\"Text\",\"Binary\"]}]}")
                                   << NegotiateAnswer::Kind::Connect << u"t1"_s << all;
        QTest::newRow("server order kept, binary-only and unknown transports skipped")
            << QByteArray(
                   "{\"connectionId\":\"c1\",\"connectionToken\":\"t1\",\"negotiateVersion\":1,"
                   "\"availableTransports\":[{\"transport\":\"LongPolling\",\"transferFormats\":["
                   "\"Text\"]},{\"transport\":\"WebSockets\",\"transferFormats\":[\"Binary\"]},{"
                   "\"transport\":\"Carrier\",\"transferFormats\":[\"Text\"]},{\"transport\":"
                   "\"ServerSentEvents\",\"transferFormats\":[\"Text\"]}]}")
            << NegotiateAnswer::Kind::Connect << u"t1"_s
            << QList<TransportKind>{TransportKind::LongPolling, TransportKind::ServerSentEvents};
        QTest::newRow("version 0: the id is the token")
            << QByteArray("{\"connectionId\":\"c0\",\"availableTransports\":[{\"transport\":"
                          "\"LongPolling\",\"transferFormats\":[\"Text\"]}]}")
            << NegotiateAnswer::Kind::Connect << u"c0"_s
            << QList<TransportKind>{TransportKind::LongPolling};
        QTest::newRow("redirect") << QByteArray(
            "{\"url\":\"http://127.0.0.1:5001/hub\",\"accessToken\":\"abc\"}")
                                  << NegotiateAnswer::Kind::Redirect << QString()
                                  << QList<TransportKind>{};
        QTest::newRow("error") << QByteArray("{\"error\":\"Not allowed.\"}")
                               << NegotiateAnswer::Kind::Error << QString()
                               << QList<TransportKind>{};
        QTest::newRow("error without a reason")
            << QByteArray("{\"error\":\"\"}") << NegotiateAnswer::Kind::Error << QString()
            << QList<TransportKind>{};
        QTest::newRow("classic server")
            << QByteArray("{\"ProtocolVersion\":\"1.5\",\"ConnectionToken\":\"x\"}")
            << NegotiateAnswer::Kind::Error << QString() << QList<TransportKind>{};
        QTest::newRow("stateful reconnection not asked for")
            << QByteArray(
                   "{\"connectionId\":\"c1\",\"connectionToken\":\"t1\",\"negotiateVersion\":1,"
                   "\"useStatefulReconnect\":true,\"availableTransports\":[]}")
            << NegotiateAnswer::Kind::Error << QString() << QList<TransportKind>{};
        QTest::newRow("no token") << QByteArray(
            "{\"negotiateVersion\":1,\"availableTransports\":[]}")
                                  << NegotiateAnswer::Kind::Error << QString()
                                  << QList<TransportKind>{};
        QTest::newRow("not JSON") << QByteArray("<html>") << NegotiateAnswer::Kind::Error
                                  << QString() << QList<TransportKind>{};
    }
    void negotiateAnswers()
    {
        QFETCH(QByteArray, body);
        QFETCH(NegotiateAnswer::Kind, kind);
        QFETCH(QString, token);
        QFETCH(QList<TransportKind>, transports);
        const NegotiateAnswer answer = orv::signalr::parseNegotiateAnswer(body);
        QCOMPARE(answer.kind, kind);
        QCOMPARE(answer.connectionToken, token);
        QCOMPARE(answer.transports, transports);
        QCOMPARE(answer.error.isEmpty(), kind != NegotiateAnswer::Kind::Error);
        if (kind == NegotiateAnswer::Kind::Redirect) {
            QCOMPARE(answer.redirectUrl, QUrl(u"http://127.0.0.1:5001/hub"_s));
            QCOMPARE(answer.redirectToken, std::optional<QString>(u"abc"_s));
        }
        if (qstrcmp(QTest::currentDataTag(), "error") == 0)
            QCOMPARE(answer.error, u"Not allowed."_s);
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("hub");
        QTest::addColumn<QString>("negotiate");
        QTest::newRow("plain")
            << u"http://localhost:5000/hubs/client"_s
            << u"http://localhost:5000/hubs/client/negotiate?negotiateVersion=1"_s;
        QTest::newRow("trailing slash")
            << u"https://h.example/hubs/client/"_s
            << u"https://h.example/hubs/client/negotiate?negotiateVersion=1"_s;
        QTest::newRow("own query kept")
            << u"https://h.example/hub?tenant=a"_s
            << u"https://h.example/hub/negotiate?tenant=a&negotiateVersion=1"_s;
        QTest::newRow("version already there")
            << u"https://h.example/hub?negotiateVersion=1"_s
            << u"https://h.example/hub/negotiate?negotiateVersion=1"_s;
    }
    void addresses()
    {
        QFETCH(QString, hub);
        QFETCH(QString, negotiate);
        QCOMPARE(orv::signalr::negotiateUrl(QUrl(hub)).toString(QUrl::FullyEncoded), negotiate);
    }

    void tokensSurviveTheQuery()
    {
        // What the server reads back must be the token itself, whatever characters it holds.
        const QString token = u"a+b/c=d&e f%20"_s;
        const QUrl url =
            orv::signalr::connectUrl(QUrl(u"http://127.0.0.1:1/hubs/client?x=1"_s), token);
        const QUrl wire(QString::fromLatin1(url.toEncoded()));
        QCOMPARE(QUrlQuery(wire).queryItemValue(u"id"_s, QUrl::FullyDecoded), token);
        QCOMPARE(QUrlQuery(wire).queryItemValue(u"x"_s), u"1"_s);
    }

    void reconnectDelays_data()
    {
        QTest::addColumn<int>("attempt");
        QTest::addColumn<int>("base");
        QTest::newRow("first") << 0 << 1000;
        QTest::newRow("second") << 1 << 2000;
        QTest::newRow("third") << 2 << 4000;
        QTest::newRow("fourth") << 3 << 8000;
        QTest::newRow("fifth") << 4 << 16000;
        QTest::newRow("sixth, capped") << 5 << 30000;
        QTest::newRow("seventh") << 6 << 30000;
        QTest::newRow("much later") << 1000 << 30000;
    }
    void reconnectDelays()
    {
        QFETCH(int, attempt);
        QFETCH(int, base);
        using orv::signalr::jitterFromRandom;
        using orv::signalr::reconnectDelayMs;
        QCOMPARE(reconnectDelayMs(attempt, jitterFromRandom(0.0)), base);
        QCOMPARE(reconnectDelayMs(attempt, jitterFromRandom(0.5)), base + 250);
        QCOMPARE(reconnectDelayMs(attempt, jitterFromRandom(0.999999)), base + 500);
    }

    void jitterStaysBounded_data()
    {
        QTest::addColumn<double>("random");
        QTest::addColumn<int>("jitter");
        QTest::newRow("zero") << 0.0 << 0;
        QTest::newRow("just below one") << std::nextafter(1.0, 0.0) << 500;
        QTest::newRow("one") << 1.0 << 500;
        QTest::newRow("far above") << 7.0 << 500;
        QTest::newRow("negative") << -0.5 << 0;
        QTest::newRow("not a number") << std::nan("") << 0;
    }
    void jitterStaysBounded()
    {
        QFETCH(double, random);
        QFETCH(int, jitter);
        QCOMPARE(orv::signalr::jitterFromRandom(random), jitter);
    }
};

QTEST_GUILESS_MAIN(HubProtocolTest)
#include "tst_hubprotocol.moc"
