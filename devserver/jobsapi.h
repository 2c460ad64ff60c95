#pragma once

#include "router.h"

namespace orvdev {

class ServerState;

// Submitting a request (signed in):
//   POST /api/jobs  {vehicle, operations, files, acceptedUnits, priceFingerprint, walletKind,
//                    idempotencyKey} -> 201 the new job record
// and the stored jobs for tests (no token):
//   GET  /_dev/jobs[?email=]  [job record + idempotencyKey + email], oldest first
//
// A request of a category in `immediatePriceCategories` is priced at once: it must carry the
// total and the fingerprint of the current quote. Any other category waits for a quote, and
// what it says about a price is ignored. A repeated idempotency key of the same account answers
// 200 with the job it created first, whatever the body says now: the key names one draft, and
// that draft's request exists already.
class JobsApi final {
public:
    static constexpr qsizetype kMaxKeyLength = 200;
    static constexpr qsizetype kMaxFiles = 100;
    static constexpr qsizetype kMaxNotesLength = 4000;
    static constexpr qsizetype kMaxFieldLength = 200;

    explicit JobsApi(ServerState &state);
    void addRoutes(Router &router);
    void addControlRoutes(Router &router);

private:
    Reply create(const Call &call);
    Reply storedJobs(const Call &call);

    ServerState &m_state;
};

} // namespace orvdev
