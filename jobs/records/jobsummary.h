#pragma once

#include "jobs/records/jobstatus.h"

#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace orv::jobs {

// One row of the jobs list as GET /jobs sends it. Every field is read tolerantly: a missing or
// mistyped field is empty (or 0, or false), never a failure, since one odd row must not hide the
// others.
struct JobSummary {
    QString id;
    qint64 version = 0;
    QString reference;
    // The Italian display label; see labelTone() and isOpenLabel().
    QString label;
    JobVehicle vehicle;
    // ISO 8601 texts as sent: compared as text, formatted only for display.
    QString createdAt;
    QString lastActivity;
    bool unread = false;

    // Nothing when the value is not an object or carries no usable id.
    [[nodiscard]] static std::optional<JobSummary> fromJson(const QJsonValue &value);
    // The rows of a page: an answer that is not an array gives none, and entries that are not
    // objects (or have no id) are skipped.
    [[nodiscard]] static QList<JobSummary> listFromJson(const QJsonValue &page);

    friend bool operator==(const JobSummary &, const JobSummary &) = default;
};

// Whether a JSON value counts as true the way a script reads a flag: true, a non-zero number, any
// non-empty text, any array or object. Null, absent, false, 0 and "" do not.
[[nodiscard]] bool isTruthy(const QJsonValue &value);

} // namespace orv::jobs

// Texts and numbers only: lists of rows grow by moving memory, not by copying every text.
Q_DECLARE_TYPEINFO(orv::jobs::JobSummary, Q_RELOCATABLE_TYPE);
