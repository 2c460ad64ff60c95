#pragma once

#include "resources/datagen/dataviolation.h"
#include "resources/datagen/vehicledata.h"

#include <QtCore/QByteArray>

#include <optional>

namespace orv::datagen {

struct ImmoBrandFile {
    QString generated;
    QStringList ecus;
    QList<ImmoBrand> brands; // types as listed in the file, so that a wrong order shows
};

// Read the shipped JSON files back into memory. Every departure from the documented shape is
// added to `violations` as a format fault; the result is empty when there was any, so that the
// invariant checks only ever see a well-formed tree.
[[nodiscard]] std::optional<VehicleData> readVehicleFile(const QByteArray &json,
                                                         DataViolations &violations);
[[nodiscard]] std::optional<ImmoBrandFile> readImmoBrandFile(const QByteArray &json,
                                                             DataViolations &violations);

} // namespace orv::datagen
