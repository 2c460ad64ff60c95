#pragma once

#include "core/text/namecollation.h"

#include <QtCore/QStringView>

namespace orv::datagen {

// The order of every list in the vehicle data: the program's own name collation (English rules
// at base-letter strength, digit runs by value), so the generated files are in exactly the
// order the lookups expect. Using it throws std::runtime_error when ICU cannot provide the
// collator.
class NameCollator final {
public:
    // Negative, zero or positive like strcmp; zero means the names are the same to a reader.
    [[nodiscard]] int compare(QStringView a, QStringView b) const
    {
        return collation::compare(a, b);
    }
    // The collation order, with names it finds equal ordered by code points so that the
    // generated files never depend on the input order.
    [[nodiscard]] bool lessForOutput(QStringView a, QStringView b) const
    {
        const int order = compare(a, b);
        return order != 0 ? order < 0 : a.compare(b) < 0;
    }
};

} // namespace orv::datagen
