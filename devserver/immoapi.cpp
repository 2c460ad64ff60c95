/*
 * Serves a fixed table of ECUs and the immobiliser functions listed for them as one JSON document
 * over a GET route. The table is written compactly as maker groups, and each request rebuilds it
 * and flattens it into one record per group and ECU, copying the group's name, brand keys and
 * functions into each record. Nothing is cached or changed between requests, so repeated calls
 * give the same content. Spellings and repeated ECUs pass through as written; no step here merges
 * or checks them.
 */
#include "immoapi.h"

#include <QtCore/QJsonArray>
#include <QtCore/QList>
#include <QtCore/QStringList>

using namespace Qt::StringLiterals;

namespace orvdev {

namespace {

// When the price list was last imported; fixed, so that tests can compare it.
constexpr auto kImportedAt = "2026-12-01T06:30:00.000Z"_L1;

// One maker group of the price list and the ECUs filed under it, all with the same functions.
struct EcuGroup {
    // The entries below fill these fields by position. The three lists share one type, so swapping
    // two of them in an entry still compiles and only shows up as wrong JSON.
    QString name;
    // Upper-case letters only, without spaces or punctuation, unlike the free-form group name: "MV
    // AGUSTA" has the key MVAGUSTA. A key may occur in several groups, as BMW does, and the list
    // may be empty, as for CUMMINS.
    QStringList brandKeys;
    // Unique within a group but not across groups: Bosch EDC17C46 stands under both VAG and VW
    // Commercial, with different functions.
    QStringList ecus;
    QStringList functions;
};

// The price list writes the same function in several ways over the years ("IMMO OFF",
// "Immo-Off", "immo_off"); the client folds them into one label.
QList<EcuGroup> priceList()
{
    // These shared lists keep groups with equal functions in step, so an edit to one reaches every
    // group that uses it. A group that differs spells out its own list instead.
    const QStringList carDiesel{u"IMMO OFF"_s, u"Pin code reading"_s, u"Virgin ECU"_s};
    const QStringList carPetrol{u"IMMO OFF"_s, u"Key programming"_s};
    const QStringList offOnly{u"IMMO OFF"_s};
    // "IMMO OFF" and "IMMO" are two separate entries and both reach the client. The list is not
    // limited to motorcycles: the MERCURY MARINE group uses it too.
    const QStringList bike{u"IMMO OFF"_s, u"IMMO"_s};

    // The order here is the order of the records in the answer, first by group and then by ECU
    // within the group.
    return {
        {u"VAG"_s,
         {u"AUDI"_s, u"VOLKSWAGEN"_s, u"SEAT"_s, u"SKODA"_s, u"CUPRA"_s},
         {u"Bosch EDC15P+"_s,
          u"Bosch EDC15V"_s,
          u"Bosch EDC16U1"_s,
          u"Bosch EDC16U34"_s,
          u"Bosch EDC17C46"_s,
          u"Bosch EDC17C64"_s,
          u"Bosch EDC17CP14"_s,
          u"Bosch EDC17CP20"_s,
          u"Bosch ME7.5"_s,
          u"Bosch MED9.1"_s,
          u"Bosch MED17.5"_s,
          u"Bosch MED17.5.5"_s,
          u"Bosch MED17.5.20"_s,
          u"Bosch MED17.5.25"_s,
          u"Continental SIMOS 18.1"_s,
          u"Continental SIMOS 18.10"_s,
          u"Delphi DCM6.2"_s,
          u"Siemens PPD1.2"_s,
          u"Siemens PPD1.5"_s,
          u"Siemens SIMOS 7.1"_s},
         carDiesel},
        // Vans are priced apart, with the older spellings of the functions.
        {u"VW Commercial"_s,
         {u"VOLKSWAGEN"_s},
         {u"Bosch EDC16U34"_s, u"Bosch EDC17C46"_s, u"Bosch EDC17CP20"_s},
         {u"Immo-Off"_s, u"immo_off"_s, u"Key programming"_s}},
        {u"BMW"_s,
         {u"BMW"_s, u"MINI"_s},
         {u"Bosch EDC16C31"_s, u"Bosch EDC16C35"_s, u"Bosch EDC17C06"_s, u"Bosch EDC17C41"_s,
          u"Bosch EDC17C50"_s, u"Bosch MD1CS001"_s, u"Bosch MEVD17.2"_s, u"Bosch MEVD17.2.9"_s,
          u"Bosch MG1CS003"_s, u"Siemens MSD80"_s, u"Siemens MSD81"_s, u"Siemens MSV70"_s,
          u"Siemens MSV80"_s},
         {u"IMMO OFF"_s, u"ISN reading"_s}},
        {u"BMW MOTORRAD"_s,
         {u"BMW"_s},
         {u"Bosch BMS-K"_s, u"Bosch BMS-KP"_s, u"Bosch BMS-X"_s, u"Bosch BMS-xx"_s,
          u"Bosch ME17.2"_s},
         bike},
        {u"PSA"_s,
         {u"PEUGEOT"_s, u"CITROEN"_s, u"DS"_s},
         {u"Bosch EDC16C34"_s, u"Bosch EDC17C10"_s, u"Bosch EDC17C60"_s, u"Bosch MD1CS003"_s,
          u"Bosch ME7.4.5"_s, u"Bosch MED17.4.2"_s, u"Bosch MEVD17.4.2"_s, u"Continental SID807"_s,
          u"Continental SID807EVO"_s, u"Marelli IAW 48P2"_s, u"Sagem S2000"_s,
          u"Siemens SID803A"_s},
         carDiesel},
        {u"FCA"_s,
         {u"FIAT"_s, u"ALFAROMEO"_s, u"LANCIA"_s, u"ABARTH"_s, u"JEEP"_s},
         {u"Bosch EDC16C39"_s, u"Bosch EDC17C49"_s, u"Bosch EDC17C69"_s, u"Bosch ME7.9.10"_s,
          u"Bosch ME17.3.0"_s, u"Marelli IAW 5SF3"_s, u"Marelli IAW 8GMF"_s, u"Marelli MJD 6F3"_s,
          u"Marelli MJD 8DF"_s, u"Marelli MJD 8F3"_s},
         {u"IMMO OFF"_s, u"Immo-Off"_s, u"Virgin ECU"_s}},
        {u"Renault-Nissan"_s,
         {u"RENAULT"_s, u"DACIA"_s, u"NISSAN"_s},
         {u"Bosch EDC17C42"_s, u"Bosch EDC17C84"_s, u"Continental EMS3150"_s,
          u"Continental SID305"_s, u"Continental SID310"_s, u"Delphi DCM3.5"_s, u"Sagem S3000"_s},
         carPetrol},
        {u"Mercedes-Benz"_s,
         {u"MERCEDESBENZ"_s, u"SMART"_s},
         {u"Bosch EDC16C31"_s, u"Bosch EDC17CP57"_s, u"Bosch MED17.7.2"_s, u"Continental EMS3160"_s,
          u"Delphi CRD3.10"_s, u"Mercedes-Benz MR-PLD"_s, u"Siemens SIM271KE"_s},
         carDiesel},
        {u"Ford"_s,
         {u"FORD"_s},
         {u"Bosch EDC17CP65"_s, u"Bosch MED17.2.2"_s, u"Continental EMS2204"_s, u"Siemens SID206"_s,
          u"Visteon EEC-V"_s},
         carPetrol},
        {u"Hyundai / Kia"_s,
         {u"HYUNDAI"_s, u"KIA"_s},
         {u"Bosch EDC17C08"_s, u"Bosch EDC17C57"_s, u"Bosch ME17.9.11"_s, u"Bosch MEG17.9.13"_s,
          u"Continental SIM2K-250"_s, u"Siemens SIMK43"_s},
         carDiesel},
        {u"Toyota"_s,
         {u"TOYOTA"_s, u"LEXUS"_s},
         {u"Bosch EDC17C41"_s, u"Denso SH7058"_s, u"Denso SH72543"_s, u"Denso SH72546"_s},
         offOnly},
        {u"GM"_s,
         {u"OPEL"_s, u"CHEVROLET"_s, u"SAAB"_s, u"CADILLAC"_s},
         {u"Bosch EDC16C9"_s, u"Bosch EDC17C19"_s, u"Bosch EDC17C59"_s, u"GM E39"_s, u"GM E83"_s,
          u"Saab Trionic 8"_s},
         {u"IMMO OFF"_s, u"Virgin ECU"_s}},
        {u"Honda"_s,
         {u"HONDA"_s},
         {u"Bosch EDC17C58"_s, u"Keihin PGM-FI"_s, u"Keihin SH7058"_s},
         carPetrol},
        {u"Russian makes"_s,
         {u"LADA"_s, u"UAZ"_s, u"GAZ"_s},
         {u"Bosch M7.9.7"_s, u"Bosch ME17.9.7"_s, u"Itelma M74"_s, u"Mikas 11"_s},
         carPetrol},
        {u"Great Wall Motor"_s,
         {u"GREATWALL"_s, u"HAVAL"_s},
         {u"Bosch EDC17C53"_s, u"Delphi DCM3.2"_s},
         carDiesel},
        {u"Volvo"_s,
         {u"VOLVO"_s},
         {u"Bosch EDC17CP22"_s, u"Bosch ME9.0"_s, u"Denso SH72543"_s, u"Volvo EMS2.3"_s},
         {u"IMMO OFF"_s, u"IMMO"_s}},
        {u"Scania"_s,
         {u"SCANIA"_s},
         {u"Scania EMS S6"_s, u"Scania EMS S7"_s, u"Scania EMS S8"_s},
         offOnly},
        {u"Iveco"_s,
         {u"IVECO"_s},
         {u"Bosch EDC7UC31"_s, u"Bosch EDC17C49"_s, u"Bosch EDC17CV41"_s},
         offOnly},
        {u"KAMAZ"_s, {u"KAMAZ"_s}, {u"Bosch EDC7UC31"_s, u"Bosch EDC17CV54"_s}, offOnly},
        {u"DAF / Paccar"_s,
         {u"DAF"_s, u"KENWORTH"_s, u"PETERBILT"_s},
         {u"Bosch EDC17CV56"_s, u"Cummins CM2350"_s, u"DAF DMCI"_s},
         offOnly},
        // Engines sold to many makers: the price list files them under the engine maker only.
        {u"CUMMINS"_s,
         {},
         {u"Cummins CM850"_s, u"Cummins CM2150"_s, u"Cummins CM2250"_s, u"Cummins CM2350"_s},
         offOnly},
        {u"APRILIA"_s, {u"APRILIA"_s}, {u"Marelli IAW 7SM"_s, u"Marelli MIU G3"_s}, bike},
        {u"DUCATI"_s, {u"DUCATI"_s}, {u"Marelli IAW 5AM2"_s, u"Marelli IAW 7SM"_s}, bike},
        {u"KTM"_s, {u"KTM"_s}, {u"Bosch MSE2"_s, u"Keihin EMS"_s}, bike},
        {u"MV AGUSTA"_s, {u"MVAGUSTA"_s}, {u"Eldor EM2.0"_s, u"Marelli IAW 5SM"_s}, bike},
        {u"PIAGGIO"_s, {u"PIAGGIO"_s, u"VESPA"_s, u"GILERA"_s}, {u"Marelli MIU G3"_s}, bike},
        {u"CAN-AM"_s, {u"CANAM"_s, u"SEADOO"_s}, {u"Bosch ME17.8.5"_s}, bike},
        {u"POLARIS"_s, {u"POLARIS"_s}, {u"Bosch ME17.8.5"_s}, bike},
        {u"YAMAHA"_s, {u"YAMAHA"_s}, {u"Denso SH72531"_s, u"Mitsubishi M32R"_s}, bike},
        {u"TRIUMPH"_s, {u"TRIUMPH"_s}, {u"Keihin EMS"_s, u"Sagem MC1000"_s}, bike},
        {u"MERCURY MARINE"_s, {u"MERCURY"_s}, {u"Mercury ECM555"_s, u"Mercury PCM555"_s}, bike},
    };
}

} // namespace

// The handler is bound to this object by pointer, so the object has to stay alive for as long as
// the router can dispatch to it.
void ImmoApi::addRoutes(Router &router)
{
    router.add("GET"_ba, u"/api/immo/ecus"_s, Access::SignedIn,
               memberHandler(this, &ImmoApi::ecus));
}

// Flattens the groups into records. KAMAZ, with two ECUs, yields two records that differ only in
// `ecu`; both carry brandKeys ["KAMAZ"] and functions ["IMMO OFF"].
QJsonObject ImmoApi::ecuList()
{
    QJsonArray records;
    // The loop keeps the returned temporary list alive until it ends, so the references to its
    // groups stay valid.
    for (const EcuGroup &group : priceList()) {
        // Converted once per group, outside the inner loop, since each record of the group carries
        // the same two arrays. An empty key list becomes an empty array, so the field is present
        // in every record.
        const QJsonArray brandKeys = QJsonArray::fromStringList(group.brandKeys);
        const QJsonArray functions = QJsonArray::fromStringList(group.functions);
        for (const QString &ecu : group.ecus) {
            // An ECU filed under two groups gives two records, so `ecu` alone does not identify
            // one; it takes `ecu` and `group` together.
            records.append(QJsonObject{
                {u"ecu"_s, ecu},
                {u"group"_s, group.name},
                {u"brandKeys"_s, brandKeys},
                {u"functions"_s, functions},
            });
        }
    }
    // QJsonObject keeps its keys sorted, so `ecus` is written before `importedAt` whatever the
    // order here.
    return QJsonObject{{u"importedAt"_s, kImportedAt}, {u"ecus"_s, records}};
}

// The call's details are ignored: there is no filtering or paging, and each caller gets the whole
// list.
Reply ImmoApi::ecus(const Call &)
{
    return Reply::json(ecuList());
}

} // namespace orvdev
