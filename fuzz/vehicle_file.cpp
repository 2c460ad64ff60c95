// The vehicle file read straight into its flat tables, then walked through every lookup the
// cascade makes, down to the ECU names of each engine.
#include "fuzz/fuzzsupport.h"
#include "requests/vehicles/vehiclefile.h"

using namespace orv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::optional<VehicleFile> file = VehicleFile::parse(fuzz::bytesOf(data, size));
    if (!file)
        return 0;
    const QStringList &ecuNames = file->ecuNames();
    for (const VehicleType type : file->types()) {
        const QStringList brands = file->brands(type);
        fuzz::check(brands.size() == file->brandCount(type), "the brand count is the brands'");
        const QList<qsizetype> modelCounts = file->modelCounts(type);
        fuzz::check(modelCounts.size() == brands.size(), "one model count per brand");
        for (const QString &brand : brands) {
            for (const QString &model : file->models(type, brand)) {
                for (const QString &engine : file->engines(type, brand, model)) {
                    for (const QString &ecu : file->ecus(type, brand, model, engine))
                        fuzz::check(ecuNames.contains(ecu), "an engine's ECUs are in the list");
                }
            }
        }
    }
    // Lookups of names the file does not hold find nothing rather than anything else.
    fuzz::check(file->models(VehicleType::Bus, u"\u0001").isEmpty(),
                "an unknown brand has no models");
    return 0;
}
