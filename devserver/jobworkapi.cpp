#include "jobworkapi.h"

#include "serverstate.h"

#include <QtCore/QJsonDocument>

using namespace Qt::StringLiterals;

namespace orvdev {

namespace {

Reply notFound()
{
    return Reply::error(404, u"not_found"_s);
}

} // namespace

JobWorkApi::JobWorkApi(ServerState &state)
    : m_state(state)
    , m_work(state)
{
}

void JobWorkApi::addRoutes(Router &router)
{
    const auto bind = [this](auto handler) { return memberHandler(this, handler); };
    router.add("GET"_ba, u"/api/jobs/{id}"_s, Access::SignedIn, bind(&JobWorkApi::job));
    router.add("POST"_ba, u"/api/jobs/{id}/originals"_s, Access::SignedIn,
               bind(&JobWorkApi::addOriginals));
    router.add("POST"_ba, u"/api/jobs/{id}/messages"_s, Access::SignedIn,
               bind(&JobWorkApi::postMessage));
}

void JobWorkApi::addControlRoutes(Router &router)
{
    const auto bind = [this](auto handler) { return memberHandler(this, handler); };
    router.add("POST"_ba, u"/_dev/jobs/{id}/step"_s, Access::Public, bind(&JobWorkApi::step));
    router.add("POST"_ba, u"/_dev/jobs/{id}/message"_s, Access::Public,
               bind(&JobWorkApi::technicianMessage));
    router.add("POST"_ba, u"/_dev/jobs/{id}/read"_s, Access::Public,
               bind(&JobWorkApi::readMessages));
}

Job *JobWorkApi::ownJob(const Call &call)
{
    Job *job = m_state.jobs().find(call.params.at(0));
    return job && job->ownerId == call.caller.account->id ? job : nullptr;
}

Reply JobWorkApi::record(const Job &job)
{
    const Account *owner = m_state.accounts().find(job.ownerId);
    return Reply::json(job.toJson(owner ? owner->balanceUnits : 0));
}

Reply JobWorkApi::job(const Call &call)
{
    const Job *job = ownJob(call);
    return job ? record(*job) : notFound();
}

Reply JobWorkApi::addOriginals(const Call &call)
{
    Job *job = ownJob(call);
    if (!job)
        return notFound();
    QJsonParseError error{};
    const QJsonDocument body = QJsonDocument::fromJson(call.request.body, &error);
    const QJsonValue ids = error.error == QJsonParseError::NoError && body.isArray()
                               ? QJsonValue(body.array())
                               : QJsonValue(QJsonValue::Undefined);
    if (std::optional<Reply> refused = m_work.addOriginals(*job, *call.caller.account, ids))
        return *refused;
    return record(*job);
}

Reply JobWorkApi::postMessage(const Call &call)
{
    Job *job = ownJob(call);
    if (!job)
        return notFound();
    const std::optional<QJsonObject> body = call.request.jsonObject();
    if (!body)
        return Reply::error(400, u"invalid_field"_s);
    return m_work.postMessage(*job, *call.caller.account, *body);
}

Reply JobWorkApi::step(const Call &call)
{
    Job *job = m_state.jobs().find(call.params.at(0));
    if (!job)
        return notFound();
    const std::optional<QJsonObject> body = call.request.jsonObject();
    if (!body || !body->value(u"step"_s).isString())
        return Reply::error(400, u"invalid_field"_s, u"the body must be {\"step\": name, ...}"_s);
    if (std::optional<Reply> refused = m_work.step(*job, body->value(u"step"_s).toString(), *body))
        return *refused;
    return record(*job);
}

Reply JobWorkApi::technicianMessage(const Call &call)
{
    Job *job = m_state.jobs().find(call.params.at(0));
    if (!job)
        return notFound();
    const std::optional<QJsonObject> body = call.request.jsonObject();
    const QString text = body ? body->value(u"body"_s).toString().trimmed() : QString();
    const QJsonValue attach = body ? body->value(u"attach"_s) : QJsonValue();
    if (text.isEmpty() || text.size() > JobWork::kMaxMessageLength
        || !(attach.isUndefined() || attach.isNull() || attach.isBool()))
        return Reply::error(400, u"invalid_field"_s,
                            u"the body must be {\"body\": non-empty text, \"attach\": bool}"_s);
    return Reply::json(m_work.technicianMessage(*job, text, attach.toBool()), 201);
}

Reply JobWorkApi::readMessages(const Call &call)
{
    Job *job = m_state.jobs().find(call.params.at(0));
    if (!job)
        return notFound();
    m_work.readCustomerMessages(*job);
    return record(*job);
}

} // namespace orvdev
