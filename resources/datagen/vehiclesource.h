#pragma once

#include "resources/datagen/vehicledata.h"

#include <QtCore/QHash>

#include <optional>

namespace orv::datagen {

class NameCollator;

// The human-edited form of the vehicle data: one text file per vehicle type, named after the
// type key ("car.txt", ...), and "date.txt" holding the day the data was last revised.
//
// In a type file a brand starts at the margin, its models are indented by two blanks and their
// engines by four. An engine line names the engine, then "=", then the ECUs fitted to it
// separated by "|":
//
//     Volkswagen
//       Golf VI
//         2.0 TDI 140hp = Bosch EDC17C46
//
// Lines starting with "#" and blank lines are skipped. Lists may be written in any order;
// building sorts them and numbers the ECUs.
class VehicleSource final {
public:
    // Parses one type's text. Syntax faults are collected as "file:line: message".
    void addTypeText(int type, const QString &text, const QString &fileName);
    void setGenerated(const QString &date) { m_generated = date; }

    [[nodiscard]] const QStringList &errors() const { return m_errors; }
    // The tree in collation order, its ECU names in collation order, indexes ascending.
    [[nodiscard]] VehicleData build(const NameCollator &collator) const;

private:
    void error(const QString &fileName, int line, const QString &message);

    std::array<QList<Brand>, kTypeCount> m_types; // ECU indexes into m_ecus until built
    QStringList m_ecus;
    QHash<QString, int> m_ecuIds;
    QString m_generated;
    QStringList m_errors;
};

// Reads a source folder. Faults (missing files, syntax) are appended to `errors`; the result
// is empty when there was any.
[[nodiscard]] std::optional<VehicleData>
readSourceFolder(const QString &folder, const NameCollator &collator, QStringList &errors);

} // namespace orv::datagen
