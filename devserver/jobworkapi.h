#pragma once

#include "jobwork.h"
#include "router.h"

namespace orvdev {

class ServerState;
struct Job;

// One job of the signed-in customer and what the customer adds to it:
//   GET  /api/jobs/{id}             -> the job record
//   POST /api/jobs/{id}/originals   ["fileId", ...] -> 200 the job record
//   POST /api/jobs/{id}/messages    {body, internal, files, idempotencyKey} -> 201 the message
//   POST /api/jobs/{id}/actions     {action, quoteVersion} -> 200 the job record
//   GET  /api/jobs/{id}/catalog[?brand=&ecu=]  the functions a change of the job may choose
//   POST /api/jobs/{id}/cases       {kind, reason, vehicle, operations} -> 201 the case
//   POST /api/jobs/{id}/shortfall   {} -> 200 the offer {id, units, walletKind, expiresAt}
// Another account's job does not exist for the caller: 404 `not_found`, like an unknown id.
//
// The technician's side, for tests and the demo (no token):
//   POST /_dev/jobs/{id}/step       {step, ...} -> 200 the job record
//   POST /_dev/jobs/{id}/message    {body, attach} -> 201 the message
//   POST /_dev/jobs/{id}/read       -> 200 the job record; the customer's messages are read
//   POST /_dev/jobs/{id}/cases/{caseId}/decide  {accept, reply} -> 200 the job record
//   POST /_dev/jobs/{id}/quote/expire  -> 200 the job record; the waiting quote expires now
//   POST /_dev/jobs/{id}/unlocked   {at} -> 200 the job record; moves when the delivery was
//                                      unlocked (tests of the revision period)
//   POST /_dev/jobs/{id}/settle     -> 200 the job record; the missing amount is credited
//                                      (`manual-topup`) and the blocked delivery paid
class JobWorkApi final {
public:
    explicit JobWorkApi(ServerState &state);
    void addRoutes(Router &router);
    void addControlRoutes(Router &router);

private:
    Reply job(const Call &call);
    Reply addOriginals(const Call &call);
    Reply postMessage(const Call &call);
    Reply answerQuote(const Call &call);
    Reply jobCatalog(const Call &call);
    Reply openCase(const Call &call);
    Reply shortfall(const Call &call);

    Reply step(const Call &call);
    Reply technicianMessage(const Call &call);
    Reply readMessages(const Call &call);
    Reply decideCase(const Call &call);
    Reply expireQuote(const Call &call);
    Reply settle(const Call &call);
    Reply setUnlocked(const Call &call);

    // The caller's job named by the path, or nothing.
    [[nodiscard]] Job *ownJob(const Call &call);
    [[nodiscard]] Reply record(const Job &job);
    // The refusal of a change, or the job record after it.
    [[nodiscard]] Reply outcome(const Job &job, const std::optional<Reply> &refused);

    ServerState &m_state;
    JobWork m_work;
};

} // namespace orvdev
