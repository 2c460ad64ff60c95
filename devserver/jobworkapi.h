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
// Another account's job does not exist for the caller: 404 `not_found`, like an unknown id.
//
// The technician's side, for tests and the demo (no token):
//   POST /_dev/jobs/{id}/step       {step, ...} -> 200 the job record
//   POST /_dev/jobs/{id}/message    {body, attach} -> 201 the message
//   POST /_dev/jobs/{id}/read       -> 200 the job record; the customer's messages are read
class JobWorkApi final {
public:
    explicit JobWorkApi(ServerState &state);
    void addRoutes(Router &router);
    void addControlRoutes(Router &router);

private:
    Reply job(const Call &call);
    Reply addOriginals(const Call &call);
    Reply postMessage(const Call &call);

    Reply step(const Call &call);
    Reply technicianMessage(const Call &call);
    Reply readMessages(const Call &call);

    // The caller's job named by the path, or nothing.
    [[nodiscard]] Job *ownJob(const Call &call);
    [[nodiscard]] Reply record(const Job &job);

    ServerState &m_state;
    JobWork m_work;
};

} // namespace orvdev
