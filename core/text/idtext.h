#pragma once

#include <QtCore/QJsonValue>
#include <QtCore/QString>

#include <cmath>
#include <limits>

namespace orv {

// An identifier as text: a string as sent, a whole number in its digits; anything else empty.
// Ids are opaque, but some servers send numeric ones, and comparisons must not depend on it;
// a number that is no whole number in range names nobody (reading it as 0 would name another
// record).
[[nodiscard]] inline QString idText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double number = value.toDouble();
        const qint64 whole = value.toInteger(std::numeric_limits<qint64>::min());
        if (std::isfinite(number) && whole != std::numeric_limits<qint64>::min())
            return QString::number(whole);
    }
    return {};
}

} // namespace orv
