/*
 * Builds the paths, query strings and bodies of the jobs requests and reduces the answers to plain
 * values. Nothing is kept between calls.
 */
#include "jobs/jobsapi.h"

#include "core/api/apiclient.h"

#include <QtCore/QJsonArray>
#include <QtCore/QUrl>

using namespace Qt::StringLiterals;

namespace orv::jobsapi {

QString jobPath(const QString &jobId)
{
    // Encoding also covers the slash, so an id stays a single path segment.
    return u"/jobs/"_s + QString::fromLatin1(QUrl::toPercentEncoding(jobId));
}

QCoro::Task<QStringList> unreadJobs(ApiClient &api)
{
    const std::optional<QJsonValue> answer = co_await api.apiRequest(u"/unread-jobs"_s);
    QStringList ids;
    // A missing answer or one that is not an array gives an empty loop, and entries that are not
    // strings are skipped.
    for (const QJsonValue &id : answer ? answer->toArray() : QJsonArray()) {
        if (id.isString())
            ids << id.toString();
    }
    co_return ids;
}

QCoro::Task<QJsonValue> listJobs(ApiClient &api, QString plate, QString from, QString to, int skip,
                                 int take)
{
    QStringList query;
    const auto add = [&query](const QString &name, const QString &value) {
        query << name + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(value));
    };
    if (!plate.isEmpty())
        add(u"plate"_s, plate);
    if (!from.isEmpty())
        add(u"from"_s, from);
    if (!to.isEmpty())
        add(u"to"_s, to);
    add(u"skip"_s, QString::number(skip));
    // Plate "AB 1" with skip 0 and take 20 gives /jobs?plate=AB%201&skip=0&take=20.
    add(u"take"_s, QString::number(take));
    const QString path = u"/jobs?"_s + query.join(u'&');
    QCoro::Task<std::optional<QJsonValue>> request = api.apiRequest(path);
    const std::optional<QJsonValue> answer = co_await std::move(request);
    // No answer becomes a JSON null, which callers testing for an array read as no page.
    co_return answer.value_or(QJsonValue());
}

QCoro::Task<void> markSeen(ApiClient &api, QString jobId, QString section, qint64 sequence)
{
    RequestOptions options;
    options.body = QJsonObject{{u"section"_s, section}, {u"sequence"_s, sequence}};
    co_await api.apiRequest(jobPath(jobId) + u"/seen"_s, options);
}

} // namespace orv::jobsapi
