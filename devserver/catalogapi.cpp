/*
 * Answers catalogue and price requests for the signed-in account, and lets control requests change
 * prices, active flags and required vehicle fields. All of them work on the one PriceList in
 * ServerState, so a change shows in the next catalogue or price. Reading handlers take tier and
 * wallet kind from the account, not from the request. Changing handlers follow a fixed order:
 * check the target, parse the whole body, apply the setters, then announce the update. Parsers
 * return a variant of result or Reply, and a handler passes a Reply straight back.
 */
#include "catalogapi.h"

#include "serverstate.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <cmath>
#include <variant>

using namespace Qt::StringLiterals;

namespace orvdev {

namespace {

// JSON numbers are doubles: whole numbers above 2^53 are no longer exact.
constexpr double kMaxWhole = 9007199254740992.0;
// Highest price a control request may set; the limit itself is still accepted.
constexpr qint64 kMaxUnits = 1000000000;

const QString kPricingUpdated = u"pricing-updated"_s;

// Accepts 3 and 3.0 but refuses 3.5 and the string "3". The range is checked before the cast
// because converting a double that does not fit into qint64 is undefined behaviour.
std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (std::fabs(number) > kMaxWhole || std::floor(number) != number)
        return std::nullopt;
    return qint64(number);
}

Reply badRequest(const QString &message)
{
    return Reply::error(400, u"invalid_field"_s, message);
}

// Compares exactly, so "EUR" is refused, and so is a missing walletKind, which arrives here as an
// empty string.
bool isWalletKind(const QString &kind)
{
    return kind == u"credits"_s || kind == u"eur"_s;
}

// The brand and ECU of a catalogue or price request; too long a value is refused.
std::variant<EcuFilter, Reply> filterOf(const Request &request)
{
    // Lengths are measured after trimming, so spaces around a value do not count towards the
    // limit.
    const QString brand = request.queryValue(u"brand"_s).trimmed();
    const QString ecu = request.queryValue(u"ecu"_s).trimmed();
    if (brand.size() > CatalogApi::kMaxFilterLength || ecu.size() > CatalogApi::kMaxFilterLength)
        return Reply::error(400, u"invalid_field"_s);
    // Half a filter narrows nothing: clients only send one with both parts.
    if (brand.isEmpty() || ecu.isEmpty())
        return EcuFilter{};
    return EcuFilter{brand, ecu};
}

// What a control request asks to change about an operation or a pack.
struct Change {
    // Unset means the request leaves the active flag alone, which differs from an explicit false.
    std::optional<bool> active;
    // Tells an absent `units` from `units: null`. Both leave the optional below empty, but only
    // null sets this flag and so reaches the price setters, with no value.
    bool setsPrice = false;
    QString walletKind;
    QString tierId; // empty: every tier
    std::optional<qint64> units;
    EcuFilter ecu;
};

// Checks the whole body before a handler changes anything. {"units": 500, "walletKind": "eur"}
// gives setsPrice true, units 500 and an empty tierId, so the price applies to every tier.
// {"active": false} only fills `active`. With allowEcu false, as for packs, a body that names a
// brand or an ECU is refused.
std::variant<Change, Reply> changeOf(const Request &request, const PriceList &list, bool allowEcu)
{
    const std::optional<QJsonObject> body = request.jsonObject();
    if (!body)
        return badRequest(u"the body must be a JSON object"_s);
    Change change;
    const QJsonValue active = body->value(u"active"_s);
    if (!active.isUndefined()) {
        if (!active.isBool())
            return badRequest(u"active must be true or false"_s);
        change.active = active.toBool();
    }
    const QJsonValue units = body->value(u"units"_s);
    change.setsPrice = !units.isUndefined();
    if (change.setsPrice) {
        // Null skips the range check and leaves change.units empty. For other values the optional
        // must be tested before it is dereferenced, since wholeNumber() returns nothing for text
        // or fractions.
        if (!units.isNull()) {
            change.units = wholeNumber(units);
            if (!change.units || *change.units < 0 || *change.units > kMaxUnits)
                return badRequest(u"units must be a whole number from 0 or null"_s);
        }
        // The wallet kind is required as soon as `units` is present. Without `units`, walletKind
        // and tier are not read at all, so a wrong value there goes unnoticed.
        change.walletKind = body->value(u"walletKind"_s).toString();
        if (!isWalletKind(change.walletKind))
            return badRequest(u"walletKind must be credits or eur"_s);
        const QJsonValue tier = body->value(u"tier"_s);
        if (!tier.isUndefined() && !tier.isNull()) {
            // The request may name the tier by id or by name, but only the id is kept, so the
            // setters work with a single form.
            const PriceTier *found = list.tier(tier.toString());
            if (!found)
                return badRequest(u"tier must be a tier's id or name"_s);
            change.tierId = found->id;
        }
    }
    const QJsonValue brand = body->value(u"brand"_s);
    const QJsonValue ecu = body->value(u"ecu"_s);
    // One of the two keys is enough to enter, so a request meant for one ECU cannot slip through
    // as a change of the general price. A price is required as well, because the active flag
    // belongs to the operation as a whole and has no form for a single ECU.
    if (!brand.isUndefined() || !ecu.isUndefined()) {
        change.ecu = {brand.toString().trimmed(), ecu.toString().trimmed()};
        if (!allowEcu || !change.ecu.isSet() || !change.setsPrice)
            return badRequest(u"brand and ecu name the ECU of an ECU-specific price"_s);
    }
    if (!change.active && !change.setsPrice)
        return badRequest(u"nothing to change: give active or units"_s);
    return change;
}

// Names are checked through vehicleField() but stored as sent, so "Year" stays "Year" and
// lacksRequired() maps it again when it is used. An empty array is valid and means that no field
// is required. An entry that is not a string reads as an empty name and is refused.
std::variant<QStringList, Reply> fieldList(const QJsonValue &value, const QString &name)
{
    if (!value.isArray())
        return badRequest(name + u" must be a list of vehicle field names"_s);
    QStringList fields;
    for (const QJsonValue &field : value.toArray()) {
        if (CatalogApi::vehicleField(field.toString()).isEmpty())
            return badRequest(name + u": "_s + field.toString() + u" is no vehicle field"_s);
        fields.append(field.toString());
    }
    return fields;
}

} // namespace

CatalogApi::CatalogApi(ServerState &state)
    : m_state(state)
{
}

void CatalogApi::addRoutes(Router &router)
{
    const auto bind = [this](auto handler) { return memberHandler(this, handler); };
    router.add("GET"_ba, u"/api/catalog"_s, Access::SignedIn, bind(&CatalogApi::catalog));
    router.add("GET"_ba, u"/api/catalog/quote"_s, Access::SignedIn,
               bind(&CatalogApi::quoteCatalog));
    router.add("POST"_ba, u"/api/price"_s, Access::SignedIn, bind(&CatalogApi::price));
}

// These routes belong on the control router, which DevServer dispatches with an empty Caller. The
// handlers must therefore not use call.caller.
void CatalogApi::addControlRoutes(Router &router)
{
    const auto bind = [this](auto handler) { return memberHandler(this, handler); };
    router.add("PUT"_ba, u"/_dev/pricing/operations/{id}"_s, Access::Public,
               bind(&CatalogApi::changeOperation));
    router.add("PUT"_ba, u"/_dev/pricing/packs/{code}"_s, Access::Public,
               bind(&CatalogApi::changePack));
    router.add("PUT"_ba, u"/_dev/pricing/required-fields"_s, Access::Public,
               bind(&CatalogApi::changeRequiredFields));
}

// The price is a parameter because it depends on tier, wallet kind and ECU, while the other values
// come from the operation itself.
QJsonObject CatalogApi::operationJson(const Operation &operation, qint64 units)
{
    return {
        {u"id"_s, operation.id}, {u"code"_s, operation.code},     {u"name"_s, operation.name},
        {u"units"_s, units},     {u"active"_s, operation.active},
    };
}

// The saving is derived here and not stored: with normalUnits 1200 and units 1000, savingUnits is
// 200. Wallet kind and tier name are passed in because the breakdown's amounts are plain numbers
// without them.
QJsonObject CatalogApi::breakdownJson(const PriceBreakdown &price, const QString &walletKind,
                                      const QString &tierName)
{
    QJsonArray lines;
    for (const PriceLine &line : price.lines) {
        QJsonArray operations;
        for (const qint64 id : line.operations)
            operations.append(id);
        lines.append(QJsonObject{
            {u"code"_s, line.code},
            {u"name"_s, line.name},
            {u"units"_s, line.units},
            {u"isGroup"_s, line.isGroup},
            {u"operations"_s, operations},
        });
    }
    return {
        {u"units"_s, price.units},
        {u"normalUnits"_s, price.normalUnits},
        {u"savingUnits"_s, price.normalUnits - price.units},
        {u"walletKind"_s, walletKind},
        {u"pricingTierName"_s, tierName},
        {u"lines"_s, lines},
    };
}

// The size is checked before any element is converted. One bad element refuses the whole list. An
// empty array gives an empty list rather than nullopt, and duplicates are kept, so judging either
// is left to the price list.
std::optional<QList<qint64>> CatalogApi::operationIds(const QJsonValue &value)
{
    if (!value.isArray() || value.toArray().size() > PriceList::kMaxOperations)
        return std::nullopt;
    QList<qint64> ids;
    for (const QJsonValue &id : value.toArray()) {
        const std::optional<qint64> number = wholeNumber(id);
        if (!number)
            return std::nullopt;
        ids.append(*number);
    }
    return ids;
}

Reply CatalogApi::refusal(PriceList::Refusal refusal)
{
    // There is no default label, so compilers that check enum switches can warn when a new refusal
    // is added. Operations breaks out to the final return, which also gives the function a result
    // on every path.
    switch (refusal) {
    case PriceList::Refusal::EcuUnavailable:
        return Reply::error(400, u"ecu_unavailable"_s);
    case PriceList::Refusal::PriceUnavailable:
        return Reply::error(400, u"price_unavailable"_s);
    case PriceList::Refusal::Operations:
        break;
    }
    return Reply::error(400, u"operations"_s);
}

QString CatalogApi::vehicleField(const QString &name)
{
    // first(1) below needs at least one character. Only that first letter is lowered: "Year"
    // becomes "year", but "YEAR" becomes "yEAR".
    if (name.isEmpty())
        return {};
    // Some price lists write field names with a capital initial: "Year" is `year`.
    const QString field = name.first(1).toLower() + name.mid(1);
    return vehicleFields().contains(field) ? field : QString();
}

// Names that are no vehicle field are skipped, so they cannot block a request. A value counts as
// present only if it is a string with something other than spaces: toString() turns a JSON number
// into an empty string, so {"year": 2015} still lacks `year`.
bool CatalogApi::lacksRequired(const QJsonObject &vehicle, const QStringList &fields)
{
    for (const QString &name : fields) {
        const QString field = vehicleField(name);
        if (!field.isEmpty() && vehicle.value(field).toString().trimmed().isEmpty())
            return true;
    }
    return false;
}

// Holds the part that the general, ECU and quote catalogues share; callers add operations, modes
// and required fields. The tier may be missing from the list, and centsPerCredit is then 0.
QJsonObject CatalogApi::catalogBase(const Account &account) const
{
    const PriceList &list = m_state.priceList();
    const PriceTier *tier = list.tier(account.pricingTierId);
    QJsonArray items;
    for (const CatalogItem &item : list.items())
        items.append(QJsonObject{
            {u"kind"_s, item.kind}, {u"name"_s, item.name}, {u"active"_s, item.active}});
    return {
        {u"walletKind"_s, account.walletKind},
        {u"pricingTierId"_s, account.pricingTierId},
        {u"pricingTierName"_s, account.pricingTierName},
        {u"items"_s, items},
        {u"minimumPurchaseUnits"_s, list.minimumPurchaseUnits(account.walletKind)},
        {u"centsPerCredit"_s, tier ? tier->centsPerCredit : 0},
    };
}

Reply CatalogApi::catalog(const Call &call)
{
    // The variant must stay alive for the whole method because `ecu` below is a reference into it.
    const auto filter = filterOf(call.request);
    if (const Reply *refused = std::get_if<Reply>(&filter))
        return *refused;
    const EcuFilter &ecu = std::get<EcuFilter>(filter);
    const Account &account = *call.caller.account;
    const PriceList &list = m_state.priceList();
    const Offer offer = list.offer(account.pricingTierId, account.walletKind, ecu);

    QJsonArray operations;
    QJsonObject modes;
    // Entries point to their operations instead of holding copies. Modes travel in a separate
    // object keyed by id, and since JSON keys are text, id 7 becomes "7".
    for (const Offer::Entry &entry : offer.entries) {
        operations.append(operationJson(*entry.operation, entry.units));
        modes.insert(QString::number(entry.operation->id), entry.operation->mode);
    }
    QJsonObject json = catalogBase(account);
    json.insert(u"operations"_s, operations);
    json.insert(u"modes"_s, modes);
    json.insert(u"requiredFields"_s, QJsonArray::fromStringList(list.requiredFields()));
    // The `ecu` key is present only when a complete filter was given, even if nothing matched;
    // `matched` then carries the result.
    if (ecu.isSet()) {
        QJsonObject notes;
        for (auto it = offer.notes.cbegin(); it != offer.notes.cend(); ++it)
            notes.insert(QString::number(it.key()), it.value());
        json.insert(u"ecu"_s, QJsonObject{{u"matched"_s, offer.ecuMatched}, {u"notes"_s, notes}});
    }
    return Reply::json(json);
}

Reply CatalogApi::quoteCatalog(const Call &call)
{
    // Unlike catalog(), this does not read brand and ecu from the query, and it takes its required
    // fields from the separate quote list.
    const PriceList &list = m_state.priceList();
    QJsonArray operations;
    QJsonObject modes;
    // Quoted work has no list price: `units` stays 0 so the record keeps its usual shape.
    for (const Operation &operation : list.quoteOperations()) {
        operations.append(operationJson(operation, 0));
        modes.insert(QString::number(operation.id), operation.mode);
    }
    QJsonObject json = catalogBase(*call.caller.account);
    json.insert(u"operations"_s, operations);
    json.insert(u"modes"_s, modes);
    json.insert(u"requiredFields"_s, QJsonArray::fromStringList(list.quoteRequiredFields()));
    return Reply::json(json);
}

Reply CatalogApi::price(const Call &call)
{
    const auto filter = filterOf(call.request);
    if (const Reply *refused = std::get_if<Reply>(&filter))
        return *refused;
    const EcuFilter &ecu = std::get<EcuFilter>(filter);
    // Parsed by hand because the body is an array, while jsonObject() is for objects. Broken JSON
    // or another type answers invalid_field; a well-formed array with bad ids or too many of them
    // answers `operations`.
    QJsonParseError error;
    const QJsonDocument body = QJsonDocument::fromJson(call.request.body, &error);
    if (error.error != QJsonParseError::NoError || !body.isArray())
        return Reply::error(400, u"invalid_field"_s);
    const std::optional<QList<qint64>> ids = operationIds(body.array());
    if (!ids)
        return Reply::error(400, u"operations"_s);

    const Account &account = *call.caller.account;
    const auto priced =
        m_state.priceList().price(*ids, account.pricingTierId, account.walletKind, ecu);
    if (const auto *refused = std::get_if<PriceList::Refusal>(&priced))
        return refusal(*refused);
    const PriceBreakdown &breakdown = std::get<PriceBreakdown>(priced);
    // The fingerprint is computed from the same ids, filter, wallet kind, tier and breakdown that
    // produced the price. An input added to the pricing should be added there too, or two
    // different quotes could share a fingerprint.
    return Reply::json(QJsonObject{
        {u"price"_s, breakdownJson(breakdown, account.walletKind, account.pricingTierName)},
        {u"fingerprint"_s,
         m_state.quoteFingerprint(*ids, ecu, account.walletKind, account.pricingTierId, breakdown)},
    });
}

Reply CatalogApi::changeOperation(const Call &call)
{
    PriceList &list = m_state.priceList();
    bool ok = false;
    // toLongLong() returns 0 for text that is no number, so `ok` has to be checked along with the
    // lookup. Operations priced by quote are found in their own list and may only have their
    // active flag changed.
    const qint64 id = call.params.at(0).toLongLong(&ok);
    const bool quoted = ok && list.quoteOperation(id);
    if (!ok || (!list.operation(id) && !quoted))
        return Reply::error(404, u"not_found"_s, u"no operation has this id"_s);
    const auto parsed = changeOf(call.request, list, true);
    if (const Reply *refused = std::get_if<Reply>(&parsed))
        return *refused;
    const Change &change = std::get<Change>(parsed);
    if (change.setsPrice && quoted)
        return badRequest(u"quote operations have no price"_s);
    // Checked before the first setter runs, so a request that combines `active` with an impossible
    // ECU price changes nothing.
    if (change.setsPrice && change.ecu.isSet()) {
        const EcuOffer *offer = list.ecuOffer(change.ecu);
        if (!offer || !offer->entry(id))
            return badRequest(u"the price list sells no such operation for this brand and ECU"_s);
    }

    if (change.active)
        list.setOperationActive(id, *change.active);
    // An ECU price is set instead of the general price, not in addition to it.
    if (change.setsPrice && change.ecu.isSet())
        list.setEcuPrice(change.ecu, id, change.tierId, change.walletKind, change.units);
    else if (change.setsPrice)
        list.setOperationPrice(id, change.tierId, change.walletKind, change.units);
    // Announced once per request, after all setters, so whoever reacts to the event finds the
    // finished state.
    m_state.announce(kPricingUpdated);
    return Reply::noContent();
}

Reply CatalogApi::changePack(const Call &call)
{
    PriceList &list = m_state.priceList();
    const QString code = call.params.at(0);
    bool known = false;
    // Codes match in any case here, and the setters below receive the code as the caller wrote it.
    // They have to compare the same way.
    for (const Pack &pack : list.packs())
        known = known || pack.code.compare(code, Qt::CaseInsensitive) == 0;
    if (!known)
        return Reply::error(404, u"not_found"_s, u"no pack has this code"_s);
    const auto parsed = changeOf(call.request, list, false);
    if (const Reply *refused = std::get_if<Reply>(&parsed))
        return *refused;
    const Change &change = std::get<Change>(parsed);
    if (change.active)
        list.setPackActive(code, *change.active);
    if (change.setsPrice)
        list.setPackPrice(code, change.tierId, change.walletKind, change.units);
    m_state.announce(kPricingUpdated);
    return Reply::noContent();
}

Reply CatalogApi::changeRequiredFields(const Call &call)
{
    const std::optional<QJsonObject> body = call.request.jsonObject();
    if (!body)
        return badRequest(u"the body must be a JSON object"_s);
    std::optional<QStringList> general;
    std::optional<QStringList> quote;
    // Both lists are parsed into local optionals before either is stored, so a bad `quote` list
    // leaves the general one unchanged too. A missing key is skipped, but null is not: it reaches
    // fieldList() and is refused as no list.
    for (const auto &[name, target] : {std::pair{u"general"_s, &general}, {u"quote"_s, &quote}}) {
        const QJsonValue value = body->value(name);
        if (value.isUndefined())
            continue;
        auto fields = fieldList(value, name);
        if (const Reply *refused = std::get_if<Reply>(&fields))
            return *refused;
        *target = std::get<QStringList>(std::move(fields));
    }
    // Tests whether a list was given, not whether it has entries, so {"general": []} is a valid
    // change that removes all general requirements.
    if (!general && !quote)
        return badRequest(u"nothing to change: give general or quote"_s);
    if (general)
        m_state.priceList().setRequiredFields(*general);
    if (quote)
        m_state.priceList().setQuoteRequiredFields(*quote);
    m_state.announce(kPricingUpdated);
    return Reply::noContent();
}

} // namespace orvdev
