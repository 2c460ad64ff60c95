/*
 * Turns each account action into a small JSON body and one awaited POST through a shared helper; a
 * failure passes through both awaits to the caller.
 */
#include "shell/signin/accountapi.h"

#include "core/api/apiclient.h"

#include <QtCore/QJsonObject>

using namespace Qt::StringLiterals;

namespace orv::accountapi {

namespace {

// `path` and `body` are taken by value so that they live in the coroutine frame; `api` stays a
// reference.
QCoro::Task<void> post(ApiClient &api, QString path, QJsonObject body)
{
    RequestOptions options;
    options.body = QJsonValue(body);
    options.auth = false;
    co_await api.apiRequest(std::move(path), std::move(options));
}

} // namespace

QCoro::Task<void> registerAccount(ApiClient &api, QString email, QString password, QString name)
{
    // A name typed as " Ann " goes out as "Ann", but a password " pw " keeps its spaces, which
    // count as part of it.
    QJsonObject body{
        {u"email"_s, email.trimmed()}, {u"password"_s, password}, {u"name"_s, name.trimmed()}};
    co_await post(api, u"/auth/register"_s, std::move(body));
}

QCoro::Task<void> verifyEmail(ApiClient &api, QString code)
{
    // Null keeps the key in the object: the code " 123 " gives {"password":null,"token":"123"}.
    QJsonObject body{{u"token"_s, code.trimmed()}, {u"password"_s, QJsonValue::Null}};
    co_await post(api, u"/auth/verify"_s, std::move(body));
}

QCoro::Task<void> acceptInvitation(ApiClient &api, QString code, QString password)
{
    QJsonObject body{{u"token"_s, code.trimmed()}, {u"password"_s, password}};
    co_await post(api, u"/auth/invite"_s, std::move(body));
}

QCoro::Task<void> resendCode(ApiClient &api, QString email)
{
    QJsonObject body{{u"email"_s, email.trimmed()}};
    co_await post(api, u"/auth/resend"_s, std::move(body));
}

QCoro::Task<void> forgotPassword(ApiClient &api, QString email)
{
    QJsonObject body{{u"email"_s, email.trimmed()}};
    co_await post(api, u"/auth/forgot"_s, std::move(body));
}

QCoro::Task<void> resetPassword(ApiClient &api, QString code, QString password)
{
    // The same body as acceptInvitation sends; only the path tells the two requests apart.
    QJsonObject body{{u"token"_s, code.trimmed()}, {u"password"_s, password}};
    co_await post(api, u"/auth/reset"_s, std::move(body));
}

} // namespace orv::accountapi
