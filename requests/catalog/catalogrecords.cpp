/*
 * Turns the server's JSON into catalogue and price records, and operation ids back into JSON.
 * Reading is lenient: a missing or mistyped field becomes empty, zero or false, and a list entry
 * that lacks its id or name is mostly left out instead of failing the whole record. lineMode then
 * combines the two sides, looking up a price line's operations in a table of work modes.
 */
#include "requests/catalog/catalogrecords.h"

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

// An amount of minor units; a value that is not a whole number counts as absent (0).
qint64 unitsOf(const QJsonValue &value)
{
    // 12 gives 12, while 12.5 and the string "12" both give 0, so a missing amount and a real zero
    // look the same afterwards.
    return value.toInteger(0);
}

// "EngineCode" becomes "engineCode"; the rest of the name keeps its case.
QString lowerFirst(QString name)
{
    if (!name.isEmpty())
        name[0] = name[0].toLower();
    return name;
}

} // namespace

std::optional<OperationId> OperationId::fromJson(const QJsonValue &value)
{
    OperationId id;
    if (value.isString()) {
        id.m_text = value.toString();
    } else if (value.isDouble()) {
        const double number = value.toDouble();
        if (!std::isfinite(number))
            return std::nullopt;
        // Whole numbers read as integers ("12", not "12.0"), as the server wrote them.
        const qint64 whole = value.toInteger(std::numeric_limits<qint64>::min());
        // The lowest qint64 stands for "not a whole number in range". 12 gives "12"; 12.5 takes
        // the second branch, whose 17 digits are enough to keep any two different doubles apart.
        id.m_text = whole != std::numeric_limits<qint64>::min() ? QString::number(whole)
                                                                : QString::number(number, 'g', 17);
    } else {
        return std::nullopt;
    }
    if (id.m_text.isEmpty())
        return std::nullopt;
    // The JSON value is kept beside the text because 12 and "12" share the text "12" and could not
    // be told apart from it.
    id.m_value = value;
    return id;
}

// Unlike fromJson, this accepts an empty text, and the JSON value is a string even when the text
// is a number.
OperationId OperationId::fromText(const QString &text)
{
    OperationId id;
    id.m_text = text;
    id.m_value = text;
    return id;
}

// Order and duplicates are kept, unusable entries dropped: [3, null, "a"] gives two ids. Anything
// but an array gives an empty list.
QList<OperationId> operationIdsFromJson(const QJsonValue &value)
{
    QList<OperationId> ids;
    for (const QJsonValue &entry : value.toArray()) {
        if (std::optional<OperationId> id = OperationId::fromJson(entry))
            ids.append(*id);
    }
    return ids;
}

QJsonArray operationIdsToJson(const QList<OperationId> &ids)
{
    QJsonArray array;
    for (const OperationId &id : ids)
        array.append(id.toJson());
    return array;
}

std::optional<Operation> Operation::fromJson(const QJsonValue &value)
{
    const QJsonObject json = value.toObject();
    // The id is the one field an operation cannot do without. A value that is not an object has
    // none, so it ends here too.
    std::optional<OperationId> id = OperationId::fromJson(json.value("id"_L1));
    if (!id)
        return std::nullopt;
    Operation operation;
    operation.id = std::move(*id);
    operation.code = json.value("code"_L1).toString();
    operation.name = json.value("name"_L1).toString();
    operation.units = unitsOf(json.value("units"_L1));
    operation.active = json.value("active"_L1).toBool();
    return operation;
}

Catalog Catalog::fromJson(const QJsonValue &value)
{
    const QJsonObject json = value.toObject();
    Catalog catalog;
    const QJsonValue kind = json.value("walletKind"_L1);
    // Says only that a string was sent, not that its code is a known one.
    catalog.hasWalletKind = kind.isString();
    catalog.walletKind = walletKindFromCode(kind.toString());
    const QJsonValue tier = json.value("pricingTierId"_L1);
    // The tier may come as a number or a string; 7 and "7" both end up as "7".
    catalog.pricingTierId = tier.isDouble() ? QString::number(tier.toInteger()) : tier.toString();

    for (const QJsonValue &entry : json.value("operations"_L1).toArray()) {
        if (std::optional<Operation> operation = Operation::fromJson(entry))
            catalog.operations.append(std::move(*operation));
    }
    const QJsonObject modes = json.value("modes"_L1).toObject();
    // Object keys are strings, hence fromText. An operation with an unknown mode gets no entry,
    // which lineMode takes as having no mode.
    for (auto it = modes.begin(); it != modes.end(); ++it) {
        const QString mode = it.value().toString();
        if (mode == "realtime"_L1)
            catalog.modes.insert(OperationId::fromText(it.key()), WorkMode::Realtime);
        else if (mode == "remote"_L1)
            catalog.modes.insert(OperationId::fromText(it.key()), WorkMode::Remote);
    }
    for (const QJsonValue &entry : json.value("items"_L1).toArray()) {
        const QJsonObject item = entry.toObject();
        const QString kind = item.value("kind"_L1).toString();
        const QString name = item.value("name"_L1).toString();
        if ((kind == "tool"_L1 || kind == "method"_L1) && !name.isEmpty())
            catalog.items.append({kind, name, item.value("active"_L1).toBool()});
    }
    for (const QJsonValue &entry : json.value("requiredFields"_L1).toArray()) {
        if (const QString name = entry.toString(); !name.isEmpty())
            catalog.requiredFields.append(lowerFirst(name));
    }
    const QJsonValue ecu = json.value("ecu"_L1);
    // Keeps two cases apart: no ECU information at all (hasEcu false), and an ECU reported but not
    // matched (hasEcu true, ecuMatched false).
    if (ecu.isObject()) {
        catalog.hasEcu = true;
        const QJsonObject ecuJson = ecu.toObject();
        catalog.ecuMatched = ecuJson.value("matched"_L1).toBool();
        const QJsonObject notes = ecuJson.value("notes"_L1).toObject();
        for (auto it = notes.begin(); it != notes.end(); ++it) {
            // Empty notes are skipped, so a note that is present has text to show.
            if (const QString note = it.value().toString(); !note.isEmpty())
                catalog.notes.insert(OperationId::fromText(it.key()), note);
        }
    }
    catalog.minimumPurchaseUnits = unitsOf(json.value("minimumPurchaseUnits"_L1));
    catalog.centsPerCredit = unitsOf(json.value("centsPerCredit"_L1));
    return catalog;
}

PriceBreakdown PriceBreakdown::fromJson(const QJsonValue &value)
{
    const QJsonObject json = value.toObject();
    PriceBreakdown price;
    price.units = unitsOf(json.value("units"_L1));
    price.normalUnits = unitsOf(json.value("normalUnits"_L1));
    price.savingUnits = unitsOf(json.value("savingUnits"_L1));
    price.walletKind = walletKindFromCode(json.value("walletKind"_L1).toString());
    price.hasWalletKind = json.value("walletKind"_L1).isString();
    price.pricingTierName = json.value("pricingTierName"_L1).toString();
    for (const QJsonValue &entry : json.value("lines"_L1).toArray()) {
        const QJsonObject line = entry.toObject();
        // Entries that are not objects read as empty ones, and are skipped with them so they leave
        // no blank line in the price.
        if (line.isEmpty())
            continue;
        price.lines.append({line.value("code"_L1).toString(), line.value("name"_L1).toString(),
                            unitsOf(line.value("units"_L1)), line.value("isGroup"_L1).toBool(),
                            operationIdsFromJson(line.value("operations"_L1))});
    }
    return price;
}

PriceQuote PriceQuote::fromJson(const QJsonValue &value)
{
    const QJsonObject json = value.toObject();
    // A null or empty body gives a price of zero units and an empty fingerprint, with no sign of
    // failure.
    return {PriceBreakdown::fromJson(json.value("price"_L1)),
            json.value("fingerprint"_L1).toString()};
}

// Gives a mode only when every operation of the line has the same one. Two realtime operations
// give Realtime; realtime with remote, or one operation missing from `modes`, gives nothing, and
// so does a line without operations.
std::optional<WorkMode> lineMode(const PriceLine &line, const QHash<OperationId, WorkMode> &modes)
{
    std::optional<WorkMode> shared;
    for (const OperationId &id : line.operations) {
        const auto it = modes.constFind(id);
        if (it == modes.cend() || (shared && *shared != *it))
            return std::nullopt;
        shared = *it;
    }
    return shared;
}

} // namespace orv
