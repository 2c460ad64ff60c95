// orv-vehicle-datagen: builds the shipped vehicle file and immobilizer brand file from the
// human-edited source folder, and refuses (exit status 1) when any rule of the data is broken,
// so that a bad edit fails the build instead of reaching users.
//
//   orv-vehicle-datagen [--stats] SOURCE-FOLDER VEHICLES.json IMMO-BRANDS.json
//   orv-vehicle-datagen --check [--stats] VEHICLES.json IMMO-BRANDS.json

#include "resources/datagen/namecollator.h"
#include "resources/datagen/vehicledatachecker.h"
#include "resources/datagen/vehiclefilereader.h"
#include "resources/datagen/vehiclesource.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtCore/QTextStream>

#include <exception>

using namespace Qt::StringLiterals;
using namespace orv::datagen;

namespace {

// One stream shared by the whole program, built at first use. Qt::endl flushes it after each
// message; text written without it comes out at the latest when the stream is destroyed at exit.
QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

bool writeFile(const QString &path, const QByteArray &content)
{
    // The result is not looked at, because a folder that could not be created makes the open below
    // fail, and that is reported.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only in commit(). The order of
    // the conditions matters: after a failed open or a short write commit() is not reached, and
    // the old file stays as it was.
    if (file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit())
        return true;
    err() << path << ": " << file.errorString() << Qt::endl;
    return false;
}

// An empty file gives an empty byte array, not nullopt; nullopt means that the file could not be
// opened, which has been reported by then.
std::optional<QByteArray> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        err() << path << ": " << file.errorString() << Qt::endl;
        return std::nullopt;
    }
    return file.readAll();
}

// The figures a reviewer compares against the intended scale of the data.
void printStats(const QByteArray &vehicleJson, const QByteArray &immoJson)
{
    // The readers need a list to report into, but run() has already checked these same bytes, so
    // its content is dropped.
    DataViolations ignored;
    const auto data = readVehicleFile(vehicleJson, ignored);
    const auto immo = readImmoBrandFile(immoJson, ignored);
    if (!data || !immo)
        return;

    QTextStream out(stdout);
    out << "type          brands  models engines ECU-refs\n";
    qsizetype oneEcu = 0, severalEcus = 0, singleModelBrands = 0, singleEngineModels = 0;
    QString longest;
    const auto keepLongest = [&longest](const QString &name) {
        // Strictly greater, so the first of several equally long names is kept. The length counts
        // UTF-16 units, not visible characters.
        if (name.size() > longest.size())
            longest = name;
    };
    for (int type = 0; type < kTypeCount; ++type) {
        qsizetype models = 0, engines = 0, references = 0;
        for (const Brand &brand : data->types[type]) {
            keepLongest(brand.name);
            models += brand.models.size();
            // The comparison adds 1 or 0. A brand with two models of one and three engines adds 2
            // to models and 4 to engines, nothing here, and 1 to singleEngineModels.
            singleModelBrands += brand.models.size() == 1;
            for (const Model &model : brand.models) {
                keepLongest(model.name);
                engines += model.engines.size();
                singleEngineModels += model.engines.size() == 1;
                for (const Engine &engine : model.engines) {
                    // Counts uses, not distinct ECUs: one that two engines list counts twice.
                    references += engine.ecus.size();
                    (engine.ecus.size() == 1 ? oneEcu : severalEcus) += 1;
                    keepLongest(engine.name);
                }
            }
        }
        // The widths match the header line: 12 + 1 + 7 puts the end of the first number at column
        // 20, under the end of "brands".
        out << QString::fromUtf16(kTypeKeys[type]).leftJustified(12) << ' '
            << QString::number(data->types[type].size()).rightJustified(7) << ' '
            << QString::number(models).rightJustified(7) << ' '
            << QString::number(engines).rightJustified(7) << ' '
            << QString::number(references).rightJustified(8) << '\n';
    }
    for (const QString &ecu : data->ecus)
        keepLongest(ecu);
    qsizetype multiType = 0;
    for (const ImmoBrand &brand : immo->brands)
        multiType += brand.types.size() > 1;
    out << "ECU names: " << data->ecus.size() << ", immobilizer brands: " << immo->brands.size()
        << ", brands under several types: " << multiType << '\n'
        << "engines with one ECU: " << oneEcu << ", with several: " << severalEcus << '\n'
        << "brands with one model: " << singleModelBrands
        << ", models with one engine: " << singleEngineModels << '\n'
        << "longest name (" << longest.size() << "): " << longest << '\n'
        << "file sizes: " << vehicleJson.size() << " and " << immoJson.size() << " bytes\n";
}

// Returns the exit status: 0 for success, 2 for a wrong number of paths, 1 for every other failure
// it reports itself.
int run(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Builds and checks the vehicle file and the immobilizer brand file."_s);
    parser.addHelpOption();
    const QCommandLineOption checkOption(
        u"check"_s, u"Check two already built files instead of building them."_s);
    const QCommandLineOption statsOption(u"stats"_s, u"Print the figures of the data."_s);
    parser.addOptions({checkOption, statsOption});
    parser.addPositionalArgument(u"source"_s, u"The source folder (not with --check)."_s);
    parser.addPositionalArgument(u"vehicles"_s, u"The vehicle file."_s);
    parser.addPositionalArgument(u"immo"_s, u"The immobilizer brand file."_s);
    // Ends the process itself for --help and for unknown options, so the code below sees only
    // options declared above.
    parser.process(arguments);

    const QStringList paths = parser.positionalArguments();
    const bool checkOnly = parser.isSet(checkOption);
    if (paths.size() != (checkOnly ? 2 : 3)) {
        err() << parser.helpText();
        return 2;
    }

    QByteArray vehicleJson;
    QByteArray immoJson;
    const NameCollator collator;
    if (checkOnly) {
        // Both files are read before either result is tested, so two unreadable files are both
        // reported in one run.
        const auto vehicles = readFile(paths[0]);
        const auto immo = readFile(paths[1]);
        if (!vehicles || !immo)
            return 1;
        vehicleJson = *vehicles;
        immoJson = *immo;
    } else {
        QStringList errors;
        const auto data = readSourceFolder(paths[0], collator, errors);
        // Messages are printed whether or not data came back; only absent data stops the run here.
        for (const QString &error : errors)
            err() << error << Qt::endl;
        if (!data)
            return 1;
        vehicleJson = vehicleFileJson(*data);
        immoJson = immoBrandFileJson(*data, deriveImmoBrands(*data, collator));
    }

    // The text about to ship is read back and checked, so the checker judges the real output.
    const DataViolations violations = checkDataFiles(vehicleJson, immoJson);
    // Lists every violation before giving up, so one run shows all that the checker found.
    for (const DataViolation &violation : violations)
        err() << violation.toString() << Qt::endl;
    if (!violations.isEmpty()) {
        err() << violations.size() << " broken rule(s) in the vehicle data" << Qt::endl;
        return 1;
    }
    // Reached only when no rule is broken, so bad data never replaces existing output. If the
    // vehicle file cannot be written, the immobilizer file is not attempted.
    if (!checkOnly && !(writeFile(paths[1], vehicleJson) && writeFile(paths[2], immoJson)))
        return 1;
    if (parser.isSet(statsOption))
        printStats(vehicleJson, immoJson);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Must exist before run(), since arguments() and the parser's process() rely on the
    // application object.
    QCoreApplication app(argc, argv);
    try {
        return run(QCoreApplication::arguments());
    } catch (const std::exception &error) {
        err() << error.what() << Qt::endl;
        return 1;
    }
}
