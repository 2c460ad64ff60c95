/*
 * Supplies what a WizardEngine needs to run in a test without a real server. Price lists are
 * written as short rows, turned into JSON and parsed by Catalog::fromJson, then stored in the fake
 * backend under a filter key. A test creates a World, adjusts its catalogues or pricer, and asks
 * it for an engine whose session is already set. Changes to the draft start reads that end on the
 * event loop, so settleEngine comes before the assertions. The engine works on the World's
 * members, so the World must be destroyed last.
 */
#pragma once

// The request engine's world for tests: stores, cache, feedback and navigation, and a scripted
// server with a small price list.
#include "core/i18n/i18nprovider.h"
#include "core/query/querycache.h"
#include "core/storage/draftstore.h"
#include "core/storage/memorystore.h"
#include "core/storage/preferencestore.h"
#include "core/time/manualclock.h"
#include "requests/catalog/catalogqueries.h"
#include "requests/wizard/wizardengine.h"
#include "shell/feedback/feedbackprovider.h"
#include "shell/navigation.h"
#include "tests/requests/fakewizardbackend.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;

namespace orvtest {

using namespace orv;

// One row of a price list. The defaults let a test leave out the trailing fields.
struct Op {
    QString id;
    QString code;
    qint64 units = 0;
    bool active = true;
    QString mode; // "realtime", "remote" or none
};

// Goes through JSON and Catalog::fromJson, so tests also exercise the real parsing. The name is
// derived from the code: DPF becomes "Name DPF".
inline Catalog makeCatalog(const QList<Op> &ops, WalletKind kind = WalletKind::Credits,
                           const QString &tier = u"base"_s, QStringList required = {})
{
    QJsonArray operations;
    QJsonObject modes;
    for (const Op &op : ops) {
        operations.append(QJsonObject{{"id"_L1, op.id},
                                      {"code"_L1, op.code},
                                      {"name"_L1, u"Name "_s + op.code},
                                      {"units"_L1, op.units},
                                      {"active"_L1, op.active}});
        // Modes sit in a separate object keyed by operation id. An operation without a mode gets
        // no entry at all, not an empty one.
        if (!op.mode.isEmpty())
            modes.insert(op.id, op.mode);
    }
    return Catalog::fromJson(
        QJsonObject{{"walletKind"_L1, walletKindCode(kind)},
                    {"pricingTierId"_L1, tier},
                    {"operations"_L1, operations},
                    {"modes"_L1, modes},
                    {"requiredFields"_L1, QJsonArray::fromStringList(required)}});
}

// Passing true for matched with no operations describes a known ECU that has nothing on offer. The
// keys of notes are operation ids, their values the note texts.
inline Catalog ecuCatalog(const QList<Op> &ops, bool matched, QJsonObject notes = {})
{
    Catalog catalog = makeCatalog(ops);
    catalog.hasEcu = true;
    catalog.ecuMatched = matched;
    for (auto it = notes.begin(); it != notes.end(); ++it)
        catalog.notes.insert(OperationId::fromText(it.key()), it.value().toString());
    return catalog;
}

// Covers one case each: remote, realtime, active without a mode, and inactive. Tests count on
// these ids and on three active entries, so a change here reaches them.
inline const QList<Op> kGeneral{{u"10"_s, u"ST1"_s, 10, true, u"remote"_s},
                                {u"20"_s, u"DPF"_s, 20, true, u"realtime"_s},
                                {u"30"_s, u"immo-off"_s, 30, true, {}},
                                {u"40"_s, u"OLD"_s, 40, false, {}}};

inline Me makeMe(const QString &id = u"u1"_s, WalletKind kind = WalletKind::Credits,
                 qint64 balance = 1000, std::optional<qint64> overdraft = std::nullopt)
{
    QJsonObject raw{
        {"id"_L1, id}, {"walletKind"_L1, walletKindCode(kind)}, {"balanceUnits"_L1, balance}};
    // Without a value the key is left out, so the parser sees no overdraft field instead of a
    // zero.
    if (overdraft)
        raw.insert("overdraftUnits"_L1, *overdraft);
    return Me::fromJson(raw);
}

// The engine's world: stores, cache, feedback and navigation, and the scripted server.
struct World {
    // Member order matters: the preferences use the store, the translations use the preferences,
    // and the cache and feedback share the clock, so each must be built after what it uses.
    MemoryStore store;
    PreferenceStore prefs{store, u"en"_s};
    I18nProvider i18n{prefs, QString::fromUtf8(ORV_TEST_I18N_DIR)};
    DraftStore drafts{store, prefs};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    QueryCache cache{clock};
    FeedbackProvider feedback{*clock};
    Navigation navigation{u"/tuning"_s};
    std::shared_ptr<orvtest::FakeWizardBackend> backend =
        std::make_shared<orvtest::FakeWizardBackend>();
    QTemporaryDir dir;

    World()
    {
        // Tests compare the English texts word for word.
        i18n.setLang(u"en"_s);
        // The default key serves requests made before a vehicle is chosen.
        backend->catalogs.insert({}, makeCatalog(kGeneral));
        // The ECU most tests choose: the general offer, nothing specific.
        backend->catalogs.insert(catalogqueries::ecuFilter(u"Audi"_s, u"X"_s),
                                 makeCatalog(kGeneral));
    }

    std::unique_ptr<WizardEngine> engine(DraftFlow flow = DraftFlow::Tuning, Me me = makeMe(),
                                         ClientConfig config = {})
    {
        auto engine = std::make_unique<WizardEngine>(
            WizardServices{cache, drafts, i18n, feedback, navigation, backend}, flow);
        // Done here so that callers always get an engine with a user and configuration in place.
        engine->setSession(me, config);
        return engine;
    }

    // Writes a real file of exactly size bytes. It is removed with the temporary directory when
    // the World goes, and reusing a name overwrites the earlier file.
    LocalFile file(const QString &name, qint64 size = 100)
    {
        const QString path = dir.filePath(name);
        QFile out(path);
        if (out.open(QIODevice::WriteOnly))
            out.write(QByteArray(size, 'x'));
        out.close();
        return LocalFile::fromPath(path);
    }
};

// Must return void, because QTRY_VERIFY leaves the function with a plain return when the wait
// times out.
inline void settleEngine(WizardEngine &engine)
{
    // Reads finish on the event loop; wait until nothing is fetching.
    QTRY_VERIFY(!engine.catalogLoading() && !engine.operationsLoading() && !engine.priceFetching());
}

// The default ECU is not one World registers a catalogue for; pass X to get the general list, or
// insert an entry first.
inline void chooseVehicle(WizardEngine &engine, const QString &ecu = u"EDC17C64"_s,
                          VehicleType type = VehicleType::Car)
{
    VehicleSelection vehicle;
    vehicle.type = type;
    vehicle.brand = u"Audi"_s;
    vehicle.model = u"A4"_s;
    vehicle.engine = u"2.0 TDI"_s;
    vehicle.ecu = ecu;
    engine.setVehicle(vehicle);
}

} // namespace orvtest
