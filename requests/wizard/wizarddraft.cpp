/*
 * Makes new drafts and converts drafts to and from their stored JSON record. Both directions must
 * use the same member names. The engine also relies on this pair to merge edits: it writes a draft
 * out, replaces some members and reads it back.
 */
#include "requests/wizard/wizarddraft.h"

#include "core/storage/randomid.h"

using namespace Qt::StringLiterals;

namespace orv {

namespace {

// A text member, or nothing when it is absent, null or not a text.
std::optional<QString> optionalText(const QJsonObject &json, QLatin1StringView name)
{
    const QJsonValue value = json.value(name);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// Null keeps "nothing chosen" apart from an empty text when the draft is read back.
QJsonValue textOrNull(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

} // namespace

WizardDraft WizardDraft::fresh()
{
    WizardDraft draft;
    draft.key = randomId();
    return draft;
}

WizardDraft WizardDraft::fromJson(const QJsonValue &value)
{
    // Starting from a new draft gives every member a default and a key before anything is read.
    WizardDraft draft = fresh();
    if (!value.isObject())
        return draft;
    const QJsonObject json = value.toObject();
    if (const std::optional<QString> type = optionalText(json, "type"_L1))
        draft.vehicle.type = vehicleTypeFromKey(*type);
    draft.vehicle.brand = optionalText(json, "brand"_L1);
    draft.vehicle.model = optionalText(json, "model"_L1);
    draft.vehicle.engine = optionalText(json, "engine"_L1);
    draft.vehicle.ecu = optionalText(json, "ecu"_L1);
    draft.vehicle.manual = json.value("manual"_L1).toBool(false);
    draft.operations = operationIdsFromJson(json.value("operations"_L1));
    draft.details = RequestDetails::fromJson(json.value("details"_L1));
    // The stored key replaces the new one, so merging an edit keeps the request's identity. An
    // empty key counts as missing, since it could not tell one request from another.
    if (const std::optional<QString> key = optionalText(json, "key"_L1); key && !key->isEmpty())
        draft.key = *key;
    return draft;
}

QJsonObject WizardDraft::toJson() const
{
    return {
        {"type"_L1, vehicle.type ? QJsonValue(vehicleTypeKey(*vehicle.type)) : QJsonValue()},
        {"brand"_L1, textOrNull(vehicle.brand)},
        {"model"_L1, textOrNull(vehicle.model)},
        {"engine"_L1, textOrNull(vehicle.engine)},
        {"ecu"_L1, textOrNull(vehicle.ecu)},
        {"manual"_L1, vehicle.manual},
        {"operations"_L1, operationIdsToJson(operations)},
        {"details"_L1, details.toJson()},
        {"key"_L1, key},
    };
}

} // namespace orv
