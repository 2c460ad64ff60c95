/*
 * Writes secrets to the system's credential store and reads them back, first through KeychainVault
 * alone and then through the token store of LocalState. Restarts are imitated by building a new
 * LocalState over the same profile folder and the same service name. Between them the files on
 * disk are searched for the token texts, and at the end the entry must be gone from the credential
 * store as well.
 */
#include "core/storage/keychainvault.h"
#include "core/storage/localstate.h"
#include "core/storage/randomid.h"

#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;
using namespace orv;

// Runs against the real credential store: under `make test` a private D-Bus session with an
// unlocked keyring. Elsewhere it skips, unless ORV_REQUIRE_KEYRING says the store must be there.
class KeychainTest : public QObject {
    Q_OBJECT

private:
    // Random for each run, so entries left by another run or by an installed program are neither
    // read nor overwritten.
    QString m_service = u"com.orvanta.global.test-"_s + randomId();

    // Each call gives a new object for the same service and key, so what one vault wrote can be
    // found by the next.
    std::unique_ptr<SecretVault> vault()
    {
        return std::make_unique<KeychainVault>(m_service, u"tokens"_s);
    }

    // Every file under `root` that holds `needle`.
    static QStringList filesContaining(const QString &root, const QByteArray &needle)
    {
        QStringList hits;
        // Hidden entries have to be asked for, or files whose names begin with a dot would be
        // passed over.
        QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle))
                hits << file.fileName();
        }
        return hits;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // With the variable set nothing is skipped, so an absent store makes the tests fail
        // instead of passing unnoticed.
        if (qEnvironmentVariableIsSet("ORV_REQUIRE_KEYRING"))
            return;
        if (!qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("no session bus with a credential store (run through make test)");
    }

    void roundTrip()
    {
        auto store = vault();
        // The length is explicit because the text holds a zero byte: 5 + 1 + 6 = 12. Without it
        // the array would end after "first".
        QVERIFY(QCoro::waitFor(store->write(QByteArray("first\0second", 12))));
        SecretVault::ReadResult read = QCoro::waitFor(store->read());
        QCOMPARE(read.status, SecretVault::ReadStatus::Found);
        QCOMPARE(read.secret, QByteArray("first\0second", 12));

        // Writing no value deletes the entry. Repeating it below shows that deleting an absent
        // entry counts as success.
        QVERIFY(QCoro::waitFor(store->write(std::nullopt)));
        QCOMPARE(QCoro::waitFor(store->read()).status, SecretVault::ReadStatus::NotFound);
        QVERIFY(QCoro::waitFor(store->write(std::nullopt)));
    }

    void keptTokensSurviveARestartAndNeverReachTheDiskInClear()
    {
        QTemporaryDir profile;
        QVERIFY(profile.isValid());
        // Random texts ensure that a hit in the search below can only come from this run.
        const QString access = u"access-"_s + randomId();
        const QString refresh = u"refresh-"_s + randomId();
        {
            LocalState state(profile.path(), vault(), u"it"_s);
            QCoro::waitFor(state.tokens().load());
            QVERIFY(state.tokens().canKeepSignedIn());
            state.tokens().start({{u"accessToken"_s, access},
                                  {u"refreshToken"_s, refresh},
                                  {u"expiresAt"_s, u"2030-01-01T00:00:00Z"_s}},
                                 true);
            // The write completes asynchronously, so it has to be awaited before the state goes
            // out of scope.
            QCoro::waitFor(state.tokens().waitUntilWritten());
        }
        {
            LocalState state(profile.path(), vault(), u"it"_s);
            QCoro::waitFor(state.tokens().load());
            const std::optional<QJsonObject> record = state.tokens().get();
            QVERIFY(record);
            QCOMPARE(record->value("accessToken"_L1).toString(), access);
            QCOMPARE(record->value("refreshToken"_L1).toString(), refresh);
        }

        QStringList roots{profile.path()};
        // Under make test HOME is a throwaway folder that also holds the keyring's own file.
        if (qEnvironmentVariableIsSet("ORV_REQUIRE_KEYRING"))
            roots << QDir::homePath();
        for (const QString &root : roots) {
            QCOMPARE(filesContaining(root, access.toUtf8()), QStringList());
            QCOMPARE(filesContaining(root, refresh.toUtf8()), QStringList());
        }

        {
            LocalState state(profile.path(), vault(), u"it"_s);
            QCoro::waitFor(state.tokens().load());
            state.tokens().clear();
            QCoro::waitFor(state.tokens().waitUntilWritten());
        }
        LocalState state(profile.path(), vault(), u"it"_s);
        QCoro::waitFor(state.tokens().load());
        QVERIFY(!state.tokens().get());
        // Asks the vault directly, since an empty token store alone would not show that the secret
        // itself was deleted.
        QCOMPARE(QCoro::waitFor(vault()->read()).status, SecretVault::ReadStatus::NotFound);
    }
};

QTEST_GUILESS_MAIN(KeychainTest)
#include "tst_keychain.moc"
