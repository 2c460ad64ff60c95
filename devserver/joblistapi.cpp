/*
 * Answers the signed-in caller's job list and fills the server state with sample jobs for that
 * list to show. list checks the whole query before it reads any job, then filters by owner, plate
 * and day, sorts, and cuts out the requested page. generate checks its JSON body and hands over to
 * generateJobs, which combines rows of the label and vehicle tables with random values and stores
 * the results in the same ServerState that list reads.
 */
#include "joblistapi.h"

#include "crypto.h"
#include "serverstate.h"

#include <QtCore/QJsonArray>
#include <QtCore/QRandomGenerator>
#include <QtCore/QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace orvdev {

namespace {

// The display labels with the state fields that go with each.
struct LabelState {
    // generateJobs copies these values into the job as they stand. Nothing here works out the
    // label or the actions from the states, so a changed row has to be made consistent by hand.
    QString label;
    QString operational;
    QString quoteState;
    QString deliveryState;
    bool quoted; // a quote-priced (heavy) request
    QStringList actions;
};

const QList<LabelState> &labelStates()
{
    // Row order matters: job i takes row i modulo the number of rows. Adding or moving a row
    // therefore changes the jobs that a given seed produces.
    static const QList<LabelState> states = {
        {u"Ricevuta"_s, u"received"_s, u"accepted"_s, u"none"_s, false, {u"cancel"_s, u"modify"_s}},
        {u"In attesa preventivo"_s, u"received"_s, u"pending"_s, u"none"_s, true, {u"cancel"_s}},
        {u"In attesa accettazione"_s,
         u"received"_s,
         u"sent"_s,
         u"none"_s,
         true,
         {u"accept-quote"_s, u"cancel"_s}},
        {u"In attesa cliente"_s, u"waiting"_s, u"accepted"_s, u"none"_s, false, {u"cancel"_s}},
        {u"In lavorazione"_s, u"working"_s, u"accepted"_s, u"none"_s, false, {u"cancel"_s}},
        {u"In verifica"_s, u"verification"_s, u"accepted"_s, u"none"_s, false, {}},
        {u"Pronta in attesa pagamento"_s, u"delivered"_s, u"accepted"_s, u"blocked"_s, false, {}},
        {u"Consegnata"_s, u"delivered"_s, u"accepted"_s, u"available"_s, false, {u"revision"_s}},
        {u"Revisione richiesta"_s, u"revision"_s, u"accepted"_s, u"available"_s, false, {}},
        {u"Preventivo rifiutato"_s, u"received"_s, u"rejected"_s, u"none"_s, true, {}},
        {u"Annullata"_s, u"cancelled"_s, u"accepted"_s, u"none"_s, false, {}},
        {u"Chiusa"_s, u"closed"_s, u"accepted"_s, u"available"_s, false, {}},
    };
    return states;
}

struct SampleVehicle {
    // Plain UTF-16 pointers let the table be constexpr. An unknown value is an empty string and
    // not a null pointer, because vehicleOf reads power[0] directly.
    const char16_t *category;
    const char16_t *brand;
    const char16_t *model;
    const char16_t *engine;
    const char16_t *ecu;
    const char16_t *year;
    const char16_t *power;
};

// Cars and vans, a few heavy vehicles, and one car known only by its ECU (no model, no engine).
constexpr SampleVehicle kCars[] = {
    {u"Auto", u"Audi", u"A4 (B8)", u"2.0 TDI 143", u"Bosch EDC17CP14", u"2011", u"143"},
    {u"Auto", u"Audi", u"A3 (8V)", u"1.6 TDI 110", u"Bosch EDC17C64", u"2015", u"110"},
    {u"Auto", u"BMW", u"320d (F30)", u"2.0d 184", u"Bosch EDC17C50", u"2013", u"184"},
    {u"Auto", u"Fiat", u"500X", u"1.6 Multijet 120", u"Magneti Marelli MJD8F3", u"2017", u"120"},
    {u"Auto", u"Fiat", u"Ducato", u"2.3 Multijet 130", u"Bosch EDC17C49", u"2016", u"130"},
    {u"Auto", u"Volkswagen", u"Golf VII", u"2.0 TDI 150", u"Bosch EDC17C64", u"2016", u"150"},
    {u"Auto", u"Volkswagen", u"Polo", u"1.0 TSI 95", u"Bosch MG1CS011", u"2019", u"95"},
    {u"Auto", u"Alfa Romeo", u"Giulia", u"2.2 JTDm 180", u"Bosch EDC17C69", u"2018", u"180"},
    {u"Auto", u"Ford", u"Transit", u"2.0 EcoBlue 130", u"Delphi DCM7.1", u"2020", u"130"},
    {u"Auto", u"Renault", u"Clio IV", u"1.5 dCi 90", u"Continental SID310", u"2014", u""},
    {u"Auto", u"Toyota", u"", u"", u"Denso 89661", u"2012", u""},
    {u"Camion", u"Iveco", u"Stralis", u"Cursor 11", u"Bosch EDC7UC31", u"2012", u"460"},
    {u"Camion", u"Scania", u"R450", u"DC13", u"Scania EMS S8", u"2016", u"450"},
    {u"Agricoltura", u"New Holland", u"T7.210", u"NEF 6.7", u"Bosch EDC17CV41", u"2014", u"210"},
};

QString randomPlate(QRandomGenerator &random)
{
    // Italian plates: two letters, three digits, two letters (no I, O, Q, U).
    static const QString letters = u"ABCDEFGHJKLMNPRSTVWXYZ"_s;
    // Positions 2 to 4 are digits and the other four are letters, giving plates shaped like
    // "AB123CD".
    QString plate;
    for (int i = 0; i < 7; ++i) {
        if (i >= 2 && i <= 4)
            plate += QChar(u'0' + random.bounded(10));
        else
            plate += letters.at(random.bounded(int(letters.size())));
    }
    return plate;
}

QJsonObject vehicleOf(const SampleVehicle &sample, QRandomGenerator &random)
{
    // The only random part is the plate, which takes one draw when left empty and more when
    // filled. The unit stays empty when the power is unknown, so no "HP" appears without a number.
    QJsonObject vehicle{
        {u"category"_s, QString::fromUtf16(sample.category)},
        {u"brand"_s, QString::fromUtf16(sample.brand)},
        {u"model"_s, QString::fromUtf16(sample.model)},
        {u"engine"_s, QString::fromUtf16(sample.engine)},
        {u"ecu"_s, QString::fromUtf16(sample.ecu)},
        {u"year"_s, QString::fromUtf16(sample.year)},
        {u"displacement"_s, QString()},
        {u"power"_s, QString::fromUtf16(sample.power)},
        {u"powerUnit"_s, sample.power[0] ? u"HP"_s : QString()},
        {u"tool"_s, u"KESS3"_s},
        {u"method"_s, u"OBD"_s},
        // One job in ten was sent without a plate.
        {u"plate"_s, random.bounded(10) == 0 ? QString() : randomPlate(random)},
        {u"vin"_s, QString()},
        {u"notes"_s, QString()},
    };
    return vehicle;
}

// Whole UTC days of the filter; nothing for a text that is not yyyy-MM-dd.
std::optional<QDate> dayOf(const QString &text)
{
    // "2024-02-30" has the right length but is no calendar day, so it gives nothing.
    const QDate day = QDate::fromString(text, u"yyyy-MM-dd"_s);
    if (text.size() != 10 || !day.isValid())
        return std::nullopt;
    return day;
}

std::optional<int> countOf(const QString &text, int fallback, int most)
{
    // An empty text counts as not given and takes the fallback. A value out of range is refused
    // and not cut down to the limit: with most = 500, "501" gives nothing, while "0" is accepted.
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 0 || value > most)
        return std::nullopt;
    return value;
}

QString timestamp(const QDateTime &at)
{
    return at.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace

JobListApi::JobListApi(ServerState &state)
    : m_state(state)
{
}

void JobListApi::addRoutes(Router &router)
{
    // list dereferences the caller's account without testing it, so this route has to keep
    // requiring a signed-in caller.
    router.add("GET"_ba, u"/api/jobs"_s, Access::SignedIn, memberHandler(this, &JobListApi::list));
}

void JobListApi::addControlRoutes(Router &router)
{
    router.add("POST"_ba, u"/_dev/jobs/generate"_s, Access::Public,
               memberHandler(this, &JobListApi::generate));
}

Reply JobListApi::list(const Call &call)
{
    const Request &request = call.request;
    const QString plate = request.queryValue(u"plate"_s).trimmed();
    const QString fromText = request.queryValue(u"from"_s);
    const QString toText = request.queryValue(u"to"_s);
    // An absent day and an unreadable one both end up empty here, which is why the check below
    // looks at the text again to tell them apart. Only the plate is trimmed: a date with a space
    // around it is refused.
    const std::optional<QDate> from = fromText.isEmpty() ? std::optional<QDate>() : dayOf(fromText);
    const std::optional<QDate> to = toText.isEmpty() ? std::optional<QDate>() : dayOf(toText);
    const std::optional<int> skip =
        countOf(request.queryValue(u"skip"_s), 0, std::numeric_limits<int>::max());
    const std::optional<int> take = countOf(request.queryValue(u"take"_s), kMaxTake, kMaxTake);
    if (plate.size() > kMaxFilterLength || (!fromText.isEmpty() && !from)
        || (!toText.isEmpty() && !to) || !skip || !take)
        return Reply::error(400, u"invalid_field"_s);

    const Account &account = *call.caller.account;
    // Holds pointers to the stored jobs, which works because nothing in this method adds or
    // removes one.
    QList<const Job *> found;
    for (const Job *job : m_state.jobs().all()) {
        if (job->ownerId != account.id)
            continue;
        // A job without a plate can't match a non-empty filter, so it drops out of any plate
        // search.
        if (!plate.isEmpty()
            && !job->vehicle.value(u"plate"_s).toString().contains(plate, Qt::CaseInsensitive))
            continue;
        // Comparing dates and not times makes both ends inclusive: a job created at 23:59 UTC on
        // the `to` day is still listed.
        const QDate day = job->createdAt.toUTC().date();
        if ((from && day < *from) || (to && day > *to))
            continue;
        found.append(job);
    }
    // The id settles ties, so jobs with the same lastActivity keep one order from request to
    // request. Without it, a job could show up on two pages or on none when a client steps through
    // with skip and take.
    std::sort(found.begin(), found.end(), [](const Job *a, const Job *b) {
        if (a->lastActivity != b->lastActivity)
            return a->lastActivity > b->lastActivity;
        return a->id > b->id;
    });

    // Sections above the account's seen markers, as /api/unread-jobs answers.
    const QStringList unreadIds = m_state.unreadJobIds(account.id);
    // A set, so that marking each job doesn't search the whole list of unread ids.
    const QSet<QString> unread(unreadIds.cbegin(), unreadIds.cend());
    QJsonArray answer;
    // With 620 jobs found, skip 500 and take 500 give the last 120. A skip past the end gives an
    // empty array and not an error.
    for (qsizetype i = *skip; i < found.size() && answer.size() < *take; ++i) {
        const Job &job = *found.at(i);
        answer.append(QJsonObject{
            {u"id"_s, job.id},
            {u"version"_s, job.version},
            {u"reference"_s, job.reference},
            {u"label"_s, job.label},
            {u"vehicle"_s, job.vehicle},
            {u"createdAt"_s, timestamp(job.createdAt)},
            {u"lastActivity"_s, timestamp(job.lastActivity)},
            {u"unread"_s, unread.contains(job.id)},
        });
    }
    return Reply::json(answer);
}

Reply JobListApi::generate(const Call &call)
{
    const std::optional<QJsonObject> body = call.request.jsonObject();
    if (!body)
        return Reply::error(400, u"invalid_field"_s);
    const Account *account =
        m_state.accounts().findByEmail(body->value(u"email"_s).toString().trimmed());
    const QJsonValue count = body->value(u"count"_s);
    const QJsonValue seed = body->value(u"seed"_s);
    if (!account)
        return Reply::error(400, u"invalid_field"_s, u"no account has this e-mail address"_s);
    // toInt gives 0 for a number that is not whole or does not fit an int, so comparing it with
    // the double catches both: 2.5 is compared with 0 and refused. Zero itself is allowed and
    // creates nothing.
    if (!count.isDouble() || count.toDouble() != double(count.toInt()) || count.toInt() < 0
        || count.toInt() > kMaxGenerated)
        return Reply::error(400, u"invalid_field"_s, u"count is a whole number up to 20000"_s);
    std::optional<quint32> seedValue;
    // A null seed means the same as none: the jobs then differ on each call.
    if (!seed.isUndefined() && !seed.isNull()) {
        if (!seed.isDouble() || seed.toDouble() != double(qint64(seed.toDouble())))
            return Reply::error(400, u"invalid_field"_s, u"seed is a whole number"_s);
        // Only the low 32 bits are kept, so -1 becomes 4294967295 and 4294967296 becomes 0.
        seedValue = quint32(qint64(seed.toDouble()));
    }
    generateJobs(m_state, *account, count.toInt(), seedValue);
    return Reply::json(QJsonObject{{u"created"_s, count.toInt()}});
}

void generateJobs(ServerState &state, const Account &account, int count,
                  std::optional<quint32> seed)
{
    // Every later draw depends on the ones before it, so adding, removing or reordering a draw
    // below changes what a seed yields. Dates are counted back from now, so the same seed at
    // another time gives the same ages but other dates. Message ids and idempotency keys come from
    // randomToken, which isn't given this generator.
    QRandomGenerator random = seed ? QRandomGenerator(*seed) : QRandomGenerator::securelySeeded();
    const QDateTime now = state.now();
    constexpr qint64 kSixMonthsSeconds = 183LL * 24 * 3600;

    // Oldest first, so references grow with the submission time as real ones do.
    QList<qint64> ages;
    ages.reserve(count);
    for (int i = 0; i < count; ++i)
        ages.append(random.bounded(kSixMonthsSeconds));
    // Descending ages put the largest, and so the earliest submission, first.
    std::sort(ages.begin(), ages.end(), std::greater<>());

    const QList<LabelState> &states = labelStates();
    for (int i = 0; i < count; ++i) {
        // Taking the rows in turn keeps the number of jobs per label within one of each other:
        // with 12 rows, 25 jobs give the first label three and the others two.
        const LabelState &labelState = states.at(i % states.size());
        const QDateTime createdAt = now.addSecs(-ages.at(i));
        // Activity up to three weeks after submission, never in the future.
        const qint64 laterSeconds = qMin<qint64>(ages.at(i), 21LL * 24 * 3600);
        // A job five days old gets an activity time within those five days, and one three months
        // old within its first 21 days. An age of 0 leaves no range to draw from, so the activity
        // equals the submission.
        const QDateTime lastActivity =
            createdAt.addSecs(laterSeconds > 0 ? random.bounded(laterSeconds) : 0);
        const SampleVehicle &sample = kCars[random.bounded(int(std::size(kCars)))];

        Job job;
        job.ownerId = account.id;
        job.idempotencyKey = u"generated-"_s + randomToken(9);
        job.version = 1 + random.bounded(8);
        job.label = labelState.label;
        job.createdAt = createdAt;
        job.lastActivity = lastActivity;
        job.vehicle = vehicleOf(sample, random);
        job.operational = labelState.operational;
        job.quoteNeedsAcceptance = labelState.quoted;
        job.quoteState = labelState.quoteState;
        job.walletKind = account.walletKind;
        // Gives 20 to 310 in steps of 10. A job still waiting for its quote has no price yet and
        // also skips the draw.
        job.priceUnits = labelState.quoteState == u"pending"_s ? 0 : 20 + 10 * random.bounded(30);
        job.pricingTierName = account.pricingTierName;
        job.actions = labelState.actions;
        job.deliveryState = labelState.deliveryState;
        job.messages.append(QJsonObject{
            {u"id"_s, randomToken(9)},
            {u"automatic"_s, true},
            {u"authorId"_s, u"system"_s},
            {u"author"_s, u"Orvanta"_s},
            {u"at"_s, timestamp(createdAt)},
            {u"body"_s, u"received"_s},
            {u"files"_s, QJsonArray()},
            {u"readByOther"_s, false},
        });
        // The job is moved away here and must not be used afterwards; the submission time is
        // passed from the separate local variable.
        state.jobs().add(std::move(job), createdAt);
    }
}

} // namespace orvdev
