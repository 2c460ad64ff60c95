#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

#include <deque>
#include <map>

namespace orvdev {

// One movement of an account's wallet. `units` is signed (a debit is negative) and in the
// wallet's minor units; `balanceAfter` is the balance right after it.
struct LedgerEntry {
    QString id;
    qint64 accountId = 0;
    QString kind; // purchase, refund, adjustment, settlement, manual-topup
    qint64 units = 0;
    QString walletKind;
    qint64 balanceAfter = 0;
    QDateTime at;
    QString reason; // the service's own description, in Italian
    QString jobId;  // the job a settlement paid for; empty otherwise

    [[nodiscard]] QJsonObject toJson() const;
};

// Every account's movements, in the order they happened. Entries never change once written.
class Ledger final {
public:
    const LedgerEntry &append(LedgerEntry entry);
    // The account's movements, newest first (the order the wallet's history shows them).
    [[nodiscard]] QList<const LedgerEntry *> ofAccount(qint64 accountId) const;
    void clear();

private:
    std::deque<LedgerEntry> m_entries;
    qint64 m_next = 1;
};

// An offer to pay exactly what a blocked delivery is missing. The amount is fixed when the offer
// is made; checkout refuses it once it expired or once the missing amount is no longer the same.
struct ShortfallOffer {
    QString id;
    qint64 accountId = 0;
    QString jobId;
    qint64 units = 0;
    QString walletKind;
    QDateTime expiresAt;
    bool used = false; // paid: a second purchase with the same offer is refused

    [[nodiscard]] QJsonObject toJson() const;
};

class ShortfallStore final {
public:
    static constexpr qint64 kLifetimeSeconds = 30 * 60;

    ShortfallOffer &add(ShortfallOffer offer);
    [[nodiscard]] ShortfallOffer *find(const QString &id);
    void clear();

private:
    std::map<QString, ShortfallOffer> m_offers;
};

} // namespace orvdev
