#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <deque>

namespace orvdev {

// A purchase made through the checkout: credits bought or euros topped up. The checkout of the
// same account with the same idempotency key always answers with the same purchase.
struct Purchase {
    QString id;
    qint64 accountId = 0;
    QString idempotencyKey;
    // creating, pending, capturing, paid, failed, expired, unpaid, refunded, partial-refund
    QString state;
    qint64 normalCents = 0;
    qint64 discountCents = 0;
    qint64 finalCents = 0;
    qint64 units = 0;
    qint64 bonusUnits = 0;
    QString walletKind;
    QString provider;
    QString promoCode;   // empty without one
    QString shortfallId; // empty without one
    // The secret part of the payment page's address; the page itself needs no sign-in, so the
    // address must not be guessable from the purchase id.
    QString pageToken;
    bool hasPage = false;
    QDateTime createdAt;
    QDateTime paidAt;

    // The record of GET /purchases (`url` only while a page exists and payment is still open).
    [[nodiscard]] QJsonObject toJson(const QString &pageBase) const;
    // The checkout's answer.
    [[nodiscard]] QJsonObject summaryJson(const QString &pageBase) const;
    [[nodiscard]] QString pageUrl(const QString &pageBase) const;
};

// An invoice for a paid purchase: `pending` (no number yet), then `issued` (number and PDF) or
// `failed`.
struct Invoice {
    QString id;
    qint64 accountId = 0;
    QString purchaseId;
    QString number;
    QString state;
    QJsonObject billing;
    QDateTime at;
    qint64 grossCents = 0;
    qint64 vatCents = 0;
    QString fileId;
    QString description;

    [[nodiscard]] QJsonObject toJson() const;
};

// A promotion code: a percentage off the price and/or a percentage of bonus units, limited to a
// wallet kind, a minimum purchase and a number of uses.
struct Promotion {
    QString code;
    int discountPercent = 0;
    int bonusPercent = 0;
    QString walletKind; // empty: either
    qint64 minimumUnits = 0;
    int maxUses = 0; // 0: unlimited
    int uses = 0;
    bool active = true;
};

// How the local payment provider and the invoicing behave; changed through PUT /_dev/wallet.
struct WalletSettings {
    // The providers configured on this server; a checkout with another is refused.
    QStringList providers{QStringLiteral("mock")};
    // Off: the provider's page cannot be created, purchases stay `creating` without `url`.
    bool pages = true;
    // On: euro checkouts answer 426 `upgrade_required`.
    bool upgradeRequired = false;
    // "auto": invoices are issued shortly after payment; "hold": they stay pending until the
    // control API issues or fails them.
    QString invoiceMode = QStringLiteral("auto");
};

// The purchases, invoices and promotions of every account.
class WalletStore final {
public:
    static constexpr int kVatPercent = 22;

    [[nodiscard]] static WalletStore seeded();

    Purchase &addPurchase(Purchase purchase);
    [[nodiscard]] Purchase *purchase(const QString &id);
    [[nodiscard]] Purchase *purchaseByKey(qint64 accountId, const QString &key);
    [[nodiscard]] Purchase *purchaseByPage(const QString &pageToken);
    // Newest first.
    [[nodiscard]] QList<const Purchase *> purchasesOf(qint64 accountId) const;

    Invoice &addInvoice(Invoice invoice);
    [[nodiscard]] Invoice *invoice(const QString &id);
    [[nodiscard]] QList<const Invoice *> invoicesOf(qint64 accountId) const;
    // The next number, "2026/0042": the year, a slash and the year's sequence.
    [[nodiscard]] QString nextInvoiceNumber(const QDateTime &at);

    [[nodiscard]] Promotion *promotion(const QString &code);
    [[nodiscard]] WalletSettings &settings() { return m_settings; }

private:
    std::deque<Purchase> m_purchases;
    std::deque<Invoice> m_invoices;
    QList<Promotion> m_promotions;
    WalletSettings m_settings;
    qint64 m_nextPurchase = 1;
    qint64 m_nextInvoice = 1;
    int m_invoiceSequence = 41;
};

} // namespace orvdev
