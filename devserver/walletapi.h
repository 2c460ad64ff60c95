#pragma once

#include "router.h"

namespace orvdev {

class ServerState;
struct Invoice;
struct Purchase;

// The wallet of the signed-in customer (all signed in):
//   POST /api/checkout   {units, provider, promoCode, shortfallId, idempotencyKey, walletKind}
//                        -> 201 the summary (200 and the same summary for a key already used)
//   GET  /api/ledger     -> the movements, newest first
//   GET  /api/purchases  -> the purchases, newest first
//   POST /api/purchases/{id}/resume  -> {url}: a new payment page for a purchase in `creating`
//   GET  /api/purchases/{id}/receipt -> the payment receipt (text) of a paid purchase
//   GET  /api/invoices   -> the invoices, newest first (their PDFs through GET /api/files/{id})
// Another account's purchase does not exist for the caller: 404 `not_found`.
//
// The local payment provider's page (no sign-in; the address holds a secret token):
//   GET  /pay/{token}          the page with the amount, Pay and Cancel (plain HTML forms)
//   POST /pay/{token}/pay      -> 303 to /pay/result/return: paid, wallet credited, invoice
//   POST /pay/{token}/cancel   -> 303 to /pay/result/cancel: the purchase failed
//   GET  /pay/result/{outcome} what happened, in words
//
// Control (no token):
//   PUT  /_dev/wallet                 {providers, pages, upgradeRequired, invoiceMode,
//                                     minimumPurchaseUnits: {eur, credits}}
//   POST /_dev/purchases/{id}         {state, page}: puts a purchase in a state
//   POST /_dev/invoices/{id}/issue    issues a pending invoice
//   POST /_dev/invoices/{id}/fail     fails a pending invoice
//   POST /_dev/wallet/movements       {email, kind, units, reason, purchaseId}: an adjustment,
//                                     refund or manual top-up, with its event
//   POST /_dev/shortfalls             {jobId, units, expiresInSeconds}: an offer for the job's
//                                     missing amount (or the units given), for tests
class WalletApi final {
public:
    static constexpr int kInvoiceDelayMs = 300;

    explicit WalletApi(ServerState &state);

    void addRoutes(Router &router);
    void addPageRoutes(Router &router);
    void addControlRoutes(Router &router);

private:
    Reply checkout(const Call &call);
    Reply ledger(const Call &call);
    Reply purchases(const Call &call);
    Reply resume(const Call &call);
    Reply receipt(const Call &call);
    Reply invoices(const Call &call);

    Reply page(const Call &call);
    Reply pay(const Call &call);
    Reply cancel(const Call &call);
    Reply result(const Call &call);

    Reply configure(const Call &call);
    Reply setPurchase(const Call &call);
    Reply issueInvoice(const Call &call);
    Reply failInvoice(const Call &call);
    Reply movement(const Call &call);
    Reply makeOffer(const Call &call);

    // Credits the wallet for a paid purchase, settles what it unblocks, starts the invoice.
    void completePayment(Purchase &purchase);
    void issue(Invoice &invoice);
    void scheduleIssue(const QString &invoiceId);
    [[nodiscard]] Purchase *ownPurchase(const Call &call);

    ServerState &m_state;
};

} // namespace orvdev
