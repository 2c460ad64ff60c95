/*
 * Reads the checkout's JSON answer into a CheckoutSummary without ever failing, each field falling
 * back on its own.
 */
#include "account/wallet/walletrecords.h"

#include "account/walletjson.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

using namespace Qt::StringLiterals;

namespace orv {

using namespace walletjson;

namespace {

// The match is exact and case-sensitive, so "EUR" gives nothing.
std::optional<WalletKind> kindOf(const QJsonValue &value)
{
    if (value == u"eur"_s)
        return WalletKind::Eur;
    if (value == u"credits"_s)
        return WalletKind::Credits;
    return std::nullopt;
}

} // namespace

// A value that is not an object reads as an empty one, which yields a summary equal to a default
// one.
CheckoutSummary CheckoutSummary::fromJson(const QJsonValue &value)
{
    const QJsonObject json = value.toObject();
    CheckoutSummary summary;
    summary.normalCents = integer(json, "normalCents"_L1);
    summary.discountCents = integer(json, "discountCents"_L1);
    summary.finalCents = integer(json, "finalCents"_L1);
    summary.units = integer(json, "units"_L1);
    summary.bonusUnits = integer(json, "bonusUnits"_L1);
    // A missing or unknown kind becomes credits, the same as the struct's default.
    summary.walletKind = kindOf(json.value("walletKind"_L1)).value_or(WalletKind::Credits);
    summary.url = optionalText(json, "url"_L1);
    return summary;
}

} // namespace orv
