/*
 * Lets tests steer the running server: add and clear faults, read sent mail, move the clock and
 * return to the start. Each handler is a thin layer that checks its input and passes the work to
 * ServerState or the FaultInjector. The two are separate objects, so an action that concerns both
 * has to call both.
 */
#include "devcontrolapi.h"

#include "faultinjector.h"
#include "serverstate.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace orvdev {

DevControlApi::DevControlApi(ServerState &state, FaultInjector &faults)
    : m_state(state)
    , m_faults(faults)
{
}

void DevControlApi::addRoutes(Router &router)
{
    const auto bind = [this](auto handler) { return memberHandler(this, handler); };
    router.add("POST"_ba, u"/_dev/faults"_s, Access::Public, bind(&DevControlApi::addFault));
    router.add("GET"_ba, u"/_dev/faults"_s, Access::Public, bind(&DevControlApi::listFaults));
    router.add("DELETE"_ba, u"/_dev/faults"_s, Access::Public, bind(&DevControlApi::clearFaults));
    router.add("GET"_ba, u"/_dev/outbox"_s, Access::Public, bind(&DevControlApi::outbox));
    router.add("POST"_ba, u"/_dev/reset"_s, Access::Public, bind(&DevControlApi::reset));
    router.add("GET"_ba, u"/_dev/clock"_s, Access::Public, bind(&DevControlApi::clock));
    router.add("POST"_ba, u"/_dev/clock"_s, Access::Public, bind(&DevControlApi::advanceClock));
}

Reply DevControlApi::addFault(const Call &call)
{
    const std::optional<QJsonObject> body = call.request.jsonObject();
    if (!body)
        return Reply::error(400, u"invalid_field"_s, u"the body must be a JSON object"_s);
    // parse() yields either a ready fault or a text that says what is wrong with the body, and
    // that text goes to the client unchanged.
    auto parsed = FaultInjector::parse(*body);
    if (const QString *problem = std::get_if<QString>(&parsed))
        return Reply::error(400, u"invalid_field"_s, *problem);
    const int id = m_faults.add(std::get<FaultInjector::Fault>(std::move(parsed)));
    return Reply::json(QJsonObject{{u"id"_s, id}}, 201);
}

Reply DevControlApi::listFaults(const Call &)
{
    return Reply::json(m_faults.toJson());
}

Reply DevControlApi::clearFaults(const Call &)
{
    m_faults.clear();
    return Reply::noContent();
}

Reply DevControlApi::outbox(const Call &call)
{
    return Reply::json(m_state.outbox().toJson(call.request.queryValue(u"to"_s)));
}

Reply DevControlApi::reset(const Call &)
{
    // The fault rules are not part of ServerState, so they need their own clear(). Without it, old
    // rules would spoil requests of the next test.
    m_state.reset();
    m_faults.clear();
    return Reply::noContent();
}

Reply DevControlApi::clock(const Call &)
{
    return Reply::json(QJsonObject{
        {u"now"_s, m_state.now().toString(Qt::ISODateWithMs)},
        {u"offsetMs"_s, m_state.clockOffsetMs()},
    });
}

Reply DevControlApi::advanceClock(const Call &call)
{
    const std::optional<QJsonObject> body = call.request.jsonObject();
    // A missing or unreadable body becomes a null value, which the isDouble() test below refuses
    // like any other wrong type.
    const QJsonValue advance = body ? body->value(u"advanceMs"_s) : QJsonValue();
    // Whole milliseconds only: JSON numbers are doubles, exact up to the limit checked here.
    const double ms = advance.toDouble(-1);
    // The order matters: type, sign, fraction and range are checked before the cast to qint64, and
    // advanceClock() comes last because it changes the state. It can still refuse a value that
    // passes the checks before it. For example, 1500 gets that far, while 1.5 and -1 do not.
    if (!advance.isDouble() || ms < 0 || ms != std::floor(ms)
        || ms > double(ServerState::kMaxClockOffsetMs) || !m_state.advanceClock(qint64(ms))) {
        return Reply::error(400, u"invalid_field"_s,
                            u"advanceMs must be a whole number of milliseconds from 0, and the "
                            "clock goes at most 100 years ahead"_s);
    }
    // Answers with the time after the move, so the client needs no second request.
    return clock(call);
}

} // namespace orvdev
