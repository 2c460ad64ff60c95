#include "jobs/records/jobsummary.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

using namespace Qt::StringLiterals;

namespace orv::jobs {

namespace {

QString textOf(const QJsonValue &value)
{
    return value.isString() ? value.toString() : QString();
}

qint64 versionOf(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // Beyond 2^53 a double no longer holds whole numbers exactly; such a version is noise.
    constexpr double kLimit = 9007199254740992.0;
    if (number != number || number < -kLimit || number > kLimit)
        return 0;
    return qint64(number);
}

} // namespace

bool isTruthy(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double:
        return value.toDouble() != 0.0;
    case QJsonValue::String:
        return !value.toString().isEmpty();
    case QJsonValue::Array:
    case QJsonValue::Object:
        return true;
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return false;
    }
    return false;
}

std::optional<JobSummary> JobSummary::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    JobSummary summary;
    summary.id = idText(object.value(u"id"_s));
    if (summary.id.isEmpty())
        return std::nullopt;
    summary.version = versionOf(object.value(u"version"_s));
    summary.reference = textOf(object.value(u"reference"_s));
    summary.label = textOf(object.value(u"label"_s));
    summary.vehicle = JobVehicle::fromJson(object.value(u"vehicle"_s));
    summary.createdAt = textOf(object.value(u"createdAt"_s));
    summary.lastActivity = textOf(object.value(u"lastActivity"_s));
    summary.unread = isTruthy(object.value(u"unread"_s));
    return summary;
}

QList<JobSummary> JobSummary::listFromJson(const QJsonValue &page)
{
    QList<JobSummary> rows;
    if (!page.isArray())
        return rows;
    const QJsonArray array = page.toArray();
    rows.reserve(array.size());
    for (const QJsonValue &entry : array) {
        if (std::optional<JobSummary> summary = fromJson(entry))
            rows.append(std::move(*summary));
    }
    return rows;
}

} // namespace orv::jobs
