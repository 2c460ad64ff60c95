/*
 * Turns the server's JSON into ledger entries, purchases and invoices. Each listFromJson() passes
 * its array to the shared listOf() template, which calls the matching fromJson() per element.
 * Those readers pick out fields by key, so one bad field does not cost the whole record.
 */
#include "account/history/historyrecords.h"

#include "account/walletjson.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

using namespace Qt::StringLiterals;

namespace orv {

using namespace walletjson;

namespace {

template<typename Record>
QList<Record> listOf(const QJsonValue &value)
{
    QList<Record> records;
    // toArray() gives an empty array for any other JSON type, so the loop then does not run.
    for (const QJsonValue &element : value.toArray()) {
        // Without this check a stray element would become a record of default values: an array of
        // one object, a number and a null yields one record. Order and duplicates are kept.
        if (element.isObject())
            records.append(Record::fromJson(element));
    }
    return records;
}

WalletKind kindOf(const QJsonObject &json)
{
    return walletKindFromCode(text(json, "walletKind"_L1));
}

} // namespace

LedgerEntry LedgerEntry::fromJson(const QJsonValue &value)
{
    // toObject() gives an empty object for a non-object, so a direct call with one also returns an
    // entry.
    const QJsonObject json = value.toObject();
    LedgerEntry entry;
    entry.id = text(json, "id"_L1);
    entry.kind = text(json, "kind"_L1);
    entry.units = integer(json, "units"_L1);
    entry.walletKind = kindOf(json);
    entry.balanceAfter = integer(json, "balanceAfter"_L1);
    entry.at = text(json, "at"_L1);
    entry.reason = text(json, "reason"_L1);
    return entry;
}

QList<LedgerEntry> LedgerEntry::listFromJson(const QJsonValue &value)
{
    return listOf<LedgerEntry>(value);
}

Purchase Purchase::fromJson(const QJsonValue &value)
{
    const QJsonObject json = value.toObject();
    Purchase purchase;
    purchase.id = text(json, "id"_L1);
    purchase.state = text(json, "state"_L1);
    purchase.finalCents = integer(json, "finalCents"_L1);
    purchase.units = integer(json, "units"_L1);
    purchase.bonusUnits = integer(json, "bonusUnits"_L1);
    purchase.walletKind = kindOf(json);
    // Kept optional because historyrules::purchaseActions() chooses between resuming and retrying
    // by whether an address is present.
    purchase.url = optionalText(json, "url"_L1);
    return purchase;
}

QList<Purchase> Purchase::listFromJson(const QJsonValue &value)
{
    return listOf<Purchase>(value);
}

Invoice Invoice::fromJson(const QJsonValue &value)
{
    const QJsonObject json = value.toObject();
    Invoice invoice;
    invoice.id = text(json, "id"_L1);
    invoice.number = text(json, "number"_L1);
    invoice.state = text(json, "state"_L1);
    // The name is nested one level down. If the billing object or its name is missing or of
    // another type, each step falls back to an empty value and the result is an empty string.
    invoice.billingName = json.value("billing"_L1).toObject().value("name"_L1).toString();
    invoice.at = text(json, "at"_L1);
    invoice.grossCents = integer(json, "grossCents"_L1);
    invoice.vatCents = integer(json, "vatCents"_L1);
    invoice.fileId = optionalText(json, "fileId"_L1);
    return invoice;
}

QList<Invoice> Invoice::listFromJson(const QJsonValue &value)
{
    return listOf<Invoice>(value);
}

} // namespace orv
