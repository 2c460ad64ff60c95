#pragma once

#include "core/money/walletkind.h"
#include "core/query/querycache.h"
#include "requests/catalog/catalogrecords.h"

#include <QtCore/QString>

namespace orv {
class ApiClient;
}

// The cache keys of the server's price catalogue and their reads. Every key is spelled here only;
// `catalogs()` and `prices()` are the prefixes the price-list change invalidates.
namespace orv::catalogqueries {

inline constexpr qint64 kCatalogFreshMs = 60'000;
inline constexpr qint64 kPriceFreshMs = 30'000;

// [catalog]: every catalogue, general, per ECU and for quotes.
[[nodiscard]] inline QueryKey catalogs()
{
    return {QStringLiteral("catalog")};
}

// [price]: every price of a chosen set of functions.
[[nodiscard]] inline QueryKey prices()
{
    return {QStringLiteral("price")};
}

// [catalog]: the general catalogue for the user's wallet kind and price tier.
[[nodiscard]] inline QueryKey general()
{
    return catalogs();
}

// The query text that narrows the catalogue and the price to one ECU ("?brand=…&ecu=…"), empty
// unless both a brand and an ECU are given.
[[nodiscard]] QString ecuFilter(const QString &brand, const QString &ecu);

// [catalog, ecu, filter]: the catalogue of one ECU.
[[nodiscard]] inline QueryKey ecu(const QString &filter)
{
    return {QStringLiteral("catalog"), QStringLiteral("ecu"), filter};
}

// [catalog, quote]: the operations of the heavy-vehicle flow, priced later by a quote.
[[nodiscard]] inline QueryKey quote()
{
    return {QStringLiteral("catalog"), QStringLiteral("quote")};
}

// [price, ids, filter, wallet kind, tier]: the price of the selected operations (already sorted)
// for the catalogue they were chosen from. The wallet kind and tier are part of the key so that a
// change of either asks again.
[[nodiscard]] QueryKey price(const QList<OperationId> &sortedIds, const QString &filter,
                             WalletKind catalogKind, const QString &pricingTierId);

// The reads. Each resolves to a QVariant holding Catalog or PriceQuote; failures are thrown.
[[nodiscard]] QueryFunction fetchGeneral(ApiClient &api);
[[nodiscard]] QueryFunction fetchEcu(ApiClient &api, QString filter);
[[nodiscard]] QueryFunction fetchQuote(ApiClient &api);
[[nodiscard]] QueryFunction fetchPrice(ApiClient &api, QList<OperationId> sortedIds,
                                       QString filter);

// POST /price once, outside the cache (the fresh quote a submission takes).
[[nodiscard]] QCoro::Task<PriceQuote> requestPrice(ApiClient &api, QList<OperationId> sortedIds,
                                                   QString filter);

} // namespace orv::catalogqueries
