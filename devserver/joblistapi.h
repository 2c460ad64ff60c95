#pragma once

#include "router.h"

#include <optional>

namespace orvdev {

struct Account;
class ServerState;

// The jobs list (signed in):
//   GET  /api/jobs[?plate=&from=&to=&skip=&take=]  -> [job summary], the caller's jobs only,
//        newest lastActivity first, then id descending; `plate` matches part of the plate
//        ignoring case; `from`/`to` (yyyy-MM-dd) are inclusive UTC days of createdAt; `take`
//        at most 500 (the default); 400 `invalid_field` for anything else
// and sample work for demos and tests (no token):
//   POST /_dev/jobs/generate  {email, count, seed?} -> {created: count}
class JobListApi final {
public:
    static constexpr int kMaxTake = 500;
    static constexpr int kMaxGenerated = 20000;
    static constexpr qsizetype kMaxFilterLength = 200;

    explicit JobListApi(ServerState &state);

    void addRoutes(Router &router);
    void addControlRoutes(Router &router);

private:
    Reply list(const Call &call);
    Reply generate(const Call &call);

    ServerState &m_state;
};

// Creates `count` plausible jobs for `account`, spread evenly over every display label with the
// operational, quote and delivery states that go with it; submitted over the last six months,
// each with its automatic `received` timeline entry. No events are appended: the jobs are
// history, not news. The same `seed` gives the same jobs (ids and references aside).
void generateJobs(ServerState &state, const Account &account, int count,
                  std::optional<quint32> seed = std::nullopt);

} // namespace orvdev
