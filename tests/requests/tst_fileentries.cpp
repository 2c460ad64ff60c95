/*
 * Checks which chosen files join a request's list and what the user is told about the others.
 * initTestCase() writes the files once, with controlled sizes, first bytes and times, and keeps
 * them under short names; the rows of addFiles_data() combine those names into a current list and
 * a choice. addFiles() turns the names back into files, runs the function under test and compares
 * the added names and the refusals in order. A second test feeds refusals straight to the
 * reporting function and reads the toasts, with no files involved.
 */
#include "core/i18n/i18nprovider.h"
#include "core/storage/memorystore.h"
#include "core/time/manualclock.h"
#include "requests/wizard/fileentries.h"
#include "shell/feedback/feedbackprovider.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using namespace orv;

namespace {

constexpr qint64 kMiB = 1024 * 1024;

} // namespace

// Adding chosen files to the list of a request: repeats skipped, the upload rule applied file by
// file, files that cannot be read refused, and one toast per refused file in the user's language.
class FileEntriesTest : public QObject {
    Q_OBJECT

private:
    // Deleted with everything in it when the test object goes, so the files last for all the rows.
    QTemporaryDir m_dir;
    // The files the rows choose from, by a short name.
    QHash<QString, LocalFile> m_files;

    // A sparse file of `size` bytes beginning with `head`, in `folder` of the test directory.
    LocalFile makeFile(const QString &folder, const QString &name, qint64 size,
                       const QByteArray &head = "x")
    {
        QDir(m_dir.path()).mkpath(folder);
        QFile file(m_dir.filePath(folder + u'/' + name));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write the test file");
        file.write(head);
        // Extends the file from the few bytes of `head` to the full size without writing the rest.
        // The default "x" keeps a file from starting with an archive signature.
        file.resize(size);
        file.close();
        // Gives every file the same time. Otherwise copies made moments apart could differ in time
        // and no longer count as the same file.
        stamp(file.fileName(), 1'700'000'000);
        // Comes last, so that the LocalFile sees the final size and time.
        return LocalFile::fromPath(file.fileName());
    }

    // Sets the last-modified time (after every write, which would move it again).
    static void stamp(const QString &path, qint64 secs)
    {
        // The file has to be open for its time to be set. Opening it for both reading and writing
        // keeps the content, where writing alone would empty it.
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite)
            || !file.setFileTime(QDateTime::fromSecsSinceEpoch(secs), QFile::FileModificationTime))
            qFatal("cannot set the file time");
    }

    // A name missing from the table gives a default LocalFile and no error, so names in the rows
    // must match the keys letter for letter.
    [[nodiscard]] QList<LocalFile> files(const QStringList &names) const
    {
        QList<LocalFile> list;
        for (const QString &name : names)
            list.append(m_files.value(name));
        return list;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Shared by dump.ori, pack.zip and huge.zip. Their beginnings are equal, so only the
        // extension or the size can explain why one is added and the others refused.
        const QByteArray zip = QByteArray::fromHex("504B0304");
        m_files.insert(u"read"_s, makeFile(u"a"_s, u"read.bin"_s, 10 * kMiB));
        // The same name elsewhere: once with another size, once with another time.
        m_files.insert(u"read, other size"_s, makeFile(u"b"_s, u"read.bin"_s, 10 * kMiB + 1));
        // Only the path is kept: the LocalFile made here was built with the common time. The file
        // is stamped 60 seconds later and then described anew.
        const QString touched = makeFile(u"c"_s, u"read.bin"_s, 10 * kMiB).path;
        stamp(touched, 1'700'000'060);
        m_files.insert(u"read, other time"_s, LocalFile::fromPath(touched));
        // The same file chosen again from another folder is the same file to the user.
        m_files.insert(u"read, copy"_s, makeFile(u"d"_s, u"read.bin"_s, 10 * kMiB));
        m_files.insert(u"zip without signature"_s, makeFile(u"a"_s, u"dump.zip"_s, 20 * kMiB));
        m_files.insert(u"other 20 MiB"_s, makeFile(u"a"_s, u"dump.ori"_s, 20 * kMiB, zip));
        m_files.insert(u"signed zip"_s, makeFile(u"a"_s, u"pack.zip"_s, 20 * kMiB, zip));
        // One byte over the limit, 134,217,729 in all, and with a valid signature, so the size
        // alone is the reason for refusing it.
        m_files.insert(u"over 128 MiB"_s, makeFile(u"a"_s, u"huge.zip"_s, 128 * kMiB + 1, zip));
        m_files.insert(u"empty"_s, makeFile(u"a"_s, u"empty.bin"_s, 0, {}));
        // Described while it exists and deleted afterwards, like a file that vanishes between the
        // choice and the check.
        LocalFile gone = makeFile(u"a"_s, u"gone.bin"_s, 100);
        QVERIFY(QFile::remove(gone.path));
        m_files.insert(u"gone"_s, gone);
        // A directory with an archive's extension: the refusal has to come from its being
        // unreadable, not from its name.
        QDir(m_dir.path()).mkpath(u"folder.zip"_s);
        m_files.insert(u"folder"_s, LocalFile::fromPath(m_dir.filePath(u"folder.zip"_s)));
    }

    // "current" and "chosen" hold the short names from the table, while "added" holds real file
    // names. So "read.bin" there can be any of the variants.
    void addFiles_data()
    {
        QTest::addColumn<QStringList>("current");
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("rejected"); // "name: code"
        QTest::newRow("10 MiB of anything") << QStringList() << QStringList{u"read"_s}
                                            << QStringList{u"read.bin"_s} << QStringList();
        QTest::newRow("twice in one choice, added once")
            << QStringList() << QStringList{u"read"_s, u"read"_s} << QStringList{u"read.bin"_s}
            << QStringList();
        QTest::newRow("already listed, skipped without notice")
            << QStringList{u"read"_s} << QStringList{u"read"_s} << QStringList() << QStringList();
        QTest::newRow("same name, size and time from another folder")
            << QStringList{u"read"_s} << QStringList{u"read, copy"_s} << QStringList()
            << QStringList();
        QTest::newRow("same name, other size")
            << QStringList{u"read"_s} << QStringList{u"read, other size"_s}
            << QStringList{u"read.bin"_s} << QStringList();
        QTest::newRow("same name and size, other time")
            << QStringList{u"read"_s} << QStringList{u"read, other time"_s}
            << QStringList{u"read.bin"_s} << QStringList();
        QTest::newRow("20 MiB zip without its signature")
            << QStringList() << QStringList{u"zip without signature"_s} << QStringList()
            << QStringList{u"dump.zip: archive_required"_s};
        QTest::newRow("20 MiB of another extension, zip bytes or not")
            << QStringList() << QStringList{u"other 20 MiB"_s} << QStringList()
            << QStringList{u"dump.ori: archive_required"_s};
        QTest::newRow("20 MiB signed zip") << QStringList() << QStringList{u"signed zip"_s}
                                           << QStringList{u"pack.zip"_s} << QStringList();
        QTest::newRow("over 128 MiB, even a signed zip")
            << QStringList() << QStringList{u"over 128 MiB"_s} << QStringList()
            << QStringList{u"huge.zip: file_too_large"_s};
        QTest::newRow("empty file") << QStringList() << QStringList{u"empty"_s}
                                    << QStringList{u"empty.bin"_s} << QStringList();
        QTest::newRow("gone since chosen")
            << QStringList() << QStringList{u"gone"_s} << QStringList()
            << QStringList{u"gone.bin: file_unreadable"_s};
        QTest::newRow("a folder") << QStringList() << QStringList{u"folder"_s} << QStringList()
                                  << QStringList{u"folder.zip: file_unreadable"_s};
        QTest::newRow("refused twice in one choice, one refusal")
            << QStringList() << QStringList{u"gone"_s, u"gone"_s} << QStringList()
            << QStringList{u"gone.bin: file_unreadable"_s};
        // In order: dump.ori is refused, pack.zip added, the first read.bin skipped as already
        // listed, huge.zip refused, and the read.bin that is one byte larger added. A refusal in
        // the middle does not stop the files after it.
        QTest::newRow("mixed choice keeps its order")
            << QStringList{u"read"_s}
            << QStringList{u"other 20 MiB"_s, u"signed zip"_s, u"read"_s, u"over 128 MiB"_s,
                           u"read, other size"_s}
            << QStringList{u"pack.zip"_s, u"read.bin"_s}
            << QStringList{u"dump.ori: archive_required"_s, u"huge.zip: file_too_large"_s};
    }
    void addFiles()
    {
        QFETCH(QStringList, current);
        QFETCH(QStringList, chosen);
        QFETCH(QStringList, added);
        QFETCH(QStringList, rejected);
        QList<FileEntry> list;
        // The listed files are set up as fully uploaded, so repeats have to be recognised against
        // finished entries too.
        for (const LocalFile &file : files(current))
            list.append(
                {u"k-"_s + file.path, file, 1.0, FileRef{u"f1"_s, file.name, file.size, {}}, {}});

        // The qualifier is needed because the test slot of the same name hides the function inside
        // this class. The result holds new entries only, not the ones already listed.
        const AddedFiles result = orv::addFiles(files(chosen), list);
        QStringList addedNames;
        QSet<QString> keys;
        for (const FileEntry &entry : result.added) {
            addedNames << entry.file.name;
            QCOMPARE(entry.key.size(), 36);
            keys.insert(entry.key);
            QCOMPARE(entry.progress, 0.0);
            QVERIFY(!entry.uploaded);
            QVERIFY(entry.error.isEmpty());
        }
        QCOMPARE(addedNames, added);
        // A set drops repeats, so two entries sharing a key would give 1 against 2 here.
        QCOMPARE(keys.size(), result.added.size());
        QStringList rejectedNames;
        for (const RejectedFile &file : result.rejected)
            rejectedNames << file.name + u": "_s + file.code;
        QCOMPARE(rejectedNames, rejected);
    }

    void refusalsAreToastedInTheUsersLanguage_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("italian");
        QTest::newRow("file_too_large")
            << u"file_too_large"_s << u"The maximum file size is 128 MiB."_s
            << u"Il file supera 128 MiB."_s;
        QTest::newRow("archive_required")
            << u"archive_required"_s
            << u"Files over 16 MiB must be ZIP, RAR or 7z archives with a valid binary signature."_s
            << u"Oltre 16 MiB è necessario un archivio ZIP, RAR o 7z con firma valida."_s;
        QTest::newRow("file_unreadable")
            << u"file_unreadable"_s
            << u"This file cannot be read. Check that it still exists and that you may open it."_s
            << u"Impossibile leggere il file. Controlla che esista ancora e di poterlo aprire."_s;
    }
    void refusalsAreToastedInTheUsersLanguage()
    {
        QFETCH(QString, code);
        QFETCH(QString, english);
        QFETCH(QString, italian);
        MemoryStore store;
        PreferenceStore prefs(store, u"en"_s);
        I18nProvider i18n(prefs, QString::fromUtf8(ORV_TEST_I18N_DIR));
        // The test never moves this clock, so the toasts do not depend on how long it runs.
        ManualClock clock;
        FeedbackProvider feedback(clock);
        // The first name contains markup, and the title has to equal it character for character.
        // The second shares the code, to show that equal refusals are not merged into one toast.
        const QList<RejectedFile> rejected{{u"<b>dump</b>.bin"_s, code}, {u"two.bin"_s, code}};

        i18n.setLang(u"en"_s);
        reportRejectedFiles(feedback, i18n, rejected);
        QCOMPARE(feedback.toasts().size(), 2);
        for (int i = 0; i < 2; ++i) {
            const Toast &toast = feedback.toasts().at(i);
            QCOMPARE(toast.tone, Toast::Tone::Error);
            QCOMPARE(toast.title, rejected.at(i).name);
            QCOMPARE(toast.body, english);
        }
        i18n.setLang(u"it"_s);
        reportRejectedFiles(feedback, i18n, {rejected.first()});
        // The two English toasts are still in the list, so the new one is looked for at the end.
        QCOMPARE(feedback.toasts().constLast().body, italian);
    }
};

// Runs without a GUI application, so no display is needed: nothing here creates a widget.
QTEST_GUILESS_MAIN(FileEntriesTest)
#include "tst_fileentries.moc"
