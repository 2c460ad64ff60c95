#pragma once

#include "core/query/querycache.h"

// The cache keys of the wallet and account data. Every key is spelled here only; each function
// gives the prefix of its data (pages and filters go below it).
namespace orv::accountqueries {

// [ledger]: the wallet's movements.
[[nodiscard]] inline QueryKey ledger()
{
    return {QStringLiteral("ledger")};
}

// [purchases]: credit purchases and euro top-ups with their checkout state.
[[nodiscard]] inline QueryKey purchases()
{
    return {QStringLiteral("purchases")};
}

// [invoices]: the invoices issued to the account.
[[nodiscard]] inline QueryKey invoices()
{
    return {QStringLiteral("invoices")};
}

// [sessions]: the account's signed-in sessions.
[[nodiscard]] inline QueryKey sessions()
{
    return {QStringLiteral("sessions")};
}

} // namespace orv::accountqueries
