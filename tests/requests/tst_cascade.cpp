/*
 * Exercises the chain of vehicle choices, from the type through brand, model and engine down to
 * the ECU, against a small fixture and, in one test, the shipped data. A cascade receives a file
 * and a selection and is then changed through select, setType or the manual entry calls. The tests
 * read back the stored selection, the values shown, the level left open and the number of
 * selectionStored signals. Where signals are counted, the spy is attached just before the steps
 * under test, so that earlier setup does not count. The data tables carry selections as lists of
 * up to four strings, with a null string for a missing value.
 */
#include "requests/vehicles/vehiclecascade.h"
#include "requests/vehicles/vehicledataloader.h"
#include "resources/resourcepaths.h"
#include "tests/requests/jsontext.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using namespace orv;

namespace {

// Audi has two models; Fiat one model with two engines; Lotus a single chain down to its ECU;
// buses have no brand.
const QByteArray kFixture =
    jsonText("{'generated': '2026-01-02', 'ecus': ['E0', 'E1', 'E2', 'E3'],"
             " 'types': {"
             "   'car': [['Audi', [['A3', [['1.6 TDI', [0, 1]], ['2.0 TDI', [1]]]],"
             "                     ['A4', [['2.0 TFSI', [2]]]]]],"
             "           ['Fiat', [['Panda', [['1.2', [3]], ['1.3 JTD', [0, 3]]]]]],"
             "           ['Lotus', [['Elise', [['1.8', [2]]]]]]],"
             "   'bike': [['KTM', [['390 Duke', [['Petrol', [3]]]]]]],"
             "   'truck': [['DAF', [['XF', [['MX-13', [1, 2]]]]]]],"
             "   'bus': [],"
             "   'agriculture': [['Fendt', [['Vario', [['6.1L', [0]]]]]]],"
             "   'construction': []}}");

// Stands for "no level opened" in the int columns, so it must differ from the number of every
// CascadeLevel.
constexpr int kNone = -1;

// The fixture is parsed once, on the first call, and shared by the cascades of all later calls;
// pointing to const keeps one test from changing it for the next.
std::shared_ptr<const VehicleFile> fixture()
{
    static const auto file = std::make_shared<const VehicleFile>(*VehicleFile::parse(kFixture));
    return file;
}

// The flag is what setType() below relies on: with it set, a change of type is expected to open
// the brand list; in heavy(), where it is false, nothing opens.
VehicleCascade::Options tuning()
{
    return {lightVehicleTypes(), true};
}

VehicleCascade::Options heavy()
{
    return {heavyVehicleTypes(), false};
}

std::optional<QString> valueAt(const QStringList &values, int i)
{
    // A short list and a null entry both mean "no value": {"Audi"} gives a brand and three missing
    // levels. The test is isNull, not isEmpty, so an empty but non-null string would count as a
    // value.
    if (i >= values.size() || values[i].isNull())
        return std::nullopt;
    return values[i];
}

// A stored selection of the given type; a null string is "none".
VehicleSelection stored(VehicleType type, const QStringList &values)
{
    // Filled by position, so the strings must come in the order brand, model, engine, ECU. The
    // closing false leaves manual entry off.
    return {type, valueAt(values, 0), valueAt(values, 1), valueAt(values, 2), valueAt(values, 3),
            false};
}

// The reverse of stored(), padded to four entries whatever is missing. Null and empty strings
// compare equal in the lists, so a missing value cannot be told from an empty text here.
QStringList storedValues(const VehicleSelection &selection)
{
    return {selection.brand.value_or(QString()), selection.model.value_or(QString()),
            selection.engine.value_or(QString()), selection.ecu.value_or(QString())};
}

// Reads the same four levels as storedValues(), in the same order, but through current().
// Comparing both with one expected list shows that the displayed and the stored values agree.
QStringList currentValues(const VehicleCascade &cascade)
{
    QStringList values;
    for (const auto level :
         {CascadeLevel::Brand, CascadeLevel::Model, CascadeLevel::Engine, CascadeLevel::Ecu})
        values.append(cascade.current(level).value_or(QString()));
    return values;
}

int openedOf(const VehicleCascade &cascade)
{
    return cascade.opened() ? int(*cascade.opened()) : kNone;
}

} // namespace

// Each test function builds its own cascade, so no selection or opened level carries over between
// rows.
class CascadeTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initialType_data()
    {
        QTest::addColumn<bool>("heavyFlow");
        QTest::addColumn<QString>("storedType");
        QTest::addColumn<QString>("type");
        QTest::newRow("new tuning draft") << false << QString() << u"car"_s;
        QTest::newRow("new heavy draft") << true << QString() << u"truck"_s;
        QTest::newRow("offered type kept") << false << u"bike"_s << u"bike"_s;
        // Trucks belong to the heavy flow, so the tuning flow falls back to its first type, car.
        QTest::newRow("type of the other flow") << false << u"truck"_s << u"car"_s;
        // The fixture lists no brands for buses, so the type is not offered although it belongs to
        // the heavy flow.
        QTest::newRow("type without brands") << true << u"bus"_s << u"truck"_s;
        // Agriculture is not the heavy default, so this row shows that a stored type is kept, not
        // merely replaced by an equal one.
        QTest::newRow("later heavy type kept") << true << u"agriculture"_s << u"agriculture"_s;
    }
    void initialType()
    {
        QFETCH(bool, heavyFlow);
        QFETCH(QString, storedType);
        QFETCH(QString, type);
        VehicleCascade cascade(heavyFlow ? heavy() : tuning());
        VehicleSelection selection;
        selection.type = vehicleTypeFromKey(storedType);
        selection.brand = u"Stale"_s;
        // Manual entry exempts the brand "Stale" from the clean-up. Without it, the rows that keep
        // their type would also emit a signal, for the removed brand.
        selection.manual = true;
        cascade.setSelection(selection);
        QSignalSpy storedSpy(&cascade, &VehicleCascade::selectionStored);

        // The selection was handed in first, so it is the arrival of the file that checks it.
        cascade.setFile(fixture());
        QCOMPARE(vehicleTypeKey(*cascade.type()), type);
        // A signal is due only when the type had to change; a draft that is already right is not
        // written back.
        const bool rewritten = type != storedType;
        QCOMPARE(storedSpy.count(), rewritten ? 1 : 0);
        if (rewritten) {
            // The whole selection is compared: a replaced type also drops the brand and turns
            // manual entry off, unlike setType(), which keeps the manual flag.
            const VehicleSelection fresh{cascade.type(), {}, {}, {}, {}, false};
            QCOMPARE(cascade.selection(), fresh);
        }
        QCOMPARE(openedOf(cascade), kNone);
    }

    // Without a file there is no list to judge by, so the unknown brand stays in the selection and
    // select() is ignored instead of replacing it.
    void nothingHappensBeforeTheFileLoads()
    {
        VehicleCascade cascade(tuning());
        QSignalSpy storedSpy(&cascade, &VehicleCascade::selectionStored);
        cascade.setSelection(stored(VehicleType::Car, {u"Nope"_s}));
        cascade.select(CascadeLevel::Brand, u"Audi"_s);
        QCOMPARE(storedSpy.count(), 0);
        QVERIFY(!cascade.type());
        QVERIFY(cascade.types().isEmpty());
        QVERIFY(cascade.list(CascadeLevel::Brand).isEmpty());
        QCOMPARE(cascade.selection().brand, u"Nope"_s);
    }

    void cleanUp_data()
    {
        QTest::addColumn<QStringList>("draft");
        QTest::addColumn<QStringList>("after");
        const QString none;
        QTest::newRow("valid selection") << QStringList{u"Audi"_s, u"A3"_s, u"1.6 TDI"_s, u"E1"_s}
                                         << QStringList{u"Audi"_s, u"A3"_s, u"1.6 TDI"_s, u"E1"_s};
        QTest::newRow("brand no longer in the file")
            << QStringList{u"Opel"_s, u"Astra"_s, u"1.6"_s, u"E1"_s}
            << QStringList{none, none, none, none};
        // Names match exactly; "audi" is not "Audi" and takes all lower levels with it.
        QTest::newRow("brand in another letter case")
            << QStringList{u"audi"_s, u"A3"_s, u"1.6 TDI"_s, u"E1"_s}
            << QStringList{none, none, none, none};
        // "1.6 TDI" does exist, but under the A3. With the model gone, the engine and the ECU have
        // no parent and go too.
        QTest::newRow("stale model") << QStringList{u"Audi"_s, u"A5"_s, u"1.6 TDI"_s, u"E1"_s}
                                     << QStringList{u"Audi"_s, none, none, none};
        // E3 is in the file, but the engine's numbers are positions in the 'ecus' list, and [0, 1]
        // offers only E0 and E1. Only the last level is lost.
        QTest::newRow("stale ECU") << QStringList{u"Audi"_s, u"A3"_s, u"1.6 TDI"_s, u"E3"_s}
                                   << QStringList{u"Audi"_s, u"A3"_s, u"1.6 TDI"_s, none};
        // Values below a gap are dropped even if they would be valid under some model.
        QTest::newRow("gap in the middle") << QStringList{u"Audi"_s, none, u"1.6 TDI"_s, u"E1"_s}
                                           << QStringList{u"Audi"_s, none, none, none};
    }
    void cleanUp()
    {
        QFETCH(QStringList, draft);
        QFETCH(QStringList, after);
        VehicleCascade cascade(tuning());
        cascade.setSelection(stored(VehicleType::Car, draft));
        QSignalSpy storedSpy(&cascade, &VehicleCascade::selectionStored);
        cascade.setFile(fixture());
        QCOMPARE(storedValues(cascade.selection()), after);
        QCOMPARE(currentValues(cascade), after);
        // However many levels are emptied, the correction is stored in a single signal.
        QCOMPARE(storedSpy.count(), draft == after ? 0 : 1);
    }

    void select_data()
    {
        QTest::addColumn<QStringList>("draft");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("opened");
        const QString none;
        const QStringList full{u"Audi"_s, u"A4"_s, u"2.0 TFSI"_s, u"E2"_s};
        // Audi has two models, so the choice stops there and the model list opens.
        QTest::newRow("brand with several models")
            << QStringList{} << int(CascadeLevel::Brand) << u"Audi"_s
            << QStringList{u"Audi"_s, none, none, none} << int(CascadeLevel::Model);
        // The Panda is Fiat's only model and is filled in; its two engines need a decision, so the
        // engine list opens.
        QTest::newRow("single model, several engines")
            << QStringList{} << int(CascadeLevel::Brand) << u"Fiat"_s
            << QStringList{u"Fiat"_s, u"Panda"_s, none, none} << int(CascadeLevel::Engine);
        // Elise, 1.8 and ECU number 2, which is E2, are each the only option. The cascade runs to
        // the end and leaves nothing to open.
        QTest::newRow("single chain completes at once")
            << QStringList{} << int(CascadeLevel::Brand) << u"Lotus"_s
            << QStringList{u"Lotus"_s, u"Elise"_s, u"1.8"_s, u"E2"_s} << kNone;
        QTest::newRow("model completes the rest")
            << QStringList{u"Audi"_s} << int(CascadeLevel::Model) << u"A4"_s << full << kNone;
        // Numbers 0 and 1 give two ECUs, so none is picked and the ECU list opens.
        QTest::newRow("engine with several ECUs")
            << QStringList{u"Audi"_s, u"A3"_s} << int(CascadeLevel::Engine) << u"1.6 TDI"_s
            << QStringList{u"Audi"_s, u"A3"_s, u"1.6 TDI"_s, none} << int(CascadeLevel::Ecu);
        QTest::newRow("ECU") << QStringList{u"Audi"_s, u"A3"_s, u"1.6 TDI"_s}
                             << int(CascadeLevel::Ecu) << u"E0"_s
                             << QStringList{u"Audi"_s, u"A3"_s, u"1.6 TDI"_s, u"E0"_s} << kNone;
        // The old model, engine and ECU go before the new brand is completed, so nothing of the A4
        // survives under Fiat.
        QTest::newRow("other brand empties the rest")
            << full << int(CascadeLevel::Brand) << u"Fiat"_s
            << QStringList{u"Fiat"_s, u"Panda"_s, none, none} << int(CascadeLevel::Engine);
        // Clearing a level empties those below it and keeps those above. It neither fills in a
        // value nor opens a list.
        QTest::newRow("model cleared") << full << int(CascadeLevel::Model) << none
                                       << QStringList{u"Audi"_s, none, none, none} << kNone;
        QTest::newRow("brand cleared") << full << int(CascadeLevel::Brand) << none
                                       << QStringList{none, none, none, none} << kNone;
    }
    void select()
    {
        QFETCH(QStringList, draft);
        QFETCH(int, level);
        QFETCH(QString, value);
        QFETCH(QStringList, after);
        QFETCH(int, opened);
        VehicleCascade cascade(tuning());
        cascade.setFile(fixture());
        // Set after the file this time; the drafts of this table are valid in the fixture, so each
        // row starts from exactly what it lists.
        cascade.setSelection(stored(VehicleType::Car, draft));
        QSignalSpy storedSpy(&cascade, &VehicleCascade::selectionStored);

        // A null value in the table becomes nullopt, which is the request to clear the level.
        cascade.select(CascadeLevel(level),
                       value.isNull() ? std::nullopt : std::optional<QString>(value));
        QCOMPARE(storedValues(cascade.selection()), after);
        QCOMPARE(currentValues(cascade), after);
        QCOMPARE(openedOf(cascade), opened);
        // One choice is stored once, even when it fills four levels, as with Lotus.
        QCOMPARE(storedSpy.count(), 1);
        QCOMPARE(cascade.type(), std::optional<VehicleType>(VehicleType::Car));
    }

    // The shipped data: the one truck brand that completes the whole selection by itself.
    void aviaInOneStep()
    {
        resources::initialise();
        VehicleCascade cascade(heavy());
        cascade.setFile(vehicleFile());
        // No selection was handed in, so this is the default type of the heavy flow, and a brand
        // can be chosen at once.
        QCOMPARE(cascade.type(), std::optional<VehicleType>(VehicleType::Truck));
        cascade.select(CascadeLevel::Brand, u"Avia"_s);
        QCOMPARE(currentValues(cascade),
                 (QStringList{u"Avia"_s, u"Dx"_s, u"4.5L ISB"_s, u"Motorola / Cummins CM2150E"_s}));
        QCOMPARE(openedOf(cascade), kNone);
    }

    void setType_data()
    {
        QTest::addColumn<bool>("heavyFlow");
        QTest::addColumn<bool>("manual");
        QTest::addColumn<QString>("newType");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("opened");
        QTest::newRow("tuning opens the brand list")
            << false << false << u"bike"_s << u"bike"_s << int(CascadeLevel::Brand);
        QTest::newRow("heavy opens nothing")
            << true << false << u"agriculture"_s << u"agriculture"_s << kNone;
        QTest::newRow("manual opens nothing")
            << true << true << u"agriculture"_s << u"agriculture"_s << kNone;
        // The refused truck ends as car, the type already set, yet the Lotus values are still
        // emptied and the brand list opens as for a real change.
        QTest::newRow("type the flow does not offer")
            << false << false << u"truck"_s << u"car"_s << int(CascadeLevel::Brand);
    }
    void setType()
    {
        QFETCH(bool, heavyFlow);
        QFETCH(bool, manual);
        QFETCH(QString, newType);
        QFETCH(QString, type);
        QFETCH(int, opened);
        VehicleCascade cascade(heavyFlow ? heavy() : tuning());
        cascade.setFile(fixture());
        // Both flows start with all four levels filled, so the empty result below can only come
        // from the change of type.
        VehicleSelection selection =
            heavyFlow ? stored(VehicleType::Truck, {u"DAF"_s, u"XF"_s, u"MX-13"_s, u"E1"_s})
                      : stored(VehicleType::Car, {u"Lotus"_s, u"Elise"_s, u"1.8"_s, u"E2"_s});
        selection.manual = manual;
        cascade.setSelection(selection);
        QSignalSpy storedSpy(&cascade, &VehicleCascade::selectionStored);

        cascade.setType(*vehicleTypeFromKey(newType));
        QCOMPARE(vehicleTypeKey(*cascade.type()), type);
        QCOMPARE(storedValues(cascade.selection()), QStringList(4, QString()));
        QCOMPARE(cascade.manual(), manual);
        QCOMPARE(openedOf(cascade), opened);
        QCOMPARE(storedSpy.count(), 1);
    }

    // Follows one cascade from the lists into manual entry and back. The steps build on each
    // other, so their order matters.
    void manualEntry()
    {
        VehicleCascade cascade(heavy());
        cascade.setFile(fixture());
        cascade.select(CascadeLevel::Brand, u"DAF"_s);
        QCOMPARE(currentValues(cascade).first(), u"DAF"_s);

        // Switching to manual entry discards the chosen DAF values and offers no lists, as the
        // fields now take free text.
        cascade.setManual(true);
        QCOMPARE(storedValues(cascade.selection()), QStringList(4, QString()));
        QVERIFY(cascade.list(CascadeLevel::Brand).isEmpty());
        QVERIFY(cascade.brandOptions().isEmpty());

        // Typed levels are independent: an ECU may be set with no model or engine above it, and
        // its leading space is kept.
        cascade.setManualText(CascadeLevel::Brand, u"Scania"_s);
        cascade.setManualText(CascadeLevel::Ecu, u" Bosch EDC17CV56"_s);
        // A choice from the list has no effect during manual entry, so "Scania" must survive it.
        cascade.select(CascadeLevel::Brand, u"DAF"_s);
        const QString none;
        const QStringList typed{u"Scania"_s, none, none, u" Bosch EDC17CV56"_s};
        QCOMPARE(currentValues(cascade), typed);
        // Typed values are not in any list, yet no clean-up touches them.
        cascade.setFile(fixture());
        QCOMPARE(storedValues(cascade.selection()), typed);

        // Leaving manual entry empties the typed values too, since they need not exist in the
        // file.
        cascade.setManual(false);
        QVERIFY(!cascade.manual());
        QCOMPARE(storedValues(cascade.selection()), QStringList(4, QString()));
        // The reverse of the ignored select() above: typed text is refused once manual entry is
        // off.
        cascade.setManualText(CascadeLevel::Brand, u"Scania"_s);
        QVERIFY(!cascade.selection().brand);
    }

    void countsAndBrandOptions()
    {
        VehicleCascade cascade(tuning());
        cascade.setFile(fixture());
        QCOMPARE(cascade.types(), (QList<VehicleType>{VehicleType::Car, VehicleType::Bike}));
        // Brands per type, in the order of types(): three for cars, one for bikes.
        QCOMPARE(cascade.counts(), (QList<qsizetype>{3, 1}));
        // Lists the brands of the current type, here the default, car. The last text is the number
        // of models: Audi has the A3 and the A4, so "2".
        QCOMPARE(cascade.brandOptions(),
                 (QList<ListOption>{
                     {u"Audi"_s, {}, u"2"_s}, {u"Fiat"_s, {}, u"1"_s}, {u"Lotus"_s, {}, u"1"_s}}));
    }

    // The opened level answers a choice made in the fields; a selection handed in from the
    // draft, or the same selection echoed back, opens nothing new.
    void openedLevelIsScreenState()
    {
        VehicleCascade cascade(tuning());
        cascade.setFile(fixture());
        cascade.select(CascadeLevel::Brand, u"Audi"_s);
        QCOMPARE(openedOf(cascade), int(CascadeLevel::Model));
        // An unchanged selection must not close the list, for example when a listener of
        // selectionStored hands back the value it has just received.
        cascade.setSelection(cascade.selection());
        QCOMPARE(openedOf(cascade), int(CascadeLevel::Model));
        // Choosing Fiat through select() would open the engine list; handed in as a selection, it
        // closes the model list and opens no other.
        cascade.setSelection(stored(VehicleType::Car, {u"Fiat"_s}));
        QCOMPARE(openedOf(cascade), kNone);
    }
};

QTEST_GUILESS_MAIN(CascadeTest)
#include "tst_cascade.moc"
