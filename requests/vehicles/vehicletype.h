#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QStringView>

#include <optional>

namespace orv {

// The six vehicle types. The enumerators are in the order every screen lists the types.
// Light types (car, bike) belong to the tuning flow and the immobilizer menu; the others are
// heavy vehicles.
enum class VehicleType : quint8 { Car, Bike, Truck, Bus, Agriculture, Construction };

inline constexpr int kVehicleTypeCount = 6;

// All six types, in type order.
[[nodiscard]] QList<VehicleType> allVehicleTypes();
[[nodiscard]] QList<VehicleType> lightVehicleTypes();
[[nodiscard]] QList<VehicleType> heavyVehicleTypes();
[[nodiscard]] bool isLightType(VehicleType type);

// The key of a type as the data files, drafts and catalogue keys write it ("car", "bike", ...).
[[nodiscard]] QString vehicleTypeKey(VehicleType type);
// The type of a key; nothing for any other text (keys are compared exactly).
[[nodiscard]] std::optional<VehicleType> vehicleTypeFromKey(QStringView key);

// The server's vehicle categories a type may be filed under, the preferred one first.
[[nodiscard]] QStringList categoryCandidates(VehicleType type);
// The category a request for `type` is filed under, given the server's categories: the first
// candidate of the type that the server lists, else the server's first category, else "Auto".
[[nodiscard]] QString categoryOfType(VehicleType type, const QStringList &serverCategories);
// The type whose preferred candidate is `category`, else the first type (in type order) that
// has it among its candidates, else nothing. Compared exactly.
[[nodiscard]] std::optional<VehicleType> typeOfCategory(QStringView category);

} // namespace orv
