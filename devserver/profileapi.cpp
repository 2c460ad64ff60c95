#include "profileapi.h"

#include "serverstate.h"

#include <QtCore/QJsonArray>
#include <QtCore/QRegularExpression>

#include <optional>
#include <variant>

using namespace Qt::StringLiterals;

namespace orvdev {

namespace {

constexpr qsizetype kMaxBillingField = 300;

bool matches(const QString &pattern, const QString &text)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text).hasMatch();
}

// The Italian tax identifiers, by form only (no check digits).
std::optional<QString> italianProblem(const QJsonObject &billing)
{
    const auto field = [&](const QString &name) { return billing.value(name).toString(); };
    const QString taxCode = field(u"taxCode"_s).toUpper();
    if (field(u"type"_s) == u"Privato"_s) {
        if (!matches(u"[A-Z0-9]{16}"_s, taxCode))
            return u"billing"_s;
        return std::nullopt;
    }
    const QString sdi = field(u"sdi"_s).toUpper();
    const QString pec = field(u"pec"_s);
    if (!matches(u"(IT)?[0-9]{11}"_s, field(u"vatId"_s).toUpper()))
        return u"billing"_s;
    if (!taxCode.isEmpty() && !matches(u"[A-Z0-9]{16}|[0-9]{11}"_s, taxCode))
        return u"billing"_s;
    // Electronic invoices reach a company through its recipient code or its certified mail.
    if (sdi.isEmpty() && pec.isEmpty())
        return u"billing"_s;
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
    const auto bind = [this](auto handler) { return memberHandler(this, handler); };
    router.add("GET"_ba, u"/api/client/config"_s, Access::Public, bind(&ProfileApi::clientConfig));
    router.add("GET"_ba, u"/api/me"_s, Access::SignedIn, bind(&ProfileApi::me));
    router.add("PUT"_ba, u"/api/me"_s, Access::SignedIn, bind(&ProfileApi::updateMe));
}

Reply ProfileApi::clientConfig(const Call &)
{
    return Reply::json(QJsonObject{
        {u"productName"_s, u"Orvanta"_s},
        {u"categories"_s, QJsonArray{u"Auto"_s, u"Camion"_s, u"Agricoltura"_s}},
        {u"immediatePriceCategories"_s, QJsonArray{u"Auto"_s}},
        {u"immoPrefix"_s, u"IMMO"_s},
        {u"version"_s, 1},
        // Only the local simulation can take payments on this server.
        {u"paymentProviders"_s, QJsonArray{u"mock"_s}},
    });
}

Reply ProfileApi::me(const Call &call)
{
    return Reply::json(call.caller.account->toMe());
}

Reply ProfileApi::updateMe(const Call &call)
{
    const std::optional<QJsonObject> body = call.request.jsonObject();
    if (!body)
        return Reply::error(400, u"invalid_field"_s);
    Account &account = *call.caller.account;

    const QJsonValue language = body->value(u"language"_s);
    if (!language.isUndefined() && language != u"it"_s && language != u"en"_s)
        return Reply::error(400, u"language"_s);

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
    if (billing)
        account.billing = *billing;
    return Reply::json(account.toMe());
}

} // namespace orvdev
