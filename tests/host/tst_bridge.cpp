/*
 * Checks how a downloaded file gets its name and reaches the disk, and which addresses may be
 * handed to an outside opener. The table-driven tests run header decoding, partial names and
 * addresses one row at a time, while the save tests work on real files in a temporary folder.
 * Dialog and opener are lambdas, so no window appears and the tests can record what they were
 * given. Saving goes from header to title and suggested name, then through a partial file to the
 * chosen target.
 */
#include "host/bridge/externaladdress.h"
#include "host/bridge/savedownload.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include "tests/support/settle.h"

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;
using namespace orv;

class BridgeTest : public QObject {
    Q_OBJECT

private:
    // A file that cannot be opened reads as empty, so compare the result with non-empty content to
    // prove the file exists.
    static QByteArray readAll(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private Q_SLOTS:
    // The name keeps only what follows the last slash or backslash, while the title keeps the
    // whole decoded text. Raw bytes are judged before percent decoding: a bare line feed discards
    // the header and both results fall back, but %0D%0A passes and becomes two underscores in the
    // name.
    void headerDecoding_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::newRow("folders encoded")
            << QByteArray("a%2Fb%5Cc.bin") << u"c.bin"_s << u"a/b\\c.bin"_s;
        QTest::newRow("trailing folder")
            << QByteArray("folder%2F") << u"download"_s << u"folder/"_s;
        QTest::newRow("byte above 126")
            << QByteArray("caff\xe8.bin") << u"download"_s << u"Orvanta Global"_s;
        QTest::newRow("control byte") << QByteArray("a\nb") << u"download"_s << u"Orvanta Global"_s;
        QTest::newRow("tab allowed, not in the name")
            << QByteArray("a\tb") << u"a_b"_s << u"a\tb"_s;
        QTest::newRow("encoded line break")
            << QByteArray("a%0D%0Ab.bin") << u"a__b.bin"_s << u"a\r\nb.bin"_s;
        QTest::newRow("device name")
            << QByteArray("sub%2FCON.txt") << u"_CON.txt"_s << u"sub/CON.txt"_s;
        // Only a percent sign followed by two hex digits is decoded: %25 gives one percent sign,
        // while %zz and the cut-off %4 stay as typed.
        QTest::newRow("stray percent")
            << QByteArray("100%25%zz%4") << u"100%%zz%4"_s << u"100%%zz%4"_s;
        QTest::newRow("UTF-8") << QByteArray("caff%C3%A8.bin") << u"caffè.bin"_s << u"caffè.bin"_s;
        QTest::newRow("invalid UTF-8 replaced")
            << QByteArray("x%FF.bin") << u"x\uFFFD.bin"_s << u"x\uFFFD.bin"_s;
        QTest::newRow("empty") << QByteArray() << u"download"_s << u"Orvanta Global"_s;
    }
    void headerDecoding()
    {
        QFETCH(QByteArray, header);
        QFETCH(QString, name);
        QFETCH(QString, title);
        QCOMPARE(savedownload::suggestedName(header), name);
        QCOMPARE(savedownload::dialogTitle(header), title);
        // A missing header must give the same fallbacks as the empty one; this does not depend on
        // the row.
        QCOMPARE(savedownload::suggestedName(std::nullopt), u"download"_s);
        QCOMPARE(savedownload::dialogTitle(std::nullopt), u"Orvanta Global"_s);
    }

    // The suffix goes after the extension. Without one, an empty extension still brings its dot,
    // so report becomes report..partial. A leading dot or a dot in a folder name does not count as
    // an extension.
    void partialName_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("partial");
        QTest::newRow("extension") << u"/d/report.bin"_s << u"/d/report.bin.partial"_s;
        QTest::newRow("none") << u"/d/report"_s << u"/d/report..partial"_s;
        QTest::newRow("leading dot only") << u"/d/.notes"_s << u"/d/.notes..partial"_s;
        QTest::newRow("dot in folder") << u"/d.x/notes"_s << u"/d.x/notes..partial"_s;
    }
    void partialName()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, partial);
        QCOMPARE(savedownload::partialPath(chosen), partial);
    }

    void savesReplacingAnExistingFile()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(u"notes"_s);
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // Longer than the three new bytes, so any old content left behind would show in the
        // comparison below.
        old.write("old content that is longer");
        old.close();

        QStringList asked;
        SaveDownloadCommand command([&](const QString &title, const QString &suggested) {
            asked << title << suggested;
            return std::optional(target);
        });
        const std::optional<QString> saved =
            QCoro::waitFor(command.saveDownload("new", "notes", "Salva%20file"));
        QCOMPARE(saved, std::optional(target));
        // Comparing the whole list also proves that the dialog was asked exactly once, with the
        // decoded title before the name.
        QCOMPARE(asked, (QStringList{u"Salva file"_s, u"notes"_s}));
        QCOMPARE(readAll(target), QByteArray("new"));
        QVERIFY(!QFile::exists(dir.filePath(u"notes..partial"_s)));
    }

    void cancelledDialogWritesNothing()
    {
        QTemporaryDir dir;
        SaveDownloadCommand command(
            [](const QString &, const QString &) { return std::optional<QString>(); });
        // Cancelling is a normal result, an empty optional, and not an exception.
        QCOMPARE(QCoro::waitFor(command.saveDownload("bytes", "a.bin", "t")), std::nullopt);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
    }

    // A target that cannot be replaced (a folder with content, which even root cannot replace
    // with a file) stays as it was, and the temporary file is gone.
    void failedMoveKeepsTheTargetAndDeletesTheTemporary()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(u"report.bin"_s);
        QVERIFY(QDir().mkpath(target + u"/inside"_s));
        SaveDownloadCommand command(
            [&](const QString &, const QString &) { return std::optional(target); });
        // The failure leaves the coroutine as an exception; settling it keeps that in the outcome,
        // where its type can be checked.
        const auto outcome = orvtest::settle(command.saveDownload("payload", "report.bin", "t"));
        const std::optional<SaveError> error = outcome.errorAs<SaveError>();
        QVERIFY(error);
        QVERIFY(!error->message().isEmpty());
        QVERIFY(QFileInfo(target + u"/inside"_s).isDir());
        QVERIFY(!QFile::exists(target + u".partial"_s));
    }

    void failedWriteLeavesThePartialFile()
    {
        QTemporaryDir dir;
        // The partial name is taken by a folder: the file cannot even be created.
        const QString target = dir.filePath(u"data.bin"_s);
        QVERIFY(QDir().mkpath(target + u".partial"_s));
        // The returned optional holds the failure, so a value here means that nothing was saved.
        const std::optional<QString> failure = savedownload::writeReplacing(target, "x");
        QVERIFY(failure);
        QVERIFY(!QFile::exists(target));
        // The folder in the way must survive: a failed write may not clear whatever holds the
        // partial name.
        QVERIFY(QFileInfo(target + u".partial"_s).isDir());
    }

    // Plain http opens only for the local machine, by name or by loopback address; https opens for
    // a remote host too. Other schemes and relative addresses are refused.
    void externalAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << u"https://pay.example/checkout?s=1"_s << true;
        QTest::newRow("local http") << u"http://localhost:8080/pay"_s << true;
        QTest::newRow("loopback v4") << u"http://127.0.0.1:9/x"_s << true;
        QTest::newRow("loopback v6") << u"http://[::1]:9/x"_s << true;
        QTest::newRow("remote http") << u"http://pay.example/"_s << false;
        QTest::newRow("mailto") << u"mailto:help@orvanta.example"_s << false;
        QTest::newRow("relative") << u"/checkout/1"_s << false;
        QTest::newRow("file") << u"file:///etc/passwd"_s << false;
        QTest::newRow("javascript") << u"javascript:alert(1)"_s << false;
    }
    void externalAddress()
    {
        QFETCH(QString, address);
        QFETCH(bool, opens);
        QList<QUrl> opened;
        const std::optional<QString> refusal = openExternalAddress(address, [&](const QUrl &url) {
            opened << url;
            return true;
        });
        // The count shows that a refused address never reaches the opener, which a check of the
        // returned text alone would miss.
        QCOMPARE(opened.size(), opens ? 1 : 0);
        QCOMPARE(refusal, opens ? std::nullopt : std::optional(u"URL non valido"_s));
    }
};

QTEST_MAIN(BridgeTest)
#include "tst_bridge.moc"
