/*
 * Sends the requests of a flow through the API client and the file transfer, and turns the JSON
 * answers into records. Nothing is caught here, so a failure thrown while waiting reaches the
 * caller's own co_await.
 */
#include "requests/wizard/wizardbackend.h"

#include "core/api/apiclient.h"
#include "requests/catalog/catalogqueries.h"

using namespace Qt::StringLiterals;

namespace orv {

QCoro::Task<Catalog> ServerWizardBackend::catalog(QString query)
{
    QCoro::Task<std::optional<QJsonValue>> request = m_api.apiRequest(u"/catalog"_s + query);
    const std::optional<QJsonValue> body = co_await std::move(request);
    // An answer without a body is read as JSON null.
    co_return Catalog::fromJson(body.value_or(QJsonValue()));
}

QCoro::Task<PriceQuote> ServerWizardBackend::price(QList<OperationId> sortedIds, QString filter)
{
    QCoro::Task<PriceQuote> request =
        catalogqueries::requestPrice(m_api, std::move(sortedIds), std::move(filter));
    PriceQuote quote = co_await std::move(request);
    co_return quote;
}

QCoro::Task<FileRef> ServerWizardBackend::upload(LocalFile file, ProgressListener progress,
                                                 QPointer<AbortSignal> signal)
{
    QCoro::Task<QJsonObject> upload =
        m_transfer.uploadFile(std::move(file), u"original"_s, std::move(progress), signal);
    const QJsonObject record = co_await std::move(upload);
    co_return FileRef::fromJson(record);
}

QCoro::Task<QJsonObject> ServerWizardBackend::createJob(QJsonObject body)
{
    RequestOptions options;
    options.method = u"POST"_s;
    options.body = QJsonValue(std::move(body));
    QCoro::Task<std::optional<QJsonValue>> request =
        m_api.apiRequest(u"/jobs"_s, std::move(options));
    const std::optional<QJsonValue> answer = co_await std::move(request);
    // A missing body, or one that is not an object, gives an empty object; the engine then finds
    // no job id in it and stays on the page.
    co_return answer.value_or(QJsonValue()).toObject();
}

} // namespace orv
