#include "core/storage/localstate.h"
#include "memoryvault.h"
#include "tests/support/storefaults.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;
using namespace orv;

namespace {

const QString kServerA = u"https://a.example"_s;
const QString kServerB = u"https://b.example/"_s;

QJsonObject tokens(const QString &access)
{
    return {{u"accessToken"_s, access},
            {u"refreshToken"_s, u"r-"_s + access},
            {u"expiresAt"_s, u"2030-01-01T00:00:00Z"_s},
            {u"tokenType"_s, u"Bearer"_s}};
}

QString accessOf(const std::optional<QJsonObject> &record)
{
    return record ? record->value("accessToken"_L1).toString() : QString();
}

// One start of the program: its own per-run store, the shared file and credential store. The
// program itself loads with `loadKept` (`Load::WhenKept`).
enum class Load { Always, WhenKept };
struct Run {
    Run(const QString &dir, const std::shared_ptr<MemoryVault::Shared> &vault,
        Load load = Load::Always)
        : state(dir, std::make_unique<MemoryVault>(vault), u"it-IT"_s)
    {
        QCoro::waitFor(load == Load::Always ? state.tokens().load() : state.tokens().loadKept());
    }
    void useServer(const QString &server)
    {
        PreferencesPatch patch;
        patch.server = server;
        state.prefs().set(patch);
    }
    void keep(bool on)
    {
        PreferencesPatch patch;
        patch.keepSignedIn = on;
        state.prefs().set(patch);
    }
    void settle() { QCoro::waitFor(state.tokens().waitUntilWritten()); }

    LocalState state;
};

} // namespace

class LocalStoresTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<MemoryVault::Shared> m_vault;

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_vault = std::make_shared<MemoryVault::Shared>();
    }

    void tokensScopedToTheirServer()
    {
        Run run(m_dir->path(), m_vault);
        run.useServer(kServerA);
        run.state.tokens().start(tokens(u"a1"_s), true);
        QCOMPARE(accessOf(run.state.tokens().get()), u"a1"_s);
        QCOMPARE(run.state.tokens().get()->value("scope"_L1).toString(), kServerA);

        run.useServer(kServerB);
        QVERIFY(!run.state.tokens().get());
        run.useServer(kServerA);
        QCOMPARE(accessOf(run.state.tokens().get()), u"a1"_s);
    }

    void persistentEntryOfAnotherServerHidesPerRunEntry()
    {
        Run run(m_dir->path(), m_vault);
        run.useServer(kServerB);
        run.state.tokens().start(tokens(u"b1"_s), true);
        run.useServer(kServerA);
        run.state.perRun().write(u"tokens"_s, [] {
            QJsonObject record = tokens(u"a1"_s);
            record.insert(u"scope"_s, kServerA);
            return record;
        }());
        QVERIFY(!run.state.tokens().get());
    }

    // Where `set` (a refresh) puts tokens, given where the sign-in put them.
    void refreshStaysWhereSignInPutThem_data()
    {
        QTest::addColumn<int>("signIn"); // 0 none, 1 kept, 2 not kept
        QTest::addColumn<bool>("keepPreference");
        QTest::addColumn<bool>("expectPersistent");
        QTest::newRow("not kept, preference on") << 2 << true << false;
        QTest::newRow("kept, preference off") << 1 << false << true;
        QTest::newRow("no tokens, preference on") << 0 << true << true;
        QTest::newRow("no tokens, preference off") << 0 << false << false;
    }
    void refreshStaysWhereSignInPutThem()
    {
        QFETCH(int, signIn);
        QFETCH(bool, keepPreference);
        QFETCH(bool, expectPersistent);
        {
            Run run(m_dir->path(), m_vault);
            run.keep(keepPreference);
            if (signIn != 0)
                run.state.tokens().start(tokens(u"first"_s), signIn == 1);
            run.state.tokens().set(tokens(u"refreshed"_s));
            QCOMPARE(accessOf(run.state.tokens().get()), u"refreshed"_s);
            run.settle();
        }
        // The next start finds the tokens only if they went to the persistent place.
        Run next(m_dir->path(), m_vault);
        QCOMPARE(accessOf(next.state.tokens().get()),
                 expectPersistent ? u"refreshed"_s : QString());
    }

    void clearRemovesBothAndSurvivesRestart()
    {
        {
            Run run(m_dir->path(), m_vault);
            run.state.tokens().start(tokens(u"a"_s), true);
            run.settle();
            QVERIFY(run.state.persistent().read(u"tokens"_s));
            run.state.tokens().clear();
            QVERIFY(!run.state.tokens().get());
            run.settle();
            QVERIFY(!run.state.persistent().read(u"tokens"_s));
        }
        QVERIFY(!m_vault->secret);
        Run next(m_dir->path(), m_vault);
        QVERIFY(!next.state.tokens().get());
    }

    // Without a credential store, "keep me signed in" cannot be honoured: tokens stay in memory
    // for this run and nothing secret reaches the file.
    void unreachableCredentialStoreKeepsTokensForThisRunOnly()
    {
        m_vault->reachable = false;
        {
            Run run(m_dir->path(), m_vault);
            QVERIFY(!run.state.tokens().canKeepSignedIn());
            run.state.tokens().start(tokens(u"secret-access"_s), true);
            run.state.tokens().set(tokens(u"secret-refreshed"_s));
            run.settle();
            QCOMPARE(accessOf(run.state.tokens().get()), u"secret-refreshed"_s);
        }
        m_vault->reachable = true;
        Run next(m_dir->path(), m_vault);
        QVERIFY(!next.state.tokens().get());
        QVERIFY(!m_vault->secret);
    }

    void refusedWriteMovesTokensToThisRun()
    {
        m_vault->refuseWrites = true;
        Run run(m_dir->path(), m_vault);
        run.state.tokens().start(tokens(u"a"_s), true);
        run.settle();
        QVERIFY(!run.state.tokens().canKeepSignedIn());
        QCOMPARE(accessOf(run.state.tokens().get()), u"a"_s);
        QVERIFY(run.state.perRun().read(u"tokens"_s));
        QVERIFY(!run.state.persistent().read(u"tokens"_s));
    }

    // A sign-out whose delete never reached the credential store must not sign the user back
    // in at the next start.
    void leftoverSecretWithoutStampIsNotResurrected()
    {
        m_vault->secret = QJsonDocument([] {
                              QJsonObject record = tokens(u"old"_s);
                              record.insert(u"scope"_s, kDefaultServer.toString());
                              return record;
                          }())
                              .toJson();
        Run run(m_dir->path(), m_vault);
        QVERIFY(!run.state.tokens().get());
        run.settle();
        QVERIFY(!m_vault->secret);
    }

    // A start reads the credential store only when the stamp says it keeps tokens, so a start
    // with nothing kept never waits for it; kept tokens still come back at the next start, and
    // a leftover record without a stamp is still never resurrected.
    void startReadsTheCredentialStoreOnlyForKeptTokens_data()
    {
        QTest::addColumn<int>("earlier"); // 0 nothing, 1 a kept sign-in, 2 a leftover record
        QTest::addColumn<int>("readsAtStart");
        QTest::addColumn<QString>("tokensAtStart");
        QTest::newRow("nothing kept") << 0 << 0 << QString();
        QTest::newRow("kept sign-in") << 1 << 1 << u"kept"_s;
        QTest::newRow("leftover without stamp") << 2 << 0 << QString();
    }
    void startReadsTheCredentialStoreOnlyForKeptTokens()
    {
        QFETCH(int, earlier);
        QFETCH(int, readsAtStart);
        QFETCH(QString, tokensAtStart);
        if (earlier == 1) {
            Run run(m_dir->path(), m_vault, Load::WhenKept);
            run.state.tokens().start(tokens(u"kept"_s), true);
            run.settle();
        } else if (earlier == 2) {
            QJsonObject record = tokens(u"old"_s);
            record.insert(u"scope"_s, kDefaultServer.toString());
            m_vault->secret = QJsonDocument(record).toJson();
        }
        m_vault->reads = 0;

        Run run(m_dir->path(), m_vault, Load::WhenKept);
        QCOMPARE(m_vault->reads, readsAtStart);
        QCOMPARE(accessOf(run.state.tokens().get()), tokensAtStart);
        QVERIFY(run.state.tokens().canKeepSignedIn());
        QVERIFY(!run.state.tokens().vaultUnavailable());

        // Asking later reads the store once in all, and deletes a leftover record.
        QCoro::waitFor(run.state.tokens().askVault());
        QCoro::waitFor(run.state.tokens().askVault());
        run.settle();
        QCOMPARE(m_vault->reads, 1);
        QCOMPARE(accessOf(run.state.tokens().get()), tokensAtStart);
        QCOMPARE(m_vault->secret.has_value(), earlier == 1);
    }

    // An unreachable credential store found only after the start: by the sign-in screen's
    // question or by the first kept sign-in, whichever comes first, and reported once.
    void unreachableCredentialStoreFoundAfterTheStart_data()
    {
        QTest::addColumn<bool>("signInFirst");
        QTest::newRow("asked first") << false;
        QTest::newRow("kept sign-in first") << true;
    }
    void unreachableCredentialStoreFoundAfterTheStart()
    {
        QFETCH(bool, signInFirst);
        m_vault->reachable = false;
        Run run(m_dir->path(), m_vault, Load::WhenKept);
        TokenStore &store = run.state.tokens();
        QSignalSpy lost(&store, &TokenStore::vaultLost);
        QVERIFY(!store.vaultUnavailable());
        if (signInFirst) {
            store.start(tokens(u"a"_s), true);
            run.settle();
            QVERIFY(store.vaultUnavailable());
        }
        QCoro::waitFor(store.askVault());
        QVERIFY(store.vaultUnavailable());
        QVERIFY(!store.canKeepSignedIn());
        QCOMPARE(lost.size(), 1);
        // Whatever the box said, tokens stay in memory for this run only.
        store.start(tokens(u"b"_s), true);
        run.settle();
        QCOMPARE(accessOf(store.get()), u"b"_s);
        QVERIFY(run.state.perRun().read(u"tokens"_s));
        QVERIFY(!run.state.persistent().read(u"tokens"_s));
        QVERIFY(!m_vault->secret);
    }

    void eventStatePerUserAndServer()
    {
        Run run(m_dir->path(), m_vault);
        const EventState fresh = run.state.eventState().get(u"7"_s);
        QCOMPARE(fresh.cursor, 0);
        QVERIFY(fresh.seen.isEmpty());

        EventState state;
        state.cursor = 1234567890123;
        state.seen.insert(u"42"_s, 17);
        run.state.eventState().set(u"7"_s, state);
        QCOMPARE(run.state.eventState().get(u"7"_s), state);
        QCOMPARE(run.state.eventState().get(u"8"_s), EventState());

        run.useServer(kServerB);
        QCOMPARE(run.state.eventState().get(u"7"_s), EventState());
        QVERIFY(run.state.persistent().read(u"state:https://b.example/:7"_s) == std::nullopt);
        run.state.eventState().set(u"7"_s, EventState{5, {}});
        QVERIFY(run.state.persistent().read(u"state:https://b.example/:7"_s));
    }

    void draftsPerFlowUserAndServer()
    {
        Run run(m_dir->path(), m_vault);
        const QJsonObject draft{{u"id"_s, u"d1"_s}, {u"step"_s, 2}};
        run.state.drafts().clear(DraftFlow::Tuning, u"7"_s);
        QVERIFY(!run.state.drafts().get(DraftFlow::Tuning, u"7"_s));

        run.state.drafts().set(DraftFlow::Tuning, u"7"_s, draft);
        QCOMPARE(run.state.drafts().get(DraftFlow::Tuning, u"7"_s), draft);
        QVERIFY(!run.state.drafts().get(DraftFlow::Immo, u"7"_s));
        QVERIFY(!run.state.drafts().get(DraftFlow::Tuning, u"8"_s));
        QVERIFY(
            run.state.persistent().read(u"draft:tuning:"_s + kDefaultServer.toString() + u":7"_s));

        run.useServer(kServerA);
        QVERIFY(!run.state.drafts().get(DraftFlow::Tuning, u"7"_s));
        run.state.drafts().clear(DraftFlow::Heavy, u"7"_s);
        run.useServer(kDefaultServer.toString());
        QCOMPARE(run.state.drafts().get(DraftFlow::Tuning, u"7"_s), draft);

        run.state.drafts().clear(DraftFlow::Tuning, u"7"_s);
        QVERIFY(!run.state.drafts().get(DraftFlow::Tuning, u"7"_s));
    }

    // Garbage bytes where the store should be: the program starts with defaults, keeps the
    // damaged file aside, and saves again.
    void corruptedFileYieldsDefaultsAndRecovers()
    {
        const QString path = QDir(m_dir->path()).filePath(LocalState::kFileName.toString());
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QByteArray garbage;
            for (int i = 0; i < 8192; ++i)
                garbage.append(char((i * 7919) % 251));
            file.write(garbage);
        }
        {
            Run run(m_dir->path(), m_vault);
            QCOMPARE(run.state.prefs().get(), Preferences::defaults(u"it-IT"_s));
            run.keep(false);
        }
        Run next(m_dir->path(), m_vault);
        QCOMPARE(next.state.prefs().get().keepSignedIn, false);
        const QStringList aside = QDir(m_dir->path()).entryList({u"*.corrupt-*"_s});
        QCOMPARE(aside.size(), 1);
    }

    void unopenableStoreNeverFails()
    {
        // A folder where the file should be: nothing can be read from or written to the file and
        // nothing crashes; what this run writes is kept in memory and every write is reported.
        const QString path = QDir(m_dir->path()).filePath(LocalState::kFileName.toString());
        QVERIFY(QDir().mkpath(path));
        SqliteStore store(path);
        QVERIFY(!store.isOpen());
        QSignalSpy failed(&store, &KeyValueStore::writeFailed);
        store.write(u"prefs"_s, QJsonObject{{u"sound"_s, false}});
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), u"orv:prefs"_s);
        QVERIFY(store.lastWriteFailed());
        QCOMPARE(store.read(u"prefs"_s), QJsonObject({{u"sound"_s, false}}));
        store.remove(u"prefs"_s);
        QCOMPARE(failed.size(), 2);
        QVERIFY(!store.read(u"prefs"_s));
    }

    // The store's file stops taking writes while the program runs. Every store over it keeps
    // working for this run, each failed write is reported, nothing reaches the file; once the
    // file takes writes again the kept values are written with the next write.
    void refusedWritesAreReportedAndKeptForThisRun_data()
    {
        QTest::addColumn<orvtest::StoreFault>("fault");
        QTest::newRow("read-only") << orvtest::StoreFault::ReadOnly;
        QTest::newRow("full") << orvtest::StoreFault::Full;
    }
    void refusedWritesAreReportedAndKeptForThisRun()
    {
        QFETCH(orvtest::StoreFault, fault);
        const QString path = QDir(m_dir->path()).filePath(LocalState::kFileName.toString());
        const QString user = u"u1"_s;
        const QJsonObject before{{u"step"_s, 1}};
        const QJsonObject draft{{u"notes"_s, QString(200'000, u'x')}};

        Run run(m_dir->path(), m_vault);
        KeyValueStore &store = run.state.persistent();
        run.state.drafts().set(DraftFlow::Immo, user, before);
        QVERIFY(!store.lastWriteFailed());

        QSqlDatabase db = orvtest::storeConnection();
        QVERIFY(db.isOpen());
        QVERIFY(orvtest::refuseWrites(db, fault));

        QSignalSpy failed(&store, &KeyValueStore::writeFailed);
        run.state.drafts().set(DraftFlow::Immo, user, draft);
        QCOMPARE(failed.size(), 1);
        QVERIFY(store.lastWriteFailed());
        EventState state;
        state.cursor = 42;
        run.state.eventState().set(user, state);
        run.keep(false);
        QCOMPARE(failed.size(), 3);

        // Usable for the rest of this run...
        QCOMPARE(run.state.drafts().get(DraftFlow::Immo, user), draft);
        QCOMPARE(run.state.eventState().get(user).cursor, 42);
        QCOMPARE(run.state.prefs().get().keepSignedIn, false);
        QCOMPARE(store.read(PreferenceStore::kKey.toString())->value("keepSignedIn"_L1), false);
        // ...but really not in the file: the next start would not find them.
        {
            SqliteStore other(path);
            QCOMPARE(DraftStore(other, run.state.prefs()).get(DraftFlow::Immo, user), before);
            QCOMPARE(EventStateStore(other, run.state.prefs()).get(user).cursor, 0);
        }

        QVERIFY(orvtest::allowWrites(db, fault));
        run.state.drafts().set(DraftFlow::Tuning, user, before);
        QVERIFY(!store.lastWriteFailed());
        QCOMPARE(failed.size(), 3);
        SqliteStore next(path);
        QCOMPARE(DraftStore(next, run.state.prefs()).get(DraftFlow::Immo, user), draft);
        QCOMPARE(EventStateStore(next, run.state.prefs()).get(user).cursor, 42);
        QCOMPARE(PreferenceStore(next, u"it-IT"_s).get().keepSignedIn, false);
    }
};

QTEST_GUILESS_MAIN(LocalStoresTest)
#include "tst_localstores.moc"
