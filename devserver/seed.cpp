/*
 * Builds the fixed accounts and gives them sample jobs and waiting mail. seededAccounts returns a
 * new store, while seedDemoJobs and sendSeededMail look the accounts up again by e-mail address,
 * so they need a store that already holds them. An address changed in one function must be changed
 * in the others, because a failed lookup is passed over silently.
 */
#include "seed.h"

#include "joblistapi.h"

using namespace Qt::StringLiterals;

namespace orvdev {

namespace {

// Filled by position below, and the members are all of type QString, so reordering them would
// still compile but put values under the wrong billing keys.
struct BillingSeed {
    QString type;
    QString name;
    QString contact;
    QString email;
    QString phone;
    QString address;
    QString postalCode;
    QString city;
    QString province;
    QString country;
    QString taxCode;
    QString vatId;
    QString sdi;
    QString pec;
};

QJsonObject billingOf(const BillingSeed &b)
{
    return {
        {u"type"_s, b.type},
        {u"name"_s, b.name},
        {u"contact"_s, b.contact},
        {u"email"_s, b.email},
        {u"phone"_s, b.phone},
        {u"address"_s, b.address},
        {u"postalCode"_s, b.postalCode},
        {u"city"_s, b.city},
        {u"province"_s, b.province},
        {u"country"_s, b.country},
        {u"taxCode"_s, b.taxCode},
        {u"vatId"_s, b.vatId},
        {u"sdi"_s, b.sdi},
        {u"pec"_s, b.pec},
    };
}

// The common starting point: a verified Italian-language customer with a credits wallet on the
// base tier. Callers override what differs before adding the account to the store.
Account account(const QString &email, const QString &name, const QString &password)
{
    Account a;
    a.email = email;
    a.name = name;
    a.verified = true;
    a.language = u"it"_s;
    a.walletKind = u"credits"_s;
    // Tier id and name repeat those set up in seededPriceList and must change together with them.
    a.pricingTierId = u"base"_s;
    a.pricingTierName = u"Listino base"_s;
    a.billing = emptyBilling();
    a.billing.insert(u"name"_s, name);
    a.billing.insert(u"email"_s, email);
    // An empty password leaves the hash untouched instead of storing the hash of an empty text.
    if (!password.isEmpty())
        a.password = PasswordHash::make(password);
    return a;
}

} // namespace

AccountStore seededAccounts(SeedKind kind)
{
    // Both seeds share the accounts; the demo seed is the one meant to carry sample work.
    Q_UNUSED(kind);
    AccountStore store;

    Account credits =
        account(u"credits@orvanta.test"_s, u"Autofficina Demo S.r.l."_s, u"credits-pass-1234"_s);
    credits.balanceUnits = 250; // 125 credits
    // Fits the form rules of italianProblem: the VAT number is IT plus 11 digits, the recipient
    // code has seven characters, and a company may leave the tax code empty.
    credits.billing =
        billingOf({u"Azienda"_s, u"Autofficina Demo S.r.l."_s, u"Marco Demo"_s,
                   u"fatture@autofficina-demo.test"_s, u"+39 011 555 0101"_s,
                   u"Via dei Motori 12"_s, u"10121"_s, u"Torino"_s, u"TO"_s, u"IT"_s, u""_s,
                   u"IT12345678901"_s, u"ABC1234"_s, u"autofficina-demo@pec.test"_s});
    store.add(std::move(credits));

    Account euro = account(u"euro@orvanta.test"_s, u"Motorwerk Demo GmbH"_s, u"euro-pass-123456"_s);
    euro.language = u"en"_s;
    euro.walletKind = u"eur"_s;
    euro.balanceUnits = -4550; // EUR -45.50
    euro.pricingTierId = u"reseller"_s;
    euro.pricingTierName = u"Rivenditore"_s;
    // A reseller may run up to EUR 100 below zero before a delivery waits for payment.
    euro.overdraftUnits = 10000;
    // With a country other than IT, the empty tax code, recipient code and certified mail are no
    // obstacle when these details are checked.
    euro.billing = billingOf({u"Azienda"_s, u"Motorwerk Demo GmbH"_s, u"Anna Demo"_s,
                              u"billing@motorwerk-demo.test"_s, u"+49 89 555 0102"_s,
                              u"Hauptstrasse 5"_s, u"80331"_s, u"Muenchen"_s, u"BY"_s, u"DE"_s,
                              u""_s, u"DE123456789"_s, u""_s, u""_s});
    store.add(std::move(euro));

    Account admin = account(u"admin@orvanta.test"_s, u"Orvanta Admin"_s, u"admin-pass-12345"_s);
    admin.admin = true;
    store.add(std::move(admin));

    Account suspended =
        account(u"suspended@orvanta.test"_s, u"Officina Sospesa"_s, u"suspended-pass-1"_s);
    suspended.suspended = true;
    store.add(std::move(suspended));

    Account unverified =
        account(u"unverified@orvanta.test"_s, u"Officina Da Verificare"_s, u"unverified-pass-1"_s);
    unverified.verified = false;
    store.add(std::move(unverified));

    // Invited by the service: no password until the invitation is accepted.
    Account invited = account(u"invited@orvanta.test"_s, u"Officina Invitata"_s, QString());
    invited.verified = false;
    store.add(std::move(invited));

    return store;
}

void seedDemoJobs(ServerState &state)
{
    // Fixed seeds: every demo start shows the same sample work.
    const struct {
        QString email;
        int count;
        quint32 seed;
    } samples[] = {
        {u"credits@orvanta.test"_s, 1200, 1},
        {u"euro@orvanta.test"_s, 24 * 12, 2},
    };
    for (const auto &sample : samples) {
        // Jobs are made for accounts found in the state, so the seeded accounts must be in place
        // before this runs.
        if (const Account *account = state.accounts().findByEmail(sample.email))
            generateJobs(state, *account, sample.count, sample.seed);
    }
}

void sendSeededMail(AccountStore &accounts, Outbox &outbox, const QDateTime &now)
{
    // The lookup also supplies the account id for the mail, which the seeds above do not set
    // themselves.
    if (Account *a = accounts.findByEmail(u"unverified@orvanta.test"_s))
        outbox.send(a->id, a->email, Outbox::Kind::Verify, now);
    if (Account *a = accounts.findByEmail(u"invited@orvanta.test"_s))
        outbox.send(a->id, a->email, Outbox::Kind::Invite, now);
}

} // namespace orvdev
