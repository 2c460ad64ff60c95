/*
 * Keeps wallet movements and shortfall offers in memory and writes both as JSON. Movements are
 * numbered in the order they are appended and listed newest first, while offers are looked up by a
 * random id. Balances and expiry times are stored as given, without checks.
 */
#include "ledger.h"

#include <QtCore/QUuid>

using namespace Qt::StringLiterals;

namespace orvdev {

QJsonObject LedgerEntry::toJson() const
{
    return {
        {u"id"_s, id},
        {u"kind"_s, kind},
        {u"units"_s, units},
        {u"walletKind"_s, walletKind},
        {u"balanceAfter"_s, balanceAfter},
        {u"at"_s, at.toString(Qt::ISODateWithMs)},
        {u"reason"_s, reason},
    };
}

const LedgerEntry &Ledger::append(LedgerEntry entry)
{
    // Replaces an id set by the caller; numbering starts again at `mov-1` after `clear`.
    entry.id = u"mov-%1"_s.arg(m_next++);
    m_entries.push_back(std::move(entry));
    return m_entries.back();
}

QList<const LedgerEntry *> Ledger::ofAccount(qint64 accountId) const
{
    QList<const LedgerEntry *> entries;
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if (it->accountId == accountId)
            entries.append(&*it);
    }
    // The pointers lead into `m_entries` and dangle after `clear`.
    return entries;
}

void Ledger::clear()
{
    m_entries.clear();
    m_next = 1;
}

QJsonObject ShortfallOffer::toJson() const
{
    return {
        {u"id"_s, id},
        {u"units"_s, units},
        {u"walletKind"_s, walletKind},
        {u"expiresAt"_s, expiresAt.toString(Qt::ISODateWithMs)},
    };
}

ShortfallOffer &ShortfallStore::add(ShortfallOffer offer)
{
    offer.id = u"sf-"_s + QUuid::createUuid().toString(QUuid::Id128).left(12);
    // Copied first, because the offer holding the id is moved in the same call.
    const QString id = offer.id;
    return m_offers.insert_or_assign(id, std::move(offer)).first->second;
}

ShortfallOffer *ShortfallStore::find(const QString &id)
{
    const auto it = m_offers.find(id);
    return it == m_offers.end() ? nullptr : &it->second;
}

void ShortfallStore::clear()
{
    m_offers.clear();
}

} // namespace orvdev
