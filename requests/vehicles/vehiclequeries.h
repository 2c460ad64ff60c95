#pragma once

#include "core/query/querycache.h"
#include "core/query/queryhandle.h"
#include "requests/vehicles/immomenu.h"
#include "requests/vehicles/vehiclefile.h"

#include <memory>

namespace orv {

class ApiClient;

// The two cached reads of the vehicle data, with their rules:
// - [vehicles, full]: the shipped vehicle file, read once per run and never stale; a failed
//   read is not kept (the loader forgets it), so Retry reads again;
// - [immo, menu]: the immobilizer menu, built from /immo/ecus and the brand file, fresh 5 min.
namespace vehiclequeries {

inline constexpr qint64 kImmoMenuFreshMs = 300'000;

[[nodiscard]] QueryKey vehiclesKey();
[[nodiscard]] QueryKey immoMenuKey();

// Observing handles; `data()` holds std::shared_ptr<const VehicleFile> and ImmoMenu.
[[nodiscard]] std::unique_ptr<QueryHandle> observeVehicles(QueryCache &cache);
[[nodiscard]] std::unique_ptr<QueryHandle> observeImmoMenu(QueryCache &cache, ApiClient &api);

} // namespace vehiclequeries

} // namespace orv

Q_DECLARE_METATYPE(std::shared_ptr<const orv::VehicleFile>)
Q_DECLARE_METATYPE(orv::ImmoMenu)
