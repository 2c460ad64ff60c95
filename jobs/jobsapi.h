#pragma once

#include <QtCore/QJsonValue>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <qcoro/qcorotask.h>

namespace orv {

class ApiClient;

// The jobs resource of the server, each endpoint called from here only. Failures are the API
// client's (ApiError, CancelledError, DecodeError).
namespace jobsapi {

// GET /unread-jobs: the ids of the jobs with unseen news (an answer of another shape is none).
[[nodiscard]] QCoro::Task<QStringList> unreadJobs(ApiClient &api);

// GET /jobs: one page of the jobs list, the answer as sent (JobSummary::listFromJson reads it).
// `plate`, `from` and `to` go out only when set, in this order, then `skip` and `take`.
[[nodiscard]] QCoro::Task<QJsonValue> listJobs(ApiClient &api, QString plate, QString from,
                                               QString to, int skip, int take);

// POST /jobs/{id}/seen: the user saw `section` of the job up to `sequence`.
[[nodiscard]] QCoro::Task<void> markSeen(ApiClient &api, QString jobId, QString section,
                                         qint64 sequence);

// The path of a job's resource, the id percent-encoded: "/jobs/J%2F1".
[[nodiscard]] QString jobPath(const QString &jobId);

} // namespace jobsapi

} // namespace orv
