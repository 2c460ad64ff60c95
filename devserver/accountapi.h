#pragma once

#include "router.h"

namespace orvdev {

class ServerState;

// Getting into an account without being signed in. Codes travel by mail (the outbox):
//   POST /api/auth/register {email, password, name}  new unverified account, verification code
//   POST /api/auth/verify   {token, password: null}  confirms the e-mail address
//   POST /api/auth/invite   {token, password}        accepts an invitation, sets the password
//   POST /api/auth/resend   {email}                  a new verification (or invitation) code
//   POST /api/auth/forgot   {email}                  a password reset code
//   POST /api/auth/reset    {token, password}        sets a new password, ends every session
// Success answers 204. Resend and forgot answer the same whether or not the address has an
// account, so they cannot be used to find out who is a customer.
class AccountApi final {
public:
    static constexpr qsizetype kMinPassword = 12;
    static constexpr qsizetype kMaxPassword = 200;
    static constexpr qsizetype kMaxName = 200;

    explicit AccountApi(ServerState &state);
    void addRoutes(Router &router);

private:
    Reply registerAccount(const Call &call);
    Reply verify(const Call &call);
    Reply acceptInvite(const Call &call);
    Reply resend(const Call &call);
    Reply forgot(const Call &call);
    Reply reset(const Call &call);

    ServerState &m_state;
};

} // namespace orvdev
