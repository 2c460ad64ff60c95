#pragma once

#include "router.h"

namespace orvdev {

class ServerState;

// The event stream, unread jobs and seen markers of the signed-in caller:
//   GET  /api/events?after=N       -> {events, hasMore, reset}
//   GET  /api/unread-jobs          -> ["jobId", ...]: the ids set by hand, then the jobs with a
//                                     section above its seen marker
//   POST /api/jobs/{id}/seen       {section, sequence} -> 204; 404 for another account's job
// and their control side under /_dev/ (no token):
//   POST /_dev/events              {email, kind, jobId?, at?, ...} or a list -> 201 {sequences}
//   POST /_dev/events/reset        {email, renumber?, keep?} -> 204, the stream is forgotten
//                                  or compacted and renumbered (README.md)
//   PUT  /_dev/unread-jobs         {email, jobs} -> 204
//   GET  /_dev/seen?email=         -> {jobId: {section: sequence}}
//   PUT  /_dev/seen                {email, seen} -> 204
class EventsApi final {
public:
    explicit EventsApi(ServerState &state);
    void addRoutes(Router &router);
    void addControlRoutes(Router &router);

private:
    Reply events(const Call &call);
    Reply unreadJobs(const Call &call);
    Reply markSeen(const Call &call);

    Reply appendEvents(const Call &call);
    Reply forgetStream(const Call &call);
    Reply setUnreadJobs(const Call &call);
    Reply seenMarkers(const Call &call);
    Reply setSeenMarkers(const Call &call);

    ServerState &m_state;
};

} // namespace orvdev
