#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QStringList>
#include <QtCore/QStringView>

// How names of brands, ECUs and functions are ordered and matched: Unicode collation with
// English rules at base-letter strength (case and accents ignored). Ordering also compares runs
// of digits by their value, so "EDC16C9" comes before "EDC16C31".
//
// The ICU collators behind these functions are made on first use and kept for the run; making
// them throws std::runtime_error when ICU cannot provide them. UI thread (or any one thread).
namespace orv::collation {

// Negative, zero or positive like strcmp.
[[nodiscard]] int compare(QStringView a, QStringView b);

// Whether two names are the same at base-letter strength ("bmw" and "BMW", "Skoda" and
// "Škoda"). Digits are compared as written: "C09" and "C9" differ.
[[nodiscard]] bool sameBaseLetters(QStringView a, QStringView b);

// A byte string whose plain byte order is the collation order: sort many names by comparing
// their keys, each made once.
[[nodiscard]] QByteArray sortKey(QStringView text);

// Sorts in collation order; names the collation finds equal keep their order.
void sort(QStringList &names);

} // namespace orv::collation
