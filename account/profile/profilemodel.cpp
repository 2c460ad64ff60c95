/*
 * Keeps an editable copy of the account's billing details and sends it with PUT /me, and also
 * lists and revokes sessions and starts a password change. Fields are reached by name through two
 * tables, one with the entry rules and one with the members of Billing, whose names have to match.
 * The requests that change something run through outcomeOf(), which turns an exception into a
 * value, so the code after them runs on failure too. The model may be destroyed while such a
 * coroutine waits, so after a wait they work on locals and the context, and save() checks before
 * touching members again.
 */
#include "account/profile/profilemodel.h"

#include "account/accountqueries.h"
#include "core/api/apiclient.h"
#include "core/i18n/formatting.h"
#include "core/i18n/i18nprovider.h"
#include "core/query/queryhandle.h"
#include "core/session/sessionprovider.h"
#include "core/session/sessionqueries.h"
#include "shell/feedback/feedbackprovider.h"
#include "shell/navigation.h"
#include "shell/shellcontext.h"
#include "shell/signin/accountapi.h"

#include <QtCore/QJsonArray>
#include <QtCore/QPointer>
#include <QtCore/QUrl>

using namespace Qt::StringLiterals;

namespace orv::account {

namespace {

// An id as text: numbers in their digits, since some servers send numeric ids.
QString idText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    // Accepts whole numbers only: 42 becomes "42", while for 7.5 toInteger() falls back to 0, the
    // comparison fails and the result is empty. listFromJson() then skips the entry.
    if (value.isDouble() && value.toDouble() == double(value.toInteger()))
        return QString::number(value.toInteger());
    return {};
}

// Maps a field name to its member of Billing, or to null when the name is unknown. "type" is
// listed here but not in ProfileModel::fields(), so value() can read it while setValue() refuses
// it; setCustomerType() is the way to change it.
QString Billing::*memberOf(const QString &field)
{
    static const QHash<QString, QString Billing::*> members{
        {u"type"_s, &Billing::type},
        {u"name"_s, &Billing::name},
        {u"contact"_s, &Billing::contact},
        {u"email"_s, &Billing::email},
        {u"phone"_s, &Billing::phone},
        {u"address"_s, &Billing::address},
        {u"postalCode"_s, &Billing::postalCode},
        {u"city"_s, &Billing::city},
        {u"province"_s, &Billing::province},
        {u"country"_s, &Billing::country},
        {u"taxCode"_s, &Billing::taxCode},
        {u"vatId"_s, &Billing::vatId},
        {u"sdi"_s, &Billing::sdi},
        {u"pec"_s, &Billing::pec},
    };
    return members.value(field, nullptr);
}

// The pointer refers into the static list of fields(), so it stays valid after the call.
const BillingField *fieldNamed(const QString &name)
{
    for (const BillingField &field : ProfileModel::fields()) {
        if (field.name == name)
            return &field;
    }
    return nullptr;
}

// The record and the language are taken by value because the coroutine's frame needs its own
// copies while it waits. The answer is dropped; a failure leaves as an exception.
QCoro::Task<void> putBilling(ApiClient &api, QJsonObject billing, QString language)
{
    RequestOptions options;
    options.method = u"PUT"_s;
    options.body = QJsonObject{{u"billing"_s, billing}, {u"language"_s, language}};
    QCoro::Task<std::optional<QJsonValue>> request = api.apiRequest(u"/me"_s, options);
    co_await std::move(request);
}

QCoro::Task<void> deleteSession(ApiClient &api, QString id)
{
    RequestOptions options;
    options.method = u"DELETE"_s;
    // Encoding keeps the id a single path segment: "a/b" is sent as "a%2Fb".
    QCoro::Task<std::optional<QJsonValue>> request = api.apiRequest(
        u"/auth/sessions/"_s + QString::fromLatin1(QUrl::toPercentEncoding(id)), options);
    co_await std::move(request);
}

// How a request ended: its failure, or none.
struct Outcome {
    std::exception_ptr failure;
};

// Runs `task` to its end and hands back its failure, if any (one co_await inside the try, so
// no co_return sits in it).
QCoro::Task<Outcome> outcomeOf(QCoro::Task<void> task)
{
    Outcome outcome;
    try {
        co_await std::move(task);
    } catch (...) {
        // Keeps the exception alive beyond the catch block, so the caller can examine it later.
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

} // namespace

QList<SessionRecord> SessionRecord::listFromJson(const QJsonValue &answer)
{
    QList<SessionRecord> records;
    // toArray() gives an empty array for null or any other type, so an answer without a list
    // yields no records.
    for (const QJsonValue &entry : answer.toArray()) {
        if (!entry.isObject())
            continue;
        const QJsonObject object = entry.toObject();
        // Only the id is required; a missing date becomes an empty text and the record is kept.
        SessionRecord record{idText(object.value(u"id"_s)), object.value(u"createdAt"_s).toString(),
                             object.value(u"expiresAt"_s).toString()};
        if (!record.id.isEmpty())
            records.append(std::move(record));
    }
    return records;
}

const QList<BillingField> &ProfileModel::fields()
{
    // The values after the label key are limit, upperCase, fullRow and italyOnly. A name added
    // here also needs an entry in memberOf(), or setValue() ignores it.
    static const QList<BillingField> list{
        {u"name"_s, u"profile.name"_s, 300, false, true, false},
        {u"contact"_s, u"profile.contact"_s, 300, false, false, false},
        {u"email"_s, u"profile.billingEmail"_s, 300, false, false, false},
        {u"phone"_s, u"profile.phone"_s, 300, false, false, false},
        {u"address"_s, u"profile.address"_s, 300, false, true, false},
        {u"postalCode"_s, u"profile.postalCode"_s, 300, false, false, false},
        {u"city"_s, u"profile.city"_s, 300, false, false, false},
        {u"province"_s, u"profile.province"_s, 300, true, false, false},
        {u"country"_s, u"profile.country"_s, 2, true, false, false},
        {u"taxCode"_s, u"profile.taxCode"_s, 300, true, false, false},
        {u"vatId"_s, u"profile.vatId"_s, 300, false, false, false},
        {u"sdi"_s, u"profile.sdi"_s, 300, true, false, true},
        {u"pec"_s, u"profile.pec"_s, 300, false, false, true},
    };
    return list;
}

ProfileModel::ProfileModel(ScreenContext &context, QObject *parent)
    : QObject(parent)
    , m_context(context)
{
    // Without a signed-in account the draft starts from the defaults of Billing.
    if (const std::optional<Me> me = context.session.me())
        m_draft = me->billing;
    // The form offers the two types only; what it shows is what a save sends.
    if (m_draft.type != kCompany)
        m_draft.type = kIndividual.toString();

    ApiClient *api = &context.api;
    // The fetcher captures the ApiClient and not the model, so it does not depend on the model's
    // lifetime. An absent answer is read as null and gives an empty list.
    m_sessions =
        context.cache.observe(accountqueries::sessions(), [api]() -> QCoro::Task<QVariant> {
            QCoro::Task<std::optional<QJsonValue>> request = api->apiRequest(u"/auth/sessions"_s);
            const std::optional<QJsonValue> answer = co_await std::move(request);
            co_return QVariant::fromValue(
                SessionRecord::listFromJson(answer.value_or(QJsonValue())));
        });
    connect(m_sessions.get(), &QueryHandle::changed, this, &ProfileModel::changed);
    // The wallet card follows Me; the draft does not.
    connect(&context.session, &SessionProvider::changed, this, &ProfileModel::changed);
}

// Defined here because the header only forward-declares QueryHandle, which unique_ptr must be able
// to delete.
ProfileModel::~ProfileModel() = default;

QString ProfileModel::value(const QString &field) const
{
    QString Billing::*member = memberOf(field);
    return member ? m_draft.*member : QString();
}

// The text is cut before it is put in capitals: for the country, with its limit of 2, "ita"
// becomes "it" and then "IT". An unknown name changes nothing and returns an empty text.
QString ProfileModel::setValue(const QString &field, const QString &text)
{
    const BillingField *rule = fieldNamed(field);
    QString Billing::*member = memberOf(field);
    if (!rule || !member)
        return {};
    QString stored = text.left(rule->limit);
    if (rule->upperCase)
        stored = stored.toUpper();
    // Signalling only a real difference keeps a listener that writes the same value back from
    // starting another round.
    if (m_draft.*member != stored) {
        m_draft.*member = stored;
        Q_EMIT changed();
    }
    return stored;
}

// Any type other than kCompany is stored as kIndividual, the same rule the constructor applies to
// Me's value.
void ProfileModel::setCustomerType(const QString &type)
{
    const QString stored = type == kCompany ? kCompany.toString() : kIndividual.toString();
    if (m_draft.type == stored)
        return;
    m_draft.type = stored;
    Q_EMIT changed();
}

bool ProfileModel::italyShown() const
{
    // Capitals are applied here as well because a country copied from Me has not passed through
    // setValue().
    return m_draft.country.toUpper() == u"IT"_s;
}

QJsonObject ProfileModel::billingToSend() const
{
    // Works on a JSON copy, so the draft keeps the spaces the user typed. The country is put in
    // capitals after the trim: " it " becomes "it", then "IT".
    QJsonObject billing = m_draft.toJson();
    for (auto it = billing.begin(); it != billing.end(); ++it)
        it.value() = it.value().toString().trimmed();
    billing.insert(u"country"_s, billing.value(u"country"_s).toString().toUpper());
    return billing;
}

// A call made while another save is running ends at once and sends nothing. m_saving is set before
// the first wait, which is what makes that check hold.
QCoro::Task<void> ProfileModel::save()
{
    if (m_saving)
        co_return;
    QPointer<ProfileModel> self(this);
    m_saving = true;
    m_error.clear();
    Q_EMIT changed();

    ScreenContext &context = m_context;
    // Read once, so that the language released after the request is the one that was sent, even if
    // the interface language changes meanwhile.
    const QString language = context.i18n.lang();
    QCoro::Task<Outcome> sent = outcomeOf(putBilling(context.api, billingToSend(), language));
    const Outcome outcome = co_await std::move(sent);
    const std::exception_ptr failure = outcome.failure;
    if (!failure) {
        // The account now holds the interface language as well.
        context.session.releaseLanguage(language);
        // Marks Me as stale and waits for its query to settle, so the toast appears only then and
        // isSaving() stays true until that point.
        context.cache.invalidate(sessionqueries::me());
        QCoro::Task<> fetched = context.cache.whenIdle(sessionqueries::me());
        co_await std::move(fetched);
        context.feedback.success(context.i18n.t(u"profile.saved"_s));
    }
    // The model may have been destroyed during either wait. Everything above uses locals and the
    // context; members are touched only below this check.
    if (!self)
        co_return;
    m_saving = false;
    if (failure)
        m_error = context.i18n.error(ErrorInfo::from(failure));
    Q_EMIT changed();
}

QString ProfileModel::email() const
{
    const std::optional<Me> me = m_context.session.me();
    return me ? me->email : QString();
}

// Falls back to Credits while no account is known.
WalletKind ProfileModel::walletKind() const
{
    const std::optional<Me> me = m_context.session.me();
    return me ? me->walletKind : WalletKind::Credits;
}

QString ProfileModel::tierText() const
{
    const std::optional<Me> me = m_context.session.me();
    return me ? tierLabel(me->pricingTierName, m_context.i18n.language()) : QString();
}

QList<SessionRecord> ProfileModel::sessions() const
{
    if (!m_sessions->hasData())
        return {};
    return m_sessions->value<QList<SessionRecord>>();
}

bool ProfileModel::sessionsLoading() const
{
    return m_sessions->isLoading();
}

// The id is taken by value because the confirmation suspends the coroutine before it is used. The
// list is invalidated only after a successful delete, and the handle's changed signal then
// announces the new one.
QCoro::Task<void> ProfileModel::revoke(QString sessionId)
{
    ScreenContext &context = m_context;
    ConfirmRequest request;
    request.message = context.i18n.t(u"profile.revoke"_s) + u'?';
    request.danger = true;
    QCoro::Task<bool> asked = context.feedback.confirm(request);
    if (!co_await std::move(asked))
        co_return;
    QCoro::Task<Outcome> sent = outcomeOf(deleteSession(context.api, sessionId));
    const Outcome outcome = co_await std::move(sent);
    const std::exception_ptr failure = outcome.failure;
    if (failure) {
        context.feedback.error(context.i18n.t(u"common.error"_s),
                               context.i18n.error(ErrorInfo::from(failure)));
        co_return;
    }
    context.feedback.success(context.i18n.t(u"profile.revoked"_s));
    context.cache.invalidate(accountqueries::sessions());
}

QCoro::Task<void> ProfileModel::changePassword()
{
    ScreenContext &context = m_context;
    // Read before the first wait, while the model and the signed-in Me are still there.
    const QString email = this->email();
    ConfirmRequest request;
    request.message = context.i18n.t(u"profile.changePasswordText"_s);
    QCoro::Task<bool> asked = context.feedback.confirm(request);
    if (!co_await std::move(asked))
        co_return;
    // The code is asked for without the bearer token; whether it went out or not, the user is
    // signed out and sent to the reset screen, where a code can also be asked for again.
    QCoro::Task<Outcome> sent = outcomeOf(accountapi::forgotPassword(context.api, email));
    // The outcome is dropped, but outcomeOf() is still needed: without it a failed request would
    // throw here and skip the sign-out.
    co_await std::move(sent);
    QCoro::Task<void> signOut = context.session.signOut();
    co_await std::move(signOut);
    context.navigation.go(u"/reset"_s, {{u"notice"_s, u"auth.recoverySent"_s}});
}

} // namespace orv::account
