/*
 * Builds the query functions that fetch the three history lists, each pairing a path with the
 * record type that parses its answer.
 */
#include "account/history/historyqueries.h"

#include "account/history/historyrecords.h"
#include "core/api/apiclient.h"

using namespace Qt::StringLiterals;

namespace orv::historyqueries {

namespace {

template<typename Record>
QueryFunction listRead(ApiClient &api, QString path)
{
    // The captures live in the function object, not in the coroutine frame, so they are read
    // before the co_await and not after it. The client is held by pointer and must outlive the
    // function.
    return [api = &api, path]() -> QCoro::Task<QVariant> {
        QCoro::Task<std::optional<QJsonValue>> request = api->apiRequest(path);
        const std::optional<QJsonValue> answer = co_await std::move(request);
        // A missing answer becomes a JSON null, which parses to an empty list.
        co_return QVariant::fromValue(Record::listFromJson(answer.value_or(QJsonValue())));
    };
}

} // namespace

QueryFunction fetchLedger(ApiClient &api)
{
    return listRead<LedgerEntry>(api, u"/ledger"_s);
}

QueryFunction fetchPurchases(ApiClient &api)
{
    return listRead<Purchase>(api, u"/purchases"_s);
}

QueryFunction fetchInvoices(ApiClient &api)
{
    return listRead<Invoice>(api, u"/invoices"_s);
}

} // namespace orv::historyqueries
