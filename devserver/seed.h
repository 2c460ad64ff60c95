#pragma once

#include "accounts.h"
#include "outbox.h"
#include "pricelist.h"
#include "serverstate.h"

namespace orvdev {

// The fixed accounts every start and every /_dev/reset begins with (listed in README.md).
[[nodiscard]] AccountStore seededAccounts(SeedKind kind);

// The mail the seeded accounts are waiting for: a verification code for the unverified account
// and an invitation code for the invited one.
void sendSeededMail(AccountStore &accounts, Outbox &outbox, const QDateTime &now);

// The sample work of the demo seed: dozens of jobs in every display label for each customer
// account, and 1,200 for the credits account, so that the jobs list pages (see generateJobs).
// Nothing is marked unread and no event is appended: the realtime tests start from a quiet
// stream on either seed.
void seedDemoJobs(ServerState &state);

// The price list every start and every /_dev/reset begins with: two tiers ("Listino base" and
// "Rivenditore"), prices in both wallet kinds, overlapping packs, ECU offers for ECUs of the
// shipped vehicle data, and the heavy-vehicle quote catalogue (listed in README.md).
[[nodiscard]] PriceList seededPriceList();

} // namespace orvdev
