#pragma once

#include "core/storage/draftstore.h"
#include "requests/catalog/catalogrecords.h"

#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QStringView>

// The reading and vehicle details that travel with a request, and the rules of their input. No
// widgets here: the details step binds these to its fields.
namespace orv {

// The draft's `details` record. Every value is kept exactly as the user entered it (no
// trimming): the vehicle record sent with the request takes them as they are.
struct RequestDetails {
    static constexpr QStringView kHp = u"HP";
    static constexpr QStringView kKw = u"kW";

    QString tool;
    QString method;
    QString plate;
    QString vin;
    QString year;
    QString displacement;
    QString power;
    QString powerUnit = kHp.toString();
    QString notes;

    // Read tolerantly, for details saved by any earlier version: the members found are merged
    // over the defaults, a member that is not text is ignored, and a power unit other than "HP"
    // or "kW" reads as "HP". Anything but an object gives the defaults.
    [[nodiscard]] static RequestDetails fromJson(const QJsonValue &value);
    [[nodiscard]] QJsonObject toJson() const;

    // The value of a member by its name ("plate", "powerUnit"); empty for an unknown name.
    [[nodiscard]] QString value(QStringView field) const;
    // Sets a member by its name; an unknown name changes nothing.
    void setValue(QStringView field, const QString &value);

    friend bool operator==(const RequestDetails &, const RequestDetails &) = default;
};

// The names of the members the details step shows as fields, in display order (the power unit
// goes with the power field).
[[nodiscard]] const QStringList &detailFieldOrder();

// The fields a flow shows: its base list, plus those of `year`, `power` and `displacement` that
// the server requires (names as in `required`), in display order.
[[nodiscard]] QStringList detailFields(DraftFlow flow, const QSet<QString> &required);

// The most characters a field takes; 0 for a field without a limit of its own (the list fields,
// the power unit, unknown names).
[[nodiscard]] int detailInputLimit(QStringView field);

// What `typed` becomes in `field` as the user types: plate and VIN in upper case, the year with
// digits only, the power with digits, "." and "," only, then cut to the field's limit (never
// between the halves of a surrogate pair). Other fields only get the limit.
[[nodiscard]] QString filterDetailInput(QStringView field, const QString &typed);

// The reading tools offered: the distinct names of the active `tool` items, in catalogue order.
// Empty when there is none: the step then shows a text field instead of a list.
[[nodiscard]] QStringList toolChoices(const QList<CatalogItem> &items);
// The reading methods offered: the distinct names of the active `method` items, in catalogue
// order, or "OBD", "Bench" and "Boot" when there is none.
[[nodiscard]] QStringList methodChoices(const QList<CatalogItem> &items);

} // namespace orv
