#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <array>

namespace orv::datagen {

class NameCollator;

inline constexpr int kFormatVersion = 1;
inline constexpr int kTypeCount = 6;
// The vehicle types, in the order every screen lists them.
inline constexpr std::array<const char16_t *, kTypeCount> kTypeKeys{
    u"car", u"bike", u"truck", u"bus", u"agriculture", u"construction"};

// The type index of a key, or -1.
[[nodiscard]] int typeIndex(QStringView key);

struct Engine {
    QString name;
    QList<int> ecus; // indexes into VehicleData::ecus
};

struct Model {
    QString name;
    QList<Engine> engines;
};

struct Brand {
    QString name;
    QList<Model> models;
};

// The vehicle file: the ECU names, referenced by index, and one brand list per vehicle type.
struct VehicleData {
    QString generated; // year-month-day
    QStringList ecus;
    std::array<QList<Brand>, kTypeCount> types;
};

// One entry of the immobilizer brand file: a brand spelling and where it occurs.
struct ImmoBrand {
    QString name;
    QList<int> types; // type indexes, ascending
    QList<int> ecus;  // ascending, without repeats

    friend bool operator==(const ImmoBrand &, const ImmoBrand &) = default;
};

// Every distinct brand spelling of the vehicle data over all types (spellings that differ in
// letter case stay apart), with the types it occurs under and the union of its ECUs, in
// collation order.
[[nodiscard]] QList<ImmoBrand> deriveImmoBrands(const VehicleData &data,
                                                const NameCollator &collator);

// The two shipped files as compact UTF-8 JSON, members in their documented order.
[[nodiscard]] QByteArray vehicleFileJson(const VehicleData &data);
[[nodiscard]] QByteArray immoBrandFileJson(const VehicleData &data, const QList<ImmoBrand> &brands);

} // namespace orv::datagen
