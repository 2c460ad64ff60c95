#pragma once

#include "router.h"

namespace orvdev {

class FaultInjector;
class ServerState;

// The control API for tests and demos under /_dev/ (no token; the server only listens on the
// loopback interface):
//   POST   /_dev/faults   {method, path, count, status, body, delayMs, drop} -> 201 {id}
//   GET    /_dev/faults   the rules still waiting for requests
//   DELETE /_dev/faults   forgets every rule
//   GET    /_dev/outbox[?to=address]  [{to, kind, code, sentAt}] in the order sent
//   GET    /_dev/clock    {now, offsetMs}: the server's time and how far it was moved ahead
//   POST   /_dev/clock    {advanceMs} -> 200 {now, offsetMs}; moves the server's time ahead
//   POST   /_dev/reset    back to the seeded state and the real time: accounts, mail, price list, configuration;
//                         no sessions, files, jobs, faults, events or hub connections (the hub
//                         hears of it through ServerState)
// The control routes of the other resources are added by their own API classes.
class DevControlApi final {
public:
    DevControlApi(ServerState &state, FaultInjector &faults);
    void addRoutes(Router &router);

private:
    Reply addFault(const Call &call);
    Reply listFaults(const Call &call);
    Reply clearFaults(const Call &call);
    Reply outbox(const Call &call);
    Reply reset(const Call &call);
    Reply clock(const Call &call);
    Reply advanceClock(const Call &call);

    ServerState &m_state;
    FaultInjector &m_faults;
};

} // namespace orvdev
