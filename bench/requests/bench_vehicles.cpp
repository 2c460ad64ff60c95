// Cost of the vehicle data on the UI thread. Every group ("/vehicles", "/menu", "/all-ecus",
// "/5000") has one reference measured in the same run, so the times read as ratios:
//   - parsing the shipped vehicle file, against QJsonDocument::fromJson of the same bytes (which
//     only builds a generic tree that would still have to be walked);
//   - building the immobilizer menu from a server answer and the shipped brand file, against
//     QJsonDocument::fromJson of the answer's text (what receiving the answer costs anyway);
//   - one keystroke of the list search over every ECU name and over 5,000 synthetic options,
//     against a plain case-insensitive substring scan of the same texts;
//   - folding 5,000 options once for the search, against lower-casing their texts.

#include "core/text/listmatch.h"
#include "requests/vehicles/immomenu.h"
#include "requests/vehicles/namekeys.h"
#include "requests/vehicles/vehicledataloader.h"
#include "resources/resourcepaths.h"

#include <benchmark/benchmark.h>

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

using namespace Qt::StringLiterals;
using namespace orv;

namespace {

QByteArray readResource(const char *path)
{
    resources::initialise();
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", path);
    return file.readAll();
}

const QByteArray &vehicleJson()
{
    static const QByteArray json = readResource(resources::kVehicleFile);
    return json;
}

// A server answer as large as the shipped data allows: every ECU of every brand of the brand file
// filed under the brand's own group, plus every ECU once more under its maker's group with keys
// of no brand. Function names rotate through the spellings a price list mixes.
const QByteArray &immoAnswerJson()
{
    static const QByteArray json = [] {
        const QJsonObject brandFile =
            QJsonDocument::fromJson(readResource(resources::kImmoBrandFile)).object();
        const QJsonArray ecuNames = brandFile.value("ecus"_L1).toArray();
        const QList<QJsonArray> functionSets{
            {u"IMMO OFF"_s, u"Pin code reading"_s},
            {u"Immo-Off"_s, u"Virgin ECU"_s, u"IMMO"_s},
            {u"immo_off"_s, u"Key programming"_s},
            {u"IMMO OFF"_s},
        };
        QJsonArray records;
        int turn = 0;
        for (const QJsonValue &entry : brandFile.value("brands"_L1).toArray()) {
            const QString brand = entry[0].toString();
            const QJsonArray keys = QJsonArray::fromStringList(matchKeys(brand));
            for (const QJsonValue &index : entry[2].toArray()) {
                records.append(QJsonObject{{u"ecu"_s, ecuNames.at(index.toInt())},
                                           {u"group"_s, brand.toUpper()},
                                           {u"brandKeys"_s, keys},
                                           {u"functions"_s, functionSets[turn++ % 4]}});
            }
        }
        for (const QJsonValue &name : ecuNames) {
            records.append(QJsonObject{{u"ecu"_s, name},
                                       {u"group"_s, name.toString().section(u' ', 0, 0)},
                                       {u"brandKeys"_s, QJsonArray{u"GENERIC"_s}},
                                       {u"functions"_s, functionSets[turn++ % 4]}});
        }
        return QJsonDocument(
                   QJsonObject{{u"importedAt"_s, u"2026-12-01T06:30:00Z"_s}, {u"ecus"_s, records}})
            .toJson(QJsonDocument::Compact);
    }();
    return json;
}

// 5,000 options of the shape the list fields show: a label, sometimes accented, with a hint.
const QList<ListOption> &syntheticOptions()
{
    static const QList<ListOption> options = [] {
        const QStringList makers{u"Bosch"_s,       u"Siemens"_s, u"Delphi"_s,  u"Marelli"_s,
                                 u"Continental"_s, u"Denso"_s,   u"Citroën"_s, u"Škoda"_s};
        const QStringList families{u"EDC"_s, u"MED"_s, u"SID"_s, u"MJD"_s, u"SH"_s};
        QList<ListOption> out;
        for (int i = 0; out.size() < 5000; ++i) {
            const QString label =
                u"%1 %2%3C%4"_s.arg(makers[i % makers.size()], families[(i / 8) % families.size()])
                    .arg(7 + i % 13)
                    .arg(i % 97);
            out.append(ListOption{u"v%1"_s.arg(i), label, u"%1 models"_s.arg(1 + i % 40)});
        }
        return out;
    }();
    return options;
}

QList<ListOption> allEcuOptions()
{
    return plainOptions(vehicleFile()->ecuNames());
}

void parseVehicleFile(benchmark::State &state)
{
    const QByteArray &json = vehicleJson();
    for (auto _ : state)
        benchmark::DoNotOptimize(VehicleFile::parse(json));
    state.SetBytesProcessed(int64_t(state.iterations()) * json.size());
    state.counters["bytes"] = double(json.size());
}

void referenceJsonDocument(benchmark::State &state, const QByteArray &json)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(json));
    state.SetBytesProcessed(int64_t(state.iterations()) * json.size());
    state.counters["bytes"] = double(json.size());
}

void buildImmoMenu(benchmark::State &state)
{
    const QJsonValue answer = QJsonDocument::fromJson(immoAnswerJson()).object();
    const auto brands = immoBrandFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(ImmoMenu::build(ImmoEcuList::fromJson(answer), *brands));
    const ImmoMenu menu = ImmoMenu::build(ImmoEcuList::fromJson(answer), *brands);
    qsizetype options = 0;
    for (const QString &brand : menu.allBrands())
        options += menu.options(brand).size();
    state.counters["records"] = double(answer[u"ecus"_s].toArray().size());
    state.counters["brands"] = double(menu.allBrands().size());
    state.counters["options"] = double(options);
    state.counters["bytes"] = double(immoAnswerJson().size());
}

void search(benchmark::State &state, const QList<ListOption> &options, const QString &text)
{
    const ListMatcher matcher(options);
    qsizetype count = 0;
    for (auto _ : state) {
        const ListMatches matches = matcher.match(text);
        count = matches.count;
        benchmark::DoNotOptimize(matches);
    }
    state.counters["options"] = double(options.size());
    state.counters["matches"] = double(count);
}

// What a filter without folding or words costs: one case-insensitive substring test per option.
void referenceSubstringScan(benchmark::State &state, const QList<ListOption> &options,
                            const QString &text)
{
    qsizetype count = 0;
    for (auto _ : state) {
        count = 0;
        for (const ListOption &option : options)
            count += option.shownText().contains(text, Qt::CaseInsensitive) ? 1 : 0;
        benchmark::DoNotOptimize(count);
    }
    state.counters["options"] = double(options.size());
    state.counters["matches"] = double(count);
}

void foldOptions(benchmark::State &state)
{
    const QList<ListOption> &options = syntheticOptions();
    for (auto _ : state)
        benchmark::DoNotOptimize(ListMatcher(options));
}

void referenceToLower(benchmark::State &state)
{
    const QList<ListOption> &options = syntheticOptions();
    for (auto _ : state) {
        QStringList lowered;
        lowered.reserve(options.size());
        for (const ListOption &option : options)
            lowered.append((option.shownText() + u' ' + option.hint).toLower());
        benchmark::DoNotOptimize(lowered);
    }
}

void registerAll()
{
    using benchmark::RegisterBenchmark;
    RegisterBenchmark("parseVehicleFile/vehicles", parseVehicleFile)->Unit(benchmark::kMicrosecond);
    RegisterBenchmark("reference_jsonDocument/vehicles", [](benchmark::State &state) {
        referenceJsonDocument(state, vehicleJson());
    })->Unit(benchmark::kMicrosecond);

    RegisterBenchmark("buildImmoMenu/menu", buildImmoMenu)->Unit(benchmark::kMicrosecond);
    RegisterBenchmark("reference_jsonDocument/menu", [](benchmark::State &state) {
        referenceJsonDocument(state, immoAnswerJson());
    })->Unit(benchmark::kMicrosecond);

    // Two words over the longest list of the program, every ECU name.
    RegisterBenchmark("search/all-ecus", [](benchmark::State &state) {
        search(state, allEcuOptions(), u"edc 17"_s);
    })->Unit(benchmark::kMicrosecond);
    RegisterBenchmark("reference_substringScan/all-ecus", [](benchmark::State &state) {
        referenceSubstringScan(state, allEcuOptions(), u"edc17"_s);
    })->Unit(benchmark::kMicrosecond);

    RegisterBenchmark("search/5000", [](benchmark::State &state) {
        search(state, syntheticOptions(), u"citroen 17"_s);
    })->Unit(benchmark::kMicrosecond);
    RegisterBenchmark("reference_substringScan/5000", [](benchmark::State &state) {
        referenceSubstringScan(state, syntheticOptions(), u"citroën"_s);
    })->Unit(benchmark::kMicrosecond);

    RegisterBenchmark("foldOptions/fold-5000", foldOptions)->Unit(benchmark::kMicrosecond);
    RegisterBenchmark("reference_toLower/fold-5000", referenceToLower)
        ->Unit(benchmark::kMicrosecond);
}

} // namespace

int main(int argc, char **argv)
{
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
