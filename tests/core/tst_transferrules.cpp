/*
 * Checks the client-side rules by calling ApiClient, checkUploadFile, uploadRefusal and
 * suggestedFileName directly with table rows and comparing codes, texts and names. The upload
 * tests work on real files in one temporary folder shared by the whole test object, so rows that
 * use the same name overwrite each other's file. Expected messages are compared word for word, so
 * a change to a user-visible text has to be made here too.
 */
#include "core/api/apiclient.h"
#include "core/transfer/filetransfer.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using namespace orv;

// The rules that need no server: how failed responses map to errors, which files may be
// uploaded, and which name a download is offered under.
class TransferRulesTest : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object and removes its contents when destroyed.
    QTemporaryDir m_dir;

    // A sparse file of `size` bytes that begins with `head`.
    LocalFile makeFile(const QString &name, qint64 size, const QByteArray &head)
    {
        const QString path = m_dir.filePath(name);
        // Truncate matters because rows reuse names such as read.bin and big.zip: the bytes of an
        // earlier row must not survive into the next.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        file.write(head);
        // Extends the file to its nominal length without writing the data, which keeps the 128 MiB
        // rows cheap. The size must not be below the length of head, or the head would be cut.
        file.resize(size);
        // Closing flushes the head to disk before the code under test opens the file by its path.
        file.close();
        return {path, name, size};
    }

private Q_SLOTS:
    void errorFromResponse_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("code and message")
            << 400 << QByteArray(R"({"code":"login","message":"No"})") << u"login"_s << u"No"_s;
        // With a code but no message, the code itself serves as the message.
        QTest::newRow("code without message") << 409 << QByteArray(R"({"code":"case_pending"})")
                                              << u"case_pending"_s << u"case_pending"_s;
        // An empty code makes the whole body count for nothing: the message "x" is dropped as
        // well, and both texts come from status 401.
        QTest::newRow("empty code falls to status")
            << 401 << QByteArray(R"({"code":"","message":"x"})") << u"session"_s
            << u"Sessione scaduta. Accedi nuovamente."_s;
        QTest::newRow("not JSON, 429")
            << 429 << QByteArray("<html>slow down</html>") << u"rate_limit"_s
            << u"Troppe richieste. Attendi qualche secondo e riprova."_s;
        QTest::newRow("no code, 413")
            << 413 << QByteArray("{}") << u"file_too_large"_s << u"Il file supera 128 MiB."_s;
        // A status without a text of its own gives the code network and a message that carries the
        // number, here 502.
        QTest::newRow("gateway") << 502 << QByteArray() << u"network"_s
                                 << u"Errore del server (502)."_s;
        // Valid JSON that is not an object is treated like a body without a code.
        QTest::newRow("array body")
            << 500 << QByteArray("[1]") << u"network"_s << u"Errore del server (500)."_s;
    }
    void errorFromResponse()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, code);
        QFETCH(QString, message);
        const ApiError error = ApiClient::errorFromResponse(status, body);
        QCOMPARE(error.code(), code);
        QCOMPARE(error.message(), message);
        QCOMPARE(error.status(), status);
        QCOMPARE(ApiError::name(), u"ApiError"_s);
    }

    void networkError()
    {
        const ApiError error = ApiClient::networkError();
        QCOMPARE(error.code(), u"network"_s);
        QCOMPARE(error.message(),
                 u"Connessione al server non disponibile. Controlla la rete e riprova."_s);
        // Status 0 tells a failed connection from any HTTP answer.
        QCOMPARE(error.status(), 0);
    }

    void uploadCheck_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QString>("result");
        const QByteArray zip = QByteArray::fromHex("504B0304");
        const QByteArray rar5 = QByteArray::fromHex("526172211A070100");
        const QByteArray sevenZip = QByteArray::fromHex("377ABCAF271C");
        // The sizes sit on both sides of two limits: 16 MiB is 16 x 1,048,576 = 16,777,216 bytes,
        // up to which any content passes, and 128 MiB is the most that even an archive may have.
        // 20 MiB lies between them, where the name and the leading bytes decide.
        constexpr qint64 mib16 = 16'777'216;
        constexpr qint64 mib20 = 20'971'520;
        constexpr qint64 mib128 = 134'217'728;
        QTest::newRow("16 MiB of anything")
            << u"read.bin"_s << mib16 << QByteArray("x") << QString();
        QTest::newRow("one byte more, .bin")
            << u"read.bin"_s << mib16 + 1 << QByteArray("x") << u"archive_required"_s;
        QTest::newRow("ZIP in capitals") << u"READ.ZIP"_s << mib20 << zip << QString();
        // Extension and leading bytes must agree; a real archive under another archive's name is
        // refused.
        QTest::newRow("ZIP bytes named rar")
            << u"read.rar"_s << mib20 << zip << u"archive_required"_s;
        QTest::newRow("RAR 5") << u"a.rar"_s << mib20 << rar5 << QString();
        QTest::newRow("7z") << u"b.7z"_s << mib20 << sevenZip << QString();
        // Without a dot the whole name counts as the extension, so "zip" passes while "readfile"
        // in the next row does not.
        QTest::newRow("no dot") << u"zip"_s << mib20 << zip << QString();
        QTest::newRow("no dot, other name")
            << u"readfile"_s << mib20 << zip << u"archive_required"_s;
        QTest::newRow("exactly 128 MiB") << u"big.zip"_s << mib128 << zip << QString();
        // The head and name are those of a valid ZIP, so only the size can cause this refusal.
        QTest::newRow("one byte over 128 MiB")
            << u"big.zip"_s << mib128 + 1 << zip << u"file_too_large"_s;
    }
    void uploadCheck()
    {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(QByteArray, head);
        QFETCH(QString, result);
        const LocalFile file = makeFile(name, size, head);
        QCOMPARE(file.size, size);
        // An accepted file yields no value, which value_or turns into the empty string used in the
        // result column.
        QCOMPARE(checkUploadFile(file).value_or(QString()), result);
    }

    // A file that cannot be read would only fail half-way through a submission; it is refused
    // when chosen, whatever its size, and the refusal reads like the other two.
    void unreadableFileIsRefused_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<qint64>("size");
        // At 100 bytes the archive rule does not apply, so this row shows that readability is
        // checked for small files too.
        QTest::newRow("small file gone") << u"gone"_s << qint64(100);
        QTest::newRow("large file gone") << u"gone"_s << qint64(20'971'520);
        QTest::newRow("folder") << u"folder"_s << qint64(4096);
    }
    void unreadableFileIsRefused()
    {
        QFETCH(QString, what);
        QFETCH(qint64, size);
        LocalFile file;
        if (what == u"gone"_s) {
            file = makeFile(u"gone.zip"_s, size, QByteArray::fromHex("504B0304"));
            // Removed only after makeFile has filled in the record, so path, name and size still
            // describe a plausible ZIP.
            QVERIFY(QFile::remove(file.path));
        } else {
            QVERIFY(QDir(m_dir.path()).mkpath(u"folder.zip"_s));
            // The folder carries a .zip name and a made-up size, so neither the extension nor the
            // limits explain the refusal.
            file = {m_dir.filePath(u"folder.zip"_s), u"folder.zip"_s, size};
        }
        QCOMPARE(checkUploadFile(file).value_or(QString()), u"file_unreadable"_s);

        const ApiError refusal = uploadRefusal(u"file_unreadable"_s);
        QCOMPARE(refusal.code(), u"file_unreadable"_s);
        QCOMPARE(
            refusal.message(),
            u"Impossibile leggere il file. Controlla che esista ancora e di poterlo aprire."_s);
        // The same text that errorFromResponse gives for status 413, so a refusal before the
        // upload reads like one from the server.
        QCOMPARE(uploadRefusal(u"file_too_large"_s).message(), u"Il file supera 128 MiB."_s);
    }

    void offeredName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("offered");
        QTest::newRow("plain") << u"map.bin"_s << u"map.bin"_s;
        QTest::newRow("folders") << u"reports/2025/inv-7.pdf"_s << u"inv-7.pdf"_s;
        QTest::newRow("backslashes") << u"a\\b\\c.ori"_s << u"c.ori"_s;
        // Nothing follows the last separator, so the fallback name is used.
        QTest::newRow("ends in slash") << u"reports/"_s << u"download"_s;
        QTest::newRow("empty") << QString() << u"download"_s;
        QTest::newRow("line break") << u"map\n.bin"_s << u"map_.bin"_s;
        // Each control character becomes its own underscore; a run is not merged into one.
        QTest::newRow("carriage return and tab") << u"a\r\tb.bin"_s << u"a__b.bin"_s;
        // Only the escape and the NUL are replaced, and the printable "[31m" stays. The _s literal
        // keeps its length, so the NUL does not end the string early.
        QTest::newRow("escape and NUL") << u"\x1b[31m\0x.bin"_s << u"_[31m_x.bin"_s;
        QTest::newRow("DEL and C1") << u"a\x7f\u0085b"_s << u"a__b"_s;
        // U+202E is a format character, not a control one. Left in place, it would make the name
        // display as "photoexe.jpg" and hide the real extension.
        QTest::newRow("right-to-left override") << u"photo\u202Egpj.exe"_s << u"photo_gpj.exe"_s;
        // The folder part is cut away, so its line break leaves no underscore behind.
        QTest::newRow("control in a folder only") << u"a\nb/c.bin"_s << u"c.bin"_s;
        QTest::newRow("dot") << u"reports/."_s << u"download"_s;
        QTest::newRow("dot dot") << u".."_s << u"download"_s;
        // Windows reserves such names for devices, in any letter case and even with an extension;
        // the underscore in front makes them ordinary file names.
        QTest::newRow("device name") << u"CON"_s << u"_CON"_s;
        QTest::newRow("device name, lower case, extension") << u"x/nul.txt"_s << u"_nul.txt"_s;
        // The part before the first dot is what counts: "com1", not "com1.tar".
        QTest::newRow("serial port") << u"com1.tar.gz"_s << u"_com1.tar.gz"_s;
        QTest::newRow("printer port") << u"LPT9"_s << u"_LPT9"_s;
        QTest::newRow("not a device: longer") << u"console.log"_s << u"console.log"_s;
        QTest::newRow("not a device: COM0") << u"COM0"_s << u"COM0"_s;
        QTest::newRow("not a device: inside") << u"my-con.txt"_s << u"my-con.txt"_s;
    }
    void offeredName()
    {
        QFETCH(QString, name);
        QFETCH(QString, offered);
        QCOMPARE(suggestedFileName(name), offered);
    }
};

QTEST_GUILESS_MAIN(TransferRulesTest)
#include "tst_transferrules.moc"
