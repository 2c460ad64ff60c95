// The local server's wallet: checkout with its refusals and promotions, one purchase per
// idempotency key, the local payment page, receipts, invoices with their PDF, shortfall offers
// and the control API's movements, against a server of its own.
#include "tests/devserver/jobsubmit.h"
#include "tests/devserver/serverclient.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QUrl>
#include <QtCore/QUuid>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using namespace seeded;

namespace {

// Upper limit for waiting on an invoice. The waits end as soon as their condition holds, so a
// generous value costs time only when a test fails.
constexpr int kWaitMs = 10000;

} // namespace

// Each test buys through checkout(), then usually acts as the browser by posting to the payment
// page with form(), and finally reads purchases, ledger, invoices and events back through the
// account's API. Two seeded accounts are used: one counts in half-credits and starts at 250, the
// other counts in euro cents and starts at -4550. Amounts are whole numbers of those units
// throughout. Expected balances build on these starting values, so the tests depend on the reset
// in init().
class WalletServerTest : public QObject {
    Q_OBJECT

private:
    // Shared by all tests; declared before the client so that it is destroyed after it.
    ServerProcess m_server;
    std::unique_ptr<ServerClient> m_client;
    // Access tokens of the two accounts, replaced by init() before every test and data row.
    QString m_credits;
    QString m_euro;

    // Any name other than "euro" means the credits account, the same rule body() follows, so the
    // token and the body of a checkout go together.
    [[nodiscard]] QString tokenFor(const QString &account) const
    {
        return account == u"euro" ? m_euro : m_credits;
    }

    // A checkout body for `account` ("credits" or "euro") with `overrides` laid over it.
    static QJsonObject body(const QString &account, const QJsonObject &overrides = {})
    {
        // The defaults make a purchase that is accepted: 20 half-credits (ten credits) or 2000
        // cents. The key is new on every call, so two checkouts in one test are two purchases
        // unless the test sets the key itself.
        QJsonObject b{{u"units"_s, account == u"euro" ? 2000 : 20},
                      {u"provider"_s, u"mock"_s},
                      {u"promoCode"_s, QJsonValue::Null},
                      {u"shortfallId"_s, QJsonValue::Null},
                      {u"idempotencyKey"_s, QUuid::createUuid().toString()},
                      {u"walletKind"_s, account == u"euro" ? u"eur"_s : u"credits"_s}};
        // Inserting replaces a default of the same name, so an override wins even when it makes
        // the body invalid, which is what the refusal rows need.
        for (auto it = overrides.begin(); it != overrides.end(); ++it)
            b.insert(it.key(), it.value());
        return b;
    }
    // Returns the raw answer, refused or not; the caller checks the status.
    HttpResult checkout(const QString &account, const QJsonObject &overrides = {})
    {
        return m_client->post(u"/api/checkout"_s, body(account, overrides), tokenFor(account));
    }
    // Changes the server's wallet settings through the control API. They affect the checkouts that
    // follow, so call it before the purchase it is meant for.
    HttpResult configure(const QJsonObject &settings)
    {
        return m_client->send({.method = "PUT", .path = u"/_dev/wallet"_s, .body = json(settings)});
    }
    // The page's path on this server (the summary's address without scheme and host).
    static QString pagePath(const QJsonObject &summary)
    {
        // A summary without an address gives an empty path, so callers use this after a checkout
        // that has made a page.
        return QUrl(summary.value("url"_L1).toString()).path();
    }
    // Presses a button of the payment page the way a browser does: an empty form post without an
    // access token, since the page is reached by its address alone.
    HttpResult form(const QString &path)
    {
        return m_client->send({.method = "POST",
                               .path = path,
                               .body = "",
                               .wallets = {},
                               .contentType = "application/x-www-form-urlencoded"});
    }
    QJsonObject me(const QString &token) { return m_client->get(u"/api/me"_s, token).object(); }
    // Reads one of the account's lists. The tests take the first entry as the latest one; an empty
    // list gives an undefined first value, which turns into an empty object and not a crash.
    QJsonArray list(const QString &what, const QString &token)
    {
        return m_client->get(u"/api/"_s + what, token).array();
    }
    // Asks for the events after number 0, that is from the beginning. Unlike the ledger they come
    // oldest first, so the latest is the last.
    QJsonArray events(const QString &token)
    {
        return m_client->get(u"/api/events?after=0"_s, token).object().value("events"_L1).toArray();
    }
    // A credit job of 280 units delivered against a balance of 250: blocked, 30 missing.
    QString blockedJob()
    {
        const QString id =
            jobsubmit::submit(*m_client, m_credits, {103, 102, 104}).value("id"_L1).toString();
        // The steps have to come in this order, and the delivery is where the missing balance
        // blocks the job.
        for (const QString &step : {u"start"_s, u"verify"_s, u"deliver"_s})
            jobsubmit::step(*m_client, id, step);
        return id;
    }
    // Makes an offer for the job through the control API. With no extras the server works out the
    // amount itself; extras such as units or expiresInSeconds force an offer that is wrong or too
    // old.
    QJsonObject offer(const QString &jobId, const QJsonObject &extra = {})
    {
        QJsonObject request = extra;
        // Inserted last, so the job given as the argument wins over one in the extras.
        request.insert(u"jobId"_s, jobId);
        return m_client->post(u"/_dev/shortfalls"_s, request).object();
    }

private Q_SLOTS:
    // Runs once. If the server does not start, none of the tests run and its error text is
    // printed.
    void initTestCase()
    {
        QVERIFY2(m_server.start({u"--seed"_s, u"test"_s}), qPrintable(m_server.error()));
        m_client = std::make_unique<ServerClient>(m_server);
    }

    // The reset comes first, then the sign-ins, so both tokens belong to the fresh state. It also
    // undoes the settings made by configure(), which the refusal rows rely on.
    void init()
    {
        QCOMPARE(m_client->post(u"/_dev/reset"_s, {}).status, 204);
        m_credits = accessOf(m_client->signIn(kCredits, kCreditsPassword));
        m_euro = accessOf(m_client->signIn(kEuro, kEuroPassword));
        // Stops here with a clear failure, instead of letting each later request fail for want of
        // a token.
        QVERIFY(!m_credits.isEmpty() && !m_euro.isEmpty());
    }

    // One row per reason to refuse a checkout. Each row starts from the valid default body and
    // changes just what triggers its refusal; a few need server settings as well.
    void refusals_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QJsonObject>("overrides");
        QTest::addColumn<QJsonObject>("settings");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        const QJsonObject none;
        // The body names the wallet kind the client believes in; when the account's differs, the
        // amount would be read in the wrong unit, so the checkout is refused.
        QTest::newRow("wallet kind changed")
            << u"credits"_s << QJsonObject{{u"walletKind"_s, u"eur"_s}} << none << 409
            << u"wallet_changed"_s;
        // The setting lasts until the next reset. Were it to stay on, the later euro rows would
        // answer 426 instead of their own codes.
        QTest::newRow("euro wallet needs a newer client")
            << u"euro"_s << none << QJsonObject{{u"upgradeRequired"_s, true}} << 426
            << u"upgrade_required"_s;
        QTest::newRow("a fraction of a cent") << u"euro"_s << QJsonObject{{u"units"_s, 1234.5}}
                                              << none << 400 << u"wallet_precision"_s;
        QTest::newRow("a fraction of a half-credit")
            << u"credits"_s << QJsonObject{{u"units"_s, 25.5}} << none << 400 << u"half_credits"_s;
        // 18 half-credits are nine credits; the default of 20 is accepted.
        QTest::newRow("below the minimum")
            << u"credits"_s << QJsonObject{{u"units"_s, 18}} << none << 400 << u"minimum"_s;
        // 21 is above the 20 that is accepted, but it is an odd number of half-credits, which a
        // purchase without an offer may not have.
        QTest::newRow("half credits without an offer")
            << u"credits"_s << QJsonObject{{u"units"_s, 21}} << none << 400 << u"minimum"_s;
        QTest::newRow("zero") << u"euro"_s << QJsonObject{{u"units"_s, 0}} << none << 400
                              << u"minimum"_s;
        // The wallet's own minimum is lowered to 10 cents and stripe is switched on, so that 40
        // cents gets past both of those checks and meets the card's limit.
        QTest::newRow("card below 50 cents")
            << u"euro"_s << QJsonObject{{u"units"_s, 40}, {u"provider"_s, u"stripe"_s}}
            << QJsonObject{{u"minimumPurchaseUnits"_s, QJsonObject{{u"eur"_s, 10}}},
                           {u"providers"_s, QJsonArray{u"stripe"_s, u"mock"_s}}}
            << 400 << u"stripe_minimum"_s;
        QTest::newRow("unknown promotion")
            << u"credits"_s << QJsonObject{{u"promoCode"_s, u"NOPE"_s}} << none << 400
            << u"promotion"_s;
        QTest::newRow("promotion of the other wallet kind")
            << u"euro"_s << QJsonObject{{u"promoCode"_s, u"CREDITS15"_s}} << none << 400
            << u"promotion"_s;
        // Unknown, ended and wrong-wallet promotions share one code, so the client cannot tell
        // them apart by it.
        QTest::newRow("ended promotion")
            << u"credits"_s << QJsonObject{{u"promoCode"_s, u"EXPIRED"_s}} << none << 400
            << u"promotion"_s;
        // The code is valid, but the default 2000 cents are too few for it; prices() uses it
        // successfully with 20000.
        QTest::newRow("promotion's own minimum")
            << u"euro"_s << QJsonObject{{u"promoCode"_s, u"BIGTOPUP"_s}} << none << 409
            << u"promotion_limit"_s;
        // A provider the server knows but has not been set up with is a conflict (409); a name it
        // does not know, as in the next row, is an invalid field (400).
        QTest::newRow("provider not configured")
            << u"credits"_s << QJsonObject{{u"provider"_s, u"paypal"_s}} << none << 409
            << u"provider_unconfigured"_s;
        QTest::newRow("unknown provider") << u"credits"_s << QJsonObject{{u"provider"_s, u"cash"_s}}
                                          << none << 400 << u"invalid_field"_s;
        QTest::newRow("unknown offer")
            << u"credits"_s << QJsonObject{{u"shortfallId"_s, u"sf-none"_s}} << none << 409
            << u"shortfall_changed"_s;
        // Without a key a repeated request could not be recognised, so an empty one is refused
        // outright.
        QTest::newRow("no key") << u"credits"_s << QJsonObject{{u"idempotencyKey"_s, u""_s}} << none
                                << 400 << u"invalid_field"_s;
    }
    void refusals()
    {
        QFETCH(QString, account);
        QFETCH(QJsonObject, overrides);
        QFETCH(QJsonObject, settings);
        QFETCH(int, status);
        QFETCH(QString, code);
        // Rows without settings leave the server as the reset made it.
        if (!settings.isEmpty())
            QCOMPARE(configure(settings).status, 204);
        const HttpResult result = checkout(account, overrides);
        QCOMPARE(result.status, status);
        QCOMPARE(result.code(), code);
        QVERIFY(!result.object().value("message"_L1).toString().isEmpty());
        // A refusal must leave nothing behind, not even a purchase in a failed state.
        QVERIFY(list(u"purchases"_s, tokenFor(account)).isEmpty());
    }

    // The first checkout is never paid, yet it uses the promotion up: the limit counts from
    // checkout. The two spellings also show that codes are matched without regard to case.
    void promotionUsedUp()
    {
        QCOMPARE(checkout(u"credits"_s, {{u"promoCode"_s, u"once5"_s}}).status, 201);
        const HttpResult second = checkout(u"credits"_s, {{u"promoCode"_s, u"ONCE5"_s}});
        QCOMPARE(second.code(), u"promotion_limit"_s);
    }

    // The discount lowers what is paid; the bonus raises what is credited. The units column stays
    // the amount asked for, and the bonus is listed apart from it.
    void prices_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QJsonObject>("overrides");
        QTest::addColumn<QList<qint64>>("expected"); // normal, discount, final, units, bonus
        // 20 half-credits at 75 cents each make 1500 cents.
        QTest::newRow("ten credits at 1.50")
            << u"credits"_s << QJsonObject() << QList<qint64>{1500, 0, 1500, 20, 0};
        // 1500 less a tenth: 150 off leaves 1350, and the units stay 20.
        QTest::newRow("ten percent off")
            << u"credits"_s << QJsonObject{{u"promoCode"_s, u"welcome10"_s}}
            << QList<qint64>{1500, 150, 1350, 20, 0};
        // 50 half-credits cost 3750, and a fifth of 50 adds 10 half-credits, which is five whole
        // credits.
        QTest::newRow("a fifth more, whole credits")
            << u"credits"_s << QJsonObject{{u"units"_s, 50}, {u"promoCode"_s, u"BONUS20"_s}}
            << QList<qint64>{3750, 0, 3750, 50, 10};
        QTest::newRow("euros are cents") << u"euro"_s << QJsonObject{{u"units"_s, 1234}}
                                         << QList<qint64>{1234, 0, 1234, 1234, 0};
        // This promotion does both: 2000 cents off the 20000, leaving 18000 to pay, and 1000 cents
        // credited on top.
        QTest::newRow("large top-up")
            << u"euro"_s << QJsonObject{{u"units"_s, 20000}, {u"promoCode"_s, u"BIGTOPUP"_s}}
            << QList<qint64>{20000, 2000, 18000, 20000, 1000};
    }
    void prices()
    {
        QFETCH(QString, account);
        QFETCH(QJsonObject, overrides);
        QFETCH(QList<qint64>, expected);
        const HttpResult result = checkout(account, overrides);
        QCOMPARE(result.status, 201);
        const QJsonObject s = result.object();
        // Same order as the expected column, so one comparison shows all five figures at once when
        // a row fails.
        const QList<qint64> got{
            s.value("normalCents"_L1).toInteger(), s.value("discountCents"_L1).toInteger(),
            s.value("finalCents"_L1).toInteger(), s.value("units"_L1).toInteger(),
            s.value("bonusUnits"_L1).toInteger()};
        QCOMPARE(got, expected);
        QVERIFY(s.value("url"_L1).toString().startsWith(u"http://127.0.0.1:"_s));
    }

    void oneKeyOnePurchase()
    {
        // Replaces the random key of body(), so that the requests below are seen as one.
        const QString key = u"same-key"_s;
        const HttpResult first = checkout(u"credits"_s, {{u"idempotencyKey"_s, key}});
        QCOMPARE(first.status, 201);
        // A repeated request, even one that now says something else, answers with the purchase
        // the key already made.
        const HttpResult again =
            checkout(u"credits"_s, {{u"idempotencyKey"_s, key}, {u"units"_s, 100}});
        // 200 instead of 201 tells that nothing was created. The answer is the first summary
        // unchanged, still for 20 units and not for the 100 now asked.
        QCOMPARE(again.status, 200);
        QCOMPARE(again.object(), first.object());
        QCOMPARE(list(u"purchases"_s, m_credits).size(), 1);
        // Keys belong to their account.
        QCOMPARE(checkout(u"euro"_s, {{u"idempotencyKey"_s, key}}).status, 201);
    }

    // Follows one purchase from checkout to invoice: page, payment, ledger, balance, receipt, PDF.
    // Each part uses what the part before produced, so the order matters.
    void payOnThePage()
    {
        const QJsonObject summary =
            checkout(u"credits"_s, {{u"units"_s, 50}, {u"promoCode"_s, u"BONUS20"_s}}).object();
        const QString page = pagePath(summary);
        // No access token is given: whoever has the page's address can open it.
        const HttpResult shown = m_client->send({.path = page, .wallets = {}});
        QCOMPARE(shown.status, 200);
        QVERIFY(shown.headers.value("content-type").startsWith("text/html"));
        // Without a language the page is in Italian, with a decimal comma.
        QVERIFY(shown.body.contains("37,50 EUR"));
        QVERIFY(shown.body.contains("action=\"" + page.toUtf8() + "/pay\""));
        // In English the amount is written the English way.
        QVERIFY(m_client->send({.path = page + u"?lang=en"_s, .wallets = {}})
                    .body.contains("37.50 EUR"));
        // The page has to work with plain forms, without any script.
        QVERIFY(!shown.body.contains("<script"));

        // The form's answer sends the browser on to the page that says how it went.
        const HttpResult paid = form(page + u"/pay"_s);
        QCOMPARE(paid.status, 200);
        QVERIFY(paid.body.contains("Pagamento completato"));

        const QJsonObject purchase = list(u"purchases"_s, m_credits).first().toObject();
        QCOMPARE(purchase.value("state"_L1).toString(), u"paid"_s);
        // A paid purchase no longer offers its payment page.
        QVERIFY(!purchase.contains("url"_L1));
        const QJsonObject movement = list(u"ledger"_s, m_credits).first().toObject();
        QCOMPARE(movement.value("kind"_L1).toString(), u"purchase"_s);
        QCOMPARE(movement.value("units"_L1).toInteger(), 60); // the bonus included
        // The starting 250, plus 50 bought, plus 10 bonus.
        QCOMPARE(movement.value("balanceAfter"_L1).toInteger(), 310);
        QCOMPARE(me(m_credits).value("balanceUnits"_L1).toInteger(), 310);
        QVERIFY(kindsOf(events(m_credits)).contains(u"purchase-paid"_s));

        // A second press of Pay credits nothing more.
        QCOMPARE(form(page + u"/pay"_s).status, 200);
        // Still 310: had the second payment counted, it would be 370.
        QCOMPARE(me(m_credits).value("balanceUnits"_L1).toInteger(), 310);

        // The receipt, with its digest.
        const HttpResult receipt = m_client->get(
            u"/api/purchases/%1/receipt"_s.arg(purchase.value("id"_L1).toString()), m_credits);
        QCOMPARE(receipt.status, 200);
        // The header carries the SHA-256 of the body, so the digest is computed again here from
        // the bytes received.
        QCOMPARE(QString::fromLatin1(receipt.headers.value("x-checksum-sha256")),
                 sha256Of(receipt.body));
        QVERIFY(receipt.body.contains(purchase.value("id"_L1).toString().toUtf8()));

        // The invoice: pending at once, issued a moment later with its PDF.
        QJsonObject invoice;
        // Polls until the invoice is issued. The variable lives outside the lambda because the
        // checks below read the last state fetched; an empty list simply counts as not issued yet.
        QVERIFY(QTest::qWaitFor(
            [&] {
                invoice = list(u"invoices"_s, m_credits).first().toObject();
                return invoice.value("state"_L1) == u"issued"_s;
            },
            kWaitMs));
        const QString number = invoice.value("number"_L1).toString();
        // Four digits, a slash, four digits; the anchors refuse anything before or after.
        QVERIFY(QRegularExpression(u"^\\d{4}/\\d{4}$"_s).match(number).hasMatch());
        QCOMPARE(invoice.value("grossCents"_L1).toInteger(), 3750);
        // The tax is contained in the 3750 paid, not added to it: 3750 × 22 / 122 is 676.2, which
        // rounds to 676.
        QCOMPARE(invoice.value("vatCents"_L1).toInteger(), 676);
        QCOMPARE(invoice.value("billing"_L1).toObject().value("name"_L1).toString(),
                 u"Autofficina Demo S.r.l."_s);
        const HttpResult pdf =
            m_client->get(u"/api/files/"_s + invoice.value("fileId"_L1).toString(), m_credits);
        QCOMPARE(pdf.status, 200);
        QVERIFY(pdf.body.startsWith("%PDF-1.4"));
        // A line end after the closing marker is allowed, hence the trim.
        QVERIFY(pdf.body.trimmed().endsWith("%%EOF"));
        QCOMPARE(QString::fromLatin1(pdf.headers.value("x-checksum-sha256")), sha256Of(pdf.body));
        // Searches the raw bytes of the PDF, which works as long as the text is written
        // uncompressed and as one string.
        QVERIFY(pdf.body.contains("(Fattura n. " + number.toUtf8() + ")"));
        QVERIFY(pdf.body.contains("(37,50 EUR)"));
        // Both stages must have been announced as events, even though the pending one was soon
        // replaced.
        const QStringList kinds = kindsOf(events(m_credits));
        QVERIFY(kinds.contains(u"invoice-pending"_s) && kinds.contains(u"invoice-issued"_s));
    }

    // Cancelling is final: the purchase ends as failed, and a later payment must not touch the
    // balance.
    void cancelOnThePage()
    {
        const QString page = pagePath(checkout(u"euro"_s).object());
        const HttpResult cancelled = form(page + u"/cancel"_s);
        QCOMPARE(cancelled.status, 200);
        QVERIFY(cancelled.body.contains("Pagamento annullato"));
        QCOMPARE(list(u"purchases"_s, m_euro).first().toObject().value("state"_L1).toString(),
                 u"failed"_s);
        // Pay after Cancel does nothing, and the page no longer offers it.
        form(page + u"/pay"_s);
        // The euro account's starting balance, unchanged; a payment that went through would have
        // made it -2550.
        QCOMPARE(me(m_euro).value("balanceUnits"_L1).toInteger(), -4550);
        QVERIFY(!m_client->send({.path = page, .wallets = {}}).body.contains("id=\"pay\""));
        // Relies on numbering starting again after a reset, which makes this test's purchase
        // P-00001. An unpaid purchase has no receipt.
        QCOMPARE(m_client->get(u"/api/purchases/P-00001/receipt"_s, m_euro).code(),
                 u"transition"_s);
        QCOMPARE(m_client->send({.path = u"/pay/not-a-token"_s, .wallets = {}}).status, 404);
    }

    // In hold mode an invoice stays pending until the control API issues or fails it, so its
    // pending state can be checked without a race.
    void invoiceHeldThenFailed()
    {
        // Must come before the payment, which is what creates the invoice.
        QCOMPARE(configure({{u"invoiceMode"_s, u"hold"_s}}).status, 204);
        form(pagePath(checkout(u"euro"_s).object()) + u"/pay"_s);
        const QJsonObject pending = list(u"invoices"_s, m_euro).first().toObject();
        QCOMPARE(pending.value("state"_L1).toString(), u"pending"_s);
        // Number and file come with the issue, so a pending invoice has neither.
        QCOMPARE(pending.value("number"_L1).toString(), QString());
        QVERIFY(!pending.contains("fileId"_L1));
        const QString id = pending.value("id"_L1).toString();
        QCOMPARE(m_client->post(u"/_dev/invoices/%1/fail"_s.arg(id), {}).status, 200);
        QCOMPARE(list(u"invoices"_s, m_euro).first().toObject().value("state"_L1).toString(),
                 u"failed"_s);
        // A failed invoice cannot be issued afterwards: the state is final.
        QCOMPARE(m_client->post(u"/_dev/invoices/%1/issue"_s.arg(id), {}).code(), u"transition"_s);
        QVERIFY(kindsOf(events(m_euro)).contains(u"invoice-failed"_s));
    }

    // With pages switched off, a checkout still records its purchase but cannot give it a payment
    // page. The purchase waits in "creating" until a resume succeeds.
    void retryCheckoutCreation()
    {
        QCOMPARE(configure({{u"pages"_s, false}}).status, 204);
        const QJsonObject summary = checkout(u"credits"_s).object();
        QVERIFY(!summary.contains("url"_L1));
        QJsonObject purchase = list(u"purchases"_s, m_credits).first().toObject();
        QCOMPARE(purchase.value("state"_L1).toString(), u"creating"_s);
        const QString resume =
            u"/api/purchases/%1/resume"_s.arg(purchase.value("id"_L1).toString());
        // While the pages are off a resume fails with 503 and can be tried again; the later
        // attempt on the same purchase works.
        QCOMPARE(m_client->post(resume, {}, m_credits).status, 503);
        QCOMPARE(configure({{u"pages"_s, true}}).status, 204);
        const HttpResult resumed = m_client->post(resume, {}, m_credits);
        QCOMPARE(resumed.status, 200);
        QVERIFY(resumed.object().value("url"_L1).toString().contains(u"/pay/"_s));
        purchase = list(u"purchases"_s, m_credits).first().toObject();
        QCOMPARE(purchase.value("state"_L1).toString(), u"pending"_s);
        // The list must offer the same page as the resume answered, so the customer can get back
        // to it from either.
        QCOMPARE(purchase.value("url"_L1), resumed.object().value("url"_L1));
        // Now that the purchase has its page there is nothing left to resume.
        QCOMPARE(m_client->post(resume, {}, m_credits).code(), u"transition"_s);
    }

    // Another account's purchase, receipt or file answers 404 and not a refusal, so the ids give
    // nothing away.
    void otherAccountsSeeNothing()
    {
        form(pagePath(checkout(u"credits"_s).object()) + u"/pay"_s);
        const QString id =
            list(u"purchases"_s, m_credits).first().toObject().value("id"_L1).toString();
        QJsonObject invoice;
        // The file id appears when the invoice is issued, and without it the request for the file
        // below would prove nothing.
        QVERIFY(QTest::qWaitFor(
            [&] {
                invoice = list(u"invoices"_s, m_credits).first().toObject();
                return invoice.contains("fileId"_L1);
            },
            kWaitMs));
        QCOMPARE(m_client->get(u"/api/purchases/%1/receipt"_s.arg(id), m_euro).status, 404);
        QCOMPARE(m_client->post(u"/api/purchases/%1/resume"_s.arg(id), {}, m_euro).status, 404);
        QCOMPARE(
            m_client->get(u"/api/files/"_s + invoice.value("fileId"_L1).toString(), m_euro).status,
            404);
        // The euro account has bought nothing in this test, so any entry here would be a leak from
        // the other one.
        QVERIFY(list(u"purchases"_s, m_euro).isEmpty());
        QVERIFY(list(u"invoices"_s, m_euro).isEmpty());
        QVERIFY(list(u"ledger"_s, m_euro).isEmpty());
    }

    // An offer lets a customer buy exactly what a blocked job is missing. It has to match the
    // job's gap, be in time, come without a promotion and be unused.
    void shortfallOffers()
    {
        const QString job = blockedJob();
        const QJsonObject fresh = offer(job);
        // The job costs 280 and the balance is 250.
        QCOMPARE(fresh.value("units"_L1).toInteger(), 30);
        const QString id = fresh.value("id"_L1).toString();

        // Refused: another amount, an expired offer.
        QCOMPARE(checkout(u"credits"_s, {{u"shortfallId"_s, id}, {u"units"_s, 32}}).code(),
                 u"shortfall_changed"_s);
        // A negative lifetime makes an offer that is already over, without waiting or moving the
        // clock.
        const QString expired = offer(job, {{u"expiresInSeconds"_s, -1}}).value("id"_L1).toString();
        QCOMPARE(checkout(u"credits"_s, {{u"shortfallId"_s, expired}, {u"units"_s, 30}}).code(),
                 u"shortfall_expired"_s);
        // An offer does not take promotion codes.
        QCOMPARE(
            checkout(u"credits"_s,
                     {{u"shortfallId"_s, id}, {u"units"_s, 30}, {u"promoCode"_s, u"WELCOME10"_s}})
                .code(),
            u"promotion"_s);
        // An offer whose amount no longer matches what the job misses.
        const QString stale = offer(job, {{u"units"_s, 40}}).value("id"_L1).toString();
        // Offer and request agree on 40, but the job is missing 30: the server compares with the
        // job as it stands, not just with the offer.
        QCOMPARE(checkout(u"credits"_s, {{u"shortfallId"_s, stale}, {u"units"_s, 40}}).code(),
                 u"shortfall_changed"_s);
        // Half credits are fine for an offer; paying it settles the delivery.
        const HttpResult accepted =
            checkout(u"credits"_s, {{u"shortfallId"_s, id}, {u"units"_s, 30}});
        // The first offer still works: neither the refused attempts nor the later offers for the
        // same job have used it up.
        QCOMPARE(accepted.status, 201);
        // 30 half-credits at 75 cents.
        QCOMPARE(accepted.object().value("finalCents"_L1).toInteger(), 2250);
        QCOMPARE(form(pagePath(accepted.object()) + u"/pay"_s).status, 200);
        const QJsonObject record = m_client->get(u"/api/jobs/"_s + job, m_credits).object();
        QCOMPARE(record.value("deliveryState"_L1).toString(), u"available"_s);
        // 250 plus the 30 bought, less the 280 of the job.
        QCOMPARE(me(m_credits).value("balanceUnits"_L1).toInteger(), 0);
        // Newest first: the purchase was booked before the settlement, which needs its money.
        const QJsonArray movements = list(u"ledger"_s, m_credits);
        QCOMPARE(movements.at(0).toObject().value("kind"_L1).toString(), u"settlement"_s);
        QCOMPARE(movements.at(1).toObject().value("kind"_L1).toString(), u"purchase"_s);
        QVERIFY(kindsOf(events(m_credits)).contains(u"payment-settled"_s));
        // Used once.
        QCOMPARE(checkout(u"credits"_s, {{u"shortfallId"_s, id}, {u"units"_s, 30}}).code(),
                 u"shortfall_changed"_s);
    }

    // The event's name is not always that of the movement: an adjustment is announced as
    // balance-adjusted. Units carry their sign, so the adjustment takes 10 away.
    void controlMovements_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("units");
        QTest::addColumn<QString>("event");
        QTest::newRow("adjustment") << u"adjustment"_s << qint64(-10) << u"balance-adjusted"_s;
        QTest::newRow("refund") << u"refund"_s << qint64(6) << u"refund"_s;
        QTest::newRow("manual top-up") << u"manual-topup"_s << qint64(100) << u"manual-topup"_s;
    }
    void controlMovements()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, units);
        QFETCH(QString, event);
        // The control API names the account by e-mail and needs no access token.
        const HttpResult posted =
            m_client->post(u"/_dev/wallet/movements"_s,
                           {{u"email"_s, kCredits}, {u"kind"_s, kind}, {u"units"_s, units}});
        QCOMPARE(posted.status, 201);
        const QJsonObject movement = list(u"ledger"_s, m_credits).first().toObject();
        QCOMPARE(movement.value("kind"_L1).toString(), kind);
        QCOMPARE(movement.value("units"_L1).toInteger(), units);
        // 240, 256 and 350 for the three rows; the movement and the account must agree on it.
        QCOMPARE(movement.value("balanceAfter"_L1).toInteger(), 250 + units);
        QCOMPARE(me(m_credits).value("balanceUnits"_L1).toInteger(), 250 + units);
        // Events come oldest first, so the one just caused is the last.
        QCOMPARE(kindsOf(events(m_credits)).last(), event);
    }
};

// Runs the tests without a GUI but with an event loop. The .moc include below is needed because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(WalletServerTest)
#include "tst_devserver_wallet.moc"
