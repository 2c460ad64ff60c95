#pragma once
// Placeholder until the details work lands; replaced by the full version.
#include "core/storage/draftstore.h"
#include "requests/catalog/catalogrecords.h"

#include <QtCore/QJsonObject>
#include <QtCore/QSet>
#include <QtCore/QString>

namespace orv {

struct RequestDetails {
    QString tool, method, plate, vin, year, displacement, power, powerUnit = QStringLiteral("HP"),
                                                                 notes;

    [[nodiscard]] static RequestDetails fromJson(const QJsonValue &value);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const RequestDetails &, const RequestDetails &) = default;
};

[[nodiscard]] QStringList detailFields(DraftFlow flow, const QSet<QString> &required);

} // namespace orv
