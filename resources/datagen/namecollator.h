#pragma once

#include <QtCore/QStringView>

#include <unicode/uversion.h>

#include <memory>

U_NAMESPACE_BEGIN
class Collator;
U_NAMESPACE_END

namespace orv::datagen {

// The order of every list in the vehicle data: English rules at base-letter strength (case and
// accents ignored), blanks and punctuation before digits and letters, digit runs by value.
// Constructing it throws std::runtime_error when ICU cannot provide the collator.
class NameCollator final
{
public:
    NameCollator();
    ~NameCollator();
    NameCollator(const NameCollator &) = delete;
    NameCollator &operator=(const NameCollator &) = delete;

    // Negative, zero or positive like strcmp; zero means the names are the same to a reader.
    [[nodiscard]] int compare(QStringView a, QStringView b) const;
    // The collation order, with names it finds equal ordered by code points so that the
    // generated files never depend on the input order.
    [[nodiscard]] bool lessForOutput(QStringView a, QStringView b) const;

private:
    std::unique_ptr<icu::Collator> m_collator;
};

} // namespace orv::datagen
