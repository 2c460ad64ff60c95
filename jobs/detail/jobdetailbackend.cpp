#include "jobs/detail/jobdetailbackend.h"

#include "core/api/apiclient.h"
#include "core/api/apierror.h"
#include "jobs/jobsapi.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <qcoro/qcorofuture.h>

using namespace Qt::StringLiterals;

namespace orv {

QCoro::Task<jobs::Job> readJobAside(QJsonValue answer)
{
    // A record of ordinary size reads in a few milliseconds: the hop to a worker and back would
    // cost more than it saves, and under load it waits for a free core.
    constexpr qsizetype kReadInPlaceBelow = 2000;
    if (answer.toObject().value(QLatin1StringView("messages")).toArray().size() < kReadInPlaceBelow)
        co_return jobs::Job::fromJson(answer);
    QFuture<jobs::Job> reading =
        QtConcurrent::run([answer = std::move(answer)] { return jobs::Job::fromJson(answer); });
    jobs::Job job = co_await std::move(reading);
    co_return jobs::Job(job);
}

QCoro::Task<jobs::Job> readJobAnswerAside(QByteArray body)
{
    // About two thousand messages, as for a decoded answer above.
    constexpr qsizetype kReadInPlaceBelow = 512 * 1024;
    std::optional<jobs::Job> job;
    if (body.size() < kReadInPlaceBelow) {
        job = jobs::Job::fromAnswer(body);
    } else {
        QFuture<std::optional<jobs::Job>> reading = QtConcurrent::run(
            [body = std::move(body)] { return jobs::Job::fromAnswer(body); });
        job = co_await std::move(reading);
    }
    if (!job)
        throw DecodeError();
    co_return jobs::Job(std::move(*job));
}

QCoro::Task<jobs::Job> ServerJobDetailBackend::job(QString id)
{
    // The record is read from the answer's text: a long conversation's messages are never
    // built into a JSON tree first.
    QCoro::Task<QByteArray> request = m_api.apiRequestBody(jobsapi::jobPath(id));
    QByteArray body = co_await std::move(request);
    QCoro::Task<jobs::Job> reading = readJobAnswerAside(std::move(body));
    jobs::Job job = co_await std::move(reading);
    co_return jobs::Job(job);
}

QCoro::Task<Catalog> ServerJobDetailBackend::catalog(QString query)
{
    QCoro::Task<std::optional<QJsonValue>> request = m_api.apiRequest(u"/catalog"_s + query);
    const std::optional<QJsonValue> body = co_await std::move(request);
    co_return Catalog::fromJson(body.value_or(QJsonValue()));
}

QCoro::Task<QString> ServerJobDetailBackend::upload(LocalFile file, QString kind,
                                                    ProgressListener progress)
{
    QCoro::Task<QJsonObject> upload =
        m_transfer.uploadFile(std::move(file), std::move(kind), std::move(progress));
    const QJsonObject record = co_await std::move(upload);
    co_return FileRef::fromJson(record).id;
}

QCoro::Task<void> ServerJobDetailBackend::addOriginals(QString jobId, QStringList fileIds)
{
    RequestOptions options;
    options.method = u"POST"_s;
    options.body = QJsonValue(QJsonArray::fromStringList(fileIds));
    QCoro::Task<std::optional<QJsonValue>> request =
        m_api.apiRequest(jobsapi::jobPath(jobId) + u"/originals"_s, std::move(options));
    co_await std::move(request);
}

QCoro::Task<void> ServerJobDetailBackend::postMessage(QString jobId, QString body,
                                                      QStringList fileIds, QString idempotencyKey)
{
    RequestOptions options;
    options.method = u"POST"_s;
    options.body = QJsonObject{{u"body"_s, body},
                               {u"internal"_s, false},
                               {u"files"_s, QJsonArray::fromStringList(fileIds)},
                               {u"idempotencyKey"_s, idempotencyKey}};
    QCoro::Task<std::optional<QJsonValue>> request =
        m_api.apiRequest(jobsapi::jobPath(jobId) + u"/messages"_s, std::move(options));
    co_await std::move(request);
}

QCoro::Task<bool> ServerJobDetailBackend::download(FileRef file, ProgressListener progress)
{
    QCoro::Task<bool> download = m_transfer.downloadFile(std::move(file), std::move(progress));
    const bool saved = co_await std::move(download);
    co_return saved;
}

QCoro::Task<jobs::Job> ServerJobDetailBackend::quoteAction(QString jobId, QString action,
                                                           qint64 quoteVersion)
{
    RequestOptions options;
    options.method = u"POST"_s;
    options.body = QJsonObject{{u"action"_s, action}, {u"quoteVersion"_s, quoteVersion}};
    QCoro::Task<std::optional<QJsonValue>> request =
        m_api.apiRequest(jobsapi::jobPath(jobId) + u"/actions"_s, std::move(options));
    const std::optional<QJsonValue> body = co_await std::move(request);
    QCoro::Task<jobs::Job> reading = readJobAside(body.value_or(QJsonValue()));
    jobs::Job job = co_await std::move(reading);
    co_return jobs::Job(job);
}

QCoro::Task<Catalog> ServerJobDetailBackend::jobCatalog(QString jobId, QString query)
{
    QCoro::Task<std::optional<QJsonValue>> request =
        m_api.apiRequest(jobsapi::jobPath(jobId) + u"/catalog"_s + query);
    const std::optional<QJsonValue> body = co_await std::move(request);
    co_return Catalog::fromJson(body.value_or(QJsonValue()));
}

QCoro::Task<void> ServerJobDetailBackend::openCase(QString jobId, QJsonObject body)
{
    RequestOptions options;
    options.method = u"POST"_s;
    options.body = std::move(body);
    QCoro::Task<std::optional<QJsonValue>> request =
        m_api.apiRequest(jobsapi::jobPath(jobId) + u"/cases"_s, std::move(options));
    co_await std::move(request);
}

QCoro::Task<ShortfallOffer> ServerJobDetailBackend::shortfall(QString jobId)
{
    RequestOptions options;
    options.method = u"POST"_s;
    options.body = QJsonObject();
    QCoro::Task<std::optional<QJsonValue>> request =
        m_api.apiRequest(jobsapi::jobPath(jobId) + u"/shortfall"_s, std::move(options));
    const std::optional<QJsonValue> body = co_await std::move(request);
    const std::optional<ShortfallOffer> offer =
        ShortfallOffer::fromJson(body.value_or(QJsonValue()));
    if (!offer)
        throw DecodeError();
    co_return ShortfallOffer(*offer);
}

} // namespace orv
