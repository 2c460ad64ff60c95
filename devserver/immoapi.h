#pragma once

#include "router.h"

#include <QtCore/QJsonObject>

namespace orvdev {

// The ECUs that have immobilizer functions, from the server's ECU price list:
//   GET /api/immo/ecus   (signed in) {importedAt, ecus: [{ecu, group, brandKeys, functions}]}
// The list is fixed: one record per ECU of each maker group, in price-list order. Brand keys
// are the normalised brand names the price list files the group under (upper-case letters,
// digits and "+" only); some groups carry keys of no known brand or none at all, and a group
// may list the same ECU as another group with other function names.
class ImmoApi final {
public:
    void addRoutes(Router &router);

    // The answer of GET /api/immo/ecus.
    [[nodiscard]] static QJsonObject ecuList();

private:
    Reply ecus(const Call &call);
};

} // namespace orvdev
