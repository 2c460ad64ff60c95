#pragma once

#include "core/query/querycache.h"

// The cache keys of the server's price catalogue. Every key is spelled here only; each function
// gives the prefix of its data (the per-vehicle and per-selection keys go below it).
namespace orv::catalogqueries {

// [catalog]: the functions offered, per vehicle and ECU.
[[nodiscard]] inline QueryKey catalogs()
{
    return {QStringLiteral("catalog")};
}

// [price]: the server's prices of chosen functions.
[[nodiscard]] inline QueryKey prices()
{
    return {QStringLiteral("price")};
}

} // namespace orv::catalogqueries
