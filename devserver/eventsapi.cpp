#include "eventsapi.h"

#include "serverstate.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <cmath>
#include <variant>

using namespace Qt::StringLiterals;

namespace orvdev {

namespace {

// Sequences travel as JSON numbers, which are doubles: above 2^53 they stop being exact.
constexpr double kMaxSequence = 9007199254740992.0;

std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number < 0 || number > kMaxSequence || std::floor(number) != number)
        return std::nullopt;
    return qint64(number);
}

Reply badRequest(const QString &message)
{
    return Reply::error(400, u"invalid_field"_s, message);
}

// The account named by the `email` field, or the answer explaining why there is none.
std::variant<Account *, Reply> accountNamed(ServerState &state, const QJsonValue &email)
{
    if (!email.isString())
        return badRequest(u"email is required"_s);
    Account *account = state.accounts().findByEmail(email.toString());
    if (!account)
        return badRequest(u"no account has the e-mail address "_s + email.toString());
    return account;
}

std::optional<QDateTime> parseDate(const QString &text)
{
    QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!at.isValid())
        return std::nullopt;
    // A time without an offset is taken as UTC, not as the server's local time.
    if (at.timeSpec() == Qt::LocalTime)
        at.setTimeSpec(Qt::UTC);
    return at.toUTC();
}

} // namespace

EventsApi::EventsApi(ServerState &state)
    : m_state(state)
{
}

void EventsApi::addRoutes(Router &router)
{
    const auto bind = [this](auto handler) { return memberHandler(this, handler); };
    router.add("GET"_ba, u"/api/events"_s, Access::SignedIn, bind(&EventsApi::events));
    router.add("GET"_ba, u"/api/unread-jobs"_s, Access::SignedIn, bind(&EventsApi::unreadJobs));
    router.add("POST"_ba, u"/api/jobs/{id}/seen"_s, Access::SignedIn, bind(&EventsApi::markSeen));
}

void EventsApi::addControlRoutes(Router &router)
{
    const auto bind = [this](auto handler) { return memberHandler(this, handler); };
    router.add("POST"_ba, u"/_dev/events"_s, Access::Public, bind(&EventsApi::appendEvents));
    router.add("POST"_ba, u"/_dev/events/reset"_s, Access::Public, bind(&EventsApi::forgetStream));
    router.add("PUT"_ba, u"/_dev/unread-jobs"_s, Access::Public, bind(&EventsApi::setUnreadJobs));
    router.add("GET"_ba, u"/_dev/seen"_s, Access::Public, bind(&EventsApi::seenMarkers));
    router.add("PUT"_ba, u"/_dev/seen"_s, Access::Public, bind(&EventsApi::setSeenMarkers));
}

Reply EventsApi::events(const Call &call)
{
    std::optional<qint64> cursor = 0;
    if (call.request.query.hasQueryItem(u"after"_s)) {
        bool ok = false;
        cursor = call.request.queryValue(u"after"_s).toLongLong(&ok);
        if (!ok)
            cursor.reset();
    }
    const EventStore::Page page =
        m_state.events().read(call.caller.account->id, call.caller.sessionId, cursor);
    return Reply::json(page.toJson());
}

Reply EventsApi::unreadJobs(const Call &call)
{
    return Reply::json(QJsonArray::fromStringList(m_state.unreadJobIds(call.caller.account->id)));
}

Reply EventsApi::markSeen(const Call &call)
{
    const std::optional<QJsonObject> body = call.request.jsonObject();
    if (!body)
        return Reply::error(400, u"invalid_field"_s);
    const QString section = body->value(u"section"_s).toString();
    const std::optional<qint64> sequence = wholeNumber(body->value(u"sequence"_s));
    // Ids that name no job are taken as they come (clients are tested with made-up ones), but
    // another account's job does not exist for the caller.
    const Job *job = m_state.jobs().find(call.params.at(0));
    if (job && job->ownerId != call.caller.account->id)
        return Reply::error(404, u"not_found"_s);
    if (!EventStore::isSection(section) || !sequence)
        return Reply::error(400, u"invalid_field"_s);
    m_state.events().markSeen(call.caller.account->id, call.params.at(0), section, *sequence);
    return Reply::noContent();
}

Reply EventsApi::appendEvents(const Call &call)
{
    const QJsonDocument document = QJsonDocument::fromJson(call.request.body);
    QJsonArray entries;
    if (document.isObject())
        entries.append(document.object());
    else if (document.isArray())
        entries = document.array();
    else
        return badRequest(u"the body must be an event object or a list of them"_s);

    static const QStringList ownFields = {u"email"_s, u"kind"_s, u"jobId"_s, u"at"_s,
                                          u"sequence"_s};
    const QDateTime now = m_state.now();
    // Everything is checked before anything is appended, so a bad entry appends nothing.
    QList<qint64> accountOrder;
    QHash<qint64, QList<EventStore::NewEvent>> perAccount;
    QList<std::pair<qint64, qsizetype>> positions; // account and index within its batch
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString where = u"event %1: "_s.arg(i);
        if (!entries[i].isObject())
            return badRequest(where + u"not an object"_s);
        const QJsonObject entry = entries[i].toObject();
        auto account = accountNamed(m_state, entry.value(u"email"_s));
        if (auto *refusal = std::get_if<Reply>(&account))
            return *refusal;
        const qint64 accountId = std::get<Account *>(account)->id;

        EventStore::NewEvent event;
        event.kind = entry.value(u"kind"_s).toString();
        if (event.kind.isEmpty())
            return badRequest(where + u"kind must be a non-empty text"_s);
        const QJsonValue jobId = entry.value(u"jobId"_s);
        if (!jobId.isUndefined() && !jobId.isNull() && !jobId.isString())
            return badRequest(where + u"jobId must be a text"_s);
        event.jobId = jobId.toString();
        const QJsonValue at = entry.value(u"at"_s);
        event.at = now;
        if (!at.isUndefined() && !at.isNull()) {
            const std::optional<QDateTime> parsed = parseDate(at.toString());
            if (!parsed)
                return badRequest(where + u"at must be an ISO 8601 date and time"_s);
            event.at = *parsed;
        }
        for (auto field = entry.constBegin(); field != entry.constEnd(); ++field) {
            if (!ownFields.contains(field.key()))
                event.extra.insert(field.key(), field.value());
        }

        if (!perAccount.contains(accountId))
            accountOrder.append(accountId);
        QList<EventStore::NewEvent> &batch = perAccount[accountId];
        positions.append({accountId, batch.size()});
        batch.append(std::move(event));
    }

    // One append per account, so each account's hub connections hear about the batch once.
    QHash<qint64, QList<qint64>> sequences;
    for (const qint64 accountId : accountOrder)
        sequences.insert(accountId, m_state.events().append(accountId, perAccount[accountId]));
    QJsonArray answer;
    for (const auto &[accountId, index] : positions)
        answer.append(sequences[accountId].at(index));
    return Reply::json(QJsonObject{{u"sequences"_s, answer}}, 201);
}

Reply EventsApi::forgetStream(const Call &call)
{
    const std::optional<QJsonObject> body = call.request.jsonObject();
    if (!body)
        return badRequest(u"the body must be a JSON object"_s);
    auto account = accountNamed(m_state, body->value(u"email"_s));
    if (auto *refusal = std::get_if<Reply>(&account))
        return *refusal;
    const qint64 accountId = std::get<Account *>(account)->id;
    const QJsonValue renumber = body->value(u"renumber"_s);
    if (!renumber.isUndefined() && !renumber.isBool())
        return badRequest(u"renumber must be true or false"_s);
    const QJsonValue keep = body->value(u"keep"_s);
    const std::optional<qint64> kept = wholeNumber(keep);
    if (!keep.isUndefined() && (!kept || !renumber.toBool()))
        return badRequest(u"keep must be a whole number, and goes with renumber"_s);
    if (renumber.toBool())
        m_state.renumberEvents(accountId, kept);
    else
        m_state.events().forget(accountId);
    return Reply::noContent();
}

Reply EventsApi::setUnreadJobs(const Call &call)
{
    const std::optional<QJsonObject> body = call.request.jsonObject();
    if (!body)
        return badRequest(u"the body must be a JSON object"_s);
    auto account = accountNamed(m_state, body->value(u"email"_s));
    if (auto *refusal = std::get_if<Reply>(&account))
        return *refusal;
    const QJsonValue jobs = body->value(u"jobs"_s);
    if (!jobs.isArray())
        return badRequest(u"jobs must be a list of job ids"_s);
    QStringList ids;
    for (const QJsonValue &id : jobs.toArray()) {
        if (!id.isString() || id.toString().isEmpty())
            return badRequest(u"jobs must be a list of job ids"_s);
        ids.append(id.toString());
    }
    m_state.events().setUnreadJobs(std::get<Account *>(account)->id, ids);
    return Reply::noContent();
}

Reply EventsApi::seenMarkers(const Call &call)
{
    auto account = accountNamed(m_state, call.request.queryValue(u"email"_s));
    if (auto *refusal = std::get_if<Reply>(&account))
        return *refusal;
    return Reply::json(
        EventStore::seenToJson(m_state.events().seen(std::get<Account *>(account)->id)));
}

Reply EventsApi::setSeenMarkers(const Call &call)
{
    const std::optional<QJsonObject> body = call.request.jsonObject();
    if (!body)
        return badRequest(u"the body must be a JSON object"_s);
    auto account = accountNamed(m_state, body->value(u"email"_s));
    if (auto *refusal = std::get_if<Reply>(&account))
        return *refusal;
    const QJsonValue seen = body->value(u"seen"_s);
    if (!seen.isObject())
        return badRequest(u"seen must be an object of jobs"_s);
    EventStore::SeenMarkers markers;
    const QJsonObject jobs = seen.toObject();
    for (auto job = jobs.constBegin(); job != jobs.constEnd(); ++job) {
        if (!job.value().isObject())
            return badRequest(u"seen."_s + job.key() + u" must be an object of sections"_s);
        const QJsonObject sections = job.value().toObject();
        for (auto section = sections.constBegin(); section != sections.constEnd(); ++section) {
            const std::optional<qint64> sequence = wholeNumber(section.value());
            if (!EventStore::isSection(section.key()) || !sequence)
                return badRequest(u"seen."_s + job.key() + u"."_s + section.key()
                                  + u" must be a section with a whole number"_s);
            markers[job.key()][section.key()] = *sequence;
        }
    }
    m_state.events().setSeen(std::get<Account *>(account)->id, markers);
    return Reply::noContent();
}

} // namespace orvdev
