/*
 * Builds the cache key of a price and the reads that fetch catalogues and prices. The text from
 * ecuFilter serves both as part of a key and as the tail of a request path, so a cached answer
 * stays tied to its ECU. Each fetch function returns a closure that sends its request only when
 * called and keeps a bare pointer to the ApiClient, which must outlive it.
 */
#include "requests/catalog/catalogqueries.h"

#include "core/api/apiclient.h"

#include <QtCore/QUrl>

using namespace Qt::StringLiterals;

namespace orv::catalogqueries {

QString ecuFilter(const QString &brand, const QString &ecu)
{
    if (brand.isEmpty() || ecu.isEmpty())
        return {};
    // Encoding keeps a value from breaking the query: "A&B" becomes "A%26B" and does not start a
    // new parameter.
    const auto encode = [](const QString &text) {
        return QString::fromLatin1(QUrl::toPercentEncoding(text));
    };
    return u"?brand="_s + encode(brand) + u"&ecu="_s + encode(ecu);
}

QueryKey price(const QList<OperationId> &sortedIds, const QString &filter, WalletKind catalogKind,
               const QString &pricingTierId)
{
    QStringList ids;
    ids.reserve(sortedIds.size());
    for (const OperationId &id : sortedIds)
        ids.append(id.text());
    // Ids 3 and 12 give "3,12". The order counts, so an unsorted list would miss the entry of the
    // same selection.
    return {u"price"_s, ids.join(u','), filter, walletKindCode(catalogKind), pricingTierId};
}

namespace {

QCoro::Task<QVariant> readCatalog(ApiClient &api, QString path)
{
    QCoro::Task<std::optional<QJsonValue>> request = api.apiRequest(std::move(path));
    const std::optional<QJsonValue> body = co_await std::move(request);
    // A reply without a body is read as JSON null and gives an empty catalogue, not an error.
    co_return QVariant::fromValue(Catalog::fromJson(body.value_or(QJsonValue())));
}

} // namespace

QueryFunction fetchGeneral(ApiClient &api)
{
    return [api = &api]() { return readCatalog(*api, u"/catalog"_s); };
}

QueryFunction fetchEcu(ApiClient &api, QString filter)
{
    return [api = &api, filter]() { return readCatalog(*api, u"/catalog"_s + filter); };
}

QueryFunction fetchQuote(ApiClient &api)
{
    return [api = &api]() { return readCatalog(*api, u"/catalog/quote"_s); };
}

QCoro::Task<PriceQuote> requestPrice(ApiClient &api, QList<OperationId> sortedIds, QString filter)
{
    RequestOptions options;
    options.method = u"POST"_s;
    options.body = QJsonValue(operationIdsToJson(sortedIds));
    QCoro::Task<std::optional<QJsonValue>> request =
        api.apiRequest(u"/price"_s + filter, std::move(options));
    const std::optional<QJsonValue> body = co_await std::move(request);
    co_return PriceQuote::fromJson(body.value_or(QJsonValue()));
}

QueryFunction fetchPrice(ApiClient &api, QList<OperationId> sortedIds, QString filter)
{
    return [api = &api, sortedIds, filter]() -> QCoro::Task<QVariant> {
        // The captures are read only before the wait, and requestPrice holds its own copies.
        QCoro::Task<PriceQuote> request = requestPrice(*api, sortedIds, filter);
        PriceQuote quote = co_await std::move(request);
        co_return QVariant::fromValue(std::move(quote));
    };
}

} // namespace orv::catalogqueries
