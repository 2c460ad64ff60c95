/*
 * Checks the vehicle and immobilizer JSON data three ways: fixtures that each break known rules,
 * the shipped files, and a tree built from indented source text. Fixture and shipped checks go
 * through the same checker, whose violations are either reduced to a set of rule names or printed
 * as the failure message. The shipped files are read once before the tests run and shared as raw
 * bytes, which each test parses for itself. The source tests follow text through parsing, sorting
 * and derivation of the immobilizer brands, then write the result as JSON and hand it back to the
 * checker.
 */
#include "resources/datagen/namecollator.h"
#include "resources/datagen/vehicledatachecker.h"
#include "resources/datagen/vehiclefilereader.h"
#include "resources/datagen/vehiclesource.h"
#include "resources/resourcepaths.h"

#include <QtCore/QFile>
#include <QtCore/QSet>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using namespace orv::datagen;

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so callers verify that
// the result is not empty before using it.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Collecting into a set drops repeats and order, so a fixture may break one rule in several places
// and still match a single expected name.
QSet<QString> ruleNames(const DataViolations &violations)
{
    QSet<QString> names;
    for (const DataViolation &violation : violations)
        names.insert(ruleName(violation.rule));
    return names;
}

// Gives one violation per line for the failure messages; no violations give an empty string.
QString describe(const DataViolations &violations)
{
    QStringList lines;
    for (const DataViolation &violation : violations)
        lines.append(violation.toString());
    return lines.join(u'\n');
}

// The result points into data, so it is valid only as long as that object lives and its lists stay
// unchanged. Names are compared exactly, letter case included, and a missing brand gives null. The
// type key must be one that typeIndex knows, because its result is used as an index without a
// check.
const Brand *findBrand(const VehicleData &data, const QString &type, const QString &name)
{
    for (const Brand &brand : data.types[typeIndex(type)]) {
        if (brand.name == name)
            return &brand;
    }
    return nullptr;
}

} // namespace

class VehicleDataTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        orv::resources::initialise();
        m_vehicles = readAll(QString::fromLatin1(orv::resources::kVehicleFile));
        m_immo = readAll(QString::fromLatin1(orv::resources::kImmoBrandFile));
        // A failure here, in initTestCase, makes Qt Test skip the test functions, so none of them
        // runs against empty data.
        QVERIFY(!m_vehicles.isEmpty());
        QVERIFY(!m_immo.isEmpty());
    }

    // Each fixture breaks one rule of the files; the valid pair breaks none. A vehicle fixture
    // without an immobilizer fixture is checked alone, so that the faults it causes in the
    // derived brand list do not hide which rule it breaks.
    void fixtures_data()
    {
        // The first two columns hold fixture base names; fixtures() adds the data folder and the
        // .json ending.
        QTest::addColumn<QString>("vehicles");
        QTest::addColumn<QString>("immo");
        QTest::addColumn<QStringList>("rules");

        // Values must be streamed in the order the columns were added, which this helper keeps in
        // one place for the whole table.
        const auto row = [](const char *name, const char *vehicles, const char *immo,
                            const QStringList &rules) {
            QTest::newRow(name) << QString::fromLatin1(vehicles) << QString::fromLatin1(immo)
                                << rules;
        };
        row("valid pair", "vehicles-valid", "immo-valid", {});
        row("empty engine name", "vehicles-empty-name", "", {u"empty-name"_s});
        row("brand with a trailing blank", "vehicles-padded-name", "", {u"padded-name"_s});
        row("brands differing in case", "vehicles-case-twins", "", {u"duplicate-name"_s});
        row("brands differing in accents", "vehicles-accent-twins", "", {u"duplicate-name"_s});
        row("ECU names differing in case", "vehicles-ecu-twins", "", {u"duplicate-name"_s});
        row("brands out of order", "vehicles-unsorted-brands", "", {u"unsorted"_s});
        row("engines ordered as text", "vehicles-digits-as-text", "", {u"unsorted"_s});
        row("engine without ECU", "vehicles-engine-without-ecu", "", {u"empty-list"_s});
        row("brand without model", "vehicles-brand-without-model", "", {u"empty-list"_s});
        row("index past the ECU list", "vehicles-bad-index", "", {u"bad-ecu-index"_s});
        row("descending indexes", "vehicles-unsorted-indexes", "", {u"unsorted-ecu-indexes"_s});
        row("ECU fitted nowhere", "vehicles-unused-ecu", "", {u"unused-ecu"_s});
        row("brand entry not a pair", "vehicles-not-a-pair", "", {u"format"_s});
        row("type missing", "vehicles-missing-type", "", {u"format"_s});
        row("immobilizer brand missing", "vehicles-valid", "immo-missing-brand",
            {u"immo-brands"_s});
        // Sets are compared for equality, so a fixture that breaks several rules at once has to
        // list them all, here three.
        row("letter-case spellings merged", "vehicles-valid", "immo-merged-spellings",
            {u"immo-brands"_s, u"immo-types"_s, u"immo-ecu-indexes"_s});
        row("types not in type order", "vehicles-valid", "immo-type-order", {u"immo-types"_s});
        row("ECUs not the union", "vehicles-valid", "immo-ecu-union", {u"immo-ecu-indexes"_s});
        row("ECU list differs", "vehicles-valid", "immo-ecus-differ", {u"immo-ecus"_s});
        row("immobilizer brands out of order", "vehicles-valid", "immo-unsorted", {u"unsorted"_s});
    }

    void fixtures()
    {
        QFETCH(QString, vehicles);
        QFETCH(QString, immo);
        QFETCH(QStringList, rules);

        // A fixture that is not found yields an empty path, which readAll turns into an empty
        // array, so a mistyped name fails on the next line instead of passing as data.
        const QByteArray vehicleJson = readAll(QFINDTESTDATA(u"data/%1.json"_s.arg(vehicles)));
        QVERIFY(!vehicleJson.isEmpty());
        DataViolations violations;
        if (immo.isEmpty()) {
            violations = checkVehicleFile(vehicleJson);
        } else {
            const QByteArray immoJson = readAll(QFINDTESTDATA(u"data/%1.json"_s.arg(immo)));
            QVERIFY(!immoJson.isEmpty());
            violations = checkDataFiles(vehicleJson, immoJson);
        }
        // Equality works both ways: an expected rule that was not reported fails, and so does an
        // extra one. For the valid pair the expected set is empty, so a single violation fails it.
        QVERIFY2(ruleNames(violations) == QSet<QString>(rules.begin(), rules.end()),
                 qPrintable(describe(violations)));
    }

    void shippedFilesKeepEveryRule()
    {
        const DataViolations violations = checkDataFiles(m_vehicles, m_immo);
        QVERIFY2(violations.isEmpty(), qPrintable(describe(violations)));
    }

    // Rows the selection screens are known to depend on.
    void shippedRows_data()
    {
        // With soleChoice set, the brand must have exactly one model and that model exactly one
        // engine, so no choice is left below the brand.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("brand");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QStringList>("ecus");
        QTest::addColumn<bool>("soleChoice");

        QTest::newRow("bike with one ECU") << u"bike"_s << u"KTM"_s << u"390 Duke"_s << u"Petrol"_s
                                           << QStringList{u"Bosch MSE2"_s} << false;
        QTest::newRow("bike with two ECUs")
            << u"bike"_s << u"BMW"_s << u"K Series"_s << u"1.6L"_s
            << QStringList{u"Bosch BMS-xx"_s, u"Bosch ME17.2"_s} << false;
        QTest::newRow("truck brand with a single path")
            << u"truck"_s << u"Avia"_s << u"Dx"_s << u"4.5L ISB"_s
            << QStringList{u"Motorola / Cummins CM2150E"_s} << true;
    }

    void shippedRows()
    {
        QFETCH(QString, type);
        QFETCH(QString, brand);
        QFETCH(QString, model);
        QFETCH(QString, engine);
        QFETCH(QStringList, ecus);
        QFETCH(bool, soleChoice);

        // Only the parsed tree matters here; whether the shipped files keep the rules is tested in
        // shippedFilesKeepEveryRule.
        DataViolations violations;
        const auto data = readVehicleFile(m_vehicles, violations);
        QVERIFY(data);
        const Brand *found = findBrand(*data, type, brand);
        QVERIFY(found);
        if (soleChoice)
            QCOMPARE(found->models.size(), 1);
        for (const Model &m : found->models) {
            if (m.name != model)
                continue;
            if (soleChoice)
                QCOMPARE(m.engines.size(), 1);
            for (const Engine &e : m.engines) {
                if (e.name != engine)
                    continue;
                // Engines store indexes into the ECU list shared by the whole file, so they are
                // turned back into names first. The comparison is ordered: the BMW row needs Bosch
                // BMS-xx before Bosch ME17.2.
                QStringList names;
                for (const int index : e.ecus)
                    names.append(data->ecus[index]);
                QCOMPARE(names, ecus);
                // Leaving at the first match keeps the failure at the end for rows whose model or
                // engine was never found.
                return;
            }
        }
        QFAIL("the row is missing");
    }

    // Spellings that differ only in letter case stay separate brands of the immobilizer file.
    void shippedImmoSpellings_data()
    {
        QTest::addColumn<QString>("brand");
        QTest::addColumn<QStringList>("types");

        // Types are expected in the order the file stores them, so a reordered list fails even
        // with the same members.
        QTest::newRow("Volvo") << u"Volvo"_s
                               << QStringList{u"car"_s, u"truck"_s, u"bus"_s, u"construction"_s};
        QTest::newRow("VOLVO") << u"VOLVO"_s << QStringList{u"bike"_s};
        QTest::newRow("Tata") << u"Tata"_s << QStringList{u"car"_s};
        QTest::newRow("TATA") << u"TATA"_s << QStringList{u"truck"_s, u"bus"_s};
        // A name with letters outside Latin-1 has to come through the JSON reading unchanged.
        QTest::newRow("Cyrillic") << u"KAMAZ (КАМАЗ)"_s << QStringList{u"truck"_s};
    }

    void shippedImmoSpellings()
    {
        QFETCH(QString, brand);
        QFETCH(QStringList, types);

        DataViolations violations;
        const auto immo = readImmoBrandFile(m_immo, violations);
        QVERIFY(immo);
        // The exact comparison is what keeps Volvo and VOLVO apart; ignoring case would let either
        // row match the other's entry.
        for (const ImmoBrand &entry : immo->brands) {
            if (entry.name != brand)
                continue;
            QStringList keys;
            // Types are stored as indexes into kTypeKeys, so each is mapped back to its key, for
            // example 0 to car and 1 to bike.
            for (const int type : entry.types)
                keys.append(QString::fromUtf16(kTypeKeys[type]));
            QCOMPARE(keys, types);
            return;
        }
        QFAIL("the brand is missing");
    }

    // Source lists come in any order; the built tree is sorted, its ECUs numbered in collation
    // order, and the immobilizer brands derived from it keep each spelling apart.
    void sourceBuildsSortedTree()
    {
        VehicleSource source;
        source.setGenerated(u"2026-01-31"_s);
        // Brands start at the margin, models are indented by two blanks and engines by four; an
        // equals sign precedes the ECUs and a bar separates them. Brands, models, engines and ECUs
        // are all given out of order here, so that the sorting is really tested.
        source.addTypeText(typeIndex(u"car"),
                           u"Volvo\n"
                           "  XC90 (2002)\n"
                           "    D5 2.4 185hp = Bosch EDC16C31\n"
                           "Alfa Romeo\n"
                           "  156\n"
                           "    2.4 JTD 20V 175hp = Bosch EDC16C8 | Bosch EDC15C7\n"
                           "  147\n"
                           "    1.9 JTDM 150hp = Bosch EDC16C39\n"
                           "    1.9 JTD 115hp = Bosch EDC15C7\n"_s,
                           u"car.txt"_s);
        // The upper-case spelling under another type must become its own immobilizer brand, while
        // the Volvo trucks added next must join the Volvo cars.
        source.addTypeText(typeIndex(u"bike"),
                           u"VOLVO\n  Penta D6\n    5.5L 330hp = Bosch EDC7C3\n"_s, u"bike.txt"_s);
        source.addTypeText(typeIndex(u"truck"), u"Volvo\n  FH\n    D13A 440hp = Volvo EMS2\n"_s,
                           u"truck.txt"_s);
        QVERIFY2(source.errors().isEmpty(), qPrintable(source.errors().join(u'\n')));

        const NameCollator collator;
        const VehicleData data = source.build(collator);
        // Digits are ordered by their numeric value: EDC7C3 comes before EDC15C7 because 7 is less
        // than 15, whereas plain text order would reverse them. Positions in this list are the
        // indexes 0 to 5 used in the checks below.
        QCOMPARE(data.ecus,
                 (QStringList{u"Bosch EDC7C3"_s, u"Bosch EDC15C7"_s, u"Bosch EDC16C8"_s,
                              u"Bosch EDC16C31"_s, u"Bosch EDC16C39"_s, u"Volvo EMS2"_s}));
        const QList<Brand> &cars = data.types[typeIndex(u"car")];
        QCOMPARE(cars[0].name, u"Alfa Romeo"_s);
        QCOMPARE(cars[0].models[0].name, u"147"_s);
        QCOMPARE(cars[0].models[0].engines[0].name, u"1.9 JTD 115hp"_s);
        // Model 1 is the 156, whose source line names EDC16C8 and then EDC15C7, indexes 2 and 1;
        // the built engine holds them in ascending order.
        QCOMPARE(cars[0].models[1].engines[0].ecus, (QList<int>{1, 2}));

        const QList<ImmoBrand> immo = deriveImmoBrands(data, collator);
        QCOMPARE(immo.size(), 3);
        // The indexes are the union over all engines of the brand: 1 and 2 from the 156, 4 and
        // again 1 from the 147, which gives 1, 2, 4.
        QCOMPARE(immo[0], (ImmoBrand{u"Alfa Romeo"_s, {0}, {1, 2, 4}}));
        QCOMPARE(immo[1], (ImmoBrand{u"VOLVO"_s, {1}, {0}}));
        // Types 0 and 2 are car and truck; index 3 comes from the XC90 and 5 from the FH.
        QCOMPARE(immo[2], (ImmoBrand{u"Volvo"_s, {0, 2}, {3, 5}}));

        // Writing the tree out as JSON and checking it ties the builder, the derivation and the
        // writers to the rules the shipped files must keep.
        const DataViolations violations =
            checkDataFiles(vehicleFileJson(data), immoBrandFileJson(data, immo));
        QVERIFY2(violations.isEmpty(), qPrintable(describe(violations)));
    }

    void sourceSyntaxFaults_data()
    {
        // Lines are counted from 1.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("line");

        QTest::newRow("tab indent") << u"Audi\n\tA4 (B8)\n"_s << 2;
        QTest::newRow("indent of three") << u"Audi\n   A4 (B8)\n"_s << 2;
        QTest::newRow("model before brand") << u"# cars\n  A4 (B8)\n"_s << 2;
        QTest::newRow("engine without ECUs")
            << u"Audi\n  A4 (B8)\n    2.0 TDI 143hp Bosch EDC17CP14\n"_s << 3;
        QTest::newRow("engine indented as a model")
            << u"Audi\n  A4 (B8)\n  2.0 TDI 143hp = Bosch EDC17CP14\n"_s << 3;
        QTest::newRow("empty ECU")
            << u"Audi\n  A4 (B8)\n    2.0 TDI 143hp = Bosch EDC17CP14 |\n"_s << 3;
        QTest::newRow("ECU listed twice")
            << u"Audi\n  A4 (B8)\n    2.0 TDI 143hp = Bosch EDC17CP14 | Bosch EDC17CP14\n"_s << 3;
        // The engine below the faulty model must not raise a second error, since exactly one is
        // expected.
        QTest::newRow("two blanks in a name")
            << u"Audi\n  A4  (B8)\n    2.0 TDI 143hp = Bosch EDC17CP14\n"_s << 2;
    }

    void sourceSyntaxFaults()
    {
        QFETCH(QString, text);
        QFETCH(int, line);

        VehicleSource source;
        source.addTypeText(typeIndex(u"car"), text, u"car.txt"_s);
        // Exactly one error also means that a brand left without models, as in the tab row, is not
        // reported at this stage.
        QCOMPARE(source.errors().size(), 1);
        QVERIFY2(source.errors().first().startsWith(u"car.txt:%1: "_s.arg(line)),
                 qPrintable(source.errors().first()));
    }

private:
    // Both arrays are filled in initTestCase and only read afterwards, so the tests do not depend
    // on their order.
    QByteArray m_vehicles;
    QByteArray m_immo;
};

// No widgets are used, so a core application without a GUI is enough. The moc include below is
// needed because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(VehicleDataTest)
#include "tst_vehicledata.moc"
