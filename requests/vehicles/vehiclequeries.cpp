/*
 * Registers the vehicle file and the immobilizer menu with the query cache, each under a fixed key
 * with a fetch coroutine that wraps the loader's result in a QVariant.
 */
#include "requests/vehicles/vehiclequeries.h"

#include "requests/vehicles/vehicledataloader.h"

using namespace Qt::StringLiterals;

namespace orv::vehiclequeries {

QueryKey vehiclesKey()
{
    return {u"vehicles"_s, u"full"_s};
}

QueryKey immoMenuKey()
{
    return {u"immo"_s, u"menu"_s};
}

std::unique_ptr<QueryHandle> observeVehicles(QueryCache &cache)
{
    return cache.observe(
        vehiclesKey(),
        []() -> QCoro::Task<QVariant> {
            std::shared_ptr<const VehicleFile> file = co_await loadVehicleFile();
            // The variant holds the shared pointer, so readers share one parsed file and must ask
            // for exactly this pointer type.
            co_return QVariant::fromValue(file);
        },
        // The file ships with the program: asking again after a failure cannot help until the
        // user says so (Retry).
        QueryOptions{.staleTimeMs = QueryOptions::kNever,
                     .retry = RetryPolicy::none(),
                     .keepUnusedMs = QueryOptions::kNever});
}

std::unique_ptr<QueryHandle> observeImmoMenu(QueryCache &cache, ApiClient &api)
{
    return cache.observe(
        immoMenuKey(),
        [api = &api]() -> QCoro::Task<QVariant> {
            // The lambda keeps only a pointer, so the client must outlive every fetch the cache
            // may start.
            ImmoMenu menu = co_await loadImmoMenu(*api);
            co_return QVariant::fromValue(std::move(menu));
        },
        QueryOptions{.staleTimeMs = kImmoMenuFreshMs});
}

} // namespace orv::vehiclequeries
