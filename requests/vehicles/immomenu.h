#pragma once

#include "core/text/listmatch.h"
#include "requests/vehicles/vehicletype.h"

#include <QtCore/QByteArrayView>
#include <QtCore/QHash>
#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <array>
#include <optional>

namespace orv {

// One record of the server's list of ECUs with immobilizer functions (GET /immo/ecus).
struct ImmoEcuRecord {
    QString ecu;           // ECU name
    QString group;         // the maker group the server files the ECU under
    QStringList brandKeys; // normalised brand keys, compared with the brands' match keys
    QStringList functions; // names of the immobilizer functions available for the ECU
};

// The answer of GET /immo/ecus.
struct ImmoEcuList {
    QString importedAt; // date-time of the server's last import of its ECU price list
    QList<ImmoEcuRecord> ecus;

    // Reads the answer. Members of the wrong kind read as empty and records that are not
    // objects are skipped; an answer that is not an object throws DecodeError.
    [[nodiscard]] static ImmoEcuList fromJson(const QJsonValue &answer);
};

// What the client reads of one entry of the immobilizer brand file.
struct ImmoBrandEntry {
    QString name;
    QList<VehicleType> types; // unknown type keys are left out

    friend bool operator==(const ImmoBrandEntry &, const ImmoBrandEntry &) = default;
};

// The brands of the immobilizer brand file, in file order; nothing when the text is not JSON or
// not in the brand file format.
[[nodiscard]] std::optional<QList<ImmoBrandEntry>> parseImmoBrandFile(QByteArrayView json);

// The immobilizer menu: brand, then ECU, for the light types. Built from the server's ECU list
// and the brand file, never stored. An immutable value; lookups by brand use the brand's
// display name exactly as the menu lists it.
class ImmoMenu final {
public:
    // Every server record is filed under each brand of the brand file that one of its brand
    // keys matches, or, when none does, under its group name in title case. A brand is typed
    // with its light types from the brand file, `bike` when a record comes from a bike group,
    // and `car` when it has no type otherwise. The ECUs of a brand are merged by name, their
    // functions united; option hints are the distinct function labels joined by " · ".
    // Brands and ECUs are in collation order. Records without an ECU name are left out.
    [[nodiscard]] static ImmoMenu build(const ImmoEcuList &server,
                                        const QList<ImmoBrandEntry> &brandFile);

    [[nodiscard]] const QString &importedAt() const { return m_importedAt; }
    // `car` and `bike`, in that order, each only when it has a brand. Empty when the server
    // lists no ECU.
    [[nodiscard]] const QList<VehicleType> &types() const { return m_types; }
    [[nodiscard]] QStringList brands(VehicleType type) const;
    // The ECU options of a brand: value = ECU name, hint = its function labels.
    [[nodiscard]] QList<ListOption> options(const QString &brand) const;
    [[nodiscard]] QStringList ecus(const QString &brand) const;
    // `preferred` when its brand list holds the brand, else the first menu type whose list
    // holds it, else nothing.
    [[nodiscard]] std::optional<VehicleType> typeOf(const QString &brand,
                                                    std::optional<VehicleType> preferred) const;
    // Every brand of the menu (each has ECUs), in collation order, whatever its type.
    [[nodiscard]] const QStringList &allBrands() const { return m_allBrands; }

private:
    friend class ImmoMenuBuilder;

    QString m_importedAt;
    QList<VehicleType> m_types;
    std::array<QStringList, 2> m_brandsByType; // car, bike
    QStringList m_allBrands;
    QHash<QString, QList<ListOption>> m_options;
};

} // namespace orv
