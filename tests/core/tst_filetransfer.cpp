/*
 * Drives FileTransfer through uploads and downloads and checks the bytes, the mapped errors, the
 * session state and what reaches the save bridge. Ordinary cases run against one shared server
 * process, where a control client resets state, plants fault rules and fetches the tokens that are
 * handed to the client under test. Cases needing malformed or endless answers point the client's
 * server preference at a HostileServer instead, and do so before signing in. Each case builds its
 * own Setup, awaits the transfer through `settle`, and then reads the recording bridge and the
 * client's counters.
 */
#include "core/transfer/filetransfer.h"
#include "tests/support/clientfixture.h"
#include "tests/support/hostileserver.h"
#include "tests/support/settle.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using namespace orv;
using orvtest::Client;
using orvtest::HostileServer;
using orvtest::RecordingSaveBridge;
using orvtest::settle;

namespace {

// Gives lower-case hex, the form that uploaded records are compared with byte for byte.
QByteArray sha256Hex(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Bytes that differ from position to position, so a shifted or truncated copy shows.
QByteArray pattern(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The fixed seed makes the bytes repeatable, and a shorter pattern is the beginning of a
    // longer one. The seed must not be zero, since shifts and XOR would then yield zeros for ever.
    quint32 x = 2463534242u;
    for (qint64 i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = char(x);
    }
    return bytes;
}

// What may be on its way to the client besides what it accepts: socket buffers on both sides
// and the network thread's read-ahead.
constexpr qint64 kInFlightBytes = 16 * 1024 * 1024;

} // namespace

// Uploads and downloads against a real local server; curl and sha256sum check the bytes from
// outside our own code.
class FileTransferTest : public QObject {
    Q_OBJECT

private:
    // Started once and shared by the whole class; `init` resets it between tests. `m_control`
    // talks to it apart from the client under test, so planting rules and fetching tokens does not
    // show up in that client's records.
    ServerProcess m_server;
    std::unique_ptr<ServerClient> m_control;
    QTemporaryDir m_files;

    // Everything one test needs on the client side. `transfer` is built from the client and the
    // bridge, so it is declared after them: members are constructed in this order and destroyed in
    // reverse.
    struct Setup {
        explicit Setup(const ServerProcess &server)
            : client(server)
            , transfer(client.api, bridge, client.state.prefs())
        {
        }
        Client client;
        RecordingSaveBridge bridge;
        FileTransfer transfer;
    };

    // QCOMPARE returns only from the function it stands in. If the rule is refused the test is
    // marked as failed, yet its remaining lines still run.
    void addFault(const QJsonObject &rule)
    {
        QCOMPARE(m_control->post(u"/_dev/faults"_s, rule).status, 201);
    }

    // Names are resolved inside the temporary folder, and a name used again replaces the earlier
    // file because WriteOnly truncates.
    LocalFile writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(m_files.filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return LocalFile::fromPath(file.fileName());
    }

    // The control client obtains the tokens and the client under test receives them, so no sign-in
    // request of its own is involved. A new Setup each time keeps the bridge's records of one test
    // out of the next.
    std::unique_ptr<Setup> signedIn()
    {
        auto setup = std::make_unique<Setup>(m_server);
        setup->client.signIn(m_control->signIn(seeded::kCredits, seeded::kCreditsPassword));
        return setup;
    }

    // Returns standard output alone. A program that does not start yields empty output, which the
    // callers catch by comparing a digest or by requiring a file id.
    static QByteArray runTool(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        process.start(program, arguments);
        process.waitForFinished(60'000);
        return process.readAllStandardOutput();
    }

private Q_SLOTS:
    // The server has to be running before the control client is made for it. Qt Test runs none of
    // the tests when this function fails.
    void initTestCase()
    {
        QVERIFY(m_files.isValid());
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        m_control = std::make_unique<ServerClient>(m_server);
    }
    // Qt Test calls this before each test function and again before each data row, so fault rules
    // have to be added inside the test itself.
    void init() { QCOMPARE(m_control->post(u"/_dev/reset"_s, {}).status, 204); }

    void uploadStoresTheExactBytesAndCurlAgrees()
    {
        auto setup = signedIn();
        // 3,145,745 bytes: the odd 17 keep the size off any round block boundary, so a lost or
        // padded tail would show.
        const QByteArray bytes = pattern(3 * 1024 * 1024 + 17);
        const LocalFile file = writeFile(u"lettura originale.bin"_s, bytes);
        QList<double> fractions;
        const auto uploaded = settle(setup->transfer.uploadFile(
            file, u"original"_s, [&](double fraction) { fractions << fraction; }));
        QVERIFY(!uploaded.failed());
        const FileRef ref = FileRef::fromJson(*uploaded.value);
        QCOMPARE(ref.name, u"lettura originale.bin"_s);
        QCOMPARE(ref.size, bytes.size());
        QCOMPARE(ref.sha256.toLatin1(), sha256Hex(bytes));
        QVERIFY(!fractions.isEmpty());
        QCOMPARE(fractions.last(), 1.0);
        // Equal neighbours are allowed, so 0.2, 0.2, 1.0 passes, while a step back such as 0.5,
        // 0.4 fails.
        QVERIFY(std::is_sorted(fractions.begin(), fractions.end()));

        // Placed after the checks that need no tool, so those run even on a machine without curl.
        if (QStandardPaths::findExecutable(u"curl"_s).isEmpty())
            QSKIP("curl is not installed");
        const QByteArray downloaded =
            runTool(u"curl"_s, {u"-s"_s, u"-H"_s, u"X-Orvanta-Wallets: 2"_s, u"-H"_s,
                                u"Authorization: Bearer "_s + setup->client.accessToken(),
                                m_server.url(u"/api/files/"_s + ref.id).toString()});
        QCOMPARE(sha256Hex(downloaded), sha256Hex(bytes));
    }

    void curlUploadDownloadsVerified()
    {
        if (QStandardPaths::findExecutable(u"curl"_s).isEmpty())
            QSKIP("curl is not installed");
        auto setup = signedIn();
        const QByteArray bytes = pattern(1024 * 1024);
        const LocalFile file = writeFile(u"curl.bin"_s, bytes);
        // The empty `Expect:` header stops curl from announcing the body and waiting for a
        // go-ahead. `--data-binary` sends the file unaltered, and the explicit content type
        // replaces curl's form default.
        const QByteArray answer = runTool(
            u"curl"_s,
            {u"-s"_s, u"-H"_s, u"Expect:"_s, u"-H"_s, u"X-Orvanta-Wallets: 2"_s, u"-H"_s,
             u"Authorization: Bearer "_s + setup->client.accessToken(), u"-H"_s,
             u"Content-Type: application/octet-stream"_s, u"--data-binary"_s, u"@"_s + file.path,
             m_server.url(u"/api/files?kind=original&name=curl.bin"_s).toString()});
        const FileRef ref = FileRef::fromJson(QJsonDocument::fromJson(answer).object());
        QVERIFY(!ref.id.isEmpty());

        const auto saved = settle(setup->transfer.downloadFile(ref));
        QVERIFY(!saved.failed());
        // True means the bridge saved the file; a cancelled dialog gives false and is not a
        // failure either.
        QCOMPARE(*saved.value, true);
        QCOMPARE(setup->bridge.payload, bytes);
        QCOMPARE(setup->bridge.fileNameHeader, "curl.bin"_ba);
        // The title travels percent-encoded: the space in "Salva file" becomes %20.
        QCOMPARE(setup->bridge.titleHeader, "Salva%20file"_ba);
    }

    void digestChecks_data()
    {
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("code");
        // An empty `expected` hands no digest to the download, and an empty `code` means that the
        // row must succeed.
        QTest::newRow("from the header") << QString() << QString();
        QTest::newRow("given in capitals") << u"CAPITALS"_s << QString();
        QTest::newRow("mismatch") << QString(64, u'0') << u"checksum"_s;
    }
    void digestChecks()
    {
        QFETCH(QString, expected);
        QFETCH(QString, code);
        auto setup = signedIn();
        const QByteArray bytes = pattern(200'000);
        const auto uploaded =
            settle(setup->transfer.uploadFile(writeFile(u"d.bin"_s, bytes), u"original"_s));
        QVERIFY(!uploaded.failed());
        const FileRef ref = FileRef::fromJson(*uploaded.value);
        // The real digest is known only after the upload, so the row carries a marker word that is
        // swapped here for the digest in upper case. The row passes only if letter case is ignored
        // in the comparison.
        if (expected == u"CAPITALS"_s)
            expected = ref.sha256.toUpper();

        QList<double> fractions;
        // The suggested name is a path, and only its last part, d.bin, may reach the bridge.
        const auto saved = settle(
            setup->transfer.downloadPath(u"/files/"_s + ref.id, u"reports/2025/d.bin"_s, expected,
                                         [&](double fraction) { fractions << fraction; }));
        if (code.isEmpty()) {
            QVERIFY(!saved.failed());
            QCOMPARE(setup->bridge.payload, bytes);
            QCOMPARE(setup->bridge.fileNameHeader, "d.bin"_ba);
            QCOMPARE(fractions.last(), 1.0);
        } else {
            const auto error = saved.errorAs<ApiError>();
            QVERIFY(error);
            QCOMPARE(error->code(), code);
            QCOMPARE(error->message(),
                     u"Verifica checksum non riuscita. Scarica di nuovo il file."_s);
            // The digest is judged before the bridge is involved, so a mismatch leaves no call
            // behind.
            QCOMPARE(setup->bridge.calls, 0);
        }
    }

    void downloadWithoutDigestIsSavedUnchecked()
    {
        // The rule answers with a plain body and sets no digest, and the call below passes none,
        // so there is nothing to compare with.
        addFault({{u"path"_s, u"/api/purchases/7/receipt"_s},
                  {u"status"_s, 200},
                  {u"body"_s, u"Ricevuta 7"_s}});
        auto setup = signedIn();
        // Even when the user cancels, the bridge has already been given the payload; the refusal
        // shows only in the returned false.
        setup->bridge.cancel = true;
        const auto saved =
            settle(setup->transfer.downloadPath(u"/purchases/7/receipt"_s, u"receipt.txt"_s));
        QVERIFY(!saved.failed());
        QCOMPARE(*saved.value, false); // the dialog was cancelled
        QCOMPARE(setup->bridge.payload, "Ricevuta 7"_ba);
    }

    void downloadFailureIsMappedAndKeepsTheSession()
    {
        addFault({{u"path"_s, u"/api/files/9"_s}, {u"status"_s, 401}});
        auto setup = signedIn();
        const auto error =
            settle(setup->transfer.downloadPath(u"/files/9"_s, u"x"_s)).errorAs<ApiError>();
        QVERIFY(error);
        QCOMPARE(error->code(), u"session"_s);
        // A 401 on a download gives the `session` code but leaves the tokens in place. Uploads
        // differ: there a 401 signs the client out.
        QVERIFY(setup->client.state.tokens().get());
        QCOMPARE(setup->client.signedOut, 0);
    }

    void uploadFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonValue>("body");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        // The rows fix how an error is put together. A code in the body wins; without one, 413
        // becomes `file_too_large` and 500 becomes `network`. The server's message is used when
        // present, otherwise a text carrying the status, such as 500.
        QTest::newRow("code without message") << 500 << QJsonValue(QJsonObject{{u"code"_s, u"x"_s}})
                                              << u"x"_s << u"Upload non completato (500)."_s;
        QTest::newRow("empty body")
            << 500 << QJsonValue() << u"network"_s << u"Upload non completato (500)."_s;
        QTest::newRow("413 without code")
            << 413 << QJsonValue() << u"file_too_large"_s << u"Upload non completato (413)."_s;
        QTest::newRow("401 with the server's words")
            << 401
            << QJsonValue(QJsonObject{{u"code"_s, u"session"_s}, {u"message"_s, u"Scaduta"_s}})
            << u"session"_s << u"Scaduta"_s;
    }
    void uploadFailures()
    {
        QFETCH(int, status);
        QFETCH(QJsonValue, body);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QJsonObject rule{{u"path"_s, u"/api/files"_s}, {u"status"_s, status}};
        // A null value in the table means that the rule gets no body at all, which is different
        // from sending a JSON null.
        if (!body.isNull())
            rule.insert(u"body"_s, body);
        addFault(rule);
        auto setup = signedIn();
        const auto error =
            settle(setup->transfer.uploadFile(writeFile(u"u.bin"_s, "abc"), u"chat"_s))
                .errorAs<ApiError>();
        QVERIFY(error);
        QCOMPARE(error->code(), code);
        QCOMPARE(error->message(), message);
        QCOMPARE(error->status(), status);
        // Of the statuses in the table only 401 ends the session: one sign-out is counted and the
        // tokens are gone. After 413 or 500 both stay as they were.
        QCOMPARE(setup->client.signedOut, status == 401 ? 1 : 0);
        QCOMPARE(setup->client.state.tokens().get().has_value(), status != 401);
    }

    // A stored file that cannot be named is no upload: the request would go out without it.
    void uploadAnsweredWithoutAnIdFails_data()
    {
        QTest::addColumn<QJsonValue>("body");
        QTest::addColumn<QString>("id"); // empty when the upload must fail
        QTest::newRow("empty body") << QJsonValue() << QString();
        QTest::newRow("no id") << QJsonValue(QJsonObject{{u"name"_s, u"e.bin"_s}}) << QString();
        QTest::newRow("empty id") << QJsonValue(QJsonObject{{u"id"_s, u""_s}}) << QString();
        QTest::newRow("null id") << QJsonValue(QJsonObject{{u"id"_s, QJsonValue()}}) << QString();
        QTest::newRow("id not text")
            << QJsonValue(QJsonObject{{u"id"_s, QJsonObject{{u"v"_s, 1}}}}) << QString();
        // Numbers are accepted as ids only when whole: 1.5 is refused, while 42 in the last row
        // becomes the text "42".
        QTest::newRow("id a fraction") << QJsonValue(QJsonObject{{u"id"_s, 1.5}}) << QString();
        QTest::newRow("number id, read as FileRef reads it")
            << QJsonValue(QJsonObject{{u"id"_s, 42}}) << u"42"_s;
    }
    void uploadAnsweredWithoutAnIdFails()
    {
        QFETCH(QJsonValue, body);
        QFETCH(QString, id);
        // Status 201 makes the answer a success by its status, so the missing id alone has to
        // cause the failure.
        QJsonObject rule{{u"path"_s, u"/api/files"_s}, {u"status"_s, 201}};
        if (!body.isNull())
            rule.insert(u"body"_s, body);
        addFault(rule);
        auto setup = signedIn();
        const auto uploaded =
            settle(setup->transfer.uploadFile(writeFile(u"e.bin"_s, "abc"), u"original"_s));
        if (id.isEmpty()) {
            QVERIFY(uploaded.failed());
            // The failure is a DecodeError and not an ApiError, because the server did accept the
            // request and only its answer is unusable.
            QVERIFY(uploaded.errorAs<DecodeError>());
        } else {
            QVERIFY(!uploaded.failed());
            QCOMPARE(FileRef::fromJson(*uploaded.value).id, id);
        }
        QCOMPARE(setup->client.signedOut, 0);
    }

    void cancelledUpload()
    {
        auto setup = signedIn();
        AbortSignal signal;
        // Large enough for progress to be reported between start and end; a tiny file could go
        // straight from 0 to 1 and the abort would not happen.
        const LocalFile file = writeFile(u"big.bin"_s, pattern(12 * 1024 * 1024));
        const auto error = settle(setup->transfer.uploadFile(
                                      file, u"original"_s,
                                      [&](double fraction) {
                                          // Aborting from inside the progress callback makes the
                                          // cancellation arrive while the upload is under way, not
                                          // before it or after it.
                                          if (fraction > 0.0 && fraction < 1.0)
                                              signal.abort();
                                      },
                                      &signal))
                               .errorAs<ApiError>();
        QVERIFY(error);
        QCOMPARE(error->code(), u"cancelled"_s);
        QCOMPARE(error->message(), u"Trasferimento annullato."_s);
        // No HTTP answer was taken, so the status is 0.
        QCOMPARE(error->status(), 0);
    }

    void droppedUploadIsInterrupted()
    {
        // The connection is dropped instead of answered. The code is `network`, as for a bare 500,
        // but the message has no status to quote.
        addFault({{u"path"_s, u"/api/files"_s}, {u"drop"_s, true}, {u"count"_s, 3}});
        auto setup = signedIn();
        const auto error =
            settle(setup->transfer.uploadFile(writeFile(u"x.bin"_s, pattern(4096)), u"original"_s))
                .errorAs<ApiError>();
        QVERIFY(error);
        QCOMPARE(error->code(), u"network"_s);
        QCOMPARE(error->message(), u"Trasferimento interrotto. Riprova."_s);
    }

    // A download holds no more than its record or its answer announce, and never more than an
    // upload may be: past that it is cut at once.
    void oversizedDownloadIsCut_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<qint64>("recordSize");
        QTest::addColumn<qint64>("mostSent");
        // The last column bounds what the server may get rid of before the cut: here 100,000 +
        // 16,777,216 = 16,877,216 bytes.
        QTest::newRow("endless, past its record")
            << HostileServer::chunkedHead() << qint64(100'000) << 100'000 + kInFlightBytes;
        // The announced 200,000 already exceeds the record's 100,000, so the headers suffice for
        // refusal and only bytes in flight are tolerated.
        QTest::newRow("announced above its record")
            << HostileServer::sizedHead(200'000) << qint64(100'000) << kInFlightBytes;
        // One byte above the limit is the smallest announcement to be refused. A record size of 0
        // means that the size is unknown, which leaves the upload limit as the only bound.
        QTest::newRow("announced above the upload limit")
            << HostileServer::sizedHead(kMaxUploadBytes + 1) << qint64(0) << kInFlightBytes;
        QTest::newRow("endless, no size known")
            << HostileServer::chunkedHead() << qint64(0) << kMaxUploadBytes + kInFlightBytes;
    }
    void oversizedDownloadIsCut()
    {
        QFETCH(QByteArray, head);
        QFETCH(qint64, recordSize);
        QFETCH(qint64, mostSent);
        HostileServer server(HostileServer::Body::Endless, head);
        // Tokens are kept per server: point at the hostile one before signing in.
        const auto s = std::make_unique<Setup>(m_server);
        PreferencesPatch patch;
        patch.server = server.base();
        s->client.state.prefs().set(patch);
        s->client.signIn(m_control->signIn(seeded::kCredits, seeded::kCreditsPassword));
        const auto error =
            settle(s->transfer.downloadFile(FileRef{u"7"_s, u"big.bin"_s, recordSize, {}}))
                .errorAs<ApiError>();
        QVERIFY(error);
        QCOMPARE(error->code(), u"network"_s);
        QCOMPARE(s->bridge.calls, 0);
        // Counted on the server's side, so it shows that the sending really stopped and not merely
        // that the client ignored the surplus.
        QVERIFY2(server.bodyBytes <= mostSent, QByteArray::number(server.bodyBytes).constData());
        // The server notices the closed connection some time after the client reports its error,
        // hence the polling.
        QTRY_VERIFY(server.hungUp);
    }

    // A download that does not arrive whole and right is never handed to the save bridge (so
    // nothing is ever written under the chosen name), and the error says why.
    void brokenDownloadIsNeverSaved_data()
    {
        const QByteArray body = pattern(50'000);
        const QByteArray part = body.left(20'000);
        // Writes the response head by hand, so the announced length and digest can disagree with
        // the body that follows.
        const auto head = [](qint64 length, const QByteArray &digest) {
            QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                              "Content-Length: "
                              + QByteArray::number(length) + "\r\n";
            if (!digest.isEmpty())
                head += "X-Checksum-Sha256: " + digest + "\r\n";
            return head + "\r\n";
        };
        // As long as a real hex digest, so that only the comparison of values can reject it.
        const QByteArray wrong(64, 'a');
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("header digest differs") << head(body.size(), wrong) << body << u"checksum"_s
                                               << QString::fromUtf16(apimessages::kChecksum);
        // 50,000 bytes are announced and 20,000 arrive. The code must be `network`, not
        // `checksum`: a short body is reported as an interrupted transfer even though its digest
        // would differ too.
        QTest::newRow("body cut short")
            << head(body.size(), sha256Hex(body)) << part << u"network"_s
            << QString::fromUtf16(apimessages::kTransferInterrupted);
        // The digest of what did arrive must not make a part pass for the whole.
        QTest::newRow("cut short, digest of the part")
            << head(body.size(), sha256Hex(part)) << part << u"network"_s
            << QString::fromUtf16(apimessages::kTransferInterrupted);
        QTest::newRow("cut short, no digest")
            << head(body.size(), {}) << part << u"network"_s
            << QString::fromUtf16(apimessages::kTransferInterrupted);
    }
    void brokenDownloadIsNeverSaved()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, body);
        QFETCH(QString, code);
        QFETCH(QString, message);
        HostileServer server(HostileServer::Body::Given, head);
        server.given = body;
        const auto s = std::make_unique<Setup>(m_server);
        PreferencesPatch patch;
        patch.server = server.base();
        s->client.state.prefs().set(patch);
        s->client.signIn(m_control->signIn(seeded::kCredits, seeded::kCreditsPassword));
        // The record gives the true size but no digest, which leaves the response header as the
        // only source of one.
        const auto error =
            settle(s->transfer.downloadFile(FileRef{u"7"_s, u"map.bin"_s, 50'000, {}}))
                .errorAs<ApiError>();
        QVERIFY(error);
        QCOMPARE(error->code(), code);
        QCOMPARE(error->message(), message);
        QCOMPARE(s->bridge.calls, 0);
        // A single answer shows that the broken download was not silently requested again.
        QCOMPARE(server.answered, 1);
        QVERIFY(s->client.state.tokens().get());
    }

    void noTokensFailsBeforeSending()
    {
        // Built without `signedIn`, so there are no tokens. The upload fails with `session`,
        // reports one sign-out, and the network record stays empty.
        Setup setup(m_server);
        const auto error =
            settle(setup.transfer.uploadFile(writeFile(u"n.bin"_s, "x"), u"original"_s))
                .errorAs<ApiError>();
        QVERIFY(error);
        QCOMPARE(error->code(), u"session"_s);
        QCOMPARE(setup.client.signedOut, 1);
        QVERIFY(setup.client.network.sent.isEmpty());
    }

    void englishDialogTitle()
    {
        auto setup = signedIn();
        PreferencesPatch patch;
        patch.language = u"en"_s;
        setup->client.state.prefs().set(patch);
        // The language is changed after the Setup was built, so the title has to follow the
        // current preference. "folder/" has nothing after its last slash, and the name falls back
        // to "download".
        QVERIFY(!settle(setup->transfer.saveFile("x", u"folder/"_s)).failed());
        QCOMPARE(setup->bridge.titleHeader, "Save%20file"_ba);
        QCOMPARE(setup->bridge.fileNameHeader, "download"_ba);
    }
};

QTEST_GUILESS_MAIN(FileTransferTest)
#include "tst_filetransfer.moc"
