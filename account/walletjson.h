#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QString>

#include <cmath>
#include <optional>

// Tolerant reading of the wallet's records: a field of the wrong type counts as absent.
namespace orv::walletjson {

// A whole number, or nothing for anything else (a text, a fraction, a number beyond qint64).
[[nodiscard]] inline std::optional<qint64> integerOf(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || number != std::floor(number) || std::fabs(number) >= 9.2e18)
        return std::nullopt;
    return static_cast<qint64>(number);
}

[[nodiscard]] inline qint64 integer(const QJsonObject &json, QLatin1StringView name)
{
    return integerOf(json.value(name)).value_or(0);
}

[[nodiscard]] inline QString text(const QJsonObject &json, QLatin1StringView name)
{
    return json.value(name).toString();
}

// A text that is present and not empty; nothing otherwise.
[[nodiscard]] inline std::optional<QString> optionalText(const QJsonObject &json,
                                                         QLatin1StringView name)
{
    const QJsonValue value = json.value(name);
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

} // namespace orv::walletjson
