#include "jobs/jobsapi.h"

#include "core/api/apiclient.h"

#include <QtCore/QJsonArray>
#include <QtCore/QUrl>

using namespace Qt::StringLiterals;

namespace orv::jobsapi {

QString jobPath(const QString &jobId)
{
    return u"/jobs/"_s + QString::fromLatin1(QUrl::toPercentEncoding(jobId));
}

QCoro::Task<QStringList> unreadJobs(ApiClient &api)
{
    const std::optional<QJsonValue> answer = co_await api.apiRequest(u"/unread-jobs"_s);
    QStringList ids;
    for (const QJsonValue &id : answer ? answer->toArray() : QJsonArray()) {
        if (id.isString())
            ids << id.toString();
    }
    co_return ids;
}

QCoro::Task<void> markSeen(ApiClient &api, QString jobId, QString section, qint64 sequence)
{
    RequestOptions options;
    options.body = QJsonObject{{u"section"_s, section}, {u"sequence"_s, sequence}};
    co_await api.apiRequest(jobPath(jobId) + u"/seen"_s, options);
}

} // namespace orv::jobsapi
