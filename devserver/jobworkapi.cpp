/*
 * Translates HTTP calls on one job into calls on `JobWork`, and what comes back into replies.
 * Customer handlers find the job through `ownJob`, control handlers by id alone, and both answer
 * 404 before they look at the body. Only the shape of a request is checked here; whether the job's
 * state allows the change is decided in `JobWork`, which hands back a refusal or nothing. Most
 * changes then answer with the whole job record through `outcome`, while messages, cases and
 * offers answer with their own object.
 */
#include "jobworkapi.h"

#include "catalogapi.h"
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

// The handlers are bound to `this`, so this object must outlive the router's use of them. The
// customer handlers read `call.caller.account` without a null check and therefore need
// `Access::SignedIn`.
void JobWorkApi::addRoutes(Router &router)
{
    const auto bind = [this](auto handler) { return memberHandler(this, handler); };
    router.add("GET"_ba, u"/api/jobs/{id}"_s, Access::SignedIn, bind(&JobWorkApi::job));
    router.add("POST"_ba, u"/api/jobs/{id}/originals"_s, Access::SignedIn,
               bind(&JobWorkApi::addOriginals));
    router.add("POST"_ba, u"/api/jobs/{id}/messages"_s, Access::SignedIn,
               bind(&JobWorkApi::postMessage));
    router.add("POST"_ba, u"/api/jobs/{id}/actions"_s, Access::SignedIn,
               bind(&JobWorkApi::answerQuote));
    router.add("GET"_ba, u"/api/jobs/{id}/catalog"_s, Access::SignedIn,
               bind(&JobWorkApi::jobCatalog));
    router.add("POST"_ba, u"/api/jobs/{id}/cases"_s, Access::SignedIn, bind(&JobWorkApi::openCase));
    router.add("POST"_ba, u"/api/jobs/{id}/shortfall"_s, Access::SignedIn,
               bind(&JobWorkApi::shortfall));
}

// These routes are public, so their handlers must not touch `call.caller.account`; they reach a
// job of whichever account by its id.
void JobWorkApi::addControlRoutes(Router &router)
{
    const auto bind = [this](auto handler) { return memberHandler(this, handler); };
    router.add("POST"_ba, u"/_dev/jobs/{id}/step"_s, Access::Public, bind(&JobWorkApi::step));
    router.add("POST"_ba, u"/_dev/jobs/{id}/message"_s, Access::Public,
               bind(&JobWorkApi::technicianMessage));
    router.add("POST"_ba, u"/_dev/jobs/{id}/read"_s, Access::Public,
               bind(&JobWorkApi::readMessages));
    router.add("POST"_ba, u"/_dev/jobs/{id}/cases/{caseId}/decide"_s, Access::Public,
               bind(&JobWorkApi::decideCase));
    router.add("POST"_ba, u"/_dev/jobs/{id}/quote/expire"_s, Access::Public,
               bind(&JobWorkApi::expireQuote));
    router.add("POST"_ba, u"/_dev/jobs/{id}/settle"_s, Access::Public, bind(&JobWorkApi::settle));
    router.add("POST"_ba, u"/_dev/jobs/{id}/unlocked"_s, Access::Public,
               bind(&JobWorkApi::setUnlocked));
}

// Null stands both for an unknown id and for a job of another account, so the handlers cannot
// answer the two cases differently.
Job *JobWorkApi::ownJob(const Call &call)
{
    Job *job = m_state.jobs().find(call.params.at(0));
    return job && job->ownerId == call.caller.account->id ? job : nullptr;
}

// The change is an argument of this call and has already run when the body starts. As `job` is a
// reference, the record shows the state after the change.
Reply JobWorkApi::outcome(const Job &job, const std::optional<Reply> &refused)
{
    return refused ? *refused : record(job);
}

// The balance is taken from the job's owner, not from the caller, because the control routes have
// no signed-in account. It counts as 0 when the owner is not found.
Reply JobWorkApi::record(const Job &job)
{
    const Account *owner = m_state.accounts().find(job.ownerId);
    return Reply::json(job.toJson(owner ? owner->balanceUnits : 0));
}

Reply JobWorkApi::job(const Call &call)
{
    Job *job = ownJob(call);
    if (!job)
        return notFound();
    // Time alone can expire a quote or end the revision period, so the job is brought up to date
    // before it is shown. A GET can therefore change the job and append an event.
    m_work.refresh(*job);
    return record(*job);
}

Reply JobWorkApi::addOriginals(const Call &call)
{
    Job *job = ownJob(call);
    if (!job)
        return notFound();
    QJsonParseError error{};
    const QJsonDocument body = QJsonDocument::fromJson(call.request.body, &error);
    // Broken JSON and a body that is not an array both become Undefined, which `addOriginals`
    // refuses as `invalid_field`. An empty array `[]` is passed on as it is and gets
    // `original_required` there.
    const QJsonValue ids = error.error == QJsonParseError::NoError && body.isArray()
                               ? QJsonValue(body.array())
                               : QJsonValue(QJsonValue::Undefined);
    return outcome(*job, m_work.addOriginals(*job, *call.caller.account, ids));
}

Reply JobWorkApi::postMessage(const Call &call)
{
    Job *job = ownJob(call);
    if (!job)
        return notFound();
    const std::optional<QJsonObject> body = call.request.jsonObject();
    if (!body)
        return Reply::error(400, u"invalid_field"_s);
    // Returned as it is, not through `outcome`: the reply carries the message, and its status
    // tells a new one (201) from a repeated key (200).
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
    // The whole body serves as the parameters, so those of a step stand beside `step` in the same
    // object.
    return outcome(*job, m_work.step(*job, body->value(u"step"_s).toString(), *body));
}

Reply JobWorkApi::technicianMessage(const Call &call)
{
    Job *job = m_state.jobs().find(call.params.at(0));
    if (!job)
        return notFound();
    const std::optional<QJsonObject> body = call.request.jsonObject();
    // An unreadable body, a missing text and blanks alone all end as an empty string and are
    // refused below. The length is measured after trimming, so 10000 characters plus a final
    // newline still pass.
    const QString text = body ? body->value(u"body"_s).toString().trimmed() : QString();
    const QJsonValue attach = body ? body->value(u"attach"_s) : QJsonValue();
    // `attach` may be absent or null, which `toBool` reads as false. Another type, such as the
    // text "true", is refused because `toBool` would silently turn it into false.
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
    // The result is ignored on purpose: having nothing left to mark is a success too.
    m_work.readCustomerMessages(*job);
    return record(*job);
}

Reply JobWorkApi::answerQuote(const Call &call)
{
    Job *job = ownJob(call);
    if (!job)
        return notFound();
    const std::optional<QJsonObject> body = call.request.jsonObject();
    if (!body)
        return Reply::error(400, u"invalid_field"_s);
    return outcome(*job, m_work.answerQuote(*job, *body));
}

Reply JobWorkApi::jobCatalog(const Call &call)
{
    Job *job = ownJob(call);
    if (!job)
        return notFound();
    const QString brand = call.request.queryValue(u"brand"_s).trimmed();
    const QString ecu = call.request.queryValue(u"ecu"_s).trimmed();
    if (brand.size() > CatalogApi::kMaxFilterLength || ecu.size() > CatalogApi::kMaxFilterLength)
        return Reply::error(400, u"invalid_field"_s);
    const Account &account = *call.caller.account;
    const PriceList &list = m_state.priceList();
    QJsonArray operations;
    QJsonObject modes;
    if (job->quoteNeedsAcceptance) {
        // Quoted work is priced by the next quote: `units` stays 0.
        for (const Operation &operation : list.quoteOperations()) {
            operations.append(CatalogApi::operationJson(operation, 0));
            modes.insert(QString::number(operation.id), operation.mode);
        }
    } else {
        // The filter needs both values. With a brand but no ecu, the default filter is used, just
        // as when neither is given.
        const EcuFilter filter =
            brand.isEmpty() || ecu.isEmpty() ? EcuFilter{} : EcuFilter{brand, ecu};
        const Offer offer = list.offer(account.pricingTierId, account.walletKind, filter);
        for (const Offer::Entry &entry : offer.entries) {
            operations.append(CatalogApi::operationJson(*entry.operation, entry.units));
            // JSON keys are texts, so the mode of operation 7 is found under "7".
            modes.insert(QString::number(entry.operation->id), entry.operation->mode);
        }
    }
    return Reply::json(QJsonObject{
        {u"walletKind"_s, account.walletKind}, {u"operations"_s, operations}, {u"modes"_s, modes}});
}

Reply JobWorkApi::openCase(const Call &call)
{
    Job *job = ownJob(call);
    if (!job)
        return notFound();
    const std::optional<QJsonObject> body = call.request.jsonObject();
    if (!body)
        return Reply::error(400, u"invalid_field"_s);
    if (std::optional<Reply> refused = m_work.openCase(*job, *call.caller.account, *body))
        return *refused;
    // Relies on `openCase` appending the new case at the end of `cases` whenever it does not
    // refuse.
    return Reply::json(job->cases.last(), 201);
}

Reply JobWorkApi::shortfall(const Call &call)
{
    Job *job = ownJob(call);
    if (!job)
        return notFound();
    return m_work.shortfallOffer(*job);
}

Reply JobWorkApi::decideCase(const Call &call)
{
    Job *job = m_state.jobs().find(call.params.at(0));
    if (!job)
        return notFound();
    const std::optional<QJsonObject> body = call.request.jsonObject();
    const QJsonValue reply = body ? body->value(u"reply"_s) : QJsonValue();
    // `accept` must be a real bool, so that a missing value is not taken for a decline. The reply
    // is optional, and absent or null becomes an empty text.
    if (!body || !body->value(u"accept"_s).isBool()
        || !(reply.isUndefined() || reply.isNull() || reply.isString()))
        return Reply::error(400, u"invalid_field"_s,
                            u"the body must be {\"accept\": bool, \"reply\": text}"_s);
    return outcome(*job, m_work.decideCase(*job, call.params.at(1),
                                           body->value(u"accept"_s).toBool(), reply.toString()));
}

Reply JobWorkApi::expireQuote(const Call &call)
{
    Job *job = m_state.jobs().find(call.params.at(0));
    if (!job)
        return notFound();
    return outcome(*job, m_work.expireQuote(*job));
}

Reply JobWorkApi::settle(const Call &call)
{
    Job *job = m_state.jobs().find(call.params.at(0));
    if (!job)
        return notFound();
    return outcome(*job, m_work.settlePayment(*job));
}

Reply JobWorkApi::setUnlocked(const Call &call)
{
    Job *job = m_state.jobs().find(call.params.at(0));
    if (!job)
        return notFound();
    const std::optional<QJsonObject> body = call.request.jsonObject();
    // A missing or non-text `at` gives an empty string, which parses to an invalid time and is
    // refused like a malformed one.
    const QDateTime at =
        body ? QDateTime::fromString(body->value(u"at"_s).toString(), Qt::ISODate) : QDateTime();
    if (!at.isValid())
        return Reply::error(400, u"invalid_field"_s, u"the body must be {\"at\": ISO 8601}"_s);
    // Stored in UTC: 12:00+02:00 becomes 10:00. A time without an offset is read as the server's
    // local time.
    job->unlockedAt = at.toUTC();
    // The allowed actions depend on the revision period, so they must be worked out again from the
    // moved time.
    m_work.refresh(*job);
    return record(*job);
}

} // namespace orvdev
