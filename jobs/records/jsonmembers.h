#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QLatin1StringView>
#include <QtCore/QString>

namespace orv::jobs {

// A member's text, read in place: QJsonObject::value makes a QJsonValue (a reference on the
// whole document taken and dropped) for every member asked, which for the thousands of jobs of a
// list or the thousand messages of a record is a good part of reading them. A missing member or
// one that is not a string reads as empty.
[[nodiscard]] inline QString textAt(const QJsonObject &object, QLatin1StringView name)
{
    const auto found = object.constFind(name);
    return found != object.constEnd() ? found->toString() : QString();
}

} // namespace orv::jobs
