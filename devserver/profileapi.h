#pragma once

#include "router.h"

namespace orvdev {

class ServerState;

// The client configuration and the signed-in account's own record:
//   GET /api/client/config   (public) categories, payment providers, ...
//   GET /api/me              (signed in) the Me record
//   PUT /api/me              (signed in) {billing?, language?} -> the updated Me record
class ProfileApi final {
public:
    explicit ProfileApi(ServerState &state);
    void addRoutes(Router &router);

private:
    Reply clientConfig(const Call &call);
    Reply me(const Call &call);
    Reply updateMe(const Call &call);

    ServerState &m_state;
};

} // namespace orvdev
