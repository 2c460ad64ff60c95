// The request engine without widgets: the draft across restarts, the offer and the price, what is
// missing, and the submission from the uploads to the new job, against a scripted server.
#include "core/i18n/i18nprovider.h"
#include "core/query/querycache.h"
#include "core/storage/draftstore.h"
#include "core/storage/memorystore.h"
#include "core/storage/preferencestore.h"
#include "core/time/manualclock.h"
#include "jobs/jobqueries.h"
#include "requests/catalog/catalogqueries.h"
#include "requests/wizard/stepindicator.h"
#include "requests/wizard/wizardengine.h"
#include "shell/feedback/feedbackprovider.h"
#include "shell/navigation.h"
#include "tests/requests/wizardworld.h"
#include "tests/support/settle.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace orv;
using namespace Qt::StringLiterals;

using namespace orvtest;

namespace {

// Keeps the order of the ids, so a test can tell the order of selection, which the draft holds,
// from the catalogue order that operations() returns.
QStringList texts(const QList<OperationId> &ids)
{
    QStringList out;
    for (const OperationId &id : ids)
        out << id.text();
    return out;
}

QStringList codes(const QList<Operation> &ops)
{
    QStringList out;
    for (const Operation &op : ops)
        out << op.code;
    return out;
}

} // namespace

// Each test builds its own World, with its own scripted server and draft store, so nothing carries
// over between tests. Catalogue and price answers arrive asynchronously, so settleEngine() runs
// between a change and the checks that depend on those answers.
class TestWizardEngine final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void draftSurvivesRestartWithoutFiles()
    {
        World world;
        // The scripted server keeps its catalogues by filter. This one answers for the brand and
        // ECU that chooseVehicle() picks when no ECU is given; the empty key holds the general
        // catalogue.
        world.backend->catalogs.insert(catalogqueries::ecuFilter(u"Audi"_s, u"EDC17C64"_s),
                                       ecuCatalog(kGeneral, true));
        QString key;
        {
            // The first engine lives only in this block. Its end plays the part of closing the
            // application, so the second engine has nothing but the stored draft to start from.
            auto engine = world.engine();
            chooseVehicle(*engine);
            // Chosen out of catalogue order on purpose: the draft must keep 20, 10, 30 as clicked,
            // while operations() must list 10, 20, 30.
            for (const char *id : {"20", "10", "30"})
                engine->toggleOperation(OperationId::fromText(QString::fromLatin1(id)));
            engine->setDetails({{"plate"_L1, u"AB123CD"_s}});
            QVERIFY(engine->addFiles({world.file(u"ori.bin"_s)}).isEmpty());
            key = engine->draft().key;
        }
        auto engine = world.engine();
        QCOMPARE(engine->draft().vehicle.brand, u"Audi"_s);
        QCOMPARE(engine->draft().vehicle.engine, u"2.0 TDI"_s);
        QCOMPARE(texts(engine->draft().operations), (QStringList{u"20"_s, u"10"_s, u"30"_s}));
        QCOMPARE(engine->draft().details.plate, u"AB123CD"_s);
        // The key goes out as the idempotency key of the job, so it has to survive a restart for a
        // repeated submission to count as the same request.
        QCOMPARE(engine->draft().key, key);
        // Files are not part of the stored draft, so the user has to choose them again after a
        // restart.
        QVERIFY(engine->files().isEmpty());
        settleEngine(*engine);
        QCOMPARE(texts(engine->operations()), (QStringList{u"10"_s, u"20"_s, u"30"_s}));
    }

    // The rows hold stored values that no longer fit the expected shape. Each member must be read
    // on its own, so that a bad one falls back to its default without costing the others.
    void storedDraftReadTolerantly_data()
    {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<bool>("keepsKey");
        QTest::addColumn<QString>("brand");
        QTest::addColumn<QString>("powerUnit");
        // There is no key to keep, so a new one is made, and the missing details give the default
        // power unit HP. The brand is still read.
        QTest::newRow("older shape without details or key")
            << QJsonValue(QJsonObject{{"type"_L1, u"car"_s}, {"brand"_L1, u"BMW"_s}}) << false
            << u"BMW"_s << u"HP"_s;
        // The type, brand, operations and details all have the wrong JSON type and are dropped,
        // but the key is a proper string and is kept.
        QTest::newRow("wrong types everywhere")
            << QJsonValue(QJsonObject{{"type"_L1, 3},
                                      {"brand"_L1, QJsonArray{1}},
                                      {"operations"_L1, u"10"_s},
                                      {"details"_L1, u"x"_s},
                                      {"key"_L1, u"k1"_s}})
            << true << QString() << u"HP"_s;
        QTest::newRow("unknown power unit") << QJsonValue(QJsonObject{
            {"details"_L1, QJsonObject{{"powerUnit"_L1, u"PS"_s}}}, {"key"_L1, u"k1"_s}})
                                            << true << QString() << u"HP"_s;
    }
    void storedDraftReadTolerantly()
    {
        QFETCH(QJsonValue, stored);
        QFETCH(bool, keepsKey);
        QFETCH(QString, brand);
        QFETCH(QString, powerUnit);
        const WizardDraft draft = WizardDraft::fromJson(stored);
        QCOMPARE(draft.vehicle.brand.value_or(QString()), brand);
        QCOMPARE(draft.details.powerUnit, powerUnit);
        // A draft has a key in every case: either the stored one or a new one, which the next
        // check tells apart by comparing with k1.
        QVERIFY(!draft.key.isEmpty());
        QCOMPARE(draft.key == u"k1"_s, keepsKey);
        // A damaged value is a new draft.
        QVERIFY(!WizardDraft::fromJson(QJsonValue(u"garbage"_s)).vehicle.type);
    }

    // Fills in a vehicle, an operation, a file and a problem text first, so that each of them can
    // be seen to go while the type stays.
    void resetKeepsTypeOnly()
    {
        World world;
        auto engine = world.engine();
        chooseVehicle(*engine, u"X"_s, VehicleType::Bike);
        engine->toggleOperation(OperationId::fromText(u"10"_s));
        QVERIFY(engine->addFiles({world.file(u"a.bin"_s)}).isEmpty());
        engine->setProblem(u"old"_s);
        const QString key = engine->draft().key;
        engine->reset();
        QCOMPARE(engine->draft().vehicle.type, std::optional(VehicleType::Bike));
        QVERIFY(!engine->draft().vehicle.brand);
        QVERIFY(engine->draft().operations.isEmpty());
        QVERIFY(engine->files().isEmpty());
        QVERIFY(engine->problem().isEmpty());
        // The next request is a different one, so it may not reuse the key of the discarded draft.
        QVERIFY(engine->draft().key != key);
        // The stored draft is removed as well, under the flow and user id it was saved with. The
        // type is kept only in the running engine.
        QVERIFY(!world.drafts.get(DraftFlow::Tuning, u"u1"_s));
    }

    void immediatePricingByCategory_data()
    {
        QTest::addColumn<int>("flow");
        // The type travels as an int so that -1 can stand for no type; the test turns it back into
        // an empty optional.
        QTest::addColumn<int>("type"); // -1: none
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QStringList>("immediateCategories");
        QTest::addColumn<bool>("immediate");
        const QStringList defaults = ClientConfig().categories;
        const QStringList autoOnly{u"Auto"_s};
        QTest::newRow("car, default")
            << int(DraftFlow::Tuning) << int(VehicleType::Car) << defaults << autoOnly << true;
        // The default categories have none for bikes, so the bike is priced as Auto, which is on
        // the immediate list.
        QTest::newRow("bike, default: Auto")
            << int(DraftFlow::Tuning) << int(VehicleType::Bike) << defaults << autoOnly << true;
        // Once the server lists Moto the bike moves to that category, and as only Auto is
        // immediate its price no longer is.
        QTest::newRow("bike, server lists Moto")
            << int(DraftFlow::Tuning) << int(VehicleType::Bike)
            << QStringList{u"Auto"_s, u"Moto"_s, u"Camion"_s} << autoOnly << false;
        QTest::newRow("no type") << int(DraftFlow::Tuning) << -1 << defaults << autoOnly << true;
        // Camion is on the immediate list here, yet the result is false: the heavy flow overrides
        // the category.
        QTest::newRow("heavy never") << int(DraftFlow::Heavy) << int(VehicleType::Truck) << defaults
                                     << QStringList{u"Auto"_s, u"Camion"_s} << false;
        QTest::newRow("immo car") << int(DraftFlow::Immo) << int(VehicleType::Car) << defaults
                                  << autoOnly << true;
    }
    void immediatePricingByCategory()
    {
        QFETCH(int, flow);
        QFETCH(int, type);
        QFETCH(QStringList, categories);
        QFETCH(QStringList, immediateCategories);
        QFETCH(bool, immediate);
        ClientConfig config;
        config.categories = categories;
        config.immediatePriceCategories = immediateCategories;
        const std::optional<VehicleType> vehicleType =
            type < 0 ? std::nullopt : std::optional(VehicleType(type));
        // Runs both steps together: requestCategory() turns the type into a category, and
        // isImmediate() weighs it with the flow.
        QCOMPARE(isImmediate(DraftFlow(flow), requestCategory(vehicleType, config), config),
                 immediate);
    }

    // Follows one selection through three offers: the general one, that of a first ECU, and that
    // of a second ECU which lacks one of the chosen operations.
    void offerFollowsFlowAndEcu()
    {
        World world;
        const QString first = catalogqueries::ecuFilter(u"Audi"_s, u"EDC17C64"_s);
        const QString second = catalogqueries::ecuFilter(u"Audi"_s, u"MED17"_s);
        world.backend->catalogs.insert(
            first, ecuCatalog(kGeneral, true, {{u"20"_s, u"Bench reading required"_s}}));
        // The second ECU offers no DPF.
        world.backend->catalogs.insert(second, ecuCatalog({kGeneral[0], kGeneral[2]}, false));

        auto engine = world.engine();
        settleEngine(*engine);
        // No vehicle is chosen yet, so this is the general catalogue, and the offer is not marked
        // as priced for an ECU.
        QCOMPARE(codes(engine->available()), (QStringList{u"ST1"_s, u"DPF"_s, u"immo-off"_s}));
        QVERIFY(!engine->offer().ecuPriced);

        chooseVehicle(*engine);
        settleEngine(*engine);
        QVERIFY(engine->offer().ecuPriced);
        QCOMPARE(engine->offer().notes.value(OperationId::fromText(u"20"_s)),
                 u"Bench reading required"_s);
        engine->toggleOperation(OperationId::fromText(u"20"_s));
        engine->toggleOperation(OperationId::fromText(u"10"_s));
        settleEngine(*engine);
        // Operation 10 costs 10 units and operation 20 costs 20, which makes 30. When the second
        // ECU drops operation 20, the total falls to 10.
        QCOMPARE(engine->shownQuote()->price.units, 30);

        // Another ECU drops DPF from the selection and the price, but the draft keeps it...
        chooseVehicle(*engine, u"MED17"_s);
        settleEngine(*engine);
        QVERIFY(!engine->offer().ecuPriced);
        QCOMPARE(texts(engine->operations()), QStringList{u"10"_s});
        QCOMPARE(engine->shownQuote()->price.units, 10);
        // The draft holds what the user chose, and operations() is that choice limited to the
        // current offer. Keeping the two apart is what lets the dropped operation return.
        QCOMPARE(engine->draft().operations.size(), 2);
        // ...so it is back with the first ECU.
        chooseVehicle(*engine);
        settleEngine(*engine);
        QCOMPARE(texts(engine->operations()), (QStringList{u"10"_s, u"20"_s}));
    }

    // The Immo flow narrows the general catalogue to immo-off and leaves out ST1 and DPF, while
    // the Tuning flow still offers it. The narrowing thus depends on the flow and not on the
    // server's answer.
    void immobilizerOffersItsPrefixWhateverTheCase()
    {
        World world;
        ClientConfig config;
        auto immo = world.engine(DraftFlow::Immo, makeMe(), config);
        settleEngine(*immo);
        QCOMPARE(codes(immo->available()), QStringList{u"immo-off"_s});
        auto tuning = world.engine(DraftFlow::Tuning, makeMe(), config);
        QVERIFY(codes(tuning->available()).contains(u"immo-off"_s));
    }

    // The selection and the operations stay the same throughout, so a new price request can only
    // come from the change in the catalogue's tier or wallet kind.
    void walletKindOrTierChangeAsksPriceAgain()
    {
        World world;
        auto engine = world.engine();
        settleEngine(*engine);
        engine->toggleOperation(OperationId::fromText(u"10"_s));
        settleEngine(*engine);
        // Settling before the toggle asked for no price, since nothing was selected. This one
        // request belongs to operation 10.
        QCOMPARE(world.backend->priced.size(), 1);

        // Changing the server's catalogue has no effect by itself; the engine reads it again once
        // the cache entry is invalidated. This change brings in the reseller tier, and the next
        // keeps that tier and switches only the wallet kind to Eur.
        world.backend->catalogs.insert({},
                                       makeCatalog(kGeneral, WalletKind::Credits, u"reseller"_s));
        world.cache.invalidate(catalogqueries::catalogs());
        // The catalogue is read again and then the price is asked for, both asynchronously, so the
        // count is polled. It is a running total: 1, then 2, then 3.
        QTRY_COMPARE(world.backend->priced.size(), 2);

        world.backend->catalogs.insert({}, makeCatalog(kGeneral, WalletKind::Eur, u"reseller"_s));
        world.cache.invalidate(catalogqueries::catalogs());
        QTRY_COMPARE(world.backend->priced.size(), 3);
        settleEngine(*engine);
        QCOMPARE(engine->operationKind(), WalletKind::Eur);
    }

    // One price line can cover several operations. It gets a badge only if each of them has a work
    // mode and all the modes agree.
    void lineModes_data()
    {
        QTest::addColumn<QStringList>("covered");
        QTest::addColumn<int>("mode"); // -1: no badge
        QTest::newRow("one realtime") << QStringList{u"20"_s} << int(WorkMode::Realtime);
        QTest::newRow("two remote") << QStringList{u"10"_s, u"11"_s} << int(WorkMode::Remote);
        QTest::newRow("mixed") << QStringList{u"10"_s, u"20"_s} << -1;
        // Operation 30 has no entry in the modes table below, and one operation without a mode is
        // enough to withhold the badge, even next to one that has a mode.
        QTest::newRow("one without mode") << QStringList{u"10"_s, u"30"_s} << -1;
        QTest::newRow("none has a mode") << QStringList{u"30"_s} << -1;
    }
    void lineModes()
    {
        QFETCH(QStringList, covered);
        QFETCH(int, mode);
        QHash<OperationId, WorkMode> modes{{OperationId::fromText(u"10"_s), WorkMode::Remote},
                                           {OperationId::fromText(u"11"_s), WorkMode::Remote},
                                           {OperationId::fromText(u"20"_s), WorkMode::Realtime}};
        PriceLine line;
        for (const QString &id : covered)
            line.operations << OperationId::fromText(id);
        const std::optional<WorkMode> found = lineMode(line, modes);
        QCOMPARE(found ? int(*found) : -1, mode);
    }

    // Separates what the user can still fill in, which missing() lists, from what the flow has no
    // field for, which unreachable() lists. Either one prevents submission.
    void missingAndUnreachable()
    {
        World world;
        // The last argument names the vehicle fields the server requires. Model has a capital
        // letter here and comes back as model, so the case of the server's names does not matter.
        world.backend->catalogs.insert(
            {}, makeCatalog(kGeneral, WalletKind::Credits, u"b"_s,
                            {u"Model"_s, u"plate"_s, u"brand"_s, u"year"_s}));
        auto immo = world.engine(DraftFlow::Immo);
        settleEngine(*immo);
        world.backend->catalogs.insert(catalogqueries::ecuFilter(u"Audi"_s, u"EDC17C64"_s),
                                       ecuCatalog(kGeneral, true));
        QCOMPARE(immo->unreachable(), QStringList{u"model"_s});
        // The list starts with the vehicle, followed by the required fields, the operations and
        // the files. The required brand gets no entry of its own, since choosing the vehicle
        // covers it, and model is left to unreachable().
        QCOMPARE(immo->missing(), (QStringList{u"wiz.vehicle"_s, u"field.plate"_s, u"field.year"_s,
                                               u"wiz.missingOperations"_s, u"wiz.missingFiles"_s}));
        // Model is sent empty in this flow, whatever an older draft holds.
        immo->update({{"model"_L1, u"A4"_s}});
        QCOMPARE(immo->vehicle().value(u"model"_s), QString());
        chooseVehicle(*immo);
        settleEngine(*immo);
        // A plate of two spaces counts as empty, so it is still the one missing entry further
        // down.
        immo->setDetails({{"plate"_L1, u"  "_s}, {"year"_L1, u"2019"_s}});
        // Operation 30 is immo-off, the one the Immo flow offers; another id would leave the
        // operations missing.
        immo->toggleOperation(OperationId::fromText(u"30"_s));
        QVERIFY(immo->addFiles({world.file(u"a.bin"_s)}).isEmpty());
        QCOMPARE(immo->missing(), QStringList{u"field.plate"_s});
        immo->setDetails({{"plate"_L1, u"AB"_s}});
        // An empty missing() alone does not allow submission, as the next line shows.
        QVERIFY(immo->missing().isEmpty());
        QVERIFY(!immo->canSubmit()); // the server requires a model this flow cannot ask for
    }

    // Sets only some values, with stray spaces in a few of them, to check the order, completeness
    // and trimming of the record sent to the server.
    void vehicleRecordInOrder()
    {
        World world;
        auto engine = world.engine();
        VehicleSelection vehicle;
        vehicle.type = VehicleType::Car;
        vehicle.brand = u"  Audi "_s;
        vehicle.model = u"A4"_s;
        vehicle.engine = u"2.0"_s;
        vehicle.ecu = u"EDC "_s;
        engine->setVehicle(vehicle);
        engine->setDetails({{"notes"_L1, u" keep "_s}});
        // The fields form an ordered list of pairs, so their names can be compared as a sequence.
        QStringList names;
        for (const auto &[name, value] : engine->vehicle().fields)
            names << name;
        // All fourteen names appear, though year, displacement, plate and others were never set:
        // an unset value does not remove its field.
        QCOMPARE(names, (QStringList{u"category"_s, u"brand"_s, u"model"_s, u"engine"_s, u"ecu"_s,
                                     u"year"_s, u"displacement"_s, u"power"_s, u"powerUnit"_s,
                                     u"tool"_s, u"method"_s, u"plate"_s, u"vin"_s, u"notes"_s}));
        QCOMPARE(engine->vehicle().value(u"category"_s), u"Auto"_s);
        QCOMPARE(engine->vehicle().value(u"brand"_s), u"Audi"_s);
        QCOMPARE(engine->vehicle().value(u"ecu"_s), u"EDC"_s);
        // Notes are free text and keep their outer spaces, whereas brand and ECU are trimmed.
        QCOMPARE(engine->vehicle().value(u"notes"_s), u" keep "_s);
    }

    // The fraction is the current index divided by the number of steps minus one. With three
    // steps, index 1 gives 1 / 2 = 0.5 and index 2 gives 2 / 2 = 1.0.
    void stepIndicatorIsZeroBased_data()
    {
        QTest::addColumn<QList<bool>>("done");
        QTest::addColumn<int>("current");
        QTest::addColumn<double>("fraction");
        QTest::newRow("nothing done") << QList<bool>{false, false, false} << 0 << 0.0;
        QTest::newRow("middle") << QList<bool>{true, false, false} << 1 << 0.5;
        QTest::newRow("last") << QList<bool>{true, true, false} << 2 << 1.0;
        // With one step the divisor would be zero, so the fraction must be 0.0 and not the result
        // of a division.
        QTest::newRow("single step") << QList<bool>{false} << 0 << 0.0;
    }
    void stepIndicatorIsZeroBased()
    {
        QFETCH(QList<bool>, done);
        QFETCH(int, current);
        QFETCH(double, fraction);
        QList<WizardStep> steps;
        for (bool d : done)
            steps.append({u"k"_s, u"l"_s, {}, d});
        // In each row the current step is the first one not yet done, and only the done flags
        // differ between the steps.
        const StepProgress progress = stepProgress(steps);
        QCOMPARE(progress.current, current);
        QCOMPARE(progress.fraction, fraction);
    }

    void lowBalanceBoundary_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("quoteKind");
        QTest::addColumn<std::optional<qint64>>("overdraft");
        QTest::addColumn<bool>("low");
        // The balance is 100 units and the overdraft 20, so a total of 120 is just covered and 121
        // in the next row is one unit short.
        QTest::newRow("covered by overdraft")
            << qint64(120) << int(WalletKind::Credits) << std::optional<qint64>(20) << false;
        QTest::newRow("half-credit short")
            << qint64(121) << int(WalletKind::Credits) << std::optional<qint64>(20) << true;
        // An absent overdraft counts as none: 101 is over the balance of 100.
        QTest::newRow("no overdraft sent")
            << qint64(101) << int(WalletKind::Credits) << std::optional<qint64>() << true;
        // The quote is in Eur and the balance in credits. The two amounts cannot be compared, so
        // no warning is given however large the total is.
        QTest::newRow("other wallet kind")
            << qint64(5000) << int(WalletKind::Eur) << std::optional<qint64>() << false;
    }
    void lowBalanceBoundary()
    {
        QFETCH(qint64, total);
        QFETCH(int, quoteKind);
        QFETCH(std::optional<qint64>, overdraft);
        QFETCH(bool, low);
        World world;
        // Answers with the row's total whatever is selected. The lambda holds references to the
        // fetched values, which are declared before the world and the engine and so outlive both.
        world.backend->pricer = [&](const QList<OperationId> &, const QString &) {
            PriceQuote quote;
            quote.price.units = total;
            quote.price.walletKind = WalletKind(quoteKind);
            return quote;
        };
        auto engine =
            world.engine(DraftFlow::Tuning, makeMe(u"u1"_s, WalletKind::Credits, 100, overdraft));
        settleEngine(*engine);
        // No price is asked for while nothing is selected, so one operation is needed to get the
        // quote.
        engine->toggleOperation(OperationId::fromText(u"10"_s));
        settleEngine(*engine);
        // Without a quote lowBalance() would have nothing to judge, and the rows expecting false
        // could pass for the wrong reason.
        QVERIFY(engine->shownQuote());
        QCOMPARE(engine->lowBalance(), low);
    }

    // Takes a complete request through to the new job and checks the body sent, the page shown
    // afterwards and the removal of the draft.
    void submitsAndLandsOnTheJob()
    {
        World world;
        world.backend->catalogs.insert(catalogqueries::ecuFilter(u"Audi"_s, u"EDC17C64"_s),
                                       ecuCatalog(kGeneral, true));
        auto engine = world.engine();
        chooseVehicle(*engine, u"EDC17C64"_s);
        settleEngine(*engine);
        engine->toggleOperation(OperationId::fromText(u"20"_s));
        engine->toggleOperation(OperationId::fromText(u"10"_s));
        engine->setDetails({{"plate"_L1, u"AB123CD"_s}});
        QVERIFY(engine->addFiles({world.file(u"a.bin"_s), world.file(u"b.bin"_s)}).isEmpty());
        settleEngine(*engine);
        // Read before submitting, because a successful submission replaces the draft and its key.
        const QString key = engine->draft().key;
        // Shows that a stored draft exists at this point, so its absence later is the work of the
        // submission.
        QVERIFY(world.drafts.get(DraftFlow::Tuning, u"u1"_s));
        QVERIFY(engine->canSubmit());

        // The spy has to be connected before submit(), or the toast would be missed.
        QSignalSpy toasts(&world.feedback, &FeedbackProvider::toastShown);
        QVERIFY(!orvtest::settle(engine->submit()).failed());

        QCOMPARE(world.backend->jobBodies.size(), 1);
        const QJsonObject body = world.backend->jobBodies.first();
        // Operations go out in catalogue order although 20 was selected first, and the file ids
        // follow the order in which the files were added.
        QCOMPARE(body.value("operations"_L1).toArray(), (QJsonArray{u"10"_s, u"20"_s}));
        QCOMPARE(body.value("files"_L1).toArray(), (QJsonArray{u"F1"_s, u"F2"_s}));
        // The accepted amount is the total that was shown, 10 + 20 = 30, and the fingerprint comes
        // from the same quote.
        QCOMPARE(body.value("acceptedUnits"_L1).toInteger(), 30);
        QCOMPARE(body.value("priceFingerprint"_L1).toString(), u"fp-30"_s);
        QCOMPARE(body.value("walletKind"_L1).toString(), u"credits"_s);
        QCOMPARE(body.value("idempotencyKey"_L1).toString(), key);
        QCOMPARE(body.value("vehicle"_L1).toObject().value("plate"_L1).toString(), u"AB123CD"_s);

        QCOMPARE(world.navigation.current().path, u"/jobs/J1"_s);
        QCOMPARE(toasts.size(), 1);
        QVERIFY(!world.drafts.get(DraftFlow::Tuning, u"u1"_s));
        QCOMPARE(engine->phase(), WizardPhase::Idle);
        QVERIFY(engine->files().isEmpty());

        // The next opening starts from a new draft: the first type, nothing chosen, a new key.
        auto next = world.engine();
        QVERIFY(!next->draft().vehicle.type);
        QVERIFY(next->draft().operations.isEmpty());
        QVERIFY(next->draft().key != key);
    }

    // A submission uploads the files, asks for a fresh quote and creates the job only if that
    // quote agrees with the total on screen. Otherwise it shows the new total and waits for
    // another submission.
    void priceChangeStopsThenSecondSubmitSendsNewPrice()
    {
        World world;
        // The pricer holds a reference to this variable, so changing it later alters the server's
        // next answer while the engine still shows the old one.
        qint64 total = 10;
        world.backend->pricer = [&](const QList<OperationId> &, const QString &) {
            PriceQuote quote;
            quote.price.units = total;
            quote.fingerprint = u"fp-"_s + QString::number(total);
            return quote;
        };
        auto engine = world.engine();
        chooseVehicle(*engine, u"X"_s);
        settleEngine(*engine);
        engine->toggleOperation(OperationId::fromText(u"10"_s));
        QVERIFY(engine->addFiles({world.file(u"a.bin"_s)}).isEmpty());
        settleEngine(*engine);
        QCOMPARE(engine->shownQuote()->price.units, 10);

        total = 12;
        // The task itself does not fail when a submission is stopped or refused. The outcome has
        // to be read from problem() and from the requests the server received.
        QVERIFY(!orvtest::settle(engine->submit()).failed());
        QVERIFY(world.backend->jobBodies.isEmpty());
        QCOMPARE(engine->shownQuote()->price.units, 12);
        QCOMPARE(engine->problem(),
                 u"The price has changed: review the new total and submit again."_s);
        // The file was uploaded although no job was created, since the uploads come before the
        // fresh quote.
        QCOMPARE(world.backend->uploaded, QStringList{u"a.bin"_s});

        // The screen now shows 12 and the fresh quote is 12 again, so this submission goes through
        // and carries the new total and fingerprint.
        QVERIFY(!orvtest::settle(engine->submit()).failed());
        QCOMPARE(world.backend->jobBodies.size(), 1);
        QCOMPARE(world.backend->jobBodies[0].value("acceptedUnits"_L1).toInteger(), 12);
        QCOMPARE(world.backend->jobBodies[0].value("priceFingerprint"_L1).toString(), u"fp-12"_s);
        QCOMPARE(world.backend->uploaded, QStringList{u"a.bin"_s}); // not sent again
    }

    void noShownTotalMeansShowFirst()
    {
        World world;
        auto engine = world.engine();
        // Set before the first price request, so the engine never gets a total to show.
        world.backend->priceFailure = ApiError(u"price_unavailable"_s, u"x"_s, 409);
        chooseVehicle(*engine, u"X"_s);
        settleEngine(*engine);
        engine->toggleOperation(OperationId::fromText(u"10"_s));
        QVERIFY(engine->addFiles({world.file(u"a.bin"_s)}).isEmpty());
        settleEngine(*engine);
        QVERIFY(!engine->shownQuote());

        // The fresh price fails too: its error is the problem.
        QVERIFY(!orvtest::settle(engine->submit()).failed());
        QVERIFY(world.backend->jobBodies.isEmpty());
        QVERIFY(!engine->problem().isEmpty());

        // The fresh price answers: it is shown, not accepted unseen.
        world.backend->priceFailure.reset();
        QVERIFY(!orvtest::settle(engine->submit()).failed());
        QVERIFY(world.backend->jobBodies.isEmpty());
        QCOMPARE(engine->shownQuote()->price.units, 10);
        // The total of 10 has now been on screen before this submission and matches the fresh
        // quote, so the job is created.
        QVERIFY(!orvtest::settle(engine->submit()).failed());
        QCOMPARE(world.backend->jobBodies.size(), 1);
    }

    // Stops a submission halfway through its uploads and then submits again, to check which files
    // are sent a second time.
    void cancelDuringSecondOfThreeUploads()
    {
        World world;
        // The heavy flow reads its catalogue under this key and not under a brand and ECU filter.
        world.backend->catalogs.insert(u"/quote"_s, makeCatalog(kGeneral));
        auto engine = world.engine(DraftFlow::Heavy);
        VehicleSelection vehicle;
        vehicle.type = VehicleType::Truck;
        // The engine is left unset: with the manual flag, the type, brand, model and ECU are
        // enough for canSubmit() to hold further down.
        vehicle.manual = true;
        vehicle.brand = u"Iveco"_s;
        vehicle.model = u"Stralis"_s;
        vehicle.ecu = u"EDC7"_s;
        engine->setVehicle(vehicle);
        settleEngine(*engine);
        engine->toggleOperation(OperationId::fromText(u"10"_s));
        QVERIFY(
            engine
                ->addFiles({world.file(u"1.bin"_s), world.file(u"2.bin"_s), world.file(u"3.bin"_s)})
                .isEmpty());
        QVERIFY(engine->canSubmit());

        // Each upload now waits until release() is called, which lets the test act while a
        // transfer is under way.
        world.backend->holdUploads = true;
        // The submission is left running while the test goes on, so its progress has to be
        // followed through polled checks. Settling it here would wait for an upload that only this
        // test can release.
        QCoro::Task<void> running = engine->submit();
        QTRY_VERIFY(world.backend->holding());
        world.backend->release(); // the first one completes
        // uploadIndex() counts from 1, so 2 means the second file, which is files()[1] below.
        QTRY_COMPARE(engine->uploadIndex(), 2);
        QTRY_VERIFY(world.backend->holding());
        QCOMPARE(engine->phase(), WizardPhase::Uploading);
        engine->cancel();
        // The phase is polled because the running submission still has to wind down after
        // cancel().
        QTRY_COMPARE(engine->phase(), WizardPhase::Idle);

        // The finished upload keeps its mark, which is why the next submission starts with the
        // second file.
        QVERIFY(engine->files()[0].uploaded);
        QVERIFY(!engine->files()[1].uploaded);
        QCOMPARE(engine->files()[1].error, u"Transfer cancelled."_s);
        // The cancelled file carries a message of its own, but a stop asked for by the user is not
        // reported as a problem of the request.
        QVERIFY(engine->problem().isEmpty());
        QVERIFY(world.backend->jobBodies.isEmpty());

        world.backend->holdUploads = false;
        // Cleared so that the list holds only the uploads started by the second submission.
        world.backend->started.clear();
        QVERIFY(!orvtest::settle(engine->submit()).failed());
        QCOMPARE(world.backend->started, (QStringList{u"2.bin"_s, u"3.bin"_s}));
        // Heavy vehicles are quoted later: no price accepted, the user's wallet kind.
        const QJsonObject body = world.backend->jobBodies.value(0);
        // isNull() is false for an absent member, so the body has to contain both price fields
        // with an explicit null.
        QVERIFY(body.value("acceptedUnits"_L1).isNull());
        QVERIFY(body.value("priceFingerprint"_L1).isNull());
        QCOMPARE(body.value("walletKind"_L1).toString(), u"credits"_s);
        // The heavy flow asks for no price at any point, neither after the selection nor during
        // the submission.
        QVERIFY(world.backend->priced.isEmpty());
    }

    // The refusals come from job creation, after the uploads and the fresh quote have succeeded.
    // The code decides whether a problem is shown and whether the price is asked for again.
    void refusalsByCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("problemShown");
        QTest::addColumn<bool>("priceAskedAgain");
        QTest::newRow("price changed") << u"price_changed"_s << true << true;
        QTest::newRow("ecu unavailable") << u"ecu_unavailable"_s << true << false;
        QTest::newRow("original required") << u"original_required"_s << true << false;
        // A cancelled request ends without a problem text, as when the user stops an upload.
        QTest::newRow("cancelled") << u"cancelled"_s << false << false;
    }
    void refusalsByCode()
    {
        QFETCH(QString, code);
        QFETCH(bool, problemShown);
        QFETCH(bool, priceAskedAgain);
        World world;
        auto engine = world.engine();
        chooseVehicle(*engine, u"X"_s);
        settleEngine(*engine);
        engine->toggleOperation(OperationId::fromText(u"10"_s));
        QVERIFY(engine->addFiles({world.file(u"a.bin"_s)}).isEmpty());
        settleEngine(*engine);
        world.backend->jobFailure = ApiError(code, u"Rifiutato"_s, 409);
        const auto pricedBefore = world.backend->priced.size();
        QVERIFY(!orvtest::settle(engine->submit()).failed());
        QCOMPARE(!engine->problem().isEmpty(), problemShown);
        if (code == u"price_changed"_s)
            QCOMPARE(engine->problem(),
                     u"The price has changed: review the new total and submit again."_s);
        // One fresh quote at submission, then one more read when the server said it changed.
        QTRY_COMPARE(world.backend->priced.size(), pricedBefore + 1 + (priceAskedAgain ? 1 : 0));
        QCOMPARE(engine->phase(), WizardPhase::Idle);
        // A refusal keeps the draft and its key, so the next attempt goes out with the same
        // idempotency key.
        QCOMPARE(engine->draft().key,
                 world.backend->jobBodies.value(0).value("idempotencyKey"_L1).toString());
    }

    void uploadFailureMarksTheFile()
    {
        World world;
        auto engine = world.engine();
        chooseVehicle(*engine, u"X"_s);
        settleEngine(*engine);
        engine->toggleOperation(OperationId::fromText(u"10"_s));
        QVERIFY(engine->addFiles({world.file(u"a.bin"_s)}).isEmpty());
        settleEngine(*engine);
        world.backend->uploadFailure = ApiError(u"network"_s, u"x"_s, 0);
        QVERIFY(!orvtest::settle(engine->submit()).failed());
        QVERIFY(!engine->files()[0].error.isEmpty());
        // The progress goes back to zero, so a failed file does not look partly sent.
        QCOMPARE(engine->files()[0].progress, 0.0);
        // Unlike a cancelled transfer, a failed one is also shown as the problem of the whole
        // request.
        QCOMPARE(engine->problem(), engine->files()[0].error);
        // The one price request is the one made when the operation was selected: the submission
        // stopped at the upload and never reached its own quote.
        QVERIFY(world.backend->priced.size() == 1); // no fresh quote after a failed upload
    }

    void catalogueIdsGoOutAsTheServerSentThem()
    {
        World world;
        // Numeric ids in the catalogue; the draft holds their text form.
        world.backend->catalogs.insert(
            {}, Catalog::fromJson(
                    QJsonObject{{"walletKind"_L1, u"credits"_s},
                                {"operations"_L1, QJsonArray{QJsonObject{{"id"_L1, 10},
                                                                         {"code"_L1, u"ST1"_s},
                                                                         {"units"_L1, 10},
                                                                         {"active"_L1, true}}}}}));
        // Choosing the vehicle switches the engine to the catalogue of that ECU, so the same
        // numeric ids must be there too.
        world.backend->catalogs.insert(catalogqueries::ecuFilter(u"Audi"_s, u"X"_s),
                                       world.backend->catalogs.value({}));
        auto engine = world.engine();
        chooseVehicle(*engine, u"X"_s);
        // The selection uses the text 10 and must find the catalogue entry whose id is the number
        // 10.
        engine->toggleOperation(OperationId::fromText(u"10"_s));
        QVERIFY(engine->addFiles({world.file(u"a.bin"_s)}).isEmpty());
        settleEngine(*engine);
        QVERIFY(!orvtest::settle(engine->submit()).failed());
        // A number and a string are different JSON values, so this fails if the text form from the
        // draft goes out. Where the server sent text ids, the body holds strings.
        QCOMPARE(world.backend->jobBodies.value(0).value("operations"_L1).toArray(),
                 QJsonArray{10});
    }

    // seed() writes to the draft store before an engine exists. The engine created afterwards for
    // the same flow and user opens it like any stored draft.
    void seedOpensWithChoicesMade()
    {
        World world;
        ClientConfig config;
        WizardEngine::seed(world.drafts, DraftFlow::Immo, u"u1"_s,
                           {{"type"_L1, u"car"_s},
                            {"brand"_L1, u"Fiat"_s},
                            {"ecu"_L1, u"IAW"_s},
                            {"operations"_L1, QJsonArray()}});
        auto engine = world.engine(DraftFlow::Immo);
        settleEngine(*engine);
        QCOMPARE(engine->draft().vehicle.brand, u"Fiat"_s);
        QCOMPARE(engine->draft().vehicle.ecu, u"IAW"_s);
        // Neither a model nor an engine was seeded: in the Immo flow the type, brand and ECU make
        // the vehicle complete.
        QVERIFY(engine->vehicleComplete());
        QVERIFY(engine->operations().isEmpty());
    }
};

// The engine, navigation and feedback are tested without a window, so a QCoreApplication with its
// event loop is enough.
QTEST_GUILESS_MAIN(TestWizardEngine)
#include "tst_wizardengine.moc"
