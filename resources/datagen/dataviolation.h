#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

namespace orv::datagen {

// The rules the shipped vehicle and immobilizer brand files keep. Each has a stable short name
// (ruleName) that build output and tests refer to.
enum class DataRule {
    Format,             // not the documented JSON shape or version
    EmptyName,          // a name with no characters
    PaddedName,         // a name with leading or trailing blanks
    DuplicateName,      // two names of one list that a reader cannot tell apart
    Unsorted,           // a list out of collation order
    EmptyList,          // a brand without models, a model without engines, an engine without ECUs
    BadEcuIndex,        // an ECU index that is not an index into `ecus`
    UnsortedEcuIndexes, // an ECU index list that is not strictly ascending
    UnusedEcu,          // an ECU name that no engine uses
    ImmoEcus,           // the immobilizer file's ECU list differs from the vehicle file's
    ImmoBrands,         // a brand spelling missing, invented or repeated in the immobilizer file
    ImmoTypes,          // a brand's type list differs from where the spelling occurs
    ImmoEcuIndexes,     // a brand's ECU list differs from the union of its engines' ECUs
};

[[nodiscard]] QString ruleName(DataRule rule);

struct DataViolation {
    DataRule rule;
    QString where;  // e.g. `car > "Audi" > "A4 (B8)"`, `ecus[12]`, `immo brands[3]`
    QString detail; // what is wrong there, for a person fixing the data

    // One line for build output: "rule at where: detail".
    [[nodiscard]] QString toString() const;
};

using DataViolations = QList<DataViolation>;

} // namespace orv::datagen
