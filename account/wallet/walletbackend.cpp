/*
 * Sends checkout and resume as POST requests through the API client and hands downloads to the
 * file transfer. Arguments arrive by value, so the suspended coroutines own what they use, and a
 * failure reaches the caller as the exception thrown at the await.
 */
#include "account/wallet/walletbackend.h"

#include "core/api/apiclient.h"
#include "core/transfer/filetransfer.h"

#include <QtCore/QUrl>

using namespace Qt::StringLiterals;

namespace orv {

QString purchasePath(const QString &purchaseId)
{
    // Encoding keeps the id inside one path segment: "a/b" gives "/purchases/a%2Fb". The encoded
    // bytes are plain ASCII, so Latin-1 loses nothing.
    return u"/purchases/"_s + QString::fromLatin1(QUrl::toPercentEncoding(purchaseId));
}

QCoro::Task<CheckoutSummary> ServerWalletBackend::checkout(QJsonObject body)
{
    RequestOptions options;
    options.method = u"POST"_s;
    options.body = std::move(body);
    QCoro::Task<std::optional<QJsonValue>> request =
        m_api.apiRequest(u"/checkout"_s, std::move(options));
    const std::optional<QJsonValue> answer = co_await std::move(request);
    co_return CheckoutSummary::fromJson(answer.value_or(QJsonValue()));
}

QCoro::Task<QString> ServerWalletBackend::resume(QString purchaseId)
{
    RequestOptions options;
    options.method = u"POST"_s;
    options.body = QJsonObject();
    QCoro::Task<std::optional<QJsonValue>> request =
        m_api.apiRequest(purchasePath(purchaseId) + u"/resume"_s, std::move(options));
    const std::optional<QJsonValue> answer = co_await std::move(request);
    // A missing answer, a non-object or a missing "url" each falls through to an empty string.
    co_return answer.value_or(QJsonValue()).toObject().value("url"_L1).toString();
}

QCoro::Task<bool> ServerWalletBackend::download(QString path, QString name)
{
    QCoro::Task<bool> download = m_transfer.downloadPath(std::move(path), std::move(name));
    const bool saved = co_await std::move(download);
    co_return saved;
}

} // namespace orv
