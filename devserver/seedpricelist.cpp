/*
 * Builds the whole price list from constants: tiers, operations, packs, quote operations, tools
 * and methods, and the offers per ECU. Operation ids tie the parts together, since packs and ECU
 * offers name operations by id and not by code. Prices are written as one number in base
 * half-credits, and pricesOf turns it into the four combinations of tier and wallet kind.
 * seededPriceList calls the helpers in turn on one PriceList, and addEcuOffers also draws on the
 * immobilizer ECU list of ImmoApi.
 */
#include "seed.h"

#include "immoapi.h"

#include <QtCore/QJsonArray>
#include <QtCore/QSet>

using namespace Qt::StringLiterals;

namespace orvdev {

namespace {

// The tier and wallet keys used both for defining the tiers and for filling the price tables; the
// seeded accounts spell the same ids out as literals.
const QString kBase = u"base"_s;
const QString kReseller = u"reseller"_s;
const QString kCredits = u"credits"_s;
const QString kEur = u"eur"_s;

// Prices are authored once, in half-credits of the base tier. A credit sells at EUR 1.50 to
// the base tier, so a euro wallet pays 75 cents per half-credit; resellers pay four fifths.
PriceTable pricesOf(qint64 baseCreditUnits)
{
    // Adding 2 before dividing by 5 rounds to the nearest whole unit: 16 gives 66 / 5 = 13
    // (exactly 12.8), and 24 gives 98 / 5 = 19 (exactly 19.2).
    const auto resellerOf = [](qint64 units) { return (units * 4 + 2) / 5; };
    PriceTable table;
    table.set(kBase, kCredits, baseCreditUnits);
    table.set(kBase, kEur, baseCreditUnits * 75);
    table.set(kReseller, kCredits, resellerOf(baseCreditUnits));
    // Worked out from the base euro price, not from the rounded reseller credits: 16 half-credits
    // are 1200 cents and become 960, whereas 13 times 75 would give 975.
    table.set(kReseller, kEur, resellerOf(baseCreditUnits * 75));
    return table;
}

// The ids that operations, packs and ECU offers share. Each must stay unique, and the quote
// operations use 201 to 210 to keep clear of them.
enum : qint64 {
    Stage1 = 101,
    Stage2 = 102,
    Stage3 = 103,
    Eco = 104,
    DpfOff = 110,
    EgrOff = 111,
    AdBlueOff = 112,
    LambdaOff = 113,
    SwirlOff = 114,
    EvapOff = 115,
    NoxOff = 116,
    DtcOff = 120,
    Checksum = 121,
    GearboxTuning = 130,
    StartStopOff = 131,
    LaunchControl = 132,
    PopsAndBangs = 133,
    Hardcut = 134,
    SpeedLimiterOff = 135,
    ColdStartOff = 136,
    ImmoOff = 140,
    ImmoPin = 141,
    ImmoVirgin = 142,
    ImmoKey = 143,
};

void addOperations(PriceList &list)
{
    // `units` is the base price in half-credits, so Stage 1 at 60 costs 30 credits or EUR 45.00 on
    // the base tier, and 48 half-credits or EUR 36.00 for resellers.
    const auto op = [&](qint64 id, const QString &code, const QString &name, const QString &mode,
                        qint64 units, bool active = true) {
        list.addOperation({id, code, name, mode, active, pricesOf(units)});
    };
    const QString realtime = u"realtime"_s;
    const QString remote = u"remote"_s;
    // Display order: tuning, emissions, diagnostics, gearbox and start-up, immobilizer.
    op(Stage1, u"STAGE1"_s, u"Stage 1"_s, remote, 60);
    op(Stage2, u"STAGE2"_s, u"Stage 2"_s, remote, 90);
    op(Stage3, u"STAGE3"_s, u"Stage 3"_s, remote, 140);
    op(Eco, u"ECO"_s, u"Eco tuning"_s, remote, 50);
    op(DpfOff, u"DPF-OFF"_s, u"DPF off"_s, realtime, 40);
    op(EgrOff, u"EGR-OFF"_s, u"EGR off"_s, realtime, 30);
    op(AdBlueOff, u"ADBLUE-OFF"_s, u"AdBlue / SCR off"_s, realtime, 50);
    op(LambdaOff, u"LAMBDA-OFF"_s, u"Lambda / O2 sensors off"_s, realtime, 30);
    op(SwirlOff, u"SWIRL-OFF"_s, u"Swirl flaps off"_s, realtime, 20);
    op(EvapOff, u"EVAP-OFF"_s, u"EVAP off"_s, realtime, 20);
    op(NoxOff, u"NOX-OFF"_s, u"NOx sensors off"_s, realtime, 24);
    op(DtcOff, u"DTC-OFF"_s, u"DTC removal"_s, realtime, 16);
    // The lowest price here, where rounding shows most: resellers pay 5 half-credits, from 26 / 5,
    // but exactly four fifths in euro, 360 of 450 cents.
    op(Checksum, u"CHECKSUM"_s, u"Checksum correction"_s, realtime, 6);
    op(GearboxTuning, u"TCU-TUNE"_s, u"Gearbox (TCU) tuning"_s, remote, 60);
    op(StartStopOff, u"START-STOP"_s, u"Start-stop off"_s, realtime, 16);
    op(LaunchControl, u"LAUNCH"_s, u"Launch control"_s, remote, 30);
    op(PopsAndBangs, u"POPS"_s, u"Pops & bangs"_s, remote, 40);
    op(Hardcut, u"HARDCUT"_s, u"Hardcut limiter"_s, remote, 30);
    op(SpeedLimiterOff, u"VMAX"_s, u"Speed limiter off"_s, realtime, 20);
    // Withdrawn from sale: still listed, as inactive.
    op(ColdStartOff, u"COLDSTART"_s, u"Cold start noise off"_s, remote, 16, false);
    op(ImmoOff, u"IMMO-OFF"_s, u"IMMO off"_s, realtime, 40);
    op(ImmoPin, u"IMMO-PIN"_s, u"Pin code / ISN reading"_s, realtime, 30);
    // An older entry of the price list, written in lower case.
    op(ImmoVirgin, u"immo-virgin"_s, u"Virgin ECU (IMMO)"_s, realtime, 50);
    op(ImmoKey, u"IMMO-KEY"_s, u"Key programming"_s, remote, 60);
}

// The packs overlap on purpose: for Stage 1, DPF, EGR and DTC the biggest single saving
// (Stage 1 + DPF + EGR, 20) loses to two smaller ones together (Stage 1 + DTC and DPF + EGR,
// 22). The sport pack is cheaper than two of its three parts, yet never sold for just those two.
void addPacks(PriceList &list)
{
    // `units` is the price of the whole pack, in the same base half-credits as the single
    // operations, so the two can be compared directly.
    const auto pack = [&](const QString &code, const QString &name, QList<qint64> operations,
                          qint64 units) {
        list.addPack({code, name, std::move(operations), true, pricesOf(units)});
    };
    // With DTC removal added, this pack comes to 110 + 16 = 126, while the two smaller packs come
    // to 64 + 60 = 124.
    pack(u"PK-S1-DPF-EGR"_s, u"Stage 1 + DPF + EGR"_s, {Stage1, DpfOff, EgrOff}, 110);
    pack(u"PK-DPF-EGR"_s, u"DPF + EGR"_s, {DpfOff, EgrOff}, 60);
    pack(u"PK-S1-DTC"_s, u"Stage 1 + DTC removal"_s, {Stage1, DtcOff}, 64);
    // Bought singly, the three cost 40 + 30 + 50 = 120, so the pack saves 25.
    pack(u"PK-EMISSIONS"_s, u"Emissions pack (DPF, EGR, AdBlue)"_s, {DpfOff, EgrOff, AdBlueOff},
         95);
    // The parts cost 30 + 40 + 30 = 100. Either pair with pops & bangs costs 70, more than the
    // pack, while launch control with hardcut costs 60.
    pack(u"PK-SPORT"_s, u"Sport pack (launch, pops & bangs, hardcut)"_s,
         {LaunchControl, PopsAndBangs, Hardcut}, 65);
    // Shares pops & bangs with the sport pack, and one operation cannot be billed twice. For Stage
    // 2 and all three sport parts, the sport pack wins: 90 + 65 = 155 against 110 + 60 = 170.
    pack(u"PK-S2-POPS"_s, u"Stage 2 + Pops & bangs"_s, {Stage2, PopsAndBangs}, 110);
    pack(u"PK-IMMO"_s, u"IMMO off + pin reading"_s, {ImmoOff, ImmoPin}, 55);
    // Competes with the Stage 1 pack for DTC removal. For Stage 1, DTC and start-stop, this pack
    // gives 60 + 26 = 86, the other 64 + 16 = 80.
    pack(u"PK-STARTUP"_s, u"Start-stop off + DTC removal"_s, {DtcOff, StartStopOff}, 26);
}

void addQuoteOperations(PriceList &list)
{
    // Heavy-vehicle work is priced by a quote later: no price list entry at all.
    const auto op = [&](qint64 id, const QString &code, const QString &name, const QString &mode,
                        bool active = true) {
        // The empty braces at the end are the price table, so these operations carry no price in
        // either wallet kind.
        list.addQuoteOperation({id, code, name, mode, active, {}});
    };
    const QString realtime = u"realtime"_s;
    const QString remote = u"remote"_s;
    op(201, u"HD-STAGE1"_s, u"Stage 1 (heavy duty)"_s, remote);
    op(202, u"HD-ECO"_s, u"Fuel economy tuning"_s, remote);
    op(203, u"HD-EGR-OFF"_s, u"EGR off"_s, realtime);
    op(204, u"HD-DPF-OFF"_s, u"DPF off"_s, realtime);
    op(205, u"HD-ADBLUE-OFF"_s, u"AdBlue / SCR off"_s, realtime);
    op(206, u"HD-DTC-OFF"_s, u"DTC removal"_s, realtime);
    op(207, u"HD-VMAX"_s, u"Speed limiter adjustment"_s, remote);
    op(208, u"HD-PTO"_s, u"PTO and idle speed settings"_s, remote);
    op(209, u"HD-RETARDER"_s, u"Retarder / engine brake settings"_s, remote, false);
    op(210, u"IMMO-HD"_s, u"IMMO off (heavy duty)"_s, realtime);
}

void addItems(PriceList &list)
{
    // Tools and reading methods go into the same list and are told apart by this first value.
    const QString tool = u"tool"_s;
    const QString method = u"method"_s;
    list.addItem({tool, u"OBD flasher"_s, true});
    list.addItem({tool, u"Bench programmer"_s, true});
    list.addItem({tool, u"BDM probe"_s, true});
    list.addItem({tool, u"Boot-mode adapter"_s, true});
    list.addItem({tool, u"K-line interface (legacy)"_s, false});
    list.addItem({method, u"OBD"_s, true});
    list.addItem({method, u"Bench"_s, true});
    list.addItem({method, u"Boot"_s, true});
    list.addItem({method, u"BDM"_s, true});
    list.addItem({method, u"JTAG"_s, false});
}

// The immobilizer work the server's ECU list names for these brands and this ECU, as
// operations: the ECU catalogue of an ECU sells what the immobilizer menu promises for it.
QList<qint64> immoOperations(const QStringList &brands, const QString &ecu)
{
    // The ECU records hold brand keys instead of display names, so the given names are converted
    // to keys before comparing.
    QSet<QString> brandKeys;
    for (const QString &brand : brands)
        brandKeys.insert(PriceList::brandKey(brand));
    // Both sides of the comparison go through ecuKey, so the two lists need to agree on the key
    // and not on the exact spelling.
    const QString key = PriceList::ecuKey(ecu);
    QList<qint64> operations;
    // The search does not stop at the first hit: several records may fit the same ECU, and their
    // functions are merged.
    for (const QJsonValue &value : ImmoApi::ecuList().value(u"ecus"_s).toArray()) {
        const QJsonObject record = value.toObject();
        if (PriceList::ecuKey(record.value(u"ecu"_s).toString()) != key)
            continue;
        bool brandMatches = false;
        // One brand in common is enough for the record to count.
        for (const QJsonValue &brandKey : record.value(u"brandKeys"_s).toArray())
            brandMatches = brandMatches || brandKeys.contains(brandKey.toString());
        if (!brandMatches)
            continue;
        for (const QJsonValue &function : record.value(u"functions"_s).toArray()) {
            const QString name = function.toString().toUpper();
            // A function name matching none of the words below counts as IMMO off. The order of
            // the tests matters as well: a name holding both PIN and KEY becomes pin reading
            // alone.
            qint64 id = ImmoOff;
            if (name.contains(u"PIN"_s) || name.contains(u"ISN"_s))
                id = ImmoPin;
            else if (name.contains(u"VIRGIN"_s))
                id = ImmoVirgin;
            else if (name.contains(u"KEY"_s))
                id = ImmoKey;
            // Different function names can map to the same operation, which must appear once in
            // the offer.
            if (!operations.contains(id))
                operations.append(id);
        }
    }
    // Empty when no record fits; the offer then holds just the operations of its seed.
    return operations;
}

// One ECU of a brand group, filled by position. ownPrices and notes are keyed by operation id, and
// an entry for an operation that the ECU does not offer has no effect.
struct EcuSeed {
    QString ecu;
    QList<qint64> operations;
    QHash<qint64, qint64> ownPrices; // base half-credits
    QHash<qint64, QString> notes;
};

void addEcuOffers(PriceList &list)
{
    const QList<qint64> dieselCore{Stage1,         Stage2, Eco,      DpfOff,        EgrOff,
                                   SwirlOff,       DtcOff, Checksum, GearboxTuning, StartStopOff,
                                   SpeedLimiterOff};
    // Copied from the core list and extended, so a change to dieselCore reaches these ECUs too.
    QList<qint64> dieselEuro6 = dieselCore;
    dieselEuro6 << AdBlueOff << NoxOff;
    const QList<qint64> petrol{Stage1,       Stage2,   Stage3,         LambdaOff,    EvapOff,
                               DtcOff,       Checksum, GearboxTuning,  StartStopOff, LaunchControl,
                               PopsAndBangs, Hardcut,  SpeedLimiterOff};
    const QList<qint64> bike{Stage1,       LambdaOff, DtcOff,         LaunchControl,
                             PopsAndBangs, Hardcut,   SpeedLimiterOff};
    const QString bench = u"Bench reading required"_s;
    const QString boot = u"Boot-mode reading required"_s;
    const QString withDpf = u"Only versions fitted with a DPF"_s;
    const QString withScr = u"Only Euro 6 engines with SCR catalyst"_s;

    // Adds one offer per ECU, shared by all the brands of the group.
    const auto offer = [&](const QStringList &brands, const QList<EcuSeed> &ecus) {
        for (const EcuSeed &seed : ecus) {
            EcuOffer offer{brands, seed.ecu, {}};
            QList<qint64> operations = seed.operations;
            // Immobilizer work is not listed in the seeds below but looked up by brands and ECU,
            // and it follows the tuning operations in the offer.
            operations << immoOperations(brands, seed.ecu);
            for (const qint64 id : operations) {
                EcuOffer::Entry entry{id, std::nullopt, seed.notes.value(id)};
                // The test is needed because value() returns 0 for a missing id, which would turn
                // an operation without its own price into one priced at zero.
                if (seed.ownPrices.contains(id))
                    entry.prices = pricesOf(seed.ownPrices.value(id));
                offer.entries.append(entry);
            }
            list.addEcuOffer(std::move(offer));
        }
    };

    // The last ECU of this group sets its own prices: Stage 1 at 80 instead of 60 is EUR 60.00 for
    // the base tier and EUR 48.00 for resellers, by the same rules as the general prices.
    offer({u"Volkswagen"_s, u"Audi"_s, u"Seat"_s, u"Škoda"_s, u"Cupra"_s},
          {
              {u"Bosch EDC17C64"_s, dieselEuro6, {}, {{AdBlueOff, withScr}}},
              {u"Bosch EDC17C46"_s, dieselCore, {}, {}},
              {u"Bosch EDC16U34"_s, dieselCore, {}, {{DpfOff, withDpf}}},
              {u"Bosch EDC17CP14"_s, dieselCore, {}, {}},
              {u"Bosch EDC17CP44"_s, dieselEuro6, {}, {}},
              {u"Bosch MED17.5"_s, petrol, {}, {}},
              {u"Bosch MED17.5.25"_s, petrol, {}, {}},
              {u"Continental SIMOS 18.1"_s, petrol, {}, {{GearboxTuning, bench}}},
              {u"Bosch MG1CS111"_s,
               petrol,
               {{Stage1, 80}, {Stage2, 120}},
               {{Stage1, bench}, {Stage2, bench}}},
          });
    // DPF off costs 50 on the first ECU instead of the general 40, and the note beside it names
    // the bench reading.
    offer({u"Mercedes-Benz"_s, u"Smart"_s},
          {
              {u"Delphi CRD3.10"_s, dieselEuro6, {{DpfOff, 50}}, {{DpfOff, bench}}},
              {u"Bosch EDC17CP57"_s, dieselEuro6, {}, {}},
              {u"Bosch MED17.7.3"_s, petrol, {}, {}},
          });
    // Price and note are independent: on the MG1CS003, Stage 1 has both, while Stage 2 has a note
    // and no price of its own.
    offer({u"BMW"_s, u"Mini"_s},
          {
              {u"Bosch EDC17C41"_s, dieselCore, {}, {}},
              {u"Bosch EDC17C50"_s, dieselEuro6, {}, {}},
              {u"Bosch EDC17C06"_s, dieselCore, {}, {}},
              {u"Bosch MEVD17.2.4"_s, petrol, {}, {}},
              {u"Bosch MG1CS003"_s, petrol, {{Stage1, 90}}, {{Stage1, bench}, {Stage2, bench}}},
              {u"Siemens MSD81"_s, petrol, {}, {{Stage1, boot}}},
          });
    offer({u"Peugeot"_s, u"Citroën"_s, u"DS"_s},
          {
              {u"Bosch EDC16C34"_s, dieselCore, {}, {{DpfOff, withDpf}}},
              {u"Bosch EDC17C60"_s, dieselEuro6, {}, {}},
              {u"Continental SID807"_s, dieselCore, {}, {}},
          });
    offer({u"Ford"_s}, {
                           {u"Continental SID807EVO"_s, dieselEuro6, {}, {}},
                           {u"Continental SID208"_s, dieselCore, {}, {}},
                           {u"Delphi DCM3.5"_s, dieselCore, {}, {}},
                       });
    offer({u"Fiat"_s, u"Alfa Romeo"_s, u"Lancia"_s, u"Jeep"_s},
          {
              {u"Bosch EDC16C39"_s, dieselCore, {}, {{DpfOff, withDpf}}},
              {u"Bosch EDC17C49"_s, dieselCore, {}, {}},
              {u"Marelli MJD 6F3"_s, dieselCore, {}, {{DpfOff, withDpf}}},
          });
    offer({u"Hyundai"_s, u"Kia"_s}, {{u"Bosch EDC17C57"_s, dieselEuro6, {}, {}}});
    offer({u"Toyota"_s, u"Lexus"_s},
          {
              {u"Denso SH7058"_s, dieselCore, {}, {{Stage1, boot}, {Stage2, boot}}},
              {u"Denso SH72543"_s, dieselCore, {}, {}},
          });
    offer({u"Opel"_s}, {{u"Bosch EDC17C59"_s, dieselEuro6, {}, {}}});
    offer({u"Renault"_s, u"Dacia"_s, u"Nissan"_s}, {
                                                       {u"Bosch EDC17C84"_s, dieselEuro6, {}, {}},
                                                       {u"Bosch EDC16CP33"_s, dieselCore, {}, {}},
                                                   });
    offer({u"Volvo"_s}, {
                            {u"Denso SH72546"_s, dieselCore, {}, {}},
                            {u"Bosch EDC17CP22"_s, dieselCore, {}, {}},
                        });
    // A price of its own may also be lower: Stage 1 costs 40 here against the general 60.
    offer({u"KTM"_s}, {{u"Bosch MSE2"_s, bike, {{Stage1, 40}}, {}}});
}

} // namespace

PriceList seededPriceList()
{
    PriceList list;
    // The tier ids must be the ones pricesOf writes prices for. The last numbers keep its ratio:
    // four fifths of 150 is 120.
    list.addTier({kBase, u"Listino base"_s, 150});
    list.addTier({kReseller, u"Rivenditore"_s, 120});
    addOperations(list);
    addPacks(list);
    addQuoteOperations(list);
    addItems(list);
    addEcuOffers(list);
    // A heavy-vehicle quote needs the model year; the name comes with a capital initial, as
    // some price lists write it.
    list.setQuoteRequiredFields({u"Year"_s});
    // Each minimum is in the units of its own wallet, half-credits here and cents on the next
    // line, so the two numbers cannot be compared directly.
    list.setMinimumPurchaseUnits(kCredits, 20); // 10 credits
    list.setMinimumPurchaseUnits(kEur, 1000);   // EUR 10.00
    return list;
}

} // namespace orvdev
