/*
 * Derives what the history screens show from a record: amounts, descriptions, tones, allowed
 * actions and file names. The functions keep no state, so the same record and language give the
 * same answer each time.
 */
#include "account/history/historyrules.h"

#include "core/i18n/formatting.h"
#include "core/i18n/i18nprovider.h"

using namespace Qt::StringLiterals;

namespace orv::historyrules {

QString movementAmount(const LedgerEntry &entry, Language language)
{
    const QString amount = formatAmount(entry.units, entry.walletKind, language);
    return isIncoming(entry) ? u"+"_s + amount : amount;
}

QString movementDescription(const LedgerEntry &entry, const I18nProvider &i18n)
{
    // Both conditions must hold: an English refund, or a settlement in another language, falls
    // through to the server's reason.
    if (i18n.language() == Language::English
        && (entry.kind == u"settlement" || entry.kind == u"purchase"))
        return i18n.state(entry.kind);
    return entry.reason;
}

PurchaseActions purchaseActions(const Purchase &purchase)
{
    PurchaseActions actions;
    // Resume and retry exclude each other. A creating purchase offers resume with an address and
    // retry without one; a pending purchase without an address offers nothing.
    const bool open = purchase.state == u"pending" || purchase.state == u"creating";
    actions.resume = open && purchase.url.has_value();
    actions.retry = purchase.state == u"creating" && !purchase.url.has_value();
    actions.receipt = purchase.state == u"paid";
    return actions;
}

theme::Tone purchaseTone(const QString &state)
{
    if (state == u"paid")
        return theme::Tone::Emerald;
    if (state == u"failed" || state == u"expired")
        return theme::Tone::Rose;
    // Every other state, including an unknown one, is shown as still in progress.
    return theme::Tone::Amber;
}

theme::Tone invoiceTone(const QString &state)
{
    if (state == u"issued")
        return theme::Tone::Emerald;
    if (state == u"failed")
        return theme::Tone::Rose;
    return theme::Tone::Amber;
}

bool isDownloadable(const Invoice &invoice)
{
    // InvoicesPage dereferences fileId once this returns true, so the has_value() test must stay.
    return invoice.state == u"issued" && invoice.fileId.has_value();
}

QString receiptFileName(const QString &purchaseId)
{
    return u"Orvanta-receipt-"_s + purchaseId + u".txt"_s;
}

QString invoiceFileName(const QString &number)
{
    // replace() edits in place, hence the copy. For example, "12/2024" gives
    // "Orvanta-12-2024.pdf".
    QString safe = number;
    safe.replace(u'/', u'-').replace(u'\\', u'-');
    return u"Orvanta-"_s + safe + u".pdf"_s;
}

} // namespace orv::historyrules
