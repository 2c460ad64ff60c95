// The immobilizer flow's vehicle choice over a small menu: what it derives, and what it stores
// on loading the menu and on each choice.
#include "requests/vehicles/immoselection.h"
#include "requests/vehicles/namekeys.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using namespace orv;

// Lets a VehicleSelection travel through a QtTest data column and back out with QFETCH. The macro
// specialises a Qt template, so it stands outside every namespace and names the type in full.
Q_DECLARE_METATYPE(orv::VehicleSelection)

namespace {

constexpr auto kCar = VehicleType::Car;
constexpr auto kBike = VehicleType::Bike;

// The brand's key is computed from its name here, so a row spells the brand once and the two
// cannot drift apart.
ImmoEcuRecord record(const QString &ecu, const QString &brand, const QStringList &functions)
{
    return {ecu, brand, {normalisedKey(brand)}, functions};
}

// Two car brands (one ECU, two ECUs) and a bike brand; or the car brands alone.
ImmoMenu menuOf(const QString &name)
{
    // The brand list is the same for both menus. In the car-only menu KTM is therefore a known
    // brand without an ECU record, and the tests expect that Bike is then not offered.
    const QList<ImmoBrandEntry> brands{
        {u"Alfa Romeo"_s, {kCar}}, {u"BMW"_s, {kCar}}, {u"KTM"_s, {kBike}}};
    QList<ImmoEcuRecord> records{
        record(u"Marelli IAW"_s, u"Alfa Romeo"_s, {u"IMMO OFF"_s}),
        record(u"Bosch EDC17C50"_s, u"BMW"_s, {u"IMMO OFF"_s, u"EWS DELETE"_s}),
        record(u"Siemens MSV70"_s, u"BMW"_s, {u"IMMO OFF"_s}),
    };
    // Any name other than "two tabs" yields the cars alone; the rows write "car only" for it.
    if (name == u"two tabs"_s)
        records.append(record(u"Keihin KM"_s, u"KTM"_s, {u"IMMO OFF"_s}));
    return ImmoMenu::build({u"2026-12-01T06:30:00Z"_s, records}, brands);
}

// An empty string leaves its field untouched, as in a default VehicleSelection. "No brand" in a
// table thus compares equal to a brand that was never set, not to one set to empty text.
VehicleSelection chosen(std::optional<VehicleType> type, const QString &brand = {},
                        const QString &ecu = {}, const QString &model = {})
{
    VehicleSelection selection;
    selection.type = type;
    if (!brand.isEmpty())
        selection.brand = brand;
    if (!ecu.isEmpty())
        selection.ecu = ecu;
    if (!model.isEmpty())
        selection.model = model;
    return selection;
}

} // namespace

class ImmoSelectionTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row: the draft's selection, the menu loaded under it, then at most one choice.
    void rules_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<VehicleSelection>("draft");
        QTest::addColumn<QString>("action"); // load, type, brand, ecu
        QTest::addColumn<QString>("argument");
        QTest::addColumn<VehicleSelection>("expected");
        QTest::addColumn<int>("opened"); // -1 none, else CascadeLevel
        QTest::addColumn<bool>("stored");

        // The column holds a plain int, so -1 stands for "no list open"; rules() maps an empty
        // opened() to the same number.
        const int none = -1;
        const int brand = int(CascadeLevel::Brand);
        const int ecu = int(CascadeLevel::Ecu);
        const QString two = u"two tabs"_s;
        const auto bmw = chosen(kCar, u"BMW"_s, u"Siemens MSV70"_s);

        // The brand is still missing after this load, yet no list opens. In this table a list
        // opens only after a brand or type choice.
        QTest::newRow("new draft takes the first type")
            << two << VehicleSelection{} << u"load"_s << QString() << chosen(kCar) << none << true;
        // The menu confirms all three fields, so nothing changes and no store is signalled.
        QTest::newRow("seeded draft kept as it is")
            << two << bmw << u"load"_s << QString() << bmw << none << false;
        // The model X5 appears nowhere in the menu. It must neither be cleared nor cause a store.
        QTest::newRow("older model and engine left alone")
            << two << chosen(kCar, u"BMW"_s, u"Siemens MSV70"_s, u"X5"_s) << u"load"_s << QString()
            << chosen(kCar, u"BMW"_s, u"Siemens MSV70"_s, u"X5"_s) << none << false;
        QTest::newRow("ECU no longer listed is cleared, brand stays")
            << two << chosen(kCar, u"BMW"_s, u"Bosch EDC16"_s) << u"load"_s << QString()
            << chosen(kCar, u"BMW"_s) << none << true;
        // Marelli IAW is in the menu, but under Alfa Romeo. An ECU counts only within its brand,
        // so it goes when Lancia goes.
        QTest::newRow("brand no longer listed takes its ECU along")
            << two << chosen(kCar, u"Lancia"_s, u"Marelli IAW"_s) << u"load"_s << QString()
            << chosen(kCar) << none << true;
        // The type outranks the brand: KTM is listed, but as a bike brand, so Car stays and KTM is
        // dropped rather than the type being switched to Bike.
        QTest::newRow("brand of another type is not current")
            << two << chosen(kCar, u"KTM"_s, u"Keihin KM"_s) << u"load"_s << QString()
            << chosen(kCar) << none << true;
        // Brand names are compared exactly here, although the records also carry a normalised key.
        QTest::newRow("brand spelled differently is not current")
            << two << chosen(kCar, u"bmw"_s) << u"load"_s << QString() << chosen(kCar) << none
            << true;
        QTest::newRow("type the menu lacks falls back to the first")
            << u"car only"_s << chosen(kBike, u"KTM"_s, u"Keihin KM"_s) << u"load"_s << QString()
            << chosen(kCar) << none << true;
        // Alfa Romeo has one record, so there is nothing to ask: the ECU is filled in and no list
        // opens.
        QTest::newRow("single-ECU brand fills the ECU")
            << two << chosen(kCar) << u"brand"_s << u"Alfa Romeo"_s
            << chosen(kCar, u"Alfa Romeo"_s, u"Marelli IAW"_s) << none << true;
        QTest::newRow("several ECUs open the ECU list")
            << two << chosen(kCar) << u"brand"_s << u"BMW"_s << chosen(kCar, u"BMW"_s) << ecu
            << true;
        // Siemens MSV70 belongs to BMW and is dropped; the ECU in the expected selection is Alfa
        // Romeo's only one, filled in by the single-ECU rule.
        QTest::newRow("another brand drops the ECU")
            << two << bmw << u"brand"_s << u"Alfa Romeo"_s
            << chosen(kCar, u"Alfa Romeo"_s, u"Marelli IAW"_s) << none << true;
        QTest::newRow("clearing the brand clears both")
            << two << bmw << u"brand"_s << QString() << chosen(kCar) << none << true;
        QTest::newRow("ECU chosen closes the lists")
            << two << chosen(kCar, u"BMW"_s) << u"ecu"_s << u"Bosch EDC17C50"_s
            << chosen(kCar, u"BMW"_s, u"Bosch EDC17C50"_s) << none << true;
        // KTM is the only bike brand and has a single ECU, yet neither is filled in. The
        // single-ECU shortcut follows a brand choice, not a type change.
        QTest::newRow("type change empties brand and ECU and opens brands")
            << two << bmw << u"type"_s << u"bike"_s << chosen(kBike) << brand << true;
    }
    void rules()
    {
        QFETCH(QString, menu);
        QFETCH(VehicleSelection, draft);
        QFETCH(QString, action);
        QFETCH(QString, argument);
        QFETCH(VehicleSelection, expected);
        QFETCH(int, opened);
        QFETCH(bool, stored);

        ImmoSelection selection;
        selection.setSelection(draft);
        // The spy is attached after setSelection(), so it counts only what loading the menu and
        // the later choice store.
        QSignalSpy spy(&selection, &ImmoSelection::selectionStored);
        selection.setMenu(menuOf(menu));
        if (action != u"load"_s) {
            // Rows with a choice need a draft that the menu accepts unchanged, otherwise they
            // would test the load as well. Clearing the spy then makes "stored" speak of the
            // choice alone.
            QCOMPARE(selection.selection(), draft);
            spy.clear();
            // An empty argument means "clear this level" and reaches selectBrand() or selectEcu()
            // as nullopt.
            const std::optional<QString> value =
                argument.isEmpty() ? std::nullopt : std::optional(argument);
            // A type row needs a key that vehicleTypeFromKey() knows, since its result is
            // dereferenced at once.
            if (action == u"type"_s)
                selection.setType(*vehicleTypeFromKey(argument));
            else if (action == u"brand"_s)
                selection.selectBrand(value);
            else
                selection.selectEcu(value);
        }
        QCOMPARE(selection.selection(), expected);
        QCOMPARE(selection.opened().has_value() ? int(*selection.opened()) : -1, opened);
        // Only whether something was stored is compared, not how often.
        QCOMPARE(spy.count() > 0, stored);
        // What is stored is what is current.
        QCOMPARE(selection.type(), expected.type);
        QCOMPARE(selection.brand(), expected.brand);
        QCOMPARE(selection.ecu(), expected.ecu);
    }

    void derivesListsAndCounts()
    {
        ImmoSelection selection;
        selection.setMenu(menuOf(u"two tabs"_s));
        QCOMPARE(selection.types(), (QList<VehicleType>{kCar, kBike}));
        // Counts are brands per type, not ECUs: the cars have three records but two brands, hence
        // 2, and KTM alone gives 1.
        QCOMPARE(selection.counts(), (QList<qsizetype>{2, 1}));
        // Nothing was chosen, but loading the menu made Car the current type, so only the car
        // brands are listed.
        QCOMPARE(selection.brands(), (QStringList{u"Alfa Romeo"_s, u"BMW"_s}));
        const QList<ListOption> brands = selection.brandOptions();
        QCOMPARE(brands.size(), 2);
        QCOMPARE(brands.at(0).hint, u"1 ECU"_s);
        QCOMPARE(brands.at(1).hint, u"2 ECU"_s);
        // No brand: no ECU list.
        QVERIFY(selection.ecuOptions().isEmpty());

        selection.selectBrand(u"BMW"_s);
        QCOMPARE(selection.ecus(), (QStringList{u"Bosch EDC17C50"_s, u"Siemens MSV70"_s}));
        const QList<ListOption> ecus = selection.ecuOptions();
        QCOMPARE(ecus.size(), 2);
        // The hint of an ECU option carries the functions of its record; EWS DELETE is only on the
        // Bosch one.
        QVERIFY(ecus.at(0).hint.contains(u"EWS DELETE"_s));

        ImmoSelection single;
        single.setMenu(menuOf(u"car only"_s));
        QCOMPARE(single.types(), QList<VehicleType>{kCar});
        // Leaving out the bike record removes the Bike entry altogether rather than leaving it
        // with a count of 0.
        QCOMPARE(single.counts(), QList<qsizetype>{2});
    }

    void waitsForTheMenu()
    {
        ImmoSelection selection;
        // This draft would be valid in the two-tab menu, so a change to it here could only come
        // from judging it too early.
        const VehicleSelection draft = chosen(kCar, u"BMW"_s, u"Siemens MSV70"_s);
        selection.setSelection(draft);
        QSignalSpy spy(&selection, &ImmoSelection::selectionStored);
        // Nothing is judged, let alone cleared, before the menu is known.
        selection.setMenu(std::nullopt);
        // A choice made without a menu is ignored: the draft keeps BMW and nothing is stored.
        selection.selectBrand(u"Alfa Romeo"_s);
        QCOMPARE(selection.selection(), draft);
        QCOMPARE(spy.count(), 0);
        // selection() still returns the draft with Car, while type() is empty: it reports a type
        // only once a menu confirms it.
        QVERIFY(!selection.type());

        // A menu without any ECU has no type to fall back to and stores nothing.
        selection.setMenu(ImmoMenu::build({u"2026-12-01T06:30:00Z"_s, {}}, {}));
        QVERIFY(selection.types().isEmpty());
        QCOMPARE(selection.selection(), draft);
        QCOMPARE(spy.count(), 0);
    }
};

QTEST_GUILESS_MAIN(ImmoSelectionTest)
#include "tst_immoselection.moc"
