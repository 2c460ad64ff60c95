/*
 * Checks how the immobilizer menu is put together, without a server: first the text helpers that
 * turn names into keys and labels, then the placing of ECU records under brands and types, then
 * the decoding of the two inputs. Most menu tests pass a few records through menuOf(), which joins
 * them with a small hand-written brand list, so each expected result can be traced by eye. One
 * test reads the shipped brand file, and it has to initialise the resources first.
 */
#include "core/api/apierror.h"
#include "requests/vehicles/immomenu.h"
#include "requests/vehicles/namekeys.h"
#include "requests/vehicles/vehicledataloader.h"
#include "resources/resourcepaths.h"
#include "tests/requests/jsontext.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using namespace orv;

// Lets a record travel in a QVariant, which the test data table needs for addColumn() and QFETCH.
// It must stand at global scope, ahead of the first use.
Q_DECLARE_METATYPE(orv::ImmoEcuRecord)

namespace {

// Menus are expected to hold these two types only; brands listed for trucks, buses or construction
// machines are filed under car.
constexpr auto kCar = VehicleType::Car;
constexpr auto kBike = VehicleType::Bike;
using Types = QList<VehicleType>;
using Type = std::optional<VehicleType>;

// Spellings that merge and spellings that share a key, light and heavy types.
QList<ImmoBrandEntry> brandFile()
{
    return {
        {u"Alfa Romeo"_s, {kCar}},
        {u"BMW"_s, {kCar}},
        {u"Citroën"_s, {kCar}},
        {u"Ford"_s, {kCar, VehicleType::Truck}},
        {u"KAMAZ"_s, {VehicleType::Bus}},
        {u"KAMAZ (КАМАЗ)"_s, {VehicleType::Truck}},
        {u"KTM"_s, {kBike}},
        {u"Scania"_s, {VehicleType::Truck, VehicleType::Bus}},
        {u"Seat / Cupra"_s, {kCar}},
        {u"VOLVO"_s, {kBike}},
        {u"Volvo"_s, {kCar, VehicleType::Truck, VehicleType::Bus, VehicleType::Construction}},
    };
}

// The functions default to one entry, because the placement tests look only at where an ECU ends
// up.
ImmoEcuRecord record(const QString &ecu, const QString &group, const QStringList &keys,
                     const QStringList &functions = {u"IMMO OFF"_s})
{
    return {ecu, group, keys, functions};
}

// The import time is fixed, and lookups() expects it back unchanged.
ImmoMenu menuOf(const QList<ImmoEcuRecord> &records)
{
    return ImmoMenu::build({u"2026-12-01T06:30:00Z"_s, records}, brandFile());
}

} // namespace

class ImmoMenuTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void normalisedKeys_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        // Blanks, hyphens and brackets go and letters become capitals, so different ways of
        // writing a name meet in one key.
        QTest::newRow("blanks and hyphen") << u"CAN - AM"_s << u"CANAM"_s;
        // Letters outside the Latin alphabet are dropped along with the brackets, which leaves
        // just "GAZ".
        QTest::newRow("Cyrillic dropped") << u"GAZ (ГАЗ)"_s << u"GAZ"_s;
        // This row and the next hold the same word, once with a single ë and once with e plus a
        // separate mark. Both must give CITROEN, or a match would depend on how the text was
        // typed.
        QTest::newRow("precomposed accent") << u"Citro\u00ebn"_s << u"CITROEN"_s;
        QTest::newRow("combining accent") << u"Citroe\u0308n"_s << u"CITROEN"_s;
        QTest::newRow("caron") << u"Škoda"_s << u"SKODA"_s;
        // A joined "fi", full-width letters and a raised 2 are replaced by their plain forms
        // before the key is made.
        QTest::newRow("compatibility forms")
            << u"\ufb01at \uff22\uff2d\uff37 \u00b2"_s << u"FIATBMW2"_s;
        QTest::newRow("sharp s") << u"Straße"_s << u"STRASSE"_s;
        // The plus sign stays, since it is all that separates an EDC15P+ from an EDC15P.
        QTest::newRow("plus kept") << u"Bosch EDC15P+"_s << u"BOSCHEDC15P+"_s;
        // A name with no usable character gives an empty key; matchKeys() below leaves such keys
        // out.
        QTest::newRow("nothing left") << u"(ГАЗ)"_s << QString();
    }
    void normalisedKeys()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QCOMPARE(normalisedKey(text), key);
    }

    void matchKeysSplitAtSlash_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("keys");
        // The key of the whole name comes first and the key of each part follows, so a record may
        // name the pair or just one maker.
        QTest::newRow("two makers")
            << u"Seat / Cupra"_s << QStringList{u"SEATCUPRA"_s, u"SEAT"_s, u"CUPRA"_s};
        QTest::newRow("no slash") << u"KAMAZ (КАМАЗ)"_s << QStringList{u"KAMAZ"_s};
        // The whole text and its one filled part both give FORD. The repeat is kept; only empty
        // keys are removed.
        QTest::newRow("empty parts dropped") << u"/Ford//"_s << QStringList{u"FORD"_s, u"FORD"_s};
        // With no usable key the list is empty, so such a name can match nothing.
        QTest::newRow("no key at all") << u"ГАЗ / -"_s << QStringList{};
    }
    void matchKeysSplitAtSlash()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, keys);
        QCOMPARE(matchKeys(name), keys);
    }

    void titleCase_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The first character of each word becomes a capital and the rest small. A blank, hyphen,
        // slash or opening bracket starts a new word, an apostrophe does not.
        QTest::newRow("words") << u"BMW MOTORRAD"_s << u"Bmw Motorrad"_s;
        QTest::newRow("hyphen") << u"CAN-AM"_s << u"Can-Am"_s;
        QTest::newRow("slash and bracket")
            << u"great wall (haval)/ora"_s << u"Great Wall (Haval)/Ora"_s;
        QTest::newRow("accented initial") << u"ÉLAN"_s << u"Élan"_s;
        // The digit takes the place of the initial, so the X after it becomes small: 4X4 turns
        // into 4x4.
        QTest::newRow("digit first") << u"4X4 TRUCKS"_s << u"4x4 Trucks"_s;
        QTest::newRow("apostrophe is no break") << u"O'NEIL"_s << u"O'neil"_s;
    }
    void titleCase()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // The qualifier is needed: inside the class, plain titleCase would mean this test slot.
        QCOMPARE(orv::titleCase(text), expected);
    }

    void functionLabels_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("label");
        // The leading "immo" is cut in any case together with the blanks, hyphens and underscores
        // behind it; what is left is trimmed and put in capitals.
        QTest::newRow("capitals") << u"IMMO OFF"_s << u"OFF"_s;
        QTest::newRow("hyphen") << u"Immo-Off"_s << u"OFF"_s;
        QTest::newRow("underscore") << u"immo_off"_s << u"OFF"_s;
        QTest::newRow("mixed separators") << u"iMMo -_ off "_s << u"OFF"_s;
        // Here and in the next row cutting would leave nothing to show, so the whole name is kept,
        // in capitals.
        QTest::newRow("only the word") << u"Immo"_s << u"IMMO"_s;
        QTest::newRow("word and separators") << u"IMMO -"_s << u"IMMO -"_s;
        QTest::newRow("other function") << u" Pin code reading"_s << u"PIN CODE READING"_s;
    }
    void functionLabels()
    {
        QFETCH(QString, name);
        QFETCH(QString, label);
        QCOMPARE(functionLabel(name), label);
    }

    // Each row files one record and checks where its ECU ends up.
    void recordPlacement_data()
    {
        QTest::addColumn<ImmoEcuRecord>("server");
        QTest::addColumn<QStringList>("brands");
        QTest::addColumn<Types>("types");
        QTest::newRow("key of the whole name") << record(u"E1"_s, u"VAG"_s, {u"SEATCUPRA"_s})
                                               << QStringList{u"Seat / Cupra"_s} << Types{kCar};
        // CUPRA matches the second half of "Seat / Cupra". AUDI matches nothing in the small brand
        // list and has no effect, because one matching key is enough.
        QTest::newRow("key of one part") << record(u"E1"_s, u"VAG"_s, {u"CUPRA"_s, u"AUDI"_s})
                                         << QStringList{u"Seat / Cupra"_s} << Types{kCar};
        // VOLVO and Volvo differ only in case, so they become one brand that carries the types of
        // both entries: bike from the first, car from the second.
        QTest::newRow("two spellings, one brand") << record(u"E1"_s, u"Volvo"_s, {u"VOLVO"_s})
                                                  << QStringList{u"Volvo"_s} << Types{kCar, kBike};
        // These names share a key but differ in more than case, so the ECU is listed under both.
        // Their bus and truck types both turn into car.
        QTest::newRow("shared key, two brands")
            << record(u"E1"_s, u"KAMAZ"_s, {u"KAMAZ"_s})
            << QStringList{u"KAMAZ"_s, u"KAMAZ (КАМАЗ)"_s} << Types{kCar};
        QTest::newRow("heavy-only brand under car") << record(u"E1"_s, u"Scania"_s, {u"SCANIA"_s})
                                                    << QStringList{u"Scania"_s} << Types{kCar};
        // The brand list knows BMW as a car maker only; the bike type comes from the group name.
        QTest::newRow("bike group adds bike") << record(u"E1"_s, u"BMW MOTORRAD"_s, {u"BMW"_s})
                                              << QStringList{u"BMW"_s} << Types{kCar, kBike};
        QTest::newRow("bike brand stays bike")
            << record(u"E1"_s, u"Austria"_s, {u"KTM"_s}) << QStringList{u"KTM"_s} << Types{kBike};
        // No brand has the key GREATWALL, so the group name itself becomes the brand, under car
        // unless the group is known as a bike group.
        QTest::newRow("unmatched group in title case")
            << record(u"E1"_s, u"GREAT WALL MOTOR"_s, {u"GREATWALL"_s})
            << QStringList{u"Great Wall Motor"_s} << Types{kCar};
        // With no keys at all the group name decides both: the brand is "Can - Am", spacing kept,
        // and the type is bike.
        QTest::newRow("unmatched bike group")
            << record(u"E1"_s, u"CAN - AM"_s, {}) << QStringList{u"Can - Am"_s} << Types{kBike};
        QTest::newRow("group name is not a brand key")
            << record(u"E1"_s, u"Ford"_s, {u"FOMOCO"_s}) << QStringList{u"Ford"_s} << Types{kCar};
        QTest::newRow("nameless record is left out")
            << record(QString(), u"Ford"_s, {u"FORD"_s}) << QStringList{} << Types{};
        // Neither a matching key nor a group name is left to file the ECU under, so the record is
        // skipped and the menu stays empty.
        QTest::newRow("unmatched without a group name")
            << record(u"E1"_s, u"  "_s, {u"NOPE"_s}) << QStringList{} << Types{};
    }
    void recordPlacement()
    {
        QFETCH(ImmoEcuRecord, server);
        QFETCH(QStringList, brands);
        QFETCH(Types, types);
        // The menu is built from this one record, so whatever it contains must come from the row
        // under test.
        const ImmoMenu menu = menuOf({server});
        QCOMPARE(menu.allBrands(), brands);
        QCOMPARE(menu.types(), types);
        for (const VehicleType type : types)
            QCOMPARE(menu.brands(type), brands);
        for (const QString &brand : brands)
            QCOMPARE(menu.ecus(brand), QStringList{server.ecu});
    }

    void sameEcuTwiceUnitesFunctions()
    {
        const ImmoMenu menu = menuOf({
            record(u"Bosch EDC17C46"_s, u"Ford"_s, {u"FORD"_s}, {u"IMMO OFF"_s, u"Pin code"_s}),
            record(u"Bosch EDC17C46"_s, u"Ford vans"_s, {u"FORD"_s},
                   {u"Immo-Off"_s, u"immo_off"_s, u"Key programming"_s, u"immo"_s}),
        });
        // Six function names become four labels: the three spellings of "immo off" fall together
        // as OFF, and the bare "immo" stays as IMMO. The labels are sorted, not kept in the order
        // of the records.
        const QList<ListOption> expected{
            {u"Bosch EDC17C46"_s, {}, u"IMMO · KEY PROGRAMMING · OFF · PIN CODE"_s}};
        QCOMPARE(menu.options(u"Ford"_s), expected);
    }

    void collationOrder()
    {
        // The order ignores case and compares digits as numbers, so C9 comes before c10 and C31.
        // Comparing character codes would put C31 before C9 and the small-letter name last.
        const ImmoMenu menu = menuOf({
            record(u"Bosch EDC16C31"_s, u"PSA"_s, {u"CITROEN"_s}),
            record(u"bosch edc16c10"_s, u"PSA"_s, {u"CITROEN"_s}),
            record(u"Bosch EDC16C9"_s, u"PSA"_s, {u"CITROEN"_s}),
            record(u"E1"_s, u"BMW"_s, {u"BMW"_s}),
            record(u"E1"_s, u"Alfa"_s, {u"ALFAROMEO"_s}),
            record(u"E1"_s, u"alpha"_s, {}),
        });
        QCOMPARE(menu.allBrands(),
                 (QStringList{u"Alfa Romeo"_s, u"Alpha"_s, u"BMW"_s, u"Citroën"_s}));
        QCOMPARE(menu.ecus(u"Citroën"_s),
                 (QStringList{u"Bosch EDC16C9"_s, u"bosch edc16c10"_s, u"Bosch EDC16C31"_s}));
    }

    void lookups()
    {
        const ImmoMenu menu = menuOf({
            record(u"E1"_s, u"BMW"_s, {u"BMW"_s}),
            record(u"E2"_s, u"BMW MOTORRAD"_s, {u"BMW"_s}),
            record(u"E3"_s, u"Scania"_s, {u"SCANIA"_s}),
            record(u"E4"_s, u"KTM"_s, {u"KTM"_s}),
        });
        QCOMPARE(menu.importedAt(), u"2026-12-01T06:30:00Z"_s);
        QCOMPARE(menu.types(), (Types{kCar, kBike}));
        QCOMPARE(menu.brands(kCar), (QStringList{u"BMW"_s, u"Scania"_s}));
        QCOMPARE(menu.brands(kBike), (QStringList{u"BMW"_s, u"KTM"_s}));
        // Scania is a truck and bus brand in the list, yet asking for trucks gives nothing: heavy
        // brands are found under car.
        QCOMPARE(menu.brands(VehicleType::Truck), QStringList{});
        QCOMPARE(menu.allBrands(), (QStringList{u"BMW"_s, u"KTM"_s, u"Scania"_s}));
        // ECUs belong to the brand and not to a type, so E2 from the bike group is also listed
        // when BMW is chosen as a car.
        QCOMPARE(menu.ecus(u"BMW"_s), (QStringList{u"E1"_s, u"E2"_s}));
        // Lookups need the exact spelling shown in the menu; keys play a part only while the menu
        // is built.
        QCOMPARE(menu.ecus(u"bmw"_s), QStringList{});
        QCOMPARE(menu.options(u"Unknown"_s), QList<ListOption>{});

        // The type passed in wins if the brand has it, otherwise the brand's first type is used:
        // KTM asked as car gives bike, Scania asked as truck gives car. A brand that is not in the
        // menu gives no type.
        QCOMPARE(menu.typeOf(u"BMW"_s, kBike), Type(kBike));
        QCOMPARE(menu.typeOf(u"BMW"_s, kCar), Type(kCar));
        QCOMPARE(menu.typeOf(u"BMW"_s, std::nullopt), Type(kCar));
        QCOMPARE(menu.typeOf(u"KTM"_s, kCar), Type(kBike));
        QCOMPARE(menu.typeOf(u"Scania"_s, VehicleType::Truck), Type(kCar));
        QCOMPARE(menu.typeOf(u"Unknown"_s, kCar), Type());
    }

    void emptyServerListHasNoType()
    {
        const ImmoMenu menu = menuOf({});
        QCOMPARE(menu.types(), Types{});
        QCOMPARE(menu.allBrands(), QStringList{});
    }

    void serverAnswer()
    {
        // Decoding is lenient inside the list: the number 7 among the keys is passed over and the
        // plain string is no record, but an object with wrong field types is kept with those
        // fields empty. That makes two records out of three entries.
        const QJsonObject answer{
            {u"importedAt"_s, u"2026-12-01T06:30:00Z"_s},
            {u"ecus"_s,
             QJsonArray{
                 QJsonObject{{u"ecu"_s, u"E1"_s},
                             {u"group"_s, u"G"_s},
                             {u"brandKeys"_s, QJsonArray{u"A"_s, 7, u"B"_s}},
                             {u"functions"_s, QJsonArray{u"IMMO OFF"_s}}},
                 u"not a record"_s,
                 QJsonObject{{u"ecu"_s, 5}, {u"brandKeys"_s, u"A"_s}},
             }},
        };
        const ImmoEcuList list = ImmoEcuList::fromJson(answer);
        QCOMPARE(list.importedAt, u"2026-12-01T06:30:00Z"_s);
        QCOMPARE(list.ecus.size(), qsizetype(2));
        QCOMPARE(list.ecus[0].brandKeys, (QStringList{u"A"_s, u"B"_s}));
        QCOMPARE(list.ecus[0].functions, QStringList{u"IMMO OFF"_s});
        QCOMPARE(list.ecus[1].ecu, QString());
        QCOMPARE(list.ecus[1].brandKeys, QStringList{});
        // Only an answer that is not an object at all is refused. The cast to void marks the
        // result as deliberately unused.
        QVERIFY_THROWS_EXCEPTION(DecodeError, (void)ImmoEcuList::fromJson(QJsonArray{}));
        QVERIFY_THROWS_EXCEPTION(DecodeError, (void)ImmoEcuList::fromJson(QJsonValue()));
    }

    // The shipped brand file read by our parser agrees with a generic JSON reader.
    void shippedBrandFile()
    {
        resources::initialise();
        const auto brands = immoBrandFile();
        // Read a second time without our parser, so that an entry it lost or mixed up shows as a
        // difference.
        QFile file(QString::fromLatin1(resources::kImmoBrandFile));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonArray entries =
            QJsonDocument::fromJson(file.readAll()).object().value("brands"_L1).toArray();
        QCOMPARE(brands->size(), entries.size());
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const QJsonArray entry = entries[i].toArray();
            QCOMPARE(brands->at(i).name, entry[0].toString());
            // The parser skips type keys it does not know, so equal counts also prove that every
            // type key in the shipped file is a known one.
            QCOMPARE(brands->at(i).types.size(), entry[1].toArray().size());
        }
        // Both spellings are still separate entries at this point; they are merged only when a
        // menu is built.
        QVERIFY(brands->contains(ImmoBrandEntry{u"VOLVO"_s, {kBike}}));
        QVERIFY(brands->contains(ImmoBrandEntry{
            u"Volvo"_s, {kCar, VehicleType::Truck, VehicleType::Bus, VehicleType::Construction}}));
    }

    void malformedBrandFiles_data()
    {
        QTest::addColumn<QByteArray>("json");
        // The rows use single quotes in place of JSON's double ones to stay readable. An entry
        // must be a list of exactly three parts, the second being the list of types.
        QTest::newRow("no brands") << jsonText("{'v': 1}");
        QTest::newRow("pair instead of triple") << jsonText("{'brands': [['A', ['car']]]}");
        QTest::newRow("types not a list") << jsonText("{'brands': [['A', 'car', []]]}");
        QTest::newRow("four elements") << jsonText("{'brands': [['A', [], [], 1]]}");
        QTest::newRow("truncated") << jsonText("{'brands': [['A', [], []]");
    }
    void malformedBrandFiles()
    {
        QFETCH(QByteArray, json);
        // There is no partial result: one bad entry makes the parser refuse the whole file.
        QVERIFY(!parseImmoBrandFile(json));
    }

    void unknownTypeKeysAreSkipped()
    {
        // An unknown type costs only itself: "boat" is dropped and the brand stays with bike. The
        // numbers in the third part and the extra "ecus" member leave no trace in the result.
        const auto brands = parseImmoBrandFile(
            jsonText("{'brands': [['A', ['boat', 'bike'], [0, 3]]], 'ecus': []}"));
        QVERIFY(brands);
        QCOMPARE(*brands, (QList<ImmoBrandEntry>{{u"A"_s, {kBike}}}));
    }
};

QTEST_GUILESS_MAIN(ImmoMenuTest)
#include "tst_immomenu.moc"
