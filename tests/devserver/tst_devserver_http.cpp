/*
 * Starts one server process for the whole run and checks its HTTP behaviour from outside: the
 * required header, injected faults, file transfers and unknown paths. A fault is a rule posted to
 * the server, which spoils, delays or replaces later answers on a matching path until its count is
 * used up, so the order of requests inside a test matters. Most requests go through the shared
 * client; a raw socket takes over where the exact bytes or the moment of closing count. The
 * server's state is reset before every test function and data row, so no test may lean on what
 * another one left.
 */
#include "serverclient.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QElapsedTimer>
#include <QtCore/QRandomGenerator>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

using namespace Qt::StringLiterals;

using namespace seeded;

namespace {

// Typed as qsizetype so that products such as 16 * kMiB already have the type of the size column
// in uploadRules_data().
constexpr qsizetype kMiB = 1024 * 1024;

// The array starts uninitialized because the loop writes every byte. The upper bound is exclusive,
// so values run from 0 to 255. The content differs from run to run, so tests compare against the
// bytes or digest they kept, not against constants.
QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

} // namespace

// Qt Test runs the private slots and pairs a function with its rows through the _data suffix, so
// both names must change together. Helpers stay outside the slots section, or they would be run as
// tests.
class HttpTest : public QObject {
    Q_OBJECT

private:
    // Declared before the client, so it is destroyed after the client that was built on it.
    ServerProcess m_server;
    std::unique_ptr<ServerClient> m_client;

    // Hands back the answer unchecked, because refused rules are expected in
    // faultRulesAreValidated(). Callers that ignore it depend on their later checks to show that
    // the rule took effect.
    HttpResult addFault(const QJsonObject &rule) { return m_client->post(u"/_dev/faults"_s, rule); }

private Q_SLOTS:
    // A failed start returns before the client exists; Qt Test then skips the test functions, so
    // none of them meets the null pointer.
    void initTestCase()
    {
        QVERIFY2(m_server.start({u"--seed"_s, u"test"_s}), qPrintable(m_server.error()));
        m_client = std::make_unique<ServerClient>(m_server);
    }

    // Runs before each data row as well as each plain test. Checks that count the stored rules, in
    // faultRulesAreValidated() and delayedAnswers(), need a list that starts empty.
    void init() { QCOMPARE(m_client->post(u"/_dev/reset"_s, {}).status, 204); }

    void walletsHeaderIsRequired_data()
    {
        QTest::addColumn<QByteArray>("wallets");
        QTest::addColumn<int>("status");
        QTest::newRow("missing") << QByteArray() << 426;
        QTest::newRow("older protocol") << "1"_ba << 426;
        QTest::newRow("current") << "2"_ba << 200;
    }
    // Sends the same header value to a plain GET and to a login, and expects one verdict for both.
    void walletsHeaderIsRequired()
    {
        QFETCH(QByteArray, wallets);
        QFETCH(int, status);
        const HttpResult config =
            m_client->send({.path = u"/api/client/config"_s, .wallets = wallets});
        QCOMPARE(config.status, status);
        // The credentials are valid, so the header alone decides between 200 and 426.
        const HttpResult login = m_client->send(
            {.method = "POST",
             .path = u"/api/auth/login"_s,
             .body = json({{u"email"_s, kCredits}, {u"password"_s, kCreditsPassword}}),
             .wallets = wallets});
        QCOMPARE(login.status, status);
        if (status != 200) {
            QCOMPARE(config.code(), u"upgrade_required"_s);
            QCOMPARE(login.code(), u"upgrade_required"_s);
        }
    }

    void faultAnswersTheNextMatchingRequests()
    {
        QCOMPARE(addFault({{u"method"_s, u"GET"_s},
                           {u"path"_s, u"/api/client/*"_s},
                           {u"count"_s, 2},
                           {u"status"_s, 502},
                           {u"body"_s, QJsonObject{{u"code"_s, u"x"_s}}}})
                     .status,
                 201);

        // Another method on the same path is not counted.
        QCOMPARE(m_client->post(u"/api/client/config"_s, {}).status, 404);
        // The rule allows two answers and the POST above used none of them, so both GETs get 502
        // and the third, after the loop, reaches the real handler with 200.
        for (int i = 0; i < 2; ++i) {
            const HttpResult faulted = m_client->get(u"/api/client/config"_s);
            QCOMPARE(faulted.status, 502);
            QCOMPARE(faulted.code(), u"x"_s);
            // A body given as a JSON object goes out as JSON; one given as a string goes out as
            // plain text, as the next test shows.
            QCOMPARE(faulted.headers.value("content-type"), "application/json"_ba);
        }
        QCOMPARE(m_client->get(u"/api/client/config"_s).status, 200);
    }

    void faultWithTextBodyAndNoWalletsHeader()
    {
        // Faults stand for trouble in front of the server, so they apply before any check.
        addFault({{u"path"_s, u"/api/me"_s}, {u"status"_s, 503}, {u"body"_s, u"busy"_s}});
        const HttpResult faulted = m_client->send({.path = u"/api/me"_s, .wallets = {}});
        // Getting 503 although the wallets header is empty shows that the rule was applied ahead
        // of the header check, which would have answered 426.
        QCOMPARE(faulted.status, 503);
        QCOMPARE(faulted.body, "busy"_ba);
        QVERIFY(faulted.headers.value("content-type").startsWith("text/plain"));
    }

    // Every row breaks one requirement and keeps the rest of the rule valid, so a 400 can be
    // traced to that requirement.
    void faultRulesAreValidated_data()
    {
        QTest::addColumn<QJsonObject>("rule");
        QTest::newRow("no path") << QJsonObject{{u"status"_s, 500}};
        QTest::newRow("relative path") << QJsonObject{{u"path"_s, u"api/me"_s}, {u"status"_s, 500}};
        // A path alone is refused because the rule names no effect; "corrupt false alone" below is
        // the same case, since false asks for nothing.
        QTest::newRow("nothing to do") << QJsonObject{{u"path"_s, u"/api/me"_s}};
        QTest::newRow("status out of range")
            << QJsonObject{{u"path"_s, u"/api/me"_s}, {u"status"_s, 42}};
        QTest::newRow("count zero")
            << QJsonObject{{u"path"_s, u"/api/me"_s}, {u"status"_s, 500}, {u"count"_s, 0}};
        QTest::newRow("negative cut")
            << QJsonObject{{u"path"_s, u"/api/me"_s}, {u"cutAfter"_s, -1}};
        QTest::newRow("fractional cut")
            << QJsonObject{{u"path"_s, u"/api/me"_s}, {u"cutAfter"_s, 2.5}};
        QTest::newRow("corrupt as text")
            << QJsonObject{{u"path"_s, u"/api/me"_s}, {u"corrupt"_s, u"yes"_s}};
        // Cutting or corrupting spoils the real answer: nothing may stand in for it.
        QTest::newRow("cut with a status")
            << QJsonObject{{u"path"_s, u"/api/me"_s}, {u"cutAfter"_s, 3}, {u"status"_s, 500}};
        QTest::newRow("corrupt with a body")
            << QJsonObject{{u"path"_s, u"/api/me"_s}, {u"corrupt"_s, true}, {u"body"_s, u"x"_s}};
        QTest::newRow("corrupt and drop")
            << QJsonObject{{u"path"_s, u"/api/me"_s}, {u"corrupt"_s, true}, {u"drop"_s, true}};
        QTest::newRow("corrupt false alone")
            << QJsonObject{{u"path"_s, u"/api/me"_s}, {u"corrupt"_s, false}};
    }
    void faultRulesAreValidated()
    {
        QFETCH(QJsonObject, rule);
        QCOMPARE(addFault(rule).status, 400);
        // A refused rule must not be stored either, or it would spoil later requests despite the
        // 400.
        QCOMPARE(m_client->get(u"/_dev/faults"_s).array().size(), 0);
    }

    void dropClosesTheConnectionWithoutAnAnswer()
    {
        addFault({{u"path"_s, u"/api/client/config"_s}, {u"drop"_s, true}});

        // A raw socket sends the request exactly once. A client that resends would use up the
        // single drop and then receive a normal answer.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_server.port());
        QVERIFY(socket.waitForConnected(5000));
        // Created before the request is written, so the disconnect cannot slip by unrecorded.
        QSignalSpy closed(&socket, &QTcpSocket::disconnected);
        socket.write("GET /api/client/config HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                     "X-Orvanta-Wallets: 2\r\n\r\n");
        QVERIFY(closed.wait(5000));
        // Bytes received before the close would still be readable here, so an empty result proves
        // that not even a partial answer was sent.
        QCOMPARE(socket.readAll(), QByteArray());

        // The rule gave no count and is already spent: leaving the count out means one request.
        QCOMPARE(m_client->get(u"/api/client/config"_s).status, 200);
    }

    void dropIsSeenByQtNetworkWhenItOutlastsItsRetries()
    {
        // Qt Network quietly resends a request whose connection closed before any answer, so a
        // client on it only sees a drop that also catches those retries.
        addFault({{u"path"_s, u"/api/client/config"_s}, {u"drop"_s, true}, {u"count"_s, 3}});
        const HttpResult dropped = m_client->get(u"/api/client/config"_s);
        // Status 0 stands for no HTTP answer at all; the reason is in the network error.
        QCOMPARE(dropped.status, 0);
        QCOMPARE(dropped.error, QNetworkReply::RemoteHostClosedError);
        // How much of the count the resends used is not known here, so the remaining rules are
        // removed before the next request expects a normal answer.
        QCOMPARE(m_client->send({.method = "DELETE", .path = u"/_dev/faults"_s}).status, 204);
        QCOMPARE(m_client->get(u"/api/client/config"_s).status, 200);
    }

    void delayedAnswers()
    {
        // A delay alone lets the request through to its handler.
        addFault({{u"path"_s, u"/api/client/config"_s}, {u"delayMs"_s, 300}});
        // Started before the request is sent, so the measured time covers the whole delay.
        QElapsedTimer clock;
        clock.start();
        const HttpResult late = m_client->get(u"/api/client/config"_s);
        QVERIFY(clock.elapsed() >= 300);
        QCOMPARE(late.status, 200);
        QCOMPARE(late.object().value("immoPrefix"_L1).toString(), u"IMMO"_s);

        // A client that gives up while its answer is delayed must not take the server down
        // when the answer falls due; the second rule's longer delay outlasts the first.
        addFault({{u"path"_s, u"/api/client/config"_s}, {u"delayMs"_s, 200}, {u"status"_s, 500}});
        addFault({{u"path"_s, u"/api/client/config"_s}, {u"delayMs"_s, 400}, {u"status"_s, 418}});
        // Returns without waiting for the answer, so the test holds the reply and has to abort and
        // delete it itself.
        QNetworkReply *abandoned = m_client->start({.path = u"/api/client/config"_s});
        // Waits for the list to shrink from two rules to one, which shows that the server has
        // matched the abandoned request. Aborting earlier could leave the 500 rule unused, and the
        // next request would get that instead of 418.
        QTRY_VERIFY_WITH_TIMEOUT(m_client->get(u"/_dev/faults"_s).array().size() == 1, 5000);
        abandoned->abort();
        abandoned->deleteLater();
        // This answer is held for 400 ms, so the abandoned one, due after 200 ms, comes up while
        // the client is still waiting. Receiving 418 shows that the server survived it.
        QCOMPARE(m_client->get(u"/api/client/config"_s).status, 418);
        QCOMPARE(m_client->get(u"/api/client/config"_s).status, 200);
    }

    // Cutting and corrupting rules send the handler's own answer, spoiled: the headers as they
    // are (the full Content-Length), then the first N bytes and a closed connection, or a body
    // of the same length with bytes flipped.
    void spoiledAnswers_data()
    {
        QTest::addColumn<QJsonObject>("rule"); // without its path
        QTest::addColumn<bool>("download");    // a file's bytes, else the client configuration
        QTest::addColumn<qint64>("sent");      // bytes of the body that arrive; -1: all of them
        QTest::addColumn<bool>("closed");      // the server ends the connection after them
        QTest::addColumn<bool>("corrupt");

        QTest::newRow("JSON cut") << QJsonObject{{u"cutAfter"_s, 10}} << false << qint64(10) << true
                                  << false;
        QTest::newRow("JSON cut before the body")
            << QJsonObject{{u"cutAfter"_s, 0}} << false << qint64(0) << true << false;
        QTest::newRow("JSON corrupt")
            << QJsonObject{{u"corrupt"_s, true}} << false << qint64(-1) << false << true;
        QTest::newRow("download cut")
            << QJsonObject{{u"cutAfter"_s, 100'000}} << true << qint64(100'000) << true << false;
        // The limit of 10,000,000 exceeds the 300,000-byte file, so the whole body arrives, yet
        // the connection is still closed afterwards.
        QTest::newRow("download cut past its end")
            << QJsonObject{{u"cutAfter"_s, 10'000'000}} << true << qint64(-1) << true << false;
        QTest::newRow("download corrupt")
            << QJsonObject{{u"corrupt"_s, true}} << true << qint64(-1) << false << true;
        // Combines the effects: the changed bytes must fall within the first 5000, since no others
        // arrive to be compared.
        QTest::newRow("download corrupt and cut, late")
            << QJsonObject{{u"corrupt"_s, true}, {u"cutAfter"_s, 5000}, {u"delayMs"_s, 50}} << true
            << qint64(5000) << true << true;
    }
    // Fetches the true answer first, then sets the rule and repeats the request over a raw socket,
    // so that headers, body length and changed bytes can be compared with the truth.
    void spoiledAnswers()
    {
        QFETCH(QJsonObject, rule);
        QFETCH(bool, download);
        QFETCH(qint64, sent);
        QFETCH(bool, closed);
        QFETCH(bool, corrupt);

        QString path = u"/api/client/config"_s;
        QString token;
        if (download) {
            token = accessOf(m_client->signIn(kCredits, kCreditsPassword));
            const HttpResult upload =
                m_client->send({.method = "POST",
                                .path = u"/api/files?kind=original&name=read.bin"_s,
                                .body = randomBytes(300'000),
                                .token = token,
                                .contentType = "application/octet-stream"});
            QCOMPARE(upload.status, 201);
            path = u"/api/files/"_s + upload.object().value("id"_L1).toString();
        }
        // Must come before the rule is added, otherwise this request would use it up and the
        // reference copy would be the spoiled one.
        const HttpResult real = m_client->get(path, token);
        QCOMPARE(real.status, 200);

        // The path is added here because a file's id is known only after the upload. The row's own
        // rule is untouched, as QFETCH makes a copy.
        rule.insert(u"path"_s, path);
        QCOMPARE(addFault(rule).status, 201);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_server.port());
        QVERIFY(socket.waitForConnected(5000));
        QSignalSpy disconnected(&socket, &QTcpSocket::disconnected);
        socket.write("GET " + path.toUtf8()
                     + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                       "X-Orvanta-Wallets: 2\r\nAuthorization: Bearer "
                     + token.toLatin1() + "\r\n\r\n");
        QByteArray received;
        // Gives -1 until the blank line after the headers has arrived. Until then bodyOf() is
        // meaningless, so the wait below tests headEnd() first.
        const auto headEnd = [&received] { return received.indexOf("\r\n\r\n"); };
        const auto bodyOf = [&received, &headEnd] { return received.mid(headEnd() + 4); };
        const qint64 expected = sent < 0 ? real.body.size() : sent;
        // The comma operator drains the socket on every poll before testing the condition. Closed
        // rows are finished when the disconnect is seen; the others leave the connection open, so
        // they finish once enough body bytes have arrived.
        QTRY_VERIFY_WITH_TIMEOUT(
            (received += socket.readAll(),
             closed ? !disconnected.isEmpty() : headEnd() >= 0 && bodyOf().size() >= expected),
            10'000);
        received += socket.readAll();

        QVERIFY(received.startsWith("HTTP/1.1 200"));
        // Lower-cased because header names may be written in any case; the texts searched for are
        // lower case too.
        const QByteArray head = received.left(headEnd()).toLower();
        // The announced length is that of the whole body even when it is cut. With a cut at
        // 100,000 the header still says 300,000, which is how a client can notice the loss.
        QVERIFY2(head.contains("\r\ncontent-length: " + QByteArray::number(real.body.size())),
                 head.constData());
        // The checksum stays that of the true file, so a corrupted download of the right length
        // can still be detected by hashing it.
        if (download)
            QVERIFY(head.contains("x-checksum-sha256: " + real.headers.value("x-checksum-sha256")));
        const QByteArray body = bodyOf();
        QCOMPARE(body.size(), expected);
        const QByteArray truth = real.body.left(expected);
        qsizetype differing = 0;
        bool inverted = true;
        // The size check above guarantees that both arrays hold the expected number of bytes, so
        // the shared index stays in range.
        for (qsizetype i = 0; i < body.size(); ++i) {
            if (body.at(i) != truth.at(i)) {
                ++differing;
                // A changed byte must have all eight bits flipped, for example 0x0F becoming 0xF0.
                // The cast is needed because ~ promotes its operand to int.
                inverted = inverted && body.at(i) == char(~truth.at(i));
            }
        }
        if (corrupt) {
            QVERIFY(inverted);
            // The lower bound matters: with no differing byte, inverted would still be true and an
            // unspoiled body would pass.
            QVERIFY(differing >= 1 && differing <= 3);
        } else {
            QCOMPARE(differing, 0);
        }
        // Leaves out the cut past the end, where the body arrives complete and there is no
        // shortage to notice.
        if (closed && sent >= 0) {
            // Qt Network reports the broken answer either as a failure or as a short success
            // with no error (it does both, by timing); either way a client can tell it from
            // the whole answer.
            addFault(rule);
            const auto cut = m_client->get(path, token);
            QVERIFY(cut.error != QNetworkReply::NoError || cut.body.size() < real.body.size());
        }
        // The rule was used up: the next answer is whole again.
        QVERIFY(m_client->get(path, token).body == real.body);
    }

    void uploadAndDownload()
    {
        const QString owner = accessOf(m_client->signIn(kCredits, kCreditsPassword));
        // Makes 3,145,745 bytes; the odd 17 keep the size from being a whole number of
        // power-of-two blocks, so a lost tail would show.
        const QByteArray content = randomBytes(3 * kMiB + 17);
        const QByteArray digest =
            QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex();

        // The name is percent-encoded UTF-8: %20 is a space, %2B a plus sign and %C3%A8 the letter
        // è. The reference must return it decoded.
        const HttpResult upload = m_client->send(
            {.method = "POST",
             .path = u"/api/files?kind=original&name=ECU%20read%20%2B%20%C3%A8.bin"_s,
             .body = content,
             .token = owner,
             .contentType = "application/octet-stream"});
        QCOMPARE(upload.status, 201);
        const QJsonObject reference = upload.object();
        QCOMPARE(reference.value("name"_L1).toString(), u"ECU read + è.bin"_s);
        QCOMPARE(reference.value("size"_L1).toInteger(), content.size());
        QCOMPARE(reference.value("sha256"_L1).toString().toLatin1(), digest);
        const QString path = u"/api/files/"_s + reference.value("id"_L1).toString();

        const HttpResult download = m_client->get(path, owner);
        QCOMPARE(download.status, 200);
        QCOMPARE(download.headers.value("content-length").toLongLong(), content.size());
        QCOMPARE(download.headers.value("x-checksum-sha256"), digest);
        QVERIFY(download.body == content);

        // Another customer cannot tell the file exists; an administrator can read it.
        const HttpResult stranger =
            m_client->get(path, accessOf(m_client->signIn(kEuro, kEuroPassword)));
        // The answer is 404 and not a refusal, with the same code as an id that does not exist, so
        // ids cannot be probed.
        QCOMPARE(stranger.status, 404);
        QCOMPARE(stranger.code(), u"not_found"_s);
        QCOMPARE(m_client->get(path, accessOf(m_client->signIn(kAdmin, kAdminPassword))).status,
                 200);
        QCOMPARE(m_client->get(u"/api/files/unknown"_s, owner).code(), u"not_found"_s);
    }

    // The rows sit on the edges of the size rules. Up to 16 MiB (16,777,216 bytes) any content
    // passes; one byte more needs an archive extension with the matching signature; above 128 MiB
    // even a proper archive is refused.
    void uploadRules_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        const QByteArray zip("PK\x03\x04", 4);
        const QByteArray sevenZip("7z\xbc\xaf\x27\x1c", 6);
        QTest::newRow("16 MiB of anything")
            << u"kind=original&name=a.bin"_s << 16 * kMiB << QByteArray() << 201 << QString();
        QTest::newRow("one byte more, not an archive")
            << u"kind=original&name=a.bin"_s << 16 * kMiB + 1 << QByteArray() << 400
            << u"archive_required"_s;
        // The extension is matched without regard to case.
        QTest::newRow("ZIP in capitals with its signature")
            << u"kind=chat&name=READ.ZIP"_s << 16 * kMiB + 1 << zip << 201 << QString();
        // Extension and content must agree: a ZIP signature does not satisfy a name ending in rar.
        QTest::newRow("ZIP signature, named rar")
            << u"kind=original&name=read.rar"_s << 16 * kMiB + 1 << zip << 400
            << u"archive_required"_s;
        QTest::newRow("7z") << u"kind=original&name=x.7z"_s << 16 * kMiB + 1 << sevenZip << 201
                            << QString();
        QTest::newRow("no extension") << u"kind=original&name=firmware"_s << 16 * kMiB + 1 << zip
                                      << 400 << u"archive_required"_s;
        // Name and signature are both valid here, so the size alone causes the refusal, with 413
        // instead of 400.
        QTest::newRow("over 128 MiB") << u"kind=original&name=big.zip"_s << 128 * kMiB + 1 << zip
                                      << 413 << u"file_too_large"_s;
        // Ten bytes keep the size rules out of play. The cast gives the literal the column's type,
        // which Qt Test requires.
        QTest::newRow("unknown kind") << u"kind=invoice&name=a.bin"_s << qsizetype(10)
                                      << QByteArray() << 400 << u"invalid_field"_s;
        QTest::newRow("no name") << u"kind=original"_s << qsizetype(10) << QByteArray() << 400
                                 << u"invalid_field"_s;
    }
    void uploadRules()
    {
        QFETCH(QString, query);
        QFETCH(qsizetype, size);
        QFETCH(QByteArray, head);
        QFETCH(int, status);
        QFETCH(QString, code);

        QByteArray body(size, '\0');
        // Overwrites as many bytes as it inserts, so the body keeps its exact size; an empty head
        // leaves it all zeros.
        body.replace(0, head.size(), head);
        const HttpResult upload =
            m_client->send({.method = "POST",
                            .path = u"/api/files?"_s + query,
                            .body = body,
                            .token = accessOf(m_client->signIn(kCredits, kCreditsPassword)),
                            .contentType = "application/octet-stream"});
        QCOMPARE(upload.status, status);
        // Successful rows expect an empty code, so this also checks that a 201 carries no error.
        QCOMPARE(upload.code(), code);
        if (status == 201)
            QCOMPARE(upload.object().value("size"_L1).toInteger(), size);
    }

    void clientConfigAndUnknownPaths()
    {
        const QJsonObject config = m_client->get(u"/api/client/config"_s).object();
        QCOMPARE(config.value("categories"_L1).toArray().size(), 3);
        // A missing key fails this too, because its value is undefined and not an array. The
        // contents are left open.
        QVERIFY(config.value("immediatePriceCategories"_L1).isArray());
        QVERIFY(config.value("paymentProviders"_L1).isArray());

        // Covers an unknown path under the API, under the development prefix and outside both; all
        // must give the same 404 with a readable code.
        for (const QString &path : {u"/api/nothing"_s, u"/elsewhere"_s, u"/_dev/nothing"_s}) {
            const HttpResult result = m_client->get(path);
            QCOMPARE(result.status, 404);
            QCOMPARE(result.code(), u"not_found"_s);
        }
    }
};

// Provides a main() with an event loop, which the network classes and signal spies need, but
// without a GUI. The moc include after it is required because the Q_OBJECT class is defined in a
// source file.
QTEST_GUILESS_MAIN(HttpTest)
#include "tst_devserver_http.moc"
