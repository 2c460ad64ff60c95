/*
 * Maps vehicle types to their text keys and to the server's category names, and back again. Both
 * tables are indexed by the enumerator's value, so their rows must stay in the order of
 * VehicleType; adding a type means extending both tables, the type lists and the count together.
 */
#include "requests/vehicles/vehicletype.h"

#include <array>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

constexpr std::array<const char16_t *, kVehicleTypeCount> kKeys{
    u"car", u"bike", u"truck", u"bus", u"agriculture", u"construction"};

// The server names its categories in Italian. A type lists its own category first and then the
// coarser ones a server without it files such vehicles under.
const std::array<QStringList, kVehicleTypeCount> &candidateTable()
{
    static const std::array<QStringList, kVehicleTypeCount> table{
        QStringList{u"Auto"_s},        QStringList{u"Moto e nautica"_s, u"Moto"_s, u"Auto"_s},
        QStringList{u"Camion"_s},      QStringList{u"Bus"_s, u"Camion"_s},
        QStringList{u"Agricoltura"_s}, QStringList{u"Movimento terra"_s, u"Agricoltura"_s},
    };
    return table;
}

} // namespace

QList<VehicleType> allVehicleTypes()
{
    return {VehicleType::Car, VehicleType::Bike,        VehicleType::Truck,
            VehicleType::Bus, VehicleType::Agriculture, VehicleType::Construction};
}

QList<VehicleType> lightVehicleTypes()
{
    return {VehicleType::Car, VehicleType::Bike};
}

QList<VehicleType> heavyVehicleTypes()
{
    return {VehicleType::Truck, VehicleType::Bus, VehicleType::Agriculture,
            VehicleType::Construction};
}

bool isLightType(VehicleType type)
{
    return type == VehicleType::Car || type == VehicleType::Bike;
}

QString vehicleTypeKey(VehicleType type)
{
    return QString::fromUtf16(kKeys[std::size_t(type)]);
}

std::optional<VehicleType> vehicleTypeFromKey(QStringView key)
{
    // The position of the match is the enumerator's value, so the cast back needs no second table.
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        if (key == QStringView(kKeys[i]))
            return VehicleType(i);
    }
    return std::nullopt;
}

QStringList categoryCandidates(VehicleType type)
{
    return candidateTable()[std::size_t(type)];
}

QString categoryOfType(VehicleType type, const QStringList &serverCategories)
{
    // The type's own order decides, not the server's. For a bike, the server list "Auto", "Moto"
    // gives "Moto"; a list with only "Camion" matches no candidate and falls through to its first
    // entry.
    for (const QString &candidate : candidateTable()[std::size_t(type)]) {
        if (serverCategories.contains(candidate))
            return candidate;
    }
    return serverCategories.isEmpty() ? u"Auto"_s : serverCategories.first();
}

std::optional<VehicleType> typeOfCategory(QStringView category)
{
    const auto &table = candidateTable();
    // Preferred names are tried across all rows first, so "Agricoltura" gives Agriculture although
    // Construction lists it too, whatever the row order.
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].first() == category)
            return VehicleType(i);
    }
    // Only names that are nobody's first choice get this far: "Moto" is found in the bike row.
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].contains(category))
            return VehicleType(i);
    }
    return std::nullopt;
}

} // namespace orv
