#pragma once

#include "router.h"

namespace orvdev {

class ServerState;

// The client configuration and the signed-in account's own record:
//   GET /api/client/config   (public) categories, payment providers, ...
//   GET /api/me              (signed in) the Me record
//   PUT /api/me              (signed in) {billing?, language?} -> the updated Me record
// and their control side under /_dev/ (no token):
//   PUT /_dev/config           {categories?, immediatePriceCategories?} -> the configuration
//   PUT /_dev/accounts/wallet  {email, walletKind?, tier?, overdraftUnits?} -> the Me record;
//                              a new wallet kind or tier appends `pricing-updated` to the account
class ProfileApi final {
public:
    explicit ProfileApi(ServerState &state);
    void addRoutes(Router &router);
    void addControlRoutes(Router &router);

private:
    Reply clientConfig(const Call &call);
    Reply me(const Call &call);
    Reply updateMe(const Call &call);

    Reply changeConfig(const Call &call);
    Reply changeWallet(const Call &call);

    [[nodiscard]] QJsonObject config() const;

    ServerState &m_state;
};

} // namespace orvdev
