/*
 * Keeps accounts in a map by id, with a hash from normalized e-mail to id beside it, and counts
 * failed sign-ins in a separate hash under the same normalized key. Lookups by address go through
 * the index and then the map, so add() and clear() must keep the two in step.
 */
#include "accounts.h"

#include <QtCore/QRegularExpression>

using namespace Qt::StringLiterals;

namespace orvdev {

// Leaves out `verified`, `suspended`, `pricingTierId` and the password hash, so none of them
// reaches the client through this record.
QJsonObject Account::toMe() const
{
    return {
        {u"id"_s, id},
        {u"name"_s, name},
        {u"email"_s, email},
        {u"admin"_s, admin},
        {u"language"_s, language},
        {u"walletKind"_s, walletKind},
        {u"balanceUnits"_s, balanceUnits},
        {u"overdraftUnits"_s, overdraftUnits},
        {u"pricingTierName"_s, pricingTierName},
        {u"billing"_s, billing},
    };
}

const QStringList &billingFields()
{
    static const QStringList fields = {
        u"type"_s,    u"name"_s,       u"contact"_s, u"email"_s,    u"phone"_s,
        u"address"_s, u"postalCode"_s, u"city"_s,    u"province"_s, u"country"_s,
        u"taxCode"_s, u"vatId"_s,      u"sdi"_s,     u"pec"_s,
    };
    return fields;
}

QJsonObject emptyBilling()
{
    QJsonObject billing;
    for (const QString &field : billingFields())
        billing.insert(field, QString());
    // Must follow the loop, which would otherwise blank it again.
    billing.insert(u"type"_s, u"Privato"_s);
    return billing;
}

Account *AccountStore::find(qint64 id)
{
    const auto it = m_accounts.find(id);
    return it == m_accounts.end() ? nullptr : &it->second;
}

Account *AccountStore::findByEmail(const QString &email)
{
    const auto it = m_byEmail.constFind(normalizedEmail(email));
    return it == m_byEmail.cend() ? nullptr : find(*it);
}

QList<qint64> AccountStore::ids() const
{
    QList<qint64> ids;
    ids.reserve(qsizetype(m_accounts.size()));
    for (const auto &[id, account] : m_accounts)
        ids.append(id);
    return ids;
}

Account &AccountStore::add(Account account)
{
    account.id = m_nextId++;
    // The index is filled before the move below, which may leave `account.email` empty.
    m_byEmail.insert(normalizedEmail(account.email), account.id);
    return m_accounts.emplace(account.id, std::move(account)).first->second;
}

bool AccountStore::isLocked(const QString &email, const QDateTime &now) const
{
    const auto it = m_failures.constFind(normalizedEmail(email));
    return it != m_failures.cend() && it->lockedUntil.isValid() && now < it->lockedUntil;
}

bool AccountStore::recordFailure(const QString &email, const QDateTime &now)
{
    Failures &failures = m_failures[normalizedEmail(email)];
    // A lock that has run out starts a fresh count: after a lock until 10:15, a failure at 10:15
    // counts as the first, not the sixth.
    if (failures.lockedUntil.isValid() && now >= failures.lockedUntil)
        failures = {};
    // Failures one to four only count; the fifth sets the lock. Another failure recorded while it
    // runs moves its end to 15 minutes from then.
    if (++failures.count < kMaxFailures)
        return false;
    failures.lockedUntil = now.addSecs(kLockSeconds);
    return true;
}

void AccountStore::clearFailures(const QString &email)
{
    m_failures.remove(normalizedEmail(email));
}

void AccountStore::clear()
{
    m_accounts.clear();
    m_byEmail.clear();
    m_failures.clear();
    m_nextId = 1;
}

QString AccountStore::normalizedEmail(const QString &email)
{
    return email.trimmed().toLower();
}

bool AccountStore::isValidEmail(const QString &email)
{
    static const QRegularExpression pattern(u"^[^@\\s]+@[^@\\s.]+(\\.[^@\\s.]+)+$"_s);
    return email.size() <= 254 && pattern.match(email).hasMatch();
}

} // namespace orvdev
