// Durable writes of the local state, against a plain prepared SQLite upsert of the same text
// on the same kind of file (the floor any store on SQLite pays).
#include "core/storage/localstate.h"
#include "core/storage/secretvault.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlQuery>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// Times three kinds of small write, each in a temporary directory of its own: a preference change,
// a draft change and a bare SQLite upsert. The first two go through a LocalState built on NoVault,
// which reports nothing stored and accepts writes without keeping them, so no real secret storage
// takes part. Opening the stores and preparing the statement happen before the loops and stay out
// of the timings.
class NoVault final : public orv::SecretVault {
public:
    QCoro::Task<ReadResult> read() override { co_return ReadResult{ReadStatus::NotFound, {}}; }
    QCoro::Task<bool> write(std::optional<QByteArray>) override { co_return true; }
};

// The sequence number is the only part that varies, so successive drafts differ while their size
// stays nearly constant.
QJsonObject sampleDraft(qint64 seq)
{
    return {{u"id"_s, u"3f1c5a0e-8d7b-4c2a-9e61-0b5d2f7a9c44"_s},
            {u"seq"_s, seq},
            {u"vehicle"_s, QJsonObject{{u"type"_s, u"car"_s},
                                       {u"brand"_s, u"Volkswagen"_s},
                                       {u"model"_s, u"Golf VII"_s},
                                       {u"engine"_s, u"2.0 TDI 150hp"_s},
                                       {u"ecu"_s, u"Bosch EDC17C64"_s}}},
            {u"functions"_s, QJsonArray{u"stage1"_s, u"egr-off"_s, u"dpf-off"_s}},
            {u"notes"_s, QString(u"Cliente chiede mappa per uso quotidiano. "_s).repeated(4)}};
}

void preferenceSet(benchmark::State &state)
{
    QTemporaryDir dir;
    orv::LocalState local(dir.path(), std::make_unique<NoVault>(), u"it"_s);
    bool sound = false;
    for (auto _ : state) {
        orv::PreferencesPatch patch;
        // Flipped on each pass (true, false, true), so a write never repeats the value set just
        // before it.
        patch.sound = sound = !sound;
        local.prefs().set(patch);
    }
}

void draftSet(benchmark::State &state)
{
    QTemporaryDir dir;
    orv::LocalState local(dir.path(), std::make_unique<NoVault>(), u"it"_s);
    qint64 seq = 0;
    // Building the draft object happens inside the loop and is part of the measured time.
    for (auto _ : state)
        local.drafts().set(orv::DraftFlow::Tuning, u"7"_s, sampleDraft(++seq));
}

void reference_sqliteUpsert(benchmark::State &state)
{
    QTemporaryDir dir;
    {
        // The connection has a name because Qt keeps it in a global registry. The enclosing block
        // destroys the queries and the handle before removeDatabase runs, since Qt requires that
        // nothing still uses the connection by then.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"reference"_s);
        db.setDatabaseName(dir.filePath(u"reference.sqlite"_s));
        db.open();
        QSqlQuery setup(db);
        setup.exec(u"PRAGMA journal_mode=WAL"_s);
        // In WAL mode this setting lets a commit append to the log without a sync of its own;
        // syncing is left to checkpoints.
        setup.exec(u"PRAGMA synchronous=NORMAL"_s);
        setup.exec(u"CREATE TABLE kv (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL) "
                   "WITHOUT ROWID"_s);
        QSqlQuery upsert(db);
        upsert.prepare(u"INSERT INTO kv (key, value) VALUES (?, ?) "
                       "ON CONFLICT(key) DO UPDATE SET value = excluded.value"_s);
        // The same text the draft store writes, encoded once outside the loop.
        const QString text =
            QString::fromUtf8(QJsonDocument(sampleDraft(1)).toJson(QJsonDocument::Compact));
        for (auto _ : state) {
            // The key is constant, so the first pass inserts the row and the later ones take the
            // conflict branch and update it.
            upsert.bindValue(0, u"orv:draft:tuning:https://api.orvanta.example:7"_s);
            upsert.bindValue(1, text);
            upsert.exec();
            // Resets the statement, so it holds no lock between passes and can be bound again.
            upsert.finish();
        }
    }
    QSqlDatabase::removeDatabase(u"reference"_s);
}

} // namespace

// Fixed counts give each benchmark the same work, 9 runs of 1000 writes, and only the summary over
// the runs is reported.
BENCHMARK(reference_sqliteUpsert)->Iterations(1000)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(preferenceSet)->Iterations(1000)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(draftSet)->Iterations(1000)->Repetitions(9)->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
