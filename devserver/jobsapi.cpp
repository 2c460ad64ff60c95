/*
 * Takes in new jobs and lists the stored ones for development use. create first looks for a job
 * already made with the same idempotency key; otherwise check validates the body against the price
 * list, the settings and the stored files and returns either a Submission or the refusal to send.
 * jobOf turns the Submission into a Job, and the server state stores it and records the event.
 * Whether the Submission carries a price decides the rest: with one the job starts as accepted,
 * without one it waits for a quote.
 */
#include "jobsapi.h"

#include "catalogapi.h"
#include "crypto.h"
#include "serverstate.h"

#include <QtCore/QJsonArray>

#include <variant>

using namespace Qt::StringLiterals;

namespace orvdev {

namespace {

// A request that passed every check, ready to become a job.
struct Submission {
    QJsonObject vehicle;
    // These pointers, like those to the files, refer to entries held by the price list and the
    // file store. They serve only while the request is handled; the job receives JSON copies.
    QList<const Operation *> operations; // each once, in the order sent
    QList<qint64> unitPrices;            // of each operation; 0 for a quote request
    QList<const FileStore::File *> files;
    EcuFilter ecu;
    std::optional<PriceBreakdown> price; // priced at once only
};

Reply refuse(const QString &code)
{
    return Reply::error(400, code);
}

// The vehicle record with every field as text; absent fields and nulls become "".
std::optional<QJsonObject> vehicleOf(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject given = value.toObject();
    QJsonObject vehicle;
    // Only the known fields are copied, so extra keys in the request are dropped. Numbers are not
    // converted: a year sent as 2015 is refused, while "2015" is kept.
    for (const QString &field : vehicleFields()) {
        const QJsonValue v = given.value(field);
        if (!v.isUndefined() && !v.isNull() && !v.isString())
            return std::nullopt;
        const qsizetype limit =
            field == u"notes"_s ? JobsApi::kMaxNotesLength : JobsApi::kMaxFieldLength;
        if (v.toString().size() > limit)
            return std::nullopt;
        vehicle.insert(field, v.toString());
    }
    return vehicle;
}

// File ids as sent, each once, in the order given.
std::optional<QStringList> fileIdsOf(const QJsonValue &value)
{
    // No files is not yet an error here; check refuses it later with its own code, after the
    // vehicle and the operations.
    if (value.isUndefined() || value.isNull())
        return QStringList();
    // The limit applies to the list as sent, before repeated ids are dropped.
    if (!value.isArray() || value.toArray().size() > JobsApi::kMaxFiles)
        return std::nullopt;
    QStringList ids;
    for (const QJsonValue &id : value.toArray()) {
        if (!id.isString())
            return std::nullopt;
        if (!ids.contains(id.toString()))
            ids.append(id.toString());
    }
    return ids;
}

// A number sent as text doesn't count as equal, even if it reads the same.
bool sameNumber(const QJsonValue &value, qint64 units)
{
    return value.isDouble() && value.toDouble() == double(units);
}

QJsonObject jobFile(const FileStore::File &file)
{
    QJsonObject json = file.toJson();
    json.insert(u"downloadable"_s, true);
    return json;
}

// Every check of a new request, in the order the refusal codes are looked for.
std::variant<Submission, Reply> check(ServerState &state, const Account &account,
                                      const QJsonObject &body)
{
    const std::optional<QJsonObject> vehicle = vehicleOf(body.value(u"vehicle"_s));
    const std::optional<QStringList> fileIds = fileIdsOf(body.value(u"files"_s));
    const QJsonValue walletKind = body.value(u"walletKind"_s);
    if (!vehicle || !fileIds || !walletKind.isString())
        return refuse(u"invalid_field"_s);
    const std::optional<QList<qint64>> ids = CatalogApi::operationIds(body.value(u"operations"_s));
    if (!ids)
        return refuse(u"operations"_s);

    const PriceList &list = state.priceList();
    const ClientSettings &settings = state.settings();
    const QString category = vehicle->value(u"category"_s).toString().trimmed();
    const bool immediate = settings.immediatePriceCategories.contains(category);
    // Heavy-vehicle work comes from the quote catalogue, with its own required fields.
    bool fromQuoteCatalog = !ids->isEmpty();
    // A single id outside the quote catalogue turns this off, and the whole list is then looked up
    // in the ordinary catalogue. The two catalogues are not mixed in one request.
    for (const qint64 id : *ids)
        fromQuoteCatalog = fromQuoteCatalog && list.quoteOperation(id);

    // The set of required fields depends on the catalogue, so the catalogue has to be settled
    // first.
    if (CatalogApi::lacksRequired(*vehicle, fromQuoteCatalog ? list.quoteRequiredFields()
                                                             : list.requiredFields()))
        return refuse(u"required_field"_s);
    if (!settings.categories.contains(category))
        return refuse(u"category"_s);

    Submission submission;
    submission.vehicle = *vehicle;
    // Quote operations carry no immediate price, so they are refused for a category that is priced
    // at once. The reverse is allowed: ordinary operations in a category without immediate prices
    // become a quote request.
    if (ids->isEmpty() || (fromQuoteCatalog && immediate))
        return refuse(u"operations"_s);
    for (const qint64 id : *ids) {
        const Operation *op = fromQuoteCatalog ? list.quoteOperation(id) : list.operation(id);
        if (!op || !op->active)
            return refuse(u"operations"_s);
        if (!submission.operations.contains(op))
            submission.operations.append(op);
    }
    submission.ecu = {vehicle->value(u"brand"_s).toString().trimmed(),
                      vehicle->value(u"ecu"_s).toString().trimmed()};
    // The offer is null for quote work and when the list has none for this brand and ECU; the
    // operations are then not narrowed down. If there is an offer, every operation must be in it.
    if (const EcuOffer *offer = fromQuoteCatalog ? nullptr : list.ecuOffer(submission.ecu)) {
        for (const qint64 id : *ids) {
            if (!offer->entry(id))
                return refuse(u"ecu_unavailable"_s);
        }
    }

    for (const QString &id : *fileIds) {
        const FileStore::File *file = state.files().find(id);
        // An unknown id, a file of another account and a file that is not an original all get the
        // same answer, so the reply doesn't tell whether someone else's id exists.
        if (!file || file->ownerId != account.id || file->kind != u"original"_s)
            return refuse(u"original_required"_s);
        submission.files.append(file);
    }
    if (submission.files.isEmpty())
        return refuse(u"original_required"_s);

    if (immediate) {
        // The price is worked out from the account's own tier and wallet, not from anything the
        // client claims about them.
        const auto priced =
            list.price(*ids, account.pricingTierId, account.walletKind, submission.ecu);
        if (const auto *refused = std::get_if<PriceList::Refusal>(&priced))
            return CatalogApi::refusal(*refused);
        submission.price = std::get<PriceBreakdown>(priced);
    }
    // The client's wallet kind is only compared. A difference means the customer was shown a price
    // for another wallet, so the answer is a conflict and not a malformed field.
    if (walletKind.toString() != account.walletKind)
        return Reply::error(409, u"wallet_changed"_s);
    if (submission.price) {
        // The fingerprint is worked out again from the current values, and both it and the
        // accepted units must match. If the price moved between display and submission, the job is
        // refused and not created at a price the customer hasn't seen.
        const QString fingerprint = state.quoteFingerprint(
            *ids, submission.ecu, account.walletKind, account.pricingTierId, *submission.price);
        const QJsonValue given = body.value(u"priceFingerprint"_s);
        if (!sameNumber(body.value(u"acceptedUnits"_s), submission.price->units)
            || !given.isString()
            || !equalConstantTime(given.toString().toUtf8(), fingerprint.toUtf8()))
            return Reply::error(409, u"price_changed"_s);
    }
    // Filled by walking the operations after repeats are dropped, so index i means the same
    // operation in both lists. jobOf relies on that.
    submission.unitPrices.reserve(submission.operations.size());
    for (const Operation *op : submission.operations) {
        submission.unitPrices.append(
            submission.price
                ? list.unitPrice(op->id, account.pricingTierId, account.walletKind, submission.ecu)
                      .value_or(0)
                : 0);
    }
    return submission;
}

// The new job: received, and either priced at the accepted catalogue price or waiting for a
// quote.
Job jobOf(const Account &account, const Submission &submission, const QString &eventKind,
          const QDateTime &now)
{
    // The idempotency key is not set here; create adds it before storing the job.
    Job job;
    job.ownerId = account.id;
    job.createdAt = now;
    job.lastActivity = now;
    job.vehicle = submission.vehicle;
    job.operational = u"received"_s;
    job.walletKind = account.walletKind;
    job.pricingTierName = account.pricingTierName;
    // The same two actions that jobActions gives for a received job with no pending case, whether
    // its quote is accepted or pending.
    job.actions = {u"cancel"_s, u"modify"_s};
    for (const FileStore::File *file : submission.files)
        job.files.append(jobFile(*file));
    for (qsizetype i = 0; i < submission.operations.size(); ++i)
        job.requested.append(
            CatalogApi::operationJson(*submission.operations[i], submission.unitPrices[i]));

    if (const std::optional<PriceBreakdown> &price = submission.price) {
        job.label = u"Ricevuta"_s;
        job.quoteNeedsAcceptance = false;
        job.quoteState = u"accepted"_s;
        job.priceUnits = price->units;
        QJsonObject breakdown =
            CatalogApi::breakdownJson(*price, account.walletKind, account.pricingTierName);
        // The breakdown repeats the requested operations, so they have to be filled in before this
        // point.
        breakdown.insert(u"operations"_s, job.requested);
        job.price = breakdown;
        // The catalogue price accepted on submission is the job's first, accepted quote.
        job.quotes.append(QJsonObject{
            {u"version"_s, 1},
            {u"state"_s, u"accepted"_s},
            {u"units"_s, price->units},
            {u"walletKind"_s, account.walletKind},
            {u"note"_s, eventKind},
            {u"price"_s, QJsonObject{{u"lines"_s, breakdown.value(u"lines"_s)}}},
        });
    } else {
        // Label and states are written out here and agree with what jobLabel returns for them;
        // change them together.
        job.label = u"In attesa preventivo"_s;
        job.quoteNeedsAcceptance = true;
        job.quoteState = u"pending"_s;
    }
    job.messages.append(QJsonObject{
        {u"id"_s, randomToken(9)},
        {u"automatic"_s, true},
        {u"authorId"_s, u"system"_s},
        {u"author"_s, u"Orvanta"_s},
        {u"at"_s, now.toString(Qt::ISODateWithMs)},
        {u"body"_s, eventKind},
        {u"files"_s, QJsonArray()},
        {u"readByOther"_s, false},
    });
    return job;
}

} // namespace

JobsApi::JobsApi(ServerState &state)
    : m_state(state)
{
}

void JobsApi::addRoutes(Router &router)
{
    router.add("POST"_ba, u"/api/jobs"_s, Access::SignedIn, memberHandler(this, &JobsApi::create));
}

void JobsApi::addControlRoutes(Router &router)
{
    // Needs no token and covers the jobs of all accounts, unlike the list that customers get.
    router.add("GET"_ba, u"/_dev/jobs"_s, Access::Public,
               memberHandler(this, &JobsApi::storedJobs));
}

Reply JobsApi::create(const Call &call)
{
    const std::optional<QJsonObject> body = call.request.jsonObject();
    if (!body)
        return refuse(u"invalid_field"_s);
    const Account &account = *call.caller.account;
    // A missing key, or one that isn't text, reads as empty and is refused below.
    const QString key = body->value(u"idempotencyKey"_s).toString().trimmed();
    if (key.isEmpty() || key.size() > kMaxKeyLength)
        return refuse(u"invalid_field"_s);
    // A request repeated after an unclear failure: the first one went through.
    if (const Job *existing = m_state.jobs().findByKey(account.id, key))
        return Reply::json(existing->toJson(account.balanceUnits), 200);

    // Runs only after the key lookup, so a repeated request still gets its job when the price or
    // the files have changed since. The repeat is answered with 200 and the first submission with
    // 201.
    auto checked = check(m_state, account, *body);
    if (const Reply *refused = std::get_if<Reply>(&checked))
        return *refused;
    const Submission &submission = std::get<Submission>(checked);
    // The same text becomes the first message, the note of an accepted quote and the kind of the
    // recorded event.
    const QString eventKind = submission.price ? u"catalog-accepted"_s : u"received"_s;
    Job job = jobOf(account, submission, eventKind, m_state.now());
    // Has to be set before the job is moved into the state, since a later repeat is found by this
    // key.
    job.idempotencyKey = key;
    const Job &created = m_state.createJob(std::move(job), eventKind);
    // The customer knows what they just sent: the new job is not an unread update for them.
    m_state.events().markSeen(account.id, created.id, u"Details"_s,
                              created.unread.value(u"Details"_s));
    m_state.customerActed(created.id, u"submitted"_s);
    return Reply::json(created.toJson(account.balanceUnits), 201);
}

Reply JobsApi::storedJobs(const Call &call)
{
    // Stays empty when no e-mail is asked for, which means all jobs. An unknown address is an
    // error and not an empty list, so a typing mistake in a test shows up.
    std::optional<qint64> only;
    if (call.request.query.hasQueryItem(u"email"_s)) {
        const Account *account =
            m_state.accounts().findByEmail(call.request.queryValue(u"email"_s));
        if (!account)
            return Reply::error(400, u"invalid_field"_s, u"no account has this e-mail address"_s);
        only = account->id;
    }
    QJsonArray answer;
    for (const Job *job : m_state.jobs().all()) {
        if (only && job->ownerId != *only)
            continue;
        const Account *owner = m_state.accounts().find(job->ownerId);
        // A job whose account can't be found is still listed, with a balance of 0 and an empty
        // e-mail.
        QJsonObject json = job->toJson(owner ? owner->balanceUnits : 0);
        json.insert(u"idempotencyKey"_s, job->idempotencyKey);
        json.insert(u"email"_s, owner ? owner->email : QString());
        answer.append(json);
    }
    return Reply::json(answer);
}

} // namespace orvdev
