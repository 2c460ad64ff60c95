#pragma once

#include "account/history/historyrecords.h"
#include "core/i18n/formatting.h"
#include "shell/ui/theme.h"

#include <QtCore/QString>

namespace orv {
class I18nProvider;
}

// What the history screens show for a record, apart from the widgets.
namespace orv::historyrules {

// A movement of zero or more units credits the wallet: incoming arrow, "+", success tone.
[[nodiscard]] inline bool isIncoming(const LedgerEntry &entry)
{
    return entry.units >= 0;
}

// The signed amount: "+" before a credit (zero included); a debit carries its own minus.
[[nodiscard]] QString movementAmount(const LedgerEntry &entry, Language language);

// The description under a movement: in English the label of the kind for settlements and
// purchases (the server's reason is Italian), otherwise the server's reason as sent.
[[nodiscard]] QString movementDescription(const LedgerEntry &entry, const I18nProvider &i18n);

// The actions a purchase offers, by state and page address.
struct PurchaseActions {
    bool resume = false;  // reopen the provider's page
    bool retry = false;   // have the page created again
    bool receipt = false; // download the payment receipt
    friend bool operator==(const PurchaseActions &, const PurchaseActions &) = default;
};
[[nodiscard]] PurchaseActions purchaseActions(const Purchase &purchase);

[[nodiscard]] theme::Tone purchaseTone(const QString &state);
[[nodiscard]] theme::Tone invoiceTone(const QString &state);

// Whether the invoice's PDF can be downloaded: issued, with a file.
[[nodiscard]] bool isDownloadable(const Invoice &invoice);

// "Orvanta-receipt-{id}.txt".
[[nodiscard]] QString receiptFileName(const QString &purchaseId);
// "Orvanta-{number}.pdf", every slash and backslash of the number made a hyphen so that the
// number never names a folder.
[[nodiscard]] QString invoiceFileName(const QString &number);

} // namespace orv::historyrules
