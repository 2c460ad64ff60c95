/*
 * Answers requests for the client configuration and for the signed-in account's own record, and
 * lets control requests change both. addRoutes and addControlRoutes hand member functions to the
 * Router, whose dispatch later calls them with a Call. Billing details pass through
 * normalizeBilling first and billingProblem second, which goes on to italianProblem for the
 * country IT. The handlers that write run all their checks before the first assignment, so a
 * refused request leaves account and settings as they were.
 */
#include "profileapi.h"

#include "serverstate.h"

#include <QtCore/QJsonArray>
#include <QtCore/QRegularExpression>

#include <optional>
#include <variant>

using namespace Qt::StringLiterals;

namespace orvdev {

namespace {

// Counted in UTF-16 units after trimming: 300 pass, 301 are refused.
constexpr qsizetype kMaxBillingField = 300;

bool matches(const QString &pattern, const QString &text)
{
    // anchoredPattern groups the whole pattern before anchoring it, so an alternation such as
    // `[A-Z0-9]{16}|[0-9]{11}` is tied to both ends of the text in each branch. Eleven digits
    // followed by a letter do not match.
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text).hasMatch();
}

// The Italian tax identifiers, by form only (no check digits).
std::optional<QString> italianProblem(const QJsonObject &billing)
{
    const auto field = [&](const QString &name) { return billing.value(name).toString(); };
    // The capitals serve the check alone; the account keeps the tax code in the case it was sent
    // in.
    const QString taxCode = field(u"taxCode"_s).toUpper();
    // A private customer is judged by the tax code alone, and an empty one fails because 16
    // characters are required.
    if (field(u"type"_s) == u"Privato"_s) {
        if (!matches(u"[A-Z0-9]{16}"_s, taxCode))
            return u"billing"_s;
        return std::nullopt;
    }
    const QString sdi = field(u"sdi"_s).toUpper();
    const QString pec = field(u"pec"_s);
    // `IT12345678901` and `12345678901` both pass; an empty number does not.
    if (!matches(u"(IT)?[0-9]{11}"_s, field(u"vatId"_s).toUpper()))
        return u"billing"_s;
    // Optional for a company, which may give either the 16-character form or 11 digits.
    if (!taxCode.isEmpty() && !matches(u"[A-Z0-9]{16}|[0-9]{11}"_s, taxCode))
        return u"billing"_s;
    // Electronic invoices reach a company through its recipient code or its certified mail.
    if (sdi.isEmpty() && pec.isEmpty())
        return u"billing"_s;
    // One of the two channels is enough, but one that is given must be well formed even when the
    // other is fine.
    if (!sdi.isEmpty() && !matches(u"[A-Z0-9]{7}"_s, sdi))
        return u"billing"_s;
    if (!pec.isEmpty() && !AccountStore::isValidEmail(pec))
        return u"billing"_s;
    return std::nullopt;
}

// Every billing field as trimmed text, the country in capitals; missing fields and nulls become
// "". The error code `billing` when a field is not text or is too long.
std::variant<QJsonObject, QString> normalizeBilling(const QJsonValue &value)
{
    if (!value.isObject())
        return u"billing"_s;
    const QJsonObject given = value.toObject();
    QJsonObject billing;
    // Walking the known names rather than the given keys drops unknown keys and gives the result
    // the full set of fields, which updateMe needs for comparing it with the stored details.
    for (const QString &field : billingFields()) {
        const QJsonValue v = given.value(field);
        if (!v.isUndefined() && !v.isNull() && !v.isString())
            return u"billing"_s;
        const QString text = v.toString().trimmed();
        if (text.size() > kMaxBillingField)
            return u"billing"_s;
        billing.insert(field, field == u"country"_s ? text.toUpper() : text);
    }
    return billing;
}

// The error code for billing details an invoice cannot be made out to, or nothing.
std::optional<QString> billingProblem(const QJsonObject &billing)
{
    const auto field = [&](const QString &name) { return billing.value(name).toString(); };
    // Checked first and with its own error code, so a request with a bad country and an empty name
    // is answered with `country`.
    if (!matches(u"[A-Z]{2}"_s, field(u"country"_s)))
        return u"country"_s;
    if (field(u"type"_s) != u"Azienda"_s && field(u"type"_s) != u"Privato"_s)
        return u"billing"_s;
    if (field(u"name"_s).isEmpty())
        return u"billing"_s;
    if (!field(u"email"_s).isEmpty() && !AccountStore::isValidEmail(field(u"email"_s)))
        return u"billing"_s;
    // Foreign customers need none of the Italian-only identifiers.
    if (field(u"country"_s) == u"IT"_s)
        return italianProblem(billing);
    return std::nullopt;
}

} // namespace

ProfileApi::ProfileApi(ServerState &state)
    : m_state(state)
{
}

void ProfileApi::addRoutes(Router &router)
{
    // The handlers keep the bare `this` pointer, so this object must outlive the router they are
    // added to.
    const auto bind = [this](auto handler) { return memberHandler(this, handler); };
    router.add("GET"_ba, u"/api/client/config"_s, Access::Public, bind(&ProfileApi::clientConfig));
    router.add("GET"_ba, u"/api/me"_s, Access::SignedIn, bind(&ProfileApi::me));
    router.add("PUT"_ba, u"/api/me"_s, Access::SignedIn, bind(&ProfileApi::updateMe));
}

void ProfileApi::addControlRoutes(Router &router)
{
    const auto bind = [this](auto handler) { return memberHandler(this, handler); };
    // Access::Public makes dispatch skip the authenticator, so these handlers get an empty caller
    // and must not read call.caller.account.
    router.add("PUT"_ba, u"/_dev/config"_s, Access::Public, bind(&ProfileApi::changeConfig));
    router.add("PUT"_ba, u"/_dev/accounts/wallet"_s, Access::Public,
               bind(&ProfileApi::changeWallet));
}

// Shared by clientConfig and changeConfig, so the reply to a change shows the same object that
// clients fetch afterwards.
QJsonObject ProfileApi::config() const
{
    const ClientSettings &settings = m_state.settings();
    return {
        {u"productName"_s, u"Orvanta"_s},
        {u"categories"_s, QJsonArray::fromStringList(settings.categories)},
        {u"immediatePriceCategories"_s,
         QJsonArray::fromStringList(settings.immediatePriceCategories)},
        {u"immoPrefix"_s, u"IMMO"_s},
        {u"version"_s, 1},
        // Only the local simulation can take payments on this server.
        {u"paymentProviders"_s, QJsonArray{u"mock"_s}},
    };
}

Reply ProfileApi::clientConfig(const Call &)
{
    return Reply::json(config());
}

Reply ProfileApi::me(const Call &call)
{
    // The route is registered as SignedIn, so dispatch has filled in the caller before this runs.
    return Reply::json(call.caller.account->toMe());
}

Reply ProfileApi::updateMe(const Call &call)
{
    const std::optional<QJsonObject> body = call.request.jsonObject();
    if (!body)
        return Reply::error(400, u"invalid_field"_s);
    Account &account = *call.caller.account;

    const QJsonValue language = body->value(u"language"_s);
    // A missing language means no change; an explicit null is not undefined, equals neither value
    // and is refused.
    if (!language.isUndefined() && language != u"it"_s && language != u"en"_s)
        return Reply::error(400, u"language"_s);

    // Stays empty when billing is missing or null, which leaves the stored details alone.
    std::optional<QJsonObject> billing;
    const QJsonValue givenBilling = body->value(u"billing"_s);
    if (!givenBilling.isUndefined() && !givenBilling.isNull()) {
        auto normalized = normalizeBilling(givenBilling);
        if (const QString *code = std::get_if<QString>(&normalized))
            return Reply::error(400, *code);
        billing = std::get<QJsonObject>(std::move(normalized));
        // Details sent back unchanged are accepted as they are: changing only the language must
        // work for an account whose billing was never filled in.
        if (*billing != account.billing) {
            if (const std::optional<QString> problem = billingProblem(*billing))
                return Reply::error(400, *problem);
        }
    }

    if (language.isString())
        account.language = language.toString();
    // Replaces the whole record instead of merging: a field left out of the request was normalised
    // to "" and is now stored as that.
    if (billing)
        account.billing = *billing;
    return Reply::json(account.toMe());
}

Reply ProfileApi::changeConfig(const Call &call)
{
    const std::optional<QJsonObject> body = call.request.jsonObject();
    if (!body)
        return Reply::error(400, u"invalid_field"_s, u"the body must be a JSON object"_s);
    // Both lists are edited in a copy, so a valid `categories` is not applied when
    // `immediatePriceCategories` turns out to be invalid.
    ClientSettings settings = m_state.settings();
    for (const auto &[name, target] :
         {std::pair{u"categories"_s, &settings.categories},
          {u"immediatePriceCategories"_s, &settings.immediatePriceCategories}}) {
        const QJsonValue value = body->value(name);
        if (value.isUndefined())
            continue;
        const Reply refusal =
            Reply::error(400, u"invalid_field"_s, name + u" must be a list of category names"_s);
        // Null is refused here too, while an empty array passes and clears the list.
        if (!value.isArray())
            return refusal;
        QStringList list;
        for (const QJsonValue &entry : value.toArray()) {
            // One blank or non-text entry refuses the whole request rather than being skipped.
            if (!entry.isString() || entry.toString().trimmed().isEmpty())
                return refusal;
            list.append(entry.toString().trimmed());
        }
        *target = list;
    }
    m_state.settings() = settings;
    return Reply::json(config());
}

Reply ProfileApi::changeWallet(const Call &call)
{
    const std::optional<QJsonObject> body = call.request.jsonObject();
    if (!body)
        return Reply::error(400, u"invalid_field"_s, u"the body must be a JSON object"_s);
    Account *account = m_state.accounts().findByEmail(body->value(u"email"_s).toString());
    if (!account)
        return Reply::error(400, u"invalid_field"_s, u"no account has this e-mail address"_s);

    const QJsonValue walletKind = body->value(u"walletKind"_s);
    if (!walletKind.isUndefined() && walletKind != u"credits"_s && walletKind != u"eur"_s)
        return Reply::error(400, u"invalid_field"_s, u"walletKind must be credits or eur"_s);
    const QJsonValue tierName = body->value(u"tier"_s);
    const PriceTier *tier =
        tierName.isUndefined() ? nullptr : m_state.priceList().tier(tierName.toString());
    // A null `tier` can mean not asked for or not found; the check on tierName tells the two
    // apart, and the code below can then read null as no change.
    if (!tierName.isUndefined() && !tier)
        return Reply::error(400, u"invalid_field"_s, u"tier must be a tier's id or name"_s);
    const QJsonValue overdraft = body->value(u"overdraftUnits"_s);
    // toInteger gives 0 for a number with a fraction, so 10.5 differs from its integer form and is
    // refused, while 10.0 passes. The upper limit of 1e12 is far below 2^53, where doubles still
    // hold whole numbers exactly.
    const bool overdraftValid = overdraft.isDouble() && overdraft.toDouble() >= 0
                                && overdraft.toDouble() <= 1e12
                                && overdraft.toDouble() == double(overdraft.toInteger());
    if (!overdraft.isUndefined() && !overdraftValid)
        return Reply::error(400, u"invalid_field"_s,
                            u"overdraftUnits must be a whole number from 0"_s);

    // Taken before the writes and compared after them, so setting the same kind or tier again
    // announces nothing, and neither does a change of the overdraft alone.
    const QString before = account->walletKind + u'/' + account->pricingTierId;
    if (walletKind.isString())
        account->walletKind = walletKind.toString();
    if (tier) {
        account->pricingTierId = tier->id;
        account->pricingTierName = tier->name;
    }
    if (!overdraft.isUndefined())
        account->overdraftUnits = overdraft.toInteger();
    // Its catalogue and prices are now another wallet kind's or tier's.
    if (account->walletKind + u'/' + account->pricingTierId != before)
        m_state.announce(u"pricing-updated"_s, {account->id});
    return Reply::json(account->toMe());
}

} // namespace orvdev
