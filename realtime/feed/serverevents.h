#pragma once

#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace orv {

// One event of the user's stream on the server.
struct ServerEvent {
    qint64 sequence = 0;
    QString kind;
    QString jobId;
    QString at;
};

// One answer of GET /events. Read tolerantly: anything but an object is an empty page, members
// of the wrong type read as absent, and an entry that is not an object reads as an event with
// sequence 0, which no cursor lets through.
struct EventsPage {
    QList<ServerEvent> events;
    bool hasMore = false;
    bool reset = false;

    [[nodiscard]] static EventsPage fromJson(const QJsonValue &answer);
};

// An event's `at` as milliseconds since the epoch; nothing when it is not an ISO 8601 date-time.
[[nodiscard]] std::optional<qint64> eventInstant(const QString &at);

} // namespace orv
