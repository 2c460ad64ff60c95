#pragma once

#include "crypto.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <map>

namespace orvdev {

// A customer or administrator account. Amounts are whole minor units of the wallet
// (cents for "eur", half-credits for "credits").
struct Account {
    qint64 id = 0;
    QString email;
    QString name;
    bool admin = false;
    bool verified = false;
    bool suspended = false;
    QString language;
    QString walletKind;
    qint64 balanceUnits = 0;
    // How far the balance may fall below zero before the service asks for a top-up first.
    qint64 overdraftUnits = 0;
    QString pricingTierId;
    QString pricingTierName;
    QJsonObject billing;
    PasswordHash password;

    // The record served as /me.
    [[nodiscard]] QJsonObject toMe() const;
};

// The billing fields of an account, in the order the profile shows them.
[[nodiscard]] const QStringList &billingFields();
// A billing record with every field present as text.
[[nodiscard]] QJsonObject emptyBilling();

// Accounts by id and e-mail, and the sign-in failures per e-mail address. Account pointers stay
// valid until the store is cleared or replaced (std::map nodes do not move).
class AccountStore final {
public:
    static constexpr int kMaxFailures = 5;
    static constexpr qint64 kLockSeconds = 15 * 60;

    [[nodiscard]] Account *find(qint64 id);
    [[nodiscard]] Account *findByEmail(const QString &email);
    // Every account id, in the order the accounts were added.
    [[nodiscard]] QList<qint64> ids() const;
    // Adds the account with the next free id; the e-mail must not be taken.
    Account &add(Account account);

    // Failures are counted per e-mail address, known or not, so the answers do not tell which
    // addresses have accounts.
    [[nodiscard]] bool isLocked(const QString &email, const QDateTime &now) const;
    // Counts a failed sign-in; true when this failure locks the address.
    bool recordFailure(const QString &email, const QDateTime &now);
    void clearFailures(const QString &email);

    void clear();

    [[nodiscard]] static QString normalizedEmail(const QString &email);
    [[nodiscard]] static bool isValidEmail(const QString &email);

private:
    struct Failures {
        int count = 0;
        QDateTime lockedUntil;
    };
    std::map<qint64, Account> m_accounts;
    QHash<QString, qint64> m_byEmail;
    QHash<QString, Failures> m_failures;
    qint64 m_nextId = 1;
};

} // namespace orvdev
