#include "serverstate.h"

#include "crypto.h"
#include "seed.h"

#include <QtCore/QMessageAuthenticationCode>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace orvdev {

ServerState::ServerState(const Options &options)
    : m_options(options)
    , m_seededAccounts(seededAccounts(options.seed))
    , m_sessions(options.tokenLifetimeSeconds)
    , m_seededPriceList(seededPriceList())
    , m_quoteKey(randomToken(32).toLatin1())
{
    reset();
}

QDateTime ServerState::now() const
{
    return QDateTime::currentDateTimeUtc().addMSecs(m_clockOffsetMs);
}

bool ServerState::advanceClock(qint64 ms)
{
    if (ms < 0 || ms > kMaxClockOffsetMs - m_clockOffsetMs)
        return false;
    m_clockOffsetMs += ms;
    return true;
}

void ServerState::renumberEvents(qint64 accountId, std::optional<qint64> keep)
{
    const QList<qint64> kept = m_events.renumber(accountId, keep);
    // An old sequence becomes the new number of the last kept event at or before it (0 when
    // none is): order is kept, so "unread above seen" answers as before for every job whose
    // latest event was kept, and a job whose events were all left out reads as seen.
    const auto renumbered = [&kept](qint64 old) {
        return qint64(std::upper_bound(kept.cbegin(), kept.cend(), old) - kept.cbegin());
    };
    for (const Job *listed : m_jobs.all()) {
        if (listed->ownerId != accountId)
            continue;
        Job *job = m_jobs.find(listed->id);
        for (auto it = job->unread.begin(); it != job->unread.end(); ++it)
            it.value() = renumbered(it.value());
    }
    EventStore::SeenMarkers markers = m_events.seen(accountId);
    for (auto job = markers.begin(); job != markers.end(); ++job) {
        for (auto section = job->begin(); section != job->end(); ++section)
            section.value() = renumbered(section.value());
    }
    m_events.setSeen(accountId, markers);
}

void ServerState::reset()
{
    m_clockOffsetMs = 0;
    m_accounts = m_seededAccounts;
    m_sessions.clear();
    m_outbox.clear();
    m_files.clear();
    m_events.clear();
    m_jobs.clear();
    m_ledger.clear();
    m_shortfalls.clear();
    m_wallet = WalletStore::seeded();
    m_priceList = m_seededPriceList;
    m_settings = {{u"Auto"_s, u"Camion"_s, u"Agricoltura"_s}, {u"Auto"_s}};
    sendSeededMail(m_accounts, m_outbox, now());
    if (m_options.seed == SeedKind::Demo)
        seedDemoJobs(*this);
    if (m_resetListener)
        m_resetListener();
}

std::variant<Caller, Reply> ServerState::authenticate(const Request &request)
{
    const SessionStore::Session *session =
        m_sessions.findByAccessToken(request.bearerToken(), now());
    Account *account = session ? m_accounts.find(session->accountId) : nullptr;
    if (!account)
        return Reply::error(401, u"session"_s);
    if (account->suspended)
        return Reply::error(403, u"suspended"_s);
    return Caller{account, session->id};
}

void ServerState::announce(const QString &kind, const QList<qint64> &accountIds)
{
    const QList<qint64> ids = accountIds.isEmpty() ? m_accounts.ids() : accountIds;
    for (const qint64 id : ids)
        m_events.append(id, {{kind, QString(), now(), {}}});
}

const LedgerEntry &ServerState::postMovement(Account &account, const QString &kind, qint64 units,
                                             const QString &reason, const QString &jobId)
{
    account.balanceUnits += units;
    LedgerEntry entry;
    entry.accountId = account.id;
    entry.kind = kind;
    entry.units = units;
    entry.walletKind = account.walletKind;
    entry.balanceAfter = account.balanceUnits;
    entry.at = now();
    entry.reason = reason;
    entry.jobId = jobId;
    return m_ledger.append(std::move(entry));
}

qint64 ServerState::shortfallUnits(const Job &job)
{
    const Account *owner = m_accounts.find(job.ownerId);
    if (!owner)
        return job.priceUnits;
    return std::max<qint64>(0, job.priceUnits - owner->balanceUnits - owner->overdraftUnits);
}

QStringList ServerState::unreadJobIds(qint64 accountId) const
{
    QStringList ids = m_events.unreadJobs(accountId);
    for (const Job *job : m_jobs.all()) {
        if (job->ownerId == accountId && !ids.contains(job->id) && isUnread(*job))
            ids.append(job->id);
    }
    return ids;
}

bool ServerState::isUnread(const Job &job) const
{
    const QMap<QString, qint64> seen = m_events.seen(job.ownerId).value(job.id);
    for (auto it = job.unread.cbegin(); it != job.unread.cend(); ++it) {
        if (it.value() > seen.value(it.key(), 0))
            return true;
    }
    return false;
}

void ServerState::customerActed(const QString &jobId, const QString &what) const
{
    if (m_customerListener)
        m_customerListener(jobId, what);
}

Job &ServerState::createJob(Job job, const QString &eventKind)
{
    Job &stored = m_jobs.add(std::move(job), now());
    const QList<qint64> sequences =
        m_events.append(stored.ownerId, {{eventKind, stored.id, stored.createdAt, {}}});
    stored.unread.insert(u"Details"_s, sequences.constFirst());
    return stored;
}

QString ServerState::quoteFingerprint(const QList<qint64> &ids, const EcuFilter &filter,
                                      const QString &walletKind, const QString &tierId,
                                      const PriceBreakdown &price) const
{
    QList<qint64> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    QStringList idTexts;
    for (const qint64 id : sorted)
        idTexts.append(QString::number(id));
    QStringList lineTexts;
    for (const PriceLine &line : price.lines) {
        QStringList covered;
        for (const qint64 id : line.operations)
            covered.append(QString::number(id));
        lineTexts.append(line.code + u':' + QString::number(line.units) + u':'
                         + covered.join(u'+'));
    }
    const QString ecu =
        filter.isSet() ? PriceList::brandKey(filter.brand) + u'|' + PriceList::ecuKey(filter.ecu)
                       : QString();
    const QStringList parts{u"quote/1"_s,
                            idTexts.join(u','),
                            ecu,
                            walletKind,
                            tierId,
                            QString::number(m_priceList.version()),
                            QString::number(price.units),
                            lineTexts.join(u';')};
    const QByteArray mac = QMessageAuthenticationCode::hash(parts.join(u'\n').toUtf8(), m_quoteKey,
                                                            QCryptographicHash::Sha256);
    return QString::fromLatin1(
        mac.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace orvdev
