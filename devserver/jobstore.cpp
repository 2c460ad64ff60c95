/*
 * Keeps the jobs in memory and renders one as the JSON record that is served. The jobs live in a
 * map by id; a list of ids holds the creation order, and two hashes lead from an account's
 * idempotency key and from a file id back to a job id. add() fills all of these together and
 * clear() empties them together, so the indexes do not outlive the jobs they name.
 */
#include "jobstore.h"

#include "crypto.h"

using namespace Qt::StringLiterals;

namespace orvdev {

namespace {

QString keyOf(qint64 ownerId, const QString &idempotencyKey)
{
    // The decimal owner id holds no line break, so the first one ends it: owner 7 with key "a" and
    // owner 71 with the same key cannot meet.
    return QString::number(ownerId) + u'\n' + idempotencyKey;
}

QString timestamp(const QDateTime &at)
{
    return at.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace

const QStringList &vehicleFields()
{
    static const QStringList fields = {
        u"category"_s, u"brand"_s,        u"model"_s, u"engine"_s,    u"ecu"_s,
        u"year"_s,     u"displacement"_s, u"power"_s, u"powerUnit"_s, u"tool"_s,
        u"method"_s,   u"plate"_s,        u"vin"_s,   u"notes"_s,
    };
    return fields;
}

QJsonObject Job::toJson(qint64 balanceUnits) const
{
    QJsonObject unreadJson;
    for (auto it = unread.cbegin(); it != unread.cend(); ++it)
        unreadJson.insert(it.key(), it.value());
    QJsonObject json{
        {u"id"_s, id},
        {u"version"_s, version},
        {u"reference"_s, reference},
        {u"label"_s, label},
        {u"createdAt"_s, timestamp(createdAt)},
        {u"lastActivity"_s, timestamp(lastActivity)},
        {u"vehicle"_s, vehicle},
        {u"operational"_s, operational},
        {u"quoteNeedsAcceptance"_s, quoteNeedsAcceptance},
        {u"quoteState"_s, quoteState},
        {u"priceUnits"_s, priceUnits},
        {u"walletKind"_s, walletKind},
        {u"balanceUnits"_s, balanceUnits},
        {u"pricingTierName"_s, pricingTierName},
        {u"requested"_s, requested},
        {u"quotes"_s, quotes},
        {u"actions"_s, QJsonArray::fromStringList(actions)},
        {u"cases"_s, cases},
        {u"deliveryState"_s, deliveryState},
        {u"files"_s, files},
        {u"messages"_s, messages},
        {u"unread"_s, unreadJson},
    };
    // The optional members are left out rather than sent as null. An invalid unlockedAt would
    // otherwise turn into an empty text.
    if (price)
        json.insert(u"price"_s, *price);
    if (unlockedAt.isValid())
        json.insert(u"unlockedAt"_s, timestamp(unlockedAt));
    if (!deliveryNotes.isEmpty())
        json.insert(u"deliveryNotes"_s, deliveryNotes);
    return json;
}

QStringList Job::openCaseKinds() const
{
    QStringList kinds;
    for (const QJsonValue &value : cases) {
        const QJsonObject jobCase = value.toObject();
        if (jobCase.value(u"state"_s).toString() == u"pending"_s)
            kinds.append(jobCase.value(u"kind"_s).toString());
    }
    return kinds;
}

Job &JobStore::add(Job job, const QDateTime &now)
{
    // Random ids: one customer cannot find another's jobs by counting. The reference is for
    // people, so it counts.
    job.id = randomToken(12);
    // The number is raised before use, so the first job after clear() ends in 00001. It runs on
    // across years, and five digits are a minimum: 100000 is printed in full.
    job.reference =
        u"ORV-%1-%2"_s.arg(now.toUTC().date().year()).arg(++m_lastNumber, 5, 10, QLatin1Char('0'));
    // insert() replaces an existing entry, so ask findByKey() before adding a job under a key that
    // may be in use.
    m_byKey.insert(keyOf(job.ownerId, job.idempotencyKey), job.id);
    m_order.append(job.id);
    for (const QJsonValue &file : job.files)
        linkFile(file.toObject().value(u"id"_s).toString(), job.id);
    // The id is copied first because the job is moved from in the next statement. Map nodes stay
    // in place, so the returned reference survives later additions, until clear().
    const QString id = job.id;
    return m_jobs.emplace(id, std::move(job)).first->second;
}

Job *JobStore::find(const QString &id)
{
    const auto it = m_jobs.find(id);
    return it == m_jobs.end() ? nullptr : &it->second;
}

Job *JobStore::findByKey(qint64 ownerId, const QString &idempotencyKey)
{
    const auto it = m_byKey.constFind(keyOf(ownerId, idempotencyKey));
    return it == m_byKey.cend() ? nullptr : find(*it);
}

QList<const Job *> JobStore::all() const
{
    QList<const Job *> jobs;
    for (const QString &id : m_order)
        jobs.append(&m_jobs.at(id));
    return jobs;
}

void JobStore::clear()
{
    m_jobs.clear();
    m_order.clear();
    m_byKey.clear();
    m_fileJobs.clear();
    m_lastNumber = 0;
}

void JobStore::linkFile(const QString &fileId, const QString &jobId)
{
    if (!fileId.isEmpty() && !m_fileJobs.contains(fileId))
        m_fileJobs.insert(fileId, jobId);
}

QString JobStore::jobOfFile(const QString &fileId) const
{
    // An unlinked file gives an empty id, which callers read as "still free to attach".
    return m_fileJobs.value(fileId);
}

} // namespace orvdev
