/*
 * Answers the six public POST routes for registering, confirming an address, accepting an
 * invitation and replacing a password. A handler reads the JSON body, refuses bad input with a 400
 * that names the problem, then works on the shared ServerState. Codes go out through the outbox,
 * tied to an account id and a kind; a later request redeems the code under the same kind to get
 * that id back, and the id leads to the account to change.
 */
#include "accountapi.h"

#include "serverstate.h"

using namespace Qt::StringLiterals;

namespace orvdev {

namespace {

// Lengths count UTF-16 code units, as the clients count them.
bool isAcceptablePassword(const QJsonValue &value)
{
    // A missing, null or numeric value converts to an empty string, so its length is 0 and it is
    // refused. Lengths 12 and 200 pass, 11 and 201 do not. A character outside the basic plane
    // takes two units, so six such emoji already reach the minimum.
    const qsizetype length = value.toString().size();
    return value.isString() && length >= AccountApi::kMinPassword
           && length <= AccountApi::kMaxPassword;
}

} // namespace

AccountApi::AccountApi(ServerState &state)
    : m_state(state)
{
}

void AccountApi::addRoutes(Router &router)
{
    // The handlers hold `this`, so this object has to live as long as the router may call them.
    const auto bind = [this](auto handler) { return memberHandler(this, handler); };
    router.add("POST"_ba, u"/api/auth/register"_s, Access::Public,
               bind(&AccountApi::registerAccount));
    router.add("POST"_ba, u"/api/auth/verify"_s, Access::Public, bind(&AccountApi::verify));
    router.add("POST"_ba, u"/api/auth/invite"_s, Access::Public, bind(&AccountApi::acceptInvite));
    router.add("POST"_ba, u"/api/auth/resend"_s, Access::Public, bind(&AccountApi::resend));
    router.add("POST"_ba, u"/api/auth/forgot"_s, Access::Public, bind(&AccountApi::forgot));
    router.add("POST"_ba, u"/api/auth/reset"_s, Access::Public, bind(&AccountApi::reset));
}

Reply AccountApi::registerAccount(const Call &call)
{
    const std::optional<QJsonObject> body = call.request.jsonObject();
    if (!body)
        return Reply::error(400, u"invalid_field"_s);
    // A missing or non-text field reads as an empty string, which the checks below refuse.
    // Trimming comes first, so a name made of spaces alone counts as empty.
    const QString email = body->value(u"email"_s).toString().trimmed();
    const QString name = body->value(u"name"_s).toString().trimmed();
    if (!AccountStore::isValidEmail(email))
        return Reply::error(400, u"email"_s);
    if (name.isEmpty() || name.size() > kMaxName)
        return Reply::error(400, u"invalid_field"_s);
    if (!isAcceptablePassword(body->value(u"password"_s)))
        return Reply::error(400, u"password"_s);
    AccountStore &accounts = m_state.accounts();
    // The lookup ignores letter case, so an address that differs only in capitals is taken. It has
    // to run before add(), which would otherwise point the e-mail index at the new account and
    // leave the old one unreachable by address.
    if (accounts.findByEmail(email))
        return Reply::error(409, u"account_exists"_s);

    Account account;
    account.email = email;
    account.name = name;
    account.language = u"it"_s;
    account.walletKind = u"credits"_s;
    account.pricingTierName = u"Listino base"_s;
    // Starting from the full set keeps each billing field present, although registration supplies
    // only two of them.
    account.billing = emptyBilling();
    account.billing.insert(u"name"_s, name);
    account.billing.insert(u"email"_s, email);
    account.password = PasswordHash::make(body->value(u"password"_s).toString());
    // The id exists only once add() has assigned it, and the local `account` has been moved from
    // by then, so the mail takes both values from the returned reference.
    const Account &added = accounts.add(std::move(account));
    m_state.outbox().send(added.id, added.email, Outbox::Kind::Verify, m_state.now());
    return Reply::noContent();
}

Reply AccountApi::verify(const Call &call)
{
    const std::optional<QJsonObject> body = call.request.jsonObject();
    if (!body)
        return Reply::error(400, u"invalid_field"_s);
    // The account is known only through the code; the request names none. A code that cannot be
    // redeemed and an id without an account both end in the same "token" answer.
    const std::optional<qint64> id = m_state.outbox().redeem(
        Outbox::Kind::Verify, body->value(u"token"_s).toString(), m_state.now());
    Account *account = id ? m_state.accounts().find(*id) : nullptr;
    if (!account)
        return Reply::error(400, u"token"_s);
    account->verified = true;
    return Reply::noContent();
}

Reply AccountApi::acceptInvite(const Call &call)
{
    const std::optional<QJsonObject> body = call.request.jsonObject();
    if (!body)
        return Reply::error(400, u"invalid_field"_s);
    // The password is judged before the code is spent, so a refused password can be corrected
    // with the same code.
    if (!isAcceptablePassword(body->value(u"password"_s)))
        return Reply::error(400, u"password"_s);
    const std::optional<qint64> id = m_state.outbox().redeem(
        Outbox::Kind::Invite, body->value(u"token"_s).toString(), m_state.now());
    Account *account = id ? m_state.accounts().find(*id) : nullptr;
    if (!account)
        return Reply::error(400, u"token"_s);
    account->password = PasswordHash::make(body->value(u"password"_s).toString());
    account->verified = true;
    // Drops the failed sign-ins counted so far and the lock they may have caused; otherwise
    // isLocked() could go on reporting the address as locked after the new password is set.
    m_state.accounts().clearFailures(account->email);
    return Reply::noContent();
}

Reply AccountApi::resend(const Call &call)
{
    const std::optional<QJsonObject> body = call.request.jsonObject();
    // An unreadable body becomes an empty address, so it answers "email" here, not "invalid_field"
    // as in the handlers that take a token.
    const QString email = body ? body->value(u"email"_s).toString().trimmed() : QString();
    if (!AccountStore::isValidEmail(email))
        return Reply::error(400, u"email"_s);
    const Account *account = m_state.accounts().findByEmail(email);
    if (account && !account->verified) {
        // An invited account has no password yet: it gets its invitation again.
        const auto kind = account->password.isSet() ? Outbox::Kind::Verify : Outbox::Kind::Invite;
        m_state.outbox().send(account->id, account->email, kind, m_state.now());
    }
    return Reply::noContent();
}

Reply AccountApi::forgot(const Call &call)
{
    const std::optional<QJsonObject> body = call.request.jsonObject();
    const QString email = body ? body->value(u"email"_s).toString().trimmed() : QString();
    if (!AccountStore::isValidEmail(email))
        return Reply::error(400, u"email"_s);
    // Unlike resend(), this does not look at `verified`: an account that has not confirmed its
    // address can get a reset code too, and reset() then marks it verified.
    if (const Account *account = m_state.accounts().findByEmail(email))
        m_state.outbox().send(account->id, account->email, Outbox::Kind::Reset, m_state.now());
    return Reply::noContent();
}

Reply AccountApi::reset(const Call &call)
{
    const std::optional<QJsonObject> body = call.request.jsonObject();
    if (!body)
        return Reply::error(400, u"invalid_field"_s);
    if (!isAcceptablePassword(body->value(u"password"_s)))
        return Reply::error(400, u"password"_s);
    // Redeemed only after the password has passed, as in acceptInvite(), so a refused password
    // does not use up the code.
    const std::optional<qint64> id = m_state.outbox().redeem(
        Outbox::Kind::Reset, body->value(u"token"_s).toString(), m_state.now());
    Account *account = id ? m_state.accounts().find(*id) : nullptr;
    if (!account)
        return Reply::error(400, u"token"_s);
    account->password = PasswordHash::make(body->value(u"password"_s).toString());
    // The code arrived in the mailbox, which proves the address as well as a verification would.
    account->verified = true;
    m_state.accounts().clearFailures(account->email);
    // A new password is often a reaction to a leak: whoever held the old sessions is out.
    m_state.sessions().revokeAll(account->id);
    return Reply::noContent();
}

} // namespace orvdev
