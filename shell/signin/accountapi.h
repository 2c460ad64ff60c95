#pragma once

#include <QtCore/QString>

#include <qcoro/qcorotask.h>

namespace orv {

class ApiClient;

// The account endpoints a person uses before signing in: every call is an unauthenticated POST
// with a JSON body, and the answer's body is not read. E-mail addresses, names and codes are sent
// trimmed; passwords exactly as typed. A failure throws what the API client throws (ApiError,
// CancelledError). UI thread only; `api` must outlive the task.
namespace accountapi {

// POST /auth/register: a new account; the server mails a verification code.
[[nodiscard]] QCoro::Task<void> registerAccount(ApiClient &api, QString email, QString password,
                                                QString name);
// POST /auth/verify with the mailed code; `password` is null.
[[nodiscard]] QCoro::Task<void> verifyEmail(ApiClient &api, QString code);
// POST /auth/invite: accepts an invitation and sets the first password.
[[nodiscard]] QCoro::Task<void> acceptInvitation(ApiClient &api, QString code, QString password);
// POST /auth/resend: a new verification (or invitation) code, when the account waits for one.
[[nodiscard]] QCoro::Task<void> resendCode(ApiClient &api, QString email);
// POST /auth/forgot: a recovery code, when the address is registered.
[[nodiscard]] QCoro::Task<void> forgotPassword(ApiClient &api, QString email);
// POST /auth/reset: a new password with the recovery code.
[[nodiscard]] QCoro::Task<void> resetPassword(ApiClient &api, QString code, QString password);

} // namespace accountapi

} // namespace orv
