/*
 * Checks how the vehicle data file is read and how a vehicle type, brand, model and engine lead to
 * a list of ECU names. Some tests parse the shipped file and compare it with Qt's own JSON reader
 * or with known rows. Others use a small in-memory fixture, whose expected lists can be worked out
 * by hand, and malformed texts that the parser must refuse. The rest cover the mapping between
 * vehicle types and server categories, and the loader, which reads again after a failure and
 * answers from memory after a success.
 */
#include "requests/vehicles/vehicledataloader.h"
#include "requests/vehicles/vehiclefile.h"
#include "requests/vehicles/vehicletype.h"
#include "resources/resourcepaths.h"
#include "tests/requests/jsontext.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using namespace orv;

namespace {

// A brand under two types with different models, an accented brand, an engine whose ECU
// indexes are not in name order, and empty types.
const QByteArray kFixture =
    jsonText("{'v': 1, 'generated': '2026-01-02', 'comment': {'ignored': [1, 2.5e3, true, null]},"
             " 'ecus': ['E0', 'E1', 'E2', 'Bosch EDC17C46'],"
             " 'types': {"
             "   'car': [['Ford', [['Focus', [['1.6L', [0]], ['2.0L', [0, 2]]]]]],"
             "           ['\\u0160koda', [['Octavia', [['2.0 TDI', [3, 1]]]]]]],"
             "   'bike': [],"
             "   'truck': [['Ford', [['Cargo', [['7.3L', [2]]]]]]],"
             "   'bus': [], 'agriculture': [], 'construction': [],"
             "   'boat': [['Ignored', []]]}}");

// Parses kFixture afresh for each caller. A failure ends the run through qFatal because QVERIFY
// returns without a value and so cannot be used in a function that returns one, and dereferencing
// an empty result is undefined.
VehicleFile fixture()
{
    const auto file = VehicleFile::parse(kFixture);
    if (!file)
        qFatal("the fixture does not parse");
    return *file;
}

// A file that cannot be opened gives an empty array, which the parser refuses, so the failure
// shows up at the caller's check of the parse result.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole content, as the loader test writes broken text and then the fixture to one
// path. Comparing the count catches a short write as well as the -1 of an error. The file is
// closed when it goes out of scope, before the caller reads the path.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(bytes) == bytes.size();
}

// Brands, models and engines are all stored as [name, children] pairs, so one helper serves the
// three levels. It keeps the stored order and takes element 0 of each pair.
QStringList namesOf(const QJsonArray &pairs)
{
    QStringList names;
    for (const QJsonValue &pair : pairs)
        names.append(pair.toArray().at(0).toString());
    return names;
}

} // namespace

class VehicleLookupsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this once before the first test function, so the resources are initialised
    // before a test opens the shipped file.
    void initTestCase() { resources::initialise(); }

    // The shipped file read by our parser gives the same tree, walked through the lookups, as a
    // generic JSON reader gives: every list in stored order, every ECU list in index order.
    void shippedFileMatchesGenericReader()
    {
        // Both readers get the same bytes, so a difference can only come from the parser or the
        // lookups.
        const QByteArray json = readAll(QString::fromLatin1(resources::kVehicleFile));
        const auto file = VehicleFile::parse(json);
        QVERIFY(file);
        const QJsonObject root = QJsonDocument::fromJson(json).object();
        QCOMPARE(file->generated(), root.value("generated"_L1).toString());
        // Engines refer to ECUs by their index in this list, so it is also used below to turn
        // indexes into names.
        QStringList ecuNames;
        for (const QJsonValue &name : root.value("ecus"_L1).toArray())
            ecuNames.append(name.toString());
        QCOMPARE(file->ecuNames(), ecuNames);

        qsizetype engines = 0;
        // Goes through the types the program knows, not the members found in the file. A type
        // missing from the file becomes an empty array here and must give an empty brand list.
        for (const VehicleType type : allVehicleTypes()) {
            const QJsonArray brands =
                root.value("types"_L1).toObject().value(vehicleTypeKey(type)).toArray();
            QCOMPARE(file->brands(type), namesOf(brands));
            for (const QJsonValue &brand : brands) {
                const QString brandName = brand[0].toString();
                const QJsonArray models = brand[1].toArray();
                // The lookup goes by name, so this also fails if two names at one level match each
                // other and the lookup returns the children of the wrong one.
                QCOMPARE(file->models(type, brandName), namesOf(models));
                for (const QJsonValue &model : models) {
                    const QJsonArray engineList = model[1].toArray();
                    QCOMPARE(file->engines(type, brandName, model[0].toString()),
                             namesOf(engineList));
                    for (const QJsonValue &engine : engineList) {
                        QStringList ecus;
                        // Names are collected in the order the indexes are stored, without
                        // sorting. at() needs an index inside the list, which holds because the
                        // parser refuses a file with an index out of range.
                        for (const QJsonValue &index : engine[1].toArray())
                            ecus.append(ecuNames.at(index.toInt()));
                        QCOMPARE(
                            file->ecus(type, brandName, model[0].toString(), engine[0].toString()),
                            ecus);
                        ++engines;
                    }
                }
            }
        }
        // Without this the test would pass on a file with no brands, since the loops would compare
        // nothing but empty lists.
        QVERIFY(engines > 100);
    }

    // Rows of the shipped data that the screens rely on, looked up as a user may write them.
    void shippedEcus_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<QStringList>("ecus");
        QTest::newRow("single ECU")
            << u"bike"_s << QStringList{u"KTM"_s, u"390 Duke"_s, u"Petrol"_s}
            << QStringList{u"Bosch MSE2"_s};
        // This row changes the case of the brand and the next one that of the model and engine.
        // Both expect the same two ECUs, so case is ignored at all three levels.
        QTest::newRow("BMW in lower case")
            << u"bike"_s << QStringList{u"bmw"_s, u"K Series"_s, u"1.6L"_s}
            << QStringList{u"Bosch BMS-xx"_s, u"Bosch ME17.2"_s};
        QTest::newRow("model in another case")
            << u"bike"_s << QStringList{u"BMW"_s, u"k series"_s, u"1.6l"_s}
            << QStringList{u"Bosch BMS-xx"_s, u"Bosch ME17.2"_s};
        QTest::newRow("one-step truck")
            << u"truck"_s << QStringList{u"Avia"_s, u"Dx"_s, u"4.5L ISB"_s}
            << QStringList{u"Motorola / Cummins CM2150E"_s};
        // The same path gives an ECU under bike in the first row. Under car it must give nothing,
        // so a lookup may not fall through to another type.
        QTest::newRow("bike brand under car")
            << u"car"_s << QStringList{u"KTM"_s, u"390 Duke"_s, u"Petrol"_s} << QStringList{};
    }
    void shippedEcus()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, path);
        QFETCH(QStringList, ecus);
        const auto file = vehicleFile();
        // Each row must hold a known type key and exactly brand, model and engine, as neither the
        // dereference nor the indexing is checked here.
        QCOMPARE(file->ecus(*vehicleTypeFromKey(type), path[0], path[1], path[2]), ecus);
    }

    // Models belong to a type and a brand together. The two emptiness checks are needed because
    // the lists would also differ if one of them were simply empty.
    void shippedBrandUnderTwoTypes()
    {
        const auto file = vehicleFile();
        const QStringList carModels = file->models(VehicleType::Car, u"Ford"_s);
        const QStringList truckModels = file->models(VehicleType::Truck, u"Ford"_s);
        QVERIFY(!carModels.isEmpty());
        QVERIFY(!truckModels.isEmpty());
        QVERIFY(carModels != truckModels);
        QCOMPARE(file->models(VehicleType::Bike, u"bmw"_s),
                 file->models(VehicleType::Bike, u"BMW"_s));
        // Rules out that the comparison above passed because both spellings were unknown and gave
        // two empty lists.
        QVERIFY(!file->models(VehicleType::Bike, u"bmw"_s).isEmpty());
    }

    // The length of the path selects the lookup: no entry asks for brands, one for models, two for
    // engines and three for ECUs.
    void fixtureLookups_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<QStringList>("expected");
        // The typed parameters let a row pass {} or a braced list, which operator<< cannot take,
        // and give each value exactly the type of its column.
        const auto row = [](const char *name, const QString &type, const QStringList &path,
                            const QStringList &expected) {
            QTest::newRow(name) << type << path << expected;
        };
        row("brands in stored order", u"car"_s, {}, {u"Ford"_s, u"\u0160koda"_s});
        row("empty type", u"bus"_s, {}, {});
        row("models of the car Ford", u"car"_s, {u"Ford"_s}, {u"Focus"_s});
        row("models of the truck Ford", u"truck"_s, {u"Ford"_s}, {u"Cargo"_s});
        row("brand in capitals", u"car"_s, {u"FORD"_s}, {u"Focus"_s});
        // The fixture stores the name with a caron on a capital S, so both the accent and the case
        // have to be folded for this match.
        row("brand without its accent", u"car"_s, {u"skoda"_s}, {u"Octavia"_s});
        // Fordson starts with Ford, so a stored name that is only a prefix of the search text must
        // not match.
        row("unknown brand", u"car"_s, {u"Fordson"_s}, {});
        row("brand of another type", u"truck"_s, {u"Skoda"_s}, {});
        row("engines", u"car"_s, {u"ford"_s, u"FOCUS"_s}, {u"1.6L"_s, u"2.0L"_s});
        row("unknown model", u"car"_s, {u"Ford"_s, u"Fiesta"_s}, {});
        // The engine stores the indexes [3, 1]: entry 3 is Bosch EDC17C46 and entry 1 is E1.
        // Sorting by index or by name would swap or could hide this order.
        row("ECUs in index order", u"car"_s, {u"Skoda"_s, u"Octavia"_s, u"2.0 TDI"_s},
            {u"Bosch EDC17C46"_s, u"E1"_s});
        row("unknown engine", u"car"_s, {u"Ford"_s, u"Focus"_s, u"1.8L"_s}, {});
    }
    void fixtureLookups()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, path);
        QFETCH(QStringList, expected);
        const VehicleFile file = fixture();
        const VehicleType t = *vehicleTypeFromKey(type);
        QStringList actual;
        // Only the lookup under test runs, so a wrong result at one level is not mixed with
        // another. The default branch expects three entries.
        switch (path.size()) {
        case 0:
            actual = file.brands(t);
            break;
        case 1:
            actual = file.models(t, path[0]);
            break;
        case 2:
            actual = file.engines(t, path[0], path[1]);
            break;
        default:
            actual = file.ecus(t, path[0], path[1], path[2]);
            break;
        }
        QCOMPARE(actual, expected);
    }

    void typesKeepTheGivenOrder()
    {
        const VehicleFile file = fixture();
        // Types without brands are left out: bike, bus, agriculture and construction are empty in
        // the fixture, and boat is a key the parser passes over.
        QCOMPARE(file.types(), (QList<VehicleType>{VehicleType::Car, VehicleType::Truck}));
        // The argument gives both the candidates and their order. Bike drops out for want of
        // brands, and Truck stays ahead of Car although the default order is the reverse.
        QCOMPARE(file.types({VehicleType::Truck, VehicleType::Bike, VehicleType::Car}),
                 (QList<VehicleType>{VehicleType::Truck, VehicleType::Car}));
        QCOMPARE(file.types(heavyVehicleTypes()), QList<VehicleType>{VehicleType::Truck});
        // One count per brand in brand order: Ford has only Focus, and the second brand only
        // Octavia.
        QCOMPARE(file.modelCounts(VehicleType::Car), (QList<qsizetype>{1, 1}));
        QCOMPARE(file.brandCount(VehicleType::Bus), qsizetype(0));
    }

    void rejectsMalformedFiles_data()
    {
        QTest::addColumn<QByteArray>("json");
        const auto row = [](const char *name, const QByteArray &json) {
            QTest::newRow(name) << json;
        };
        row("not JSON", "vehicles");
        row("empty", "");
        row("array at the top", "[]");
        row("no types", jsonText("{'ecus': []}"));
        row("no ECU list", jsonText("{'types': {}}"));
        // Builds a file that is well formed except for the index under test. Its ECU list has one
        // entry, so 0 is the only valid index and 1 is already past the end.
        const auto withIndex = [](const char *index) {
            return jsonText("{'ecus': ['E0'], 'types': {'car': [['B', [['M', [['E', [") + index
                   + "]]]]]]]}}";
        };
        row("index past the ECU list", withIndex("1"));
        row("negative index", withIndex("-1"));
        row("fractional index", withIndex("0.5"));
        // An entry must have exactly two elements. This row has three, and the next two have one
        // and none.
        row("brand of three elements", jsonText("{'ecus': [], 'types': {'car': [['B', [], 1]]}}"));
        row("brand of one element", jsonText("{'ecus': [], 'types': {'car': [['B']]}}"));
        row("empty pair", jsonText("{'ecus': [], 'types': {'car': [[]]}}"));
        row("name not a string", jsonText("{'ecus': [], 'types': {'car': [[7, []]]}}"));
        row("trailing comma", jsonText("{'ecus': ['E0',], 'types': {}}"));
        row("text after the object", jsonText("{'ecus': [], 'types': {}} x"));
        row("unterminated string", jsonText("{'ecus': ['E0"));
        row("bad escape", jsonText("{'ecus': ['E\\q'], 'types': {}}"));
        // Written with real double quotes and a real line feed byte, which JSON allows in a string
        // only as an escape.
        row("raw line break in a string", "{\"ecus\": [\"E\n0\"], \"types\": {}}");
        row("invalid UTF-8", "{\"ecus\": [\"E\xff\"], \"types\": {}}");
        // Nothing looks up the member v, yet its value must still be valid JSON, so skipping a
        // member does not skip its syntax check. The next row does the same for a number.
        row("bad literal in a skipped member", jsonText("{'v': tru, 'ecus': [], 'types': {}}"));
        row("leading zero in a skipped number", jsonText("{'v': 01, 'ecus': [], 'types': {}}"));
    }
    void rejectsMalformedFiles()
    {
        QFETCH(QByteArray, json);
        QVERIFY(!VehicleFile::parse(json));
    }

    // Here the types come before the ECU list, the reverse of kFixture. Index 0 is therefore met
    // before the list it points into, and the parser must accept both orders.
    void readsEscapesAndMissingTypes()
    {
        const auto file = VehicleFile::parse(
            jsonText("{'types': {'bike': [['GAZ (\\u0413\\u0410\\u0417)',"
                     "                     [['A\\'B\\\\C\\/', [['x', [0]]]]]]]},"
                     " 'ecus': ['Bosch \\ud83d\\ude97'], 'generated': '2026-12-15'}"));
        QVERIFY(file);
        QCOMPARE(file->brands(VehicleType::Bike), QStringList{u"GAZ (ГАЗ)"_s});
        // The stored escapes decode to a double quote, a backslash and a slash. The brand is given
        // in lower case, so case folding also covers Cyrillic letters.
        QCOMPARE(file->models(VehicleType::Bike, u"gaz (газ)"_s), QStringList{u"A\"B\\C/"_s});
        // The two escapes are a surrogate pair for one character: 0x10000 + 0x3D * 0x400 + 0x297 =
        // 0x1F697.
        QCOMPARE(file->ecus(VehicleType::Bike, u"GAZ (ГАЗ)"_s, u"A\"B\\C/"_s, u"x"_s),
                 QStringList{u"Bosch \U0001F697"_s});
        // A type that the file does not mention is an empty type, not a parse error.
        QCOMPARE(file->brands(VehicleType::Car), QStringList{});
    }

    void categories_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("serverCategories");
        QTest::addColumn<QString>("category");
        const QStringList defaults{u"Auto"_s, u"Camion"_s, u"Agricoltura"_s};
        QTest::newRow("car") << u"car"_s << defaults << u"Auto"_s;
        QTest::newRow("bus falls back to trucks") << u"bus"_s << defaults << u"Camion"_s;
        QTest::newRow("construction falls back")
            << u"construction"_s << defaults << u"Agricoltura"_s;
        QTest::newRow("bike falls back to cars") << u"bike"_s << defaults << u"Auto"_s;
        // Both Moto and Moto e nautica are listed and the second wins, so the type's own order of
        // preference decides, not the order of the server's list.
        QTest::newRow("bike prefers its own")
            << u"bike"_s << QStringList{u"Auto"_s, u"Moto"_s, u"Moto e nautica"_s}
            << u"Moto e nautica"_s;
        // Nothing in the list suits a truck, so the first entry is taken, although Auto is listed
        // too.
        QTest::newRow("no candidate listed")
            << u"truck"_s << QStringList{u"Navi"_s, u"Auto"_s} << u"Navi"_s;
        // With no list at all the answer is Auto for each type tried, even for agriculture, which
        // has a category of its own when the server lists it.
        QTest::newRow("empty list, car") << u"car"_s << QStringList{} << u"Auto"_s;
        QTest::newRow("empty list, agriculture") << u"agriculture"_s << QStringList{} << u"Auto"_s;
    }
    void categories()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, serverCategories);
        QFETCH(QString, category);
        QCOMPARE(categoryOfType(*vehicleTypeFromKey(type), serverCategories), category);
    }

    void typeOfCategory_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("type");
        QTest::newRow("Moto") << u"Moto"_s << u"bike"_s;
        QTest::newRow("Camion") << u"Camion"_s << u"truck"_s;
        // A bike can also end up in Auto, as the rows of categories_data() show, but the way back
        // must give the car.
        QTest::newRow("Auto is the car's own") << u"Auto"_s << u"car"_s;
        QTest::newRow("Agricoltura") << u"Agricoltura"_s << u"agriculture"_s;
        QTest::newRow("Movimento terra") << u"Movimento terra"_s << u"construction"_s;
        QTest::newRow("unknown") << u"Navi"_s << QString();
        // Categories are matched exactly, unlike brand, model and engine names.
        QTest::newRow("other letter case") << u"camion"_s << QString();
    }
    void typeOfCategory()
    {
        QFETCH(QString, category);
        QFETCH(QString, type);
        // The qualified name is needed: inside the class the plain name finds this test slot,
        // which takes no argument.
        const std::optional<VehicleType> found = orv::typeOfCategory(category);
        QCOMPARE(found ? vehicleTypeKey(*found) : QString(), type);
    }

    // A failed read is not kept, so the next request reads again; a good one is kept for good.
    void loaderForgetsFailuresAndKeepsSuccess()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"vehicles.json"_s);
        // Nothing has been written yet, so this is the missing file; the next attempt finds a file
        // that breaks off in the middle. Both must end in the same exception type.
        QVERIFY_THROWS_EXCEPTION(DataFileError, (void)vehicleFile(path));
        QVERIFY(writeFile(path, "{\"ecus\": ["));
        QVERIFY_THROWS_EXCEPTION(DataFileError, (void)vehicleFile(path));
        QVERIFY(writeFile(path, kFixture));
        const auto first = vehicleFile(path);
        QCOMPARE(first->brands(VehicleType::Truck), QStringList{u"Ford"_s});
        QVERIFY(QFile::remove(path));
        // The file is gone, so this can only succeed from what the loader kept in memory.
        QCOMPARE(vehicleFile(path), first);
        QCOMPARE(vehicleFile(), vehicleFile(QString::fromLatin1(resources::kVehicleFile)));
    }
};

// The guiless main creates a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(VehicleLookupsTest)
#include "tst_vehiclelookups.moc"
