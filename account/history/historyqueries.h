#pragma once

#include "core/query/querycache.h"

namespace orv {
class ApiClient;
}

// The reads of the wallet's history. Each resolves to a QVariant holding the list of its records
// (QList<LedgerEntry>, QList<Purchase>, QList<Invoice>); failures are thrown.
namespace orv::historyqueries {

[[nodiscard]] QueryFunction fetchLedger(ApiClient &api);
[[nodiscard]] QueryFunction fetchPurchases(ApiClient &api);
[[nodiscard]] QueryFunction fetchInvoices(ApiClient &api);

} // namespace orv::historyqueries
