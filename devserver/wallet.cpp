#include "wallet.h"

#include <QtCore/QJsonValue>

using namespace Qt::StringLiterals;

namespace orvdev {

namespace {

bool isOpenState(const QString &state)
{
    return state == u"creating" || state == u"pending";
}

} // namespace

QString Purchase::pageUrl(const QString &pageBase) const
{
    return pageBase + u"/pay/"_s + pageToken;
}

QJsonObject Purchase::toJson(const QString &pageBase) const
{
    QJsonObject record{
        {u"id"_s, id},
        {u"state"_s, state},
        {u"finalCents"_s, finalCents},
        {u"units"_s, units},
        {u"bonusUnits"_s, bonusUnits},
        {u"walletKind"_s, walletKind},
        {u"provider"_s, provider},
        {u"createdAt"_s, createdAt.toString(Qt::ISODateWithMs)},
    };
    if (hasPage && isOpenState(state))
        record.insert(u"url"_s, pageUrl(pageBase));
    return record;
}

QJsonObject Purchase::summaryJson(const QString &pageBase) const
{
    QJsonObject summary{
        {u"purchaseId"_s, id},
        {u"normalCents"_s, normalCents},
        {u"discountCents"_s, discountCents},
        {u"finalCents"_s, finalCents},
        {u"units"_s, units},
        {u"bonusUnits"_s, bonusUnits},
        {u"walletKind"_s, walletKind},
    };
    if (hasPage && isOpenState(state))
        summary.insert(u"url"_s, pageUrl(pageBase));
    return summary;
}

QJsonObject Invoice::toJson() const
{
    QJsonObject record{
        {u"id"_s, id},
        {u"number"_s, number},
        {u"state"_s, state},
        {u"billing"_s, billing},
        {u"at"_s, at.toString(Qt::ISODateWithMs)},
        {u"grossCents"_s, grossCents},
        {u"vatCents"_s, vatCents},
        {u"purchaseId"_s, purchaseId},
    };
    if (!fileId.isEmpty())
        record.insert(u"fileId"_s, fileId);
    return record;
}

WalletStore WalletStore::seeded()
{
    WalletStore store;
    store.m_promotions = {
        // 10 % off any purchase.
        {u"WELCOME10"_s, 10, 0, {}, 0, 0, 0, true},
        // A fifth more credited, nothing off.
        {u"BONUS20"_s, 0, 20, {}, 0, 0, 0, true},
        // 5 % off, for the first purchase that uses it only.
        {u"ONCE5"_s, 5, 0, {}, 0, 1, 0, true},
        // Credit wallets only.
        {u"CREDITS15"_s, 15, 0, u"credits"_s, 0, 0, 0, true},
        // Large euro top-ups only (EUR 200 or more): 10 % off and 5 % bonus.
        {u"BIGTOPUP"_s, 10, 5, u"eur"_s, 20000, 0, 0, true},
        // Ended.
        {u"EXPIRED"_s, 50, 0, {}, 0, 0, 0, false},
    };
    return store;
}

Purchase &WalletStore::addPurchase(Purchase purchase)
{
    purchase.id = u"P-%1"_s.arg(m_nextPurchase++, 5, 10, QLatin1Char('0'));
    m_purchases.push_back(std::move(purchase));
    return m_purchases.back();
}

Purchase *WalletStore::purchase(const QString &id)
{
    for (Purchase &p : m_purchases) {
        if (p.id == id)
            return &p;
    }
    return nullptr;
}

Purchase *WalletStore::purchaseByKey(qint64 accountId, const QString &key)
{
    for (Purchase &p : m_purchases) {
        if (p.accountId == accountId && p.idempotencyKey == key)
            return &p;
    }
    return nullptr;
}

Purchase *WalletStore::purchaseByPage(const QString &pageToken)
{
    if (pageToken.isEmpty())
        return nullptr;
    for (Purchase &p : m_purchases) {
        if (p.pageToken == pageToken)
            return &p;
    }
    return nullptr;
}

QList<const Purchase *> WalletStore::purchasesOf(qint64 accountId) const
{
    QList<const Purchase *> list;
    for (auto it = m_purchases.rbegin(); it != m_purchases.rend(); ++it) {
        if (it->accountId == accountId)
            list.append(&*it);
    }
    return list;
}

Invoice &WalletStore::addInvoice(Invoice invoice)
{
    invoice.id = u"INV-%1"_s.arg(m_nextInvoice++, 5, 10, QLatin1Char('0'));
    m_invoices.push_back(std::move(invoice));
    return m_invoices.back();
}

Invoice *WalletStore::invoice(const QString &id)
{
    for (Invoice &i : m_invoices) {
        if (i.id == id)
            return &i;
    }
    return nullptr;
}

QList<const Invoice *> WalletStore::invoicesOf(qint64 accountId) const
{
    QList<const Invoice *> list;
    for (auto it = m_invoices.rbegin(); it != m_invoices.rend(); ++it) {
        if (it->accountId == accountId)
            list.append(&*it);
    }
    return list;
}

QString WalletStore::nextInvoiceNumber(const QDateTime &at)
{
    return u"%1/%2"_s.arg(at.date().year()).arg(++m_invoiceSequence, 4, 10, QLatin1Char('0'));
}

Promotion *WalletStore::promotion(const QString &code)
{
    for (Promotion &p : m_promotions) {
        if (p.code.compare(code, Qt::CaseInsensitive) == 0)
            return &p;
    }
    return nullptr;
}

} // namespace orvdev
