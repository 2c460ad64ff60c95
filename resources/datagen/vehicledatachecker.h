#pragma once

#include "resources/datagen/dataviolation.h"
#include "resources/datagen/vehicledata.h"

#include <QtCore/QByteArray>

namespace orv::datagen {

class NameCollator;
struct ImmoBrandFile;

// The invariants of an already-read vehicle tree: names present and unpadded, no two names of
// a list alike ignoring case and accents, lists in collation order, no empty brand, model or
// engine, every ECU index valid and ascending, every ECU used.
[[nodiscard]] DataViolations checkVehicleData(const VehicleData &data,
                                              const NameCollator &collator);

// The immobilizer brand file against the vehicle tree it must be derived from.
[[nodiscard]] DataViolations checkImmoBrands(const VehicleData &data, const ImmoBrandFile &immo,
                                             const NameCollator &collator);

// A vehicle file as shipped, from its JSON text.
[[nodiscard]] DataViolations checkVehicleFile(const QByteArray &vehicleJson);

// Both shipped files from their JSON text: each on its own, then the immobilizer brand file
// against the vehicle file. Empty when they may ship.
[[nodiscard]] DataViolations checkDataFiles(const QByteArray &vehicleJson,
                                            const QByteArray &immoJson);

} // namespace orv::datagen
