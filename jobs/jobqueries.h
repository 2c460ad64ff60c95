#pragma once

#include "core/query/querycache.h"

#include <QtCore/QString>

// The cache keys of the jobs data. Every key is spelled here only; invalidating a prefix
// (`jobs()`) marks every key below it.
namespace orv::jobqueries {

// [jobs]: every page of every jobs list.
[[nodiscard]] inline QueryKey jobs()
{
    return {QStringLiteral("jobs")};
}

// [jobs, list, plate, from, to]: the pages of the jobs list loaded for one server-side filter.
[[nodiscard]] inline QueryKey jobList(const QString &plate, const QString &from, const QString &to)
{
    return {QStringLiteral("jobs"), QStringLiteral("list"), plate, from, to};
}

// [job, id]: one job's record.
[[nodiscard]] inline QueryKey job(const QString &id)
{
    return {QStringLiteral("job"), id};
}

// [job-catalog, id]: the functions a change request of the job may choose.
[[nodiscard]] inline QueryKey jobCatalog(const QString &id)
{
    return {QStringLiteral("job-catalog"), id};
}

// [unread-jobs]: the ids of the jobs with news the user has not seen.
[[nodiscard]] inline QueryKey unreadJobs()
{
    return {QStringLiteral("unread-jobs")};
}

} // namespace orv::jobqueries
