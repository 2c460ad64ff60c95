/*
 * Builds the rows of the jobs list from a page of JSON. listFromJson() parses entry by entry
 * through fromJson(), then passes each accepted row through a SharedTexts that lives for that one
 * call, so repeated texts end up on a single buffer. Only a non-object entry or an empty id drops
 * a row; other odd members fall back to defaults.
 */
#include "jobs/records/jobsummary.h"

#include "jobs/records/jsonmembers.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QSet>

using namespace Qt::StringLiterals;

namespace orv::jobs {

namespace {

qint64 versionAt(const QJsonObject &object, QLatin1StringView name)
{
    const auto found = object.constFind(name);
    if (found == object.constEnd() || !found->isDouble())
        return 0;
    const double number = found->toDouble();
    // Beyond 2^53 a double no longer holds whole numbers exactly; such a version is noise.
    constexpr double kLimit = 9007199254740992.0;
    // The self-comparison catches NaN, and the bounds come before the cast because converting a
    // double outside the qint64 range is undefined. A fraction is cut toward zero: 3.7 gives 3.
    if (number != number || number < -kLimit || number > kLimit)
        return 0;
    return qint64(number);
}

// The texts many jobs of a page have in common (the label, the make, model and engine, the ECU,
// the tool…) kept once: a page of thousands of jobs then holds a few dozen copies of each instead
// of one per job.
class SharedTexts {
public:
    void share(QString &text)
    {
        if (text.isEmpty())
            return;
        // QString is implicitly shared: assigning the stored text makes this one point at its
        // buffer and let go of its own. The value stays equal, so callers see no difference.
        if (const auto found = m_seen.constFind(text); found != m_seen.cend())
            text = *found;
        else
            m_seen.insert(text);
    }

    void share(JobSummary &summary)
    {
        JobVehicle &vehicle = summary.vehicle;
        // Texts that tend to be unique to a job, such as the id, plate and notes, are left out:
        // they would grow the set without saving anything.
        for (QString *text : {&summary.label, &vehicle.category, &vehicle.brand, &vehicle.model,
                              &vehicle.engine, &vehicle.ecu, &vehicle.year, &vehicle.displacement,
                              &vehicle.power, &vehicle.powerUnit, &vehicle.tool, &vehicle.method})
            share(*text);
    }

private:
    QSet<QString> m_seen;
};

} // namespace

bool isTruthy(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double:
        return value.toDouble() != 0.0;
    case QJsonValue::String:
        // The text is not interpreted: "0" and "false" both count as true.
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
    summary.version = versionAt(object, "version"_L1);
    summary.reference = textAt(object, "reference"_L1);
    summary.label = textAt(object, "label"_L1);
    if (const auto vehicle = object.constFind("vehicle"_L1); vehicle != object.constEnd())
        summary.vehicle = JobVehicle::fromJson(vehicle->toObject());
    summary.createdAt = textAt(object, "createdAt"_L1);
    summary.lastActivity = textAt(object, "lastActivity"_L1);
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
    SharedTexts shared;
    for (const QJsonValue &entry : array) {
        if (std::optional<JobSummary> summary = fromJson(entry)) {
            shared.share(*summary);
            rows.append(std::move(*summary));
        }
    }
    return rows;
}

} // namespace orv::jobs
