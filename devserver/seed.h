#pragma once

#include "accounts.h"
#include "outbox.h"
#include "serverstate.h"

namespace orvdev {

// The fixed accounts every start and every /_dev/reset begins with (listed in README.md).
[[nodiscard]] AccountStore seededAccounts(SeedKind kind);

// The mail the seeded accounts are waiting for: a verification code for the unverified account
// and an invitation code for the invited one.
void sendSeededMail(AccountStore &accounts, Outbox &outbox, const QDateTime &now);

} // namespace orvdev
