#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QStringView>

// Text keys that tie the vehicle data to the server's immobilizer ECU list. All functions are
// pure and thread-safe.
namespace orv {

// Compatibility decomposition (NFKD), upper case, then only A-Z, 0-9 and "+" kept:
// "CAN - AM" -> "CANAM", "GAZ (ГАЗ)" -> "GAZ", "Škoda" -> "SKODA", "Straße" -> "STRASSE".
[[nodiscard]] QString normalisedKey(const QString &text);

// The keys a brand name is matched by: the key of the whole name, then the keys of its parts
// split at "/", empty keys dropped ("Seat / Cupra" -> SEATCUPRA, SEAT, CUPRA).
[[nodiscard]] QStringList matchKeys(const QString &brandName);

// Whether a normalised group key names a maker of bikes or boats, so that its ECUs belong to
// the bike type of the immobilizer menu.
[[nodiscard]] bool isBikeGroup(QStringView groupKey);

// The whole text in lower case, with each letter that begins the text or follows a blank, "-",
// "/" or "(" in upper case: "BMW MOTORRAD" -> "Bmw Motorrad", "CAN-AM" -> "Can-Am".
[[nodiscard]] QString titleCase(const QString &text);

// The label of an immobilizer function: a leading "immo" (any letter case) is dropped together
// with the blanks, hyphens and underscores after it, the rest trimmed and put in upper case.
// A name that is nothing but that word keeps its whole text: "Immo-Off" -> "OFF",
// "immo" -> "IMMO".
[[nodiscard]] QString functionLabel(const QString &functionName);

} // namespace orv
