#pragma once

#include "core/money/walletkind.h"

#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QString>

#include <optional>

// The wallet's history as the server lists it. Every reader ignores unknown fields, takes a field
// of the wrong type as absent and never fails; a list that is not an array is empty and elements
// that are not objects are skipped.
namespace orv {

// One movement of the wallet: signed units, the balance right after it.
struct LedgerEntry {
    QString id;
    QString kind; // purchase, refund, adjustment, settlement, manual-topup
    qint64 units = 0;
    WalletKind walletKind = WalletKind::Credits;
    qint64 balanceAfter = 0;
    QString at;
    QString reason;

    [[nodiscard]] static LedgerEntry fromJson(const QJsonValue &value);
    [[nodiscard]] static QList<LedgerEntry> listFromJson(const QJsonValue &value);
    friend bool operator==(const LedgerEntry &, const LedgerEntry &) = default;
};

// A purchase made through the checkout, with its payment state.
struct Purchase {
    QString id;
    QString state;
    qint64 finalCents = 0;
    qint64 units = 0;
    qint64 bonusUnits = 0;
    WalletKind walletKind = WalletKind::Credits;
    std::optional<QString> url;

    [[nodiscard]] static Purchase fromJson(const QJsonValue &value);
    [[nodiscard]] static QList<Purchase> listFromJson(const QJsonValue &value);
    friend bool operator==(const Purchase &, const Purchase &) = default;
};

// An invoice of the service; `number` is empty while it is being prepared.
struct Invoice {
    QString id;
    QString number;
    QString state; // pending, issued, failed
    QString billingName;
    QString at;
    qint64 grossCents = 0;
    qint64 vatCents = 0;
    std::optional<QString> fileId;

    [[nodiscard]] static Invoice fromJson(const QJsonValue &value);
    [[nodiscard]] static QList<Invoice> listFromJson(const QJsonValue &value);
    friend bool operator==(const Invoice &, const Invoice &) = default;
};

} // namespace orv

Q_DECLARE_METATYPE(orv::LedgerEntry)
Q_DECLARE_METATYPE(orv::Purchase)
Q_DECLARE_METATYPE(orv::Invoice)
