#pragma once

#include "router.h"

namespace orvdev {

class ServerState;

// Signing in and out, token refresh and the account's sign-in sessions:
//   POST /api/auth/login      {email, password} -> token record
//   POST /api/auth/logout     (signed in) ends the caller's session
//   POST /api/auth/refresh    {token} -> new token record; the old refresh token is spent
//   GET  /api/auth/sessions   (signed in) [{id, createdAt, expiresAt}]
//   DELETE /api/auth/sessions/{id}  (signed in) ends one of the caller's sessions
class AuthApi final {
public:
    explicit AuthApi(ServerState &state);
    void addRoutes(Router &router);

private:
    Reply login(const Call &call);
    Reply logout(const Call &call);
    Reply refresh(const Call &call);
    Reply listSessions(const Call &call);
    Reply revokeSession(const Call &call);

    ServerState &m_state;
};

} // namespace orvdev
