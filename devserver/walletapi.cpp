/*
 * Serves a wallet over HTTP: it prices and records checkouts, shows a local payment page, books
 * the credit when a purchase is paid and turns the payment into an invoice. A checkout stores a
 * purchase with a page token; the page's pay form and the control route then both end in
 * completePayment, which posts the movement, settles waiting deliveries and adds a pending
 * invoice. A timer or a control call issues that invoice. Handlers share the ServerState and look
 * their records up again on each request, by id or token. The state strings of purchases and
 * invoices guard the steps that must not run twice, so callers test them before completing or
 * issuing.
 */
#include "walletapi.h"

#include "crypto.h"
#include "invoicepdf.h"
#include "jobwork.h"
#include "serverstate.h"

#include <QtCore/QJsonArray>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QUrl>

#include <cmath>

using namespace Qt::StringLiterals;

namespace orvdev {

namespace {

// Names the checkout accepts at all; another name is a malformed request (400). A listed name that
// is not in the wallet settings is refused later, with 409.
const QStringList kProviders{u"stripe"_s, u"paypal"_s, u"mock"_s};
// The states the control route may set; setPurchase refuses other strings, because the handlers
// compare states by exact text.
const QStringList kPurchaseStates{u"creating"_s, u"pending"_s,  u"capturing"_s,
                                  u"paid"_s,     u"failed"_s,   u"expired"_s,
                                  u"unpaid"_s,   u"refunded"_s, u"partial-refund"_s};
// Compared with the price after the discount, so a promotion can bring a purchase below it: 60
// cents less 20 percent is 48 and is refused.
constexpr qint64 kStripeMinimumCents = 50;
// Used when the account's pricing tier is not found or carries no positive price.
constexpr qint64 kDefaultCentsPerCredit = 100;

// Where the payment page is reached: the address the caller used for this server.
QString pageBase(const Request &request)
{
    // Without a Host header the links fall back to the loopback address with no port.
    const QByteArray host = request.header("host"_ba).trimmed();
    return u"http://"_s + QString::fromLatin1(host.isEmpty() ? "127.0.0.1"_ba : host);
}

// Makes plain text fit both between tags and inside a quoted attribute, which is why both kinds of
// quote are replaced too. The input is read once, so the ampersands written here are not escaped
// again. Text that is already escaped must not be passed in.
QString html(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += u"&amp;"_s;
            break;
        case u'<':
            out += u"&lt;"_s;
            break;
        case u'>':
            out += u"&gt;"_s;
            break;
        case u'"':
            out += u"&quot;"_s;
            break;
        case u'\'':
            out += u"&#39;"_s;
            break;
        default:
            out += c;
        }
    }
    return out;
}

// An amount in euro as the page's reader writes it: "1.234,50 EUR" in Italian,
// "1,234.50 EUR" in English.
QString euroText(qint64 cents, bool english)
{
    // The text arrives with Italian separators. Each character is swapped once; replacing dots and
    // then commas over the whole string would turn both separators into the same sign.
    QString text = invoiceEuro(cents);
    if (english) {
        for (QChar &c : text) {
            if (c == u'.')
                c = u',';
            else if (c == u',')
                c = u'.';
        }
    }
    return text;
}

// Units mean different things per wallet: cents in a euro wallet, half credits otherwise. So 5
// units read "2.5 credits" in English and "2,5 crediti" in Italian, while 4 units read as 2 with
// no decimals.
QString unitsText(qint64 units, const QString &walletKind, bool english)
{
    if (walletKind == u"eur")
        return euroText(units, english);
    const QString number = units % 2 == 0
                               ? QString::number(units / 2)
                               : QString::number(units / 2) + (english ? u".5"_s : u",5"_s);
    return number + (english ? u" credits"_s : u" crediti"_s);
}

// An integer of the JSON body: nothing when absent, not a number or not whole.
std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The bound of 1e12 is far below the point where a double stops holding every integer exactly,
    // and it keeps the cast in range. Negative whole numbers pass, as refunds need them; callers
    // that want a positive amount check that themselves.
    if (!std::isfinite(number) || std::floor(number) != number || std::fabs(number) > 1e12)
        return std::nullopt;
    return static_cast<qint64>(number);
}

// Status 303 makes the browser fetch the target with GET after a form post, so reloading the
// result page does not send the form again.
Reply redirect(const QString &location)
{
    Reply reply;
    reply.status = 303;
    reply.headers = {{"Location"_ba, location.toUtf8()},
                     {"Content-Type"_ba, "text/plain; charset=utf-8"_ba}};
    reply.body = "See " + location.toUtf8();
    return reply;
}

// The title is escaped here but the body is inserted as it stands, so callers must pass each piece
// of text in it through html() first.
Reply htmlPage(const QString &title, const QString &body, int status = 200)
{
    // Self-contained: no scripts, fonts or style sheets from anywhere else.
    const QString document =
        u"<!doctype html><html><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
        "<title>"_s
        + html(title)
        + u"</title><style>"
          "body{margin:0;min-height:100vh;background:#070B12;color:#E6EDF7;"
          "font-family:Inter,'Segoe UI',Arial,sans-serif;display:flex;align-items:center;"
          "justify-content:center}"
          ".card{background:#0C121C;border:1px solid #1A2433;border-radius:16px;padding:32px;"
          "width:380px;box-shadow:0 20px 60px rgba(0,0,0,.45)}"
          ".brand{font-weight:700;font-size:15px;letter-spacing:.02em;color:#00E5FF;"
          "margin-bottom:20px}"
          "h1{font-size:20px;margin:0 0 6px}"
          ".muted{color:#8A97AB;font-size:13px;margin:0 0 20px}"
          ".amount{font-size:34px;font-weight:700;margin:8px 0 4px}"
          ".row{display:flex;justify-content:space-between;font-size:14px;color:#B3BFD1;"
          "padding:8px 0;border-top:1px solid #1A2433}"
          ".row b{color:#E6EDF7;font-weight:600}"
          ".actions{display:flex;gap:12px;margin-top:24px}"
          "form{flex:1;margin:0}"
          "button{width:100%;height:44px;border-radius:8px;font-size:15px;font-weight:600;"
          "cursor:pointer;border:1px solid #27344A;background:#111927;color:#E6EDF7}"
          "button.pay{border:0;color:#031019;"
          "background:linear-gradient(90deg,#00E5FF,#2962FF)}"
          ".note{font-size:12px;color:#5C697E;margin-top:18px}"
          ".ok{color:#34D399}.warn{color:#FBBF24}"
          "</style></head><body><main class=\"card\">"
          "<div class=\"brand\">Orvanta Global</div>"_s
        + body + u"</main></body></html>"_s;
    Reply reply;
    reply.status = status;
    reply.body = document.toUtf8();
    // The policy blocks everything but inline styles and forms posted to this same server. A
    // script, image or font added to the page would not load until the policy names it. With
    // no-store, going back to a page fetches its current state instead of a cached copy with the
    // old buttons.
    reply.headers = {{"Content-Type"_ba, "text/html; charset=utf-8"_ba},
                     {"Content-Security-Policy"_ba,
                      "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'"_ba},
                     {"Cache-Control"_ba, "no-store"_ba}};
    return reply;
}

} // namespace

WalletApi::WalletApi(ServerState &state)
    : m_state(state)
{
}

// These routes require a signed-in caller, and their handlers read call.caller.account without a
// null check. One of them registered with public access would break that.
void WalletApi::addRoutes(Router &router)
{
    const auto bind = [this](auto handler) { return memberHandler(this, handler); };
    router.add("POST"_ba, u"/api/checkout"_s, Access::SignedIn, bind(&WalletApi::checkout));
    router.add("GET"_ba, u"/api/ledger"_s, Access::SignedIn, bind(&WalletApi::ledger));
    router.add("GET"_ba, u"/api/purchases"_s, Access::SignedIn, bind(&WalletApi::purchases));
    router.add("POST"_ba, u"/api/purchases/{id}/resume"_s, Access::SignedIn,
               bind(&WalletApi::resume));
    router.add("GET"_ba, u"/api/purchases/{id}/receipt"_s, Access::SignedIn,
               bind(&WalletApi::receipt));
    router.add("GET"_ba, u"/api/invoices"_s, Access::SignedIn, bind(&WalletApi::invoices));
}

// The payment handlers here find the purchase by the token in the path and do not touch the
// caller's account, since the browser that opens the page need not be signed in.
void WalletApi::addPageRoutes(Router &router)
{
    const auto bind = [this](auto handler) { return memberHandler(this, handler); };
    router.add("GET"_ba, u"/pay/result/{outcome}"_s, Access::Public, bind(&WalletApi::result));
    router.add("GET"_ba, u"/pay/{token}"_s, Access::Public, bind(&WalletApi::page));
    router.add("POST"_ba, u"/pay/{token}/pay"_s, Access::Public, bind(&WalletApi::pay));
    router.add("POST"_ba, u"/pay/{token}/cancel"_s, Access::Public, bind(&WalletApi::cancel));
}

// The control handlers go through completePayment and issue like the ordinary flow, so a payment
// or an invoice forced from here has the same effects on balance, events and files.
void WalletApi::addControlRoutes(Router &router)
{
    const auto bind = [this](auto handler) { return memberHandler(this, handler); };
    router.add("PUT"_ba, u"/_dev/wallet"_s, Access::Public, bind(&WalletApi::configure));
    router.add("POST"_ba, u"/_dev/purchases/{id}"_s, Access::Public, bind(&WalletApi::setPurchase));
    router.add("POST"_ba, u"/_dev/invoices/{id}/issue"_s, Access::Public,
               bind(&WalletApi::issueInvoice));
    router.add("POST"_ba, u"/_dev/invoices/{id}/fail"_s, Access::Public,
               bind(&WalletApi::failInvoice));
    router.add("POST"_ba, u"/_dev/wallet/movements"_s, Access::Public, bind(&WalletApi::movement));
    router.add("POST"_ba, u"/_dev/shortfalls"_s, Access::Public, bind(&WalletApi::makeOffer));
}

// Checks first, writes last: each refusal returns before a purchase is stored or a promotion use
// is counted, so a refused checkout can be repeated with the same key. A new purchase answers 201,
// a known key 200.
Reply WalletApi::checkout(const Call &call)
{
    Account &account = *call.caller.account;
    WalletStore &wallet = m_state.wallet();
    const std::optional<QJsonObject> parsed = call.request.jsonObject();
    if (!parsed)
        return Reply::error(400, u"invalid_field"_s);
    const QJsonObject &body = *parsed;

    // Trimmed before the length check and the lookup, so a key with stray spaces around it still
    // finds its purchase.
    const QString key = body.value(u"idempotencyKey"_s).toString().trimmed();
    if (key.isEmpty() || key.size() > JobWork::kMaxKeyLength)
        return Reply::error(400, u"invalid_field"_s);
    const QString base = pageBase(call.request);
    // The same key is the same purchase, whatever the body says now: a repeated click or a
    // retried request must never buy twice.
    if (Purchase *known = wallet.purchaseByKey(account.id, key))
        return Reply::json(known->summaryJson(base), 200);

    // The client states the wallet kind it believes in. Units are cents in one kind and half
    // credits in the other, so going on with an outdated kind would buy a different amount than
    // the one shown.
    const QString walletKind = body.value(u"walletKind"_s).toString();
    if (walletKind != account.walletKind)
        return Reply::error(409, u"wallet_changed"_s);
    if (walletKind == u"eur" && wallet.settings().upgradeRequired)
        return Reply::error(426, u"upgrade_required"_s);

    const QJsonValue unitsValue = body.value(u"units"_s);
    const std::optional<qint64> units = wholeNumber(unitsValue);
    if (!units) {
        // A missing or non-numeric value is a malformed field. A number that is not whole, such as
        // 10.5, gets an error specific to the wallet: fractions of a cent for euros, fractions of
        // a half credit for credits. Numbers beyond the range of wholeNumber end here too.
        if (!unitsValue.isDouble())
            return Reply::error(400, u"invalid_field"_s);
        return Reply::error(400, walletKind == u"eur" ? u"wallet_precision"_s : u"half_credits"_s);
    }

    const QString provider = body.value(u"provider"_s).toString();
    if (!kProviders.contains(provider))
        return Reply::error(400, u"invalid_field"_s);

    // A shortfall offer fixes the amount; otherwise the minimum and whole credits apply.
    ShortfallOffer *offer = nullptr;
    // An absent, empty or non-text id means an ordinary purchase, not an error.
    if (const QJsonValue id = body.value(u"shortfallId"_s);
        id.isString() && !id.toString().isEmpty()) {
        // An offer of another account is answered like an unknown one.
        offer = m_state.shortfalls().find(id.toString());
        if (!offer || offer->accountId != account.id)
            return Reply::error(409, u"shortfall_changed"_s);
        // The limit itself counts as expired: an offer that ends exactly now is refused.
        if (offer->expiresAt <= m_state.now())
            return Reply::error(409, u"shortfall_expired"_s);
        // The offer is checked against the job as it stands now, not as it was when the offer was
        // made. The delivery must still be blocked and lack exactly the offered units: if the
        // offer says 7 and shortfallUnits now gives 4, the checkout is refused and the client
        // needs a new offer.
        Job *job = m_state.jobs().find(offer->jobId);
        if (offer->used || offer->walletKind != walletKind || *units != offer->units || !job
            || job->deliveryState != u"blocked" || m_state.shortfallUnits(*job) != offer->units)
            return Reply::error(409, u"shortfall_changed"_s);
    } else {
        // An odd count of credit units is a half credit, so 5 units (2.5 credits) are refused
        // here. A shortfall offer does not pass this branch and may be odd.
        const qint64 minimum = m_state.priceList().minimumPurchaseUnits(walletKind);
        if (*units <= 0 || *units < minimum || (walletKind == u"credits" && *units % 2 != 0))
            return Reply::error(400, u"minimum"_s);
    }
    // Matters for offers alone, because the branch above has already refused zero and negative
    // amounts for ordinary purchases.
    if (*units <= 0)
        return Reply::error(400, u"minimum"_s);

    // In a euro wallet one unit is one cent, so the price equals the units.
    qint64 normalCents = *units;
    // At 99 cents per credit, 5 units cost (5 * 99 + 1) / 2 = 248 cents, which is 247.5 rounded
    // up. Even counts come out exact, since the added 1 is lost in the division: 4 units cost 198.
    if (walletKind == u"credits") {
        const PriceTier *tier = m_state.priceList().tier(account.pricingTierId);
        const qint64 perCredit =
            tier && tier->centsPerCredit > 0 ? tier->centsPerCredit : kDefaultCentsPerCredit;
        // Half a credit costs half the credit's price, rounded up to the cent.
        normalCents = (*units * perCredit + 1) / 2;
    }

    Promotion *promotion = nullptr;
    const QString code = body.value(u"promoCode"_s).toString().trimmed();
    if (!code.isEmpty()) {
        // A code that is unknown, inactive, meant for the other wallet kind or combined with a
        // shortfall offer is a bad request (400). A valid code whose uses are spent, or whose
        // minimum is not reached, is a conflict (409).
        promotion = wallet.promotion(code);
        if (!promotion || !promotion->active || offer
            || (!promotion->walletKind.isEmpty() && promotion->walletKind != walletKind))
            return Reply::error(400, u"promotion"_s);
        if ((promotion->maxUses > 0 && promotion->uses >= promotion->maxUses)
            || *units < promotion->minimumUnits)
            return Reply::error(409, u"promotion_limit"_s);
    }
    // Integer division rounds the discount down: 15 percent of 333 cents gives 49, leaving 284 to
    // pay. The bonus is rounded down as well and then to an even count for credits: 10 percent of
    // 50 units is 5, which becomes 4, or two credits.
    const qint64 discountCents = promotion ? normalCents * promotion->discountPercent / 100 : 0;
    qint64 bonusUnits = promotion ? *units * promotion->bonusPercent / 100 : 0;
    if (walletKind == u"credits")
        bonusUnits -= bonusUnits % 2; // bonuses come in whole credits
    const qint64 finalCents = normalCents - discountCents;

    if (provider == u"stripe" && finalCents < kStripeMinimumCents)
        return Reply::error(400, u"stripe_minimum"_s);
    if (!wallet.settings().providers.contains(provider))
        return Reply::error(409, u"provider_unconfigured"_s);

    // The record keeps the computed price, so later changes to tiers or promotions do not alter
    // what this purchase costs.
    Purchase purchase;
    purchase.accountId = account.id;
    purchase.idempotencyKey = key;
    purchase.normalCents = normalCents;
    purchase.discountCents = discountCents;
    purchase.finalCents = finalCents;
    purchase.units = *units;
    purchase.bonusUnits = bonusUnits;
    purchase.walletKind = walletKind;
    purchase.provider = provider;
    purchase.promoCode = promotion ? promotion->code : QString();
    purchase.shortfallId = offer ? offer->id : QString();
    purchase.createdAt = m_state.now();
    purchase.pageToken = randomToken(24);
    // hasPage and state are set together: with pages off the purchase starts as `creating`, the
    // one state from which resume can open a page.
    purchase.hasPage = wallet.settings().pages;
    purchase.state = purchase.hasPage ? u"pending"_s : u"creating"_s;
    // The use is counted when the purchase is stored, not when it is paid. A repeated key returns
    // earlier and so does not count twice.
    if (promotion)
        ++promotion->uses;
    // The id is not set in this method, so the answer is built from the record the store returns;
    // the local one has been moved from.
    const Purchase &stored = wallet.addPurchase(std::move(purchase));
    return Reply::json(stored.summaryJson(base), 201);
}

Reply WalletApi::ledger(const Call &call)
{
    QJsonArray list;
    for (const LedgerEntry *entry : m_state.ledger().ofAccount(call.caller.account->id))
        list.append(entry->toJson());
    return Reply::json(list);
}

Reply WalletApi::purchases(const Call &call)
{
    const QString base = pageBase(call.request);
    QJsonArray list;
    for (const Purchase *purchase : m_state.wallet().purchasesOf(call.caller.account->id))
        list.append(purchase->toJson(base));
    return Reply::json(list);
}

// Returns null both for an unknown id and for a purchase of another account, so callers answer 404
// in either case and do not reveal that the id exists. Needs a route with a signed-in caller.
Purchase *WalletApi::ownPurchase(const Call &call)
{
    Purchase *purchase = m_state.wallet().purchase(call.params.value(0));
    return purchase && purchase->accountId == call.caller.account->id ? purchase : nullptr;
}

Reply WalletApi::resume(const Call &call)
{
    Purchase *purchase = ownPurchase(call);
    if (!purchase)
        return Reply::error(404, u"not_found"_s);
    if (purchase->state != u"creating")
        return Reply::error(409, u"transition"_s);
    // Refused before anything is changed: the purchase stays `creating` and can be resumed once
    // pages are on again.
    if (!m_state.wallet().settings().pages)
        return Reply::error(503, u"unavailable"_s);
    // A fresh token replaces the one given at checkout, so an address built from the old token no
    // longer finds this purchase.
    purchase->pageToken = randomToken(24);
    purchase->hasPage = true;
    purchase->state = u"pending"_s;
    return Reply::json(QJsonObject{{u"url"_s, purchase->pageUrl(pageBase(call.request))}});
}

Reply WalletApi::receipt(const Call &call)
{
    const Purchase *purchase = ownPurchase(call);
    if (!purchase)
        return Reply::error(404, u"not_found"_s);
    // Only the exact state `paid` has a receipt; a refunded or partly refunded purchase answers
    // 409.
    if (purchase->state != u"paid")
        return Reply::error(409, u"transition"_s);
    // The quoted UTC in the date format is literal text and converts nothing, so paidAt must
    // already be in UTC.
    const QStringList lines = {
        u"Orvanta Global"_s,
        u"Ricevuta di pagamento (non fattura)"_s,
        QString(),
        u"Acquisto:      "_s + purchase->id,
        u"Data:          "_s + purchase->paidAt.toString(u"dd/MM/yyyy HH:mm 'UTC'"_s),
        u"Metodo:        "_s + purchase->provider,
        u"Importo:       "_s + invoiceEuro(purchase->finalCents),
        u"Accreditato:   "_s + unitsText(purchase->units, purchase->walletKind, false),
        u"Bonus:         "_s + unitsText(purchase->bonusUnits, purchase->walletKind, false),
        QString(),
        u"La fattura è disponibile nella sezione Fatture."_s,
    };
    // The checksum header is computed over these exact bytes, final newline included, and the same
    // bytes are the body. A change to the text belongs before this point.
    const QByteArray text = lines.join(u'\n').toUtf8() + '\n';
    Reply reply;
    reply.body = text;
    reply.headers = {{"Content-Type"_ba, "text/plain; charset=utf-8"_ba},
                     {"X-Checksum-Sha256"_ba, sha256Hex(text).toLatin1()},
                     {"Content-Disposition"_ba, "attachment; filename=\"Orvanta-receipt-"
                                                    + purchase->id.toUtf8() + ".txt\""}};
    return reply;
}

Reply WalletApi::invoices(const Call &call)
{
    QJsonArray list;
    for (const Invoice *invoice : m_state.wallet().invoicesOf(call.caller.account->id))
        list.append(invoice->toJson());
    return Reply::json(list);
}

// Displays the purchase and changes nothing. An unknown token and a page that was switched off get
// the same 404 text.
Reply WalletApi::page(const Call &call)
{
    const bool english = call.request.queryValue(u"lang"_s) == u"en";
    const Purchase *purchase = m_state.wallet().purchaseByPage(call.params.value(0));
    if (!purchase || !purchase->hasPage)
        return htmlPage(english ? u"Payment not found"_s : u"Pagamento non trovato"_s,
                        english ? u"<h1>Payment not found</h1><p class=\"muted\">This payment "
                                  "page does not exist or is no longer valid.</p>"_s
                                : u"<h1>Pagamento non trovato</h1><p class=\"muted\">Questa "
                                  "pagina di pagamento non esiste o non è più valida.</p>"_s,
                        404);
    const QString title = english ? u"Simulated payment"_s : u"Pagamento simulato"_s;
    QString body = u"<h1>"_s + html(title) + u"</h1><p class=\"muted\">"_s
                   + html(english ? u"Local test provider: no real money is charged."_s
                                  : u"Gestore di prova locale: nessun addebito reale."_s)
                   + u"</p><div class=\"amount\">"_s + html(euroText(purchase->finalCents, english))
                   + u"</div>"_s;
    // Escapes label and value itself, so callers pass plain text.
    const auto row = [](const QString &label, const QString &value) {
        return u"<div class=\"row\"><span>"_s + html(label) + u"</span><b>"_s + html(value)
               + u"</b></div>"_s;
    };
    body += u"<div style=\"margin-top:20px\">"_s;
    body += row(english ? u"Purchase"_s : u"Acquisto"_s, purchase->id);
    body += row(english ? u"Wallet credit"_s : u"Accredito"_s,
                unitsText(purchase->units, purchase->walletKind, english));
    if (purchase->bonusUnits > 0)
        body += row(u"Bonus"_s,
                    u"+ "_s + unitsText(purchase->bonusUnits, purchase->walletKind, english));
    if (!purchase->promoCode.isEmpty())
        body += row(english ? u"Promotion code"_s : u"Codice promozionale"_s, purchase->promoCode);
    body += u"</div>"_s;
    // The same two open states that pay and cancel accept; the three tests must stay in step, or
    // the page would offer buttons that do nothing.
    if (purchase->state == u"pending" || purchase->state == u"creating") {
        // The token is encoded twice for two places: percent-encoding for the path segment, then
        // escaping for the quoted attribute. The path names no host, so the form posts to the
        // server that delivered the page, as its policy demands.
        const QString action =
            u"/pay/"_s + html(QString::fromLatin1(QUrl::toPercentEncoding(purchase->pageToken)));
        body += u"<div class=\"actions\"><form method=\"post\" action=\""_s + action
                + u"/cancel\"><button type=\"submit\" id=\"cancel\">"_s
                + html(english ? u"Cancel"_s : u"Annulla"_s)
                + u"</button></form><form method=\"post\" action=\""_s + action
                + u"/pay\"><button class=\"pay\" type=\"submit\" id=\"pay\">"_s
                + html(english ? u"Pay"_s : u"Paga"_s) + u"</button></form></div>"_s;
    } else {
        body += u"<p class=\"note\">"_s
                + html((english ? u"This payment is closed: "_s : u"Questo pagamento è chiuso: "_s)
                       + purchase->state)
                + u"</p>"_s;
    }
    return htmlPage(title, body);
}

Reply WalletApi::pay(const Call &call)
{
    Purchase *purchase = m_state.wallet().purchaseByPage(call.params.value(0));
    if (!purchase || !purchase->hasPage)
        return htmlPage(u"Pagamento non trovato"_s, u"<h1>Pagamento non trovato</h1>"_s, 404);
    // Submitting the form twice credits once: after the first payment the state is `paid` and
    // completePayment is skipped.
    if (purchase->state == u"pending" || purchase->state == u"creating")
        completePayment(*purchase);
    return redirect(u"/pay/result/return"_s);
}

Reply WalletApi::cancel(const Call &call)
{
    Purchase *purchase = m_state.wallet().purchaseByPage(call.params.value(0));
    if (!purchase || !purchase->hasPage)
        return htmlPage(u"Pagamento non trovato"_s, u"<h1>Pagamento non trovato</h1>"_s, 404);
    // Only an open purchase can fail this way; a cancel that arrives after the payment leaves
    // `paid` as it is. No movement has to be undone, since the balance is first credited in
    // completePayment.
    if (purchase->state == u"pending" || purchase->state == u"creating") {
        purchase->state = u"failed"_s;
    }
    return redirect(u"/pay/result/cancel"_s);
}

Reply WalletApi::result(const Call &call)
{
    const bool english = call.request.queryValue(u"lang"_s) == u"en";
    // The page depends on the path alone and looks up no purchase. An outcome other than "return"
    // shows the cancelled text.
    if (call.params.value(0) == u"return")
        return htmlPage(english ? u"Payment completed"_s : u"Pagamento completato"_s,
                        u"<h1 class=\"ok\">"_s
                            + html(english ? u"Payment completed"_s : u"Pagamento completato"_s)
                            + u"</h1><p class=\"muted\">"_s
                            + html(english ? u"You can close this page and return to the "
                                             "application: the balance updates by itself."_s
                                           : u"Puoi chiudere questa pagina e tornare "
                                             "all'applicazione: il saldo si aggiorna da solo."_s)
                            + u"</p>"_s);
    return htmlPage(english ? u"Payment cancelled"_s : u"Pagamento annullato"_s,
                    u"<h1 class=\"warn\">"_s
                        + html(english ? u"Payment cancelled"_s : u"Pagamento annullato"_s)
                        + u"</h1><p class=\"muted\">"_s
                        + html(english ? u"Nothing has been charged. You can close this page."_s
                                       : u"Nessun importo è stato addebitato. Puoi chiudere "
                                         "questa pagina."_s)
                        + u"</p>"_s);
}

// Does not test the state itself: callers must make sure the purchase is not paid yet, as pay and
// setPurchase do. A second call would credit the units again and add a second invoice. If the
// account is not found, nothing changes, not even the state.
void WalletApi::completePayment(Purchase &purchase)
{
    Account *account = m_state.accounts().find(purchase.accountId);
    if (!account)
        return;
    purchase.state = u"paid"_s;
    purchase.paidAt = m_state.now();
    const QString reason =
        (purchase.walletKind == u"eur" ? u"Ricarica "_s : u"Acquisto crediti "_s) + purchase.id;
    // Units and bonus are posted as one movement: 20 units with a bonus of 4 add 24. It must come
    // before the settling of blocked deliveries below, which is meant to draw on this credit.
    m_state.postMovement(*account, u"purchase"_s, purchase.units + purchase.bonusUnits, reason);
    m_state.events().append(account->id, {{u"purchase-paid"_s, QString(), m_state.now(),
                                           QJsonObject{{u"purchaseId"_s, purchase.id}}}});
    // A used offer is refused by the checkout, so it cannot be the basis of another purchase.
    if (!purchase.shortfallId.isEmpty()) {
        if (ShortfallOffer *offer = m_state.shortfalls().find(purchase.shortfallId))
            offer->used = true;
    }
    // The credit may cover deliveries that wait for payment, the offer's job first among them.
    JobWork(m_state).settleBlockedDeliveries(account->id);

    Invoice invoice;
    invoice.accountId = account->id;
    invoice.purchaseId = purchase.id;
    invoice.state = u"pending"_s;
    // The invoice keeps the billing data as it is at payment; later changes to the account do not
    // reach it.
    invoice.billing = account->billing;
    invoice.at = m_state.now();
    invoice.grossCents = purchase.finalCents;
    // The price includes VAT, so the net is price * 100 / 122; adding 61, half the divisor, rounds
    // to the nearest cent. For 1000 cents this is (100000 + 61) / 122 = 820, and VAT is the
    // remaining 180. Taking VAT as the remainder keeps net plus VAT equal to the gross amount,
    // which rounding both separately would not ensure.
    const qint64 net = (purchase.finalCents * 100 + (100 + WalletStore::kVatPercent) / 2)
                       / (100 + WalletStore::kVatPercent);
    invoice.vatCents = purchase.finalCents - net;
    invoice.description =
        (purchase.walletKind == u"eur" ? u"Ricarica portafoglio: "_s : u"Acquisto crediti: "_s)
        + unitsText(purchase.units, purchase.walletKind, false);
    // The code is named only when it lowered the price; a promotion that gives just bonus units
    // leaves the description unchanged.
    if (purchase.discountCents > 0)
        invoice.description += u" (codice "_s + purchase.promoCode + u")"_s;
    // Only the id is kept, because the timer looks the invoice up again when it fires.
    const QString id = m_state.wallet().addInvoice(std::move(invoice)).id;
    m_state.announce(u"invoice-pending"_s, {account->id});
    // The mode is read at this moment. An invoice created under "hold" is not scheduled later when
    // the mode changes to "auto"; it waits for the control API.
    if (m_state.wallet().settings().invoiceMode == u"auto")
        scheduleIssue(id);
}

void WalletApi::scheduleIssue(const QString &invoiceId)
{
    // Issued a moment later, as a real invoicing service would: the client sees it pending first.
    QTimer::singleShot(kInvoiceDelayMs, [this, invoiceId] {
        // During the delay the control API may have issued or failed this invoice. Without the
        // state test it would be issued again, with a second number and a second file.
        Invoice *invoice = m_state.wallet().invoice(invoiceId);
        if (invoice && invoice->state == u"pending")
            issue(*invoice);
    });
}

// Callers must have checked that the invoice is `pending`, since each call draws a new number from
// the year's sequence. The number comes first because both the PDF and the file name contain it.
void WalletApi::issue(Invoice &invoice)
{
    invoice.number = m_state.wallet().nextInvoiceNumber(invoice.at);
    InvoiceDocument document;
    document.number = invoice.number;
    document.date = invoice.at.toString(u"dd/MM/yyyy"_s);
    document.billing = invoice.billing;
    document.grossCents = invoice.grossCents;
    document.vatCents = invoice.vatCents;
    // Derived from the stored amounts rather than from the percentage, so the document shows the
    // same split that was fixed at payment.
    document.netCents = invoice.grossCents - invoice.vatCents;
    document.vatPercent = WalletStore::kVatPercent;
    document.lines = {{invoice.description, document.netCents}};
    QString name = u"Orvanta-"_s + invoice.number + u".pdf"_s;
    // Invoice numbers contain a slash, which would read as a folder in a file name: 2026/0042
    // becomes 2026-0042.
    name.replace(u'/', u'-');
    invoice.fileId =
        m_state.files()
            .add(invoice.accountId, name, u"invoice"_s, invoicePdf(document), m_state.now())
            .id;
    // Set and announced after the file is stored, so a client that reacts to the event finds the
    // PDF already there.
    invoice.state = u"issued"_s;
    m_state.announce(u"invoice-issued"_s, {invoice.accountId});
}

// Changes just the fields present in the body. Testing contains() first tells an explicit false
// from a field that was left out.
Reply WalletApi::configure(const Call &call)
{
    const std::optional<QJsonObject> body = call.request.jsonObject();
    if (!body)
        return Reply::error(400, u"invalid_field"_s);
    WalletSettings &settings = m_state.wallet().settings();
    if (body->contains(u"providers"_s)) {
        // The list replaces the previous one and is not merged with it. An empty array leaves no
        // provider configured, so new checkouts that reach that check are refused.
        QStringList providers;
        for (const QJsonValue &value : body->value(u"providers"_s).toArray())
            providers << value.toString();
        settings.providers = providers;
    }
    // Affects later checkouts and resumes; purchases that already have a page keep it.
    if (body->contains(u"pages"_s))
        settings.pages = body->value(u"pages"_s).toBool();
    if (body->contains(u"upgradeRequired"_s))
        settings.upgradeRequired = body->value(u"upgradeRequired"_s).toBool();
    if (body->contains(u"minimumPurchaseUnits"_s)) {
        const QJsonObject minimums = body->value(u"minimumPurchaseUnits"_s).toObject();
        // Minimums are in wallet units, so 20 means 20 cents for "eur" but 10 credits for
        // "credits".
        for (auto it = minimums.begin(); it != minimums.end(); ++it)
            m_state.priceList().setMinimumPurchaseUnits(it.key(), it.value().toInteger());
    }
    if (body->contains(u"invoiceMode"_s)) {
        const QString mode = body->value(u"invoiceMode"_s).toString();
        if (mode != u"auto" && mode != u"hold")
            return Reply::error(400, u"invalid_field"_s, u"invoiceMode: auto or hold"_s);
        settings.invoiceMode = mode;
    }
    return Reply::noContent();
}

Reply WalletApi::setPurchase(const Call &call)
{
    Purchase *purchase = m_state.wallet().purchase(call.params.value(0));
    if (!purchase)
        return Reply::error(404, u"not_found"_s);
    const QJsonObject body = call.request.jsonObject().value_or(QJsonObject());
    // Without a state in the body the current one is kept, so a request can switch the page alone.
    const QString state = body.value(u"state"_s).toString(purchase->state);
    if (!kPurchaseStates.contains(state))
        return Reply::error(400, u"invalid_field"_s, u"unknown state"_s);
    // Entering `paid` goes through completePayment, so balance and invoice follow. Setting `paid`
    // on a paid purchase does not credit again. The other states are just written: `refunded` set
    // here moves no units, unlike a refund posted through movement.
    if (state == u"paid" && purchase->state != u"paid") {
        completePayment(*purchase);
    } else {
        purchase->state = state;
    }
    if (body.contains(u"page"_s))
        purchase->hasPage = body.value(u"page"_s).toBool();
    return Reply::json(purchase->toJson(pageBase(call.request)));
}

Reply WalletApi::issueInvoice(const Call &call)
{
    Invoice *invoice = m_state.wallet().invoice(call.params.value(0));
    if (!invoice)
        return Reply::error(404, u"not_found"_s);
    // The same test as in the timer, so whichever comes first issues the invoice and the other
    // leaves it alone.
    if (invoice->state != u"pending")
        return Reply::error(409, u"transition"_s);
    issue(*invoice);
    return Reply::json(invoice->toJson());
}

Reply WalletApi::failInvoice(const Call &call)
{
    Invoice *invoice = m_state.wallet().invoice(call.params.value(0));
    if (!invoice)
        return Reply::error(404, u"not_found"_s);
    if (invoice->state != u"pending")
        return Reply::error(409, u"transition"_s);
    // A failed invoice has drawn no number, so it leaves no gap in the sequence. A timer still
    // running for it finds it no longer `pending` and does nothing.
    invoice->state = u"failed"_s;
    m_state.announce(u"invoice-failed"_s, {invoice->accountId});
    return Reply::json(invoice->toJson());
}

Reply WalletApi::movement(const Call &call)
{
    const QJsonObject body = call.request.jsonObject().value_or(QJsonObject());
    Account *account = m_state.accounts().findByEmail(body.value(u"email"_s).toString());
    if (!account)
        return Reply::error(404, u"not_found"_s);
    const QString kind = body.value(u"kind"_s).toString();
    // Each kind with the event that tells the client its balance moved.
    static const QHash<QString, QString> events = {{u"adjustment"_s, u"balance-adjusted"_s},
                                                   {u"refund"_s, u"refund"_s},
                                                   {u"manual-topup"_s, u"manual-topup"_s}};
    const std::optional<qint64> units = wholeNumber(body.value(u"units"_s));
    // The sign is left to the caller: a refund takes units away and so is sent as a negative
    // number.
    if (!events.contains(kind) || !units)
        return Reply::error(400, u"invalid_field"_s, u"kind and whole units are required"_s);
    static const QHash<QString, QString> reasons = {{u"adjustment"_s, u"Rettifica del saldo"_s},
                                                    {u"refund"_s, u"Rimborso"_s},
                                                    {u"manual-topup"_s, u"Ricarica manuale"_s}};
    // The default text for the kind applies when the body gives no reason or one that is not text.
    const QString reason = body.value(u"reason"_s).toString(reasons.value(kind));
    if (kind == u"refund") {
        // Naming the purchase is optional: an id that is missing, unknown or of another account
        // leaves the purchases alone, and the movement is still posted.
        if (Purchase *purchase = m_state.wallet().purchase(body.value(u"purchaseId"_s).toString());
            purchase && purchase->accountId == account->id) {
            const qint64 credited = purchase->units + purchase->bonusUnits;
            // Compared with everything credited, bonus included: for 20 units plus a bonus of 4, a
            // refund of -24 gives `refunded` and one of -10 gives `partial-refund`.
            purchase->state = -*units >= credited ? u"refunded"_s : u"partial-refund"_s;
        }
    }
    const LedgerEntry &entry = m_state.postMovement(*account, kind, *units, reason);
    // Turned into JSON before the deliveries are settled, so the answer shows this movement
    // whatever the settling does to the ledger afterwards.
    const QJsonObject record = entry.toJson();
    m_state.announce(events.value(kind), {account->id});
    // Only added units can cover a waiting delivery, so debits skip this step.
    if (*units > 0)
        JobWork(m_state).settleBlockedDeliveries(account->id);
    return Reply::json(record, 201);
}

Reply WalletApi::makeOffer(const Call &call)
{
    const QJsonObject body = call.request.jsonObject().value_or(QJsonObject());
    Job *job = m_state.jobs().find(body.value(u"jobId"_s).toString());
    if (!job)
        return Reply::error(404, u"not_found"_s);
    const Account *owner = m_state.accounts().find(job->ownerId);
    ShortfallOffer offer;
    offer.id = u"sf-"_s + randomToken(8);
    offer.accountId = job->ownerId;
    offer.jobId = job->id;
    // Without units in the body the offer takes the job's present shortfall. A different amount
    // can be set, but the checkout compares it with the shortfall again and answers
    // `shortfall_changed` if they differ.
    offer.units = wholeNumber(body.value(u"units"_s)).value_or(m_state.shortfallUnits(*job));
    offer.walletKind = owner ? owner->walletKind : job->walletKind;
    // Zero or negative seconds make an offer that is expired from the start, which the checkout
    // answers with `shortfall_expired`.
    offer.expiresAt = m_state.now().addSecs(
        wholeNumber(body.value(u"expiresInSeconds"_s)).value_or(ShortfallStore::kLifetimeSeconds));
    return Reply::json(m_state.shortfalls().add(std::move(offer)).toJson(), 201);
}

} // namespace orvdev
