// A whole session (sign in with "keep me signed in", refresh, sign out) in a process of its own,
// with its own home and temporary folders: afterwards neither the password nor any token it held
// may be found in anything it wrote or printed, and the kept tokens must have reached the
// keychain (the private Secret Service of `make test`).
#include "core/storage/randomid.h"
#include "tests/devserver/serverclient.h"

#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;

namespace {

// Every file under `root` that holds `needle`, as text or in UTF-16.
QStringList filesContaining(const QString &root, const QString &needle)
{
    const QByteArray utf8 = needle.toUtf8();
    // The string's own memory is taken as it lies, in the machine's byte order. size() counts
    // UTF-16 units and not bytes, so a token of 16 characters gives a pattern of 32 bytes.
    const QByteArray utf16(reinterpret_cast<const char *>(needle.utf16()),
                           needle.size() * qsizetype(sizeof(char16_t)));
    QStringList hits;
    // Hidden is needed for the walk to enter dot-folders such as .local/share and .cache, where
    // the session is told to keep its data.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        if (bytes.contains(utf8) || bytes.contains(utf16))
            hits << file.fileName();
    }
    return hits;
}

} // namespace

class SecretsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Skips only when neither variable is set. With ORV_REQUIRE_KEYRING set, a run without a
        // session bus goes on and cannot pass by being skipped.
        if (!qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")
            && !qEnvironmentVariableIsSet("ORV_REQUIRE_KEYRING"))
            QSKIP("no session bus with a credential store (run through make test)");
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    }

    void aWholeSessionLeavesNoSecretBehind()
    {
        QTemporaryDir home;
        QTemporaryDir temp;
        // The report lists the tokens in clear so that the test knows what to search for. It lies
        // outside the two searched folders, where it would itself count as a find.
        QTemporaryDir outside;
        QVERIFY(home.isValid() && temp.isValid() && outside.isValid());
        const QString report = outside.filePath(u"report.json"_s);

        QProcess session;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, home.path());
        env.insert(u"TMPDIR"_s, temp.path());
        // Set one by one because inherited XDG values would win over HOME and lead files away from
        // the searched folder.
        env.insert(u"XDG_DATA_HOME"_s, home.filePath(u".local/share"_s));
        env.insert(u"XDG_CACHE_HOME"_s, home.filePath(u".cache"_s));
        env.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u".config"_s));
        env.insert(u"ORV_TEST_PASSWORD"_s, seeded::kCreditsPassword);
        env.insert(u"ORV_TEST_REPORT"_s, report);
        session.setProcessEnvironment(env);
        // A random service name keeps this run's keychain entries apart from those of other runs.
        const QString service = u"com.orvanta.global.secrets-"_s + orv::randomId();
        session.start(qEnvironmentVariable("ORV_TEST_BIN_DIR") + u"/orv-test-sessionrunner"_s,
                      {home.filePath(u"profile"_s), service,
                       m_server.url(QString()).toString(QUrl::StripTrailingSlash),
                       seeded::kCredits});
        QVERIFY(session.waitForFinished(60'000));
        QCOMPARE(session.exitCode(), 0);
        const QByteArray printed = session.readAllStandardOutput() + session.readAllStandardError();

        QFile file(report);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject outcome = QJsonDocument::fromJson(file.readAll()).object();
        // Each step has to be confirmed first: a session that never signed in would have no
        // secrets to leave behind, and the search would prove nothing.
        QVERIFY(outcome.value(u"signIn"_s).toBool());
        QVERIFY(outcome.value(u"refreshed"_s).toBool());
        QVERIFY(outcome.value(u"signedOut"_s).toBool());
        QVERIFY2(outcome.value(u"inKeychain"_s).toBool(),
                 "the kept tokens never reached the keychain");

        // Order matters below: the password is at 0, then each pair adds its access and refresh
        // token. Two pairs give 1 + 2 * 2 = 5 entries, with the refresh tokens at 2 and 4.
        QStringList secrets{seeded::kCreditsPassword};
        for (const QJsonValue &tokens : outcome.value(u"tokens"_s).toArray()) {
            for (const char *name : {"accessToken", "refreshToken"}) {
                const QString value = tokens.toObject().value(QLatin1String(name)).toString();
                // A missing field reads as empty text, which contains() finds in every file, and a
                // very short value could match by chance.
                QVERIFY2(value.size() >= 16, name);
                secrets << value;
            }
        }
        QCOMPARE(secrets.size(), 5);
        // Two different refresh tokens: the refresh really happened.
        QVERIFY(secrets.at(2) != secrets.at(4));

        for (const QString &secret : std::as_const(secrets)) {
            QVERIFY2(!printed.contains(secret.toUtf8()), "a secret was printed");
            QCOMPARE(filesContaining(home.path(), secret), QStringList());
            QCOMPARE(filesContaining(temp.path(), secret), QStringList());
        }
    }

private:
    // Started once in initTestCase and kept for the whole run, since the session process reaches
    // it by its url.
    ServerProcess m_server;
};

QTEST_GUILESS_MAIN(SecretsTest)
#include "tst_secrets.moc"
