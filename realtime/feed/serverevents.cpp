/*
 * Turns the JSON answer of an event read into typed values and, separately, a timestamp text into
 * an instant. Parsing a page does not check its times: `at` stays the server's text until it is
 * passed to eventInstant.
 */
#include "realtime/feed/serverevents.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

using namespace Qt::StringLiterals;

namespace orv {

EventsPage EventsPage::fromJson(const QJsonValue &answer)
{
    const QJsonObject json = answer.toObject();
    EventsPage page;
    page.hasMore = json.value("hasMore"_L1).toBool();
    page.reset = json.value("reset"_L1).toBool();
    const QJsonArray events = json.value("events"_L1).toArray();
    page.events.reserve(events.size());
    for (const QJsonValue &value : events) {
        const QJsonObject event = value.toObject();
        page.events.append(
            ServerEvent{event.value("sequence"_L1).toInteger(), event.value("kind"_L1).toString(),
                        event.value("jobId"_L1).toString(), event.value("at"_L1).toString()});
    }
    return page;
}

std::optional<qint64> eventInstant(const QString &at)
{
    // A text without an offset is read as local time. The epoch itself gives a valid 0, which the
    // optional keeps apart from a failure.
    QDateTime time = QDateTime::fromString(at, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(at, Qt::ISODate);
    if (!time.isValid())
        return std::nullopt;
    return time.toMSecsSinceEpoch();
}

} // namespace orv
