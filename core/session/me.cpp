/*
 * Turns the /me answer into a Me with its nested Billing, and a Billing back into JSON. One table
 * pairs each JSON name with its Billing member and drives both directions, so a field added there
 * is read and written alike.
 */
#include "core/session/me.h"

#include "core/text/idtext.h"

#include <array>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

// The fields of the billing profile, in the order the profile form shows them.
constexpr std::array<std::pair<QLatin1StringView, QString Billing::*>, 14> kBillingFields{{
    {"type"_L1, &Billing::type},
    {"name"_L1, &Billing::name},
    {"contact"_L1, &Billing::contact},
    {"email"_L1, &Billing::email},
    {"phone"_L1, &Billing::phone},
    {"address"_L1, &Billing::address},
    {"postalCode"_L1, &Billing::postalCode},
    {"city"_L1, &Billing::city},
    {"province"_L1, &Billing::province},
    {"country"_L1, &Billing::country},
    {"taxCode"_L1, &Billing::taxCode},
    {"vatId"_L1, &Billing::vatId},
    {"sdi"_L1, &Billing::sdi},
    {"pec"_L1, &Billing::pec},
}};

} // namespace

// A missing field, or one that is not text, becomes an empty string.
Billing Billing::fromJson(const QJsonObject &json)
{
    Billing billing;
    for (const auto &[name, field] : kBillingFields)
        billing.*field = json.value(name).toString();
    return billing;
}

// Writes every field of the table, empty ones included.
QJsonObject Billing::toJson() const
{
    QJsonObject json;
    for (const auto &[name, field] : kBillingFields)
        json.insert(name, this->*field);
    return json;
}

Me Me::fromJson(const QJsonObject &json)
{
    Me me;
    // The whole answer takes part in Me's equality, so a change in a field not parsed here still
    // makes a different Me.
    me.raw = json;
    const QJsonValue id = json.value("id"_L1);
    me.id = idText(id);
    me.name = json.value("name"_L1).toString();
    me.email = json.value("email"_L1).toString();
    me.admin = json.value("admin"_L1).toBool();
    me.language = json.value("language"_L1).toString();
    me.walletKind = walletKindFromCode(json.value("walletKind"_L1).toString());
    // Whole numbers only: a missing value or 12.5 gives 0.
    me.balanceUnits = json.value("balanceUnits"_L1).toInteger();
    me.pricingTierName = json.value("pricingTierName"_L1).toString();
    me.billing = Billing::fromJson(json.value("billing"_L1).toObject());
    return me;
}

} // namespace orv
