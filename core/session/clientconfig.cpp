/*
 * Lays a server answer over the defaults that a fresh ClientConfig starts with, so a field that is
 * missing or malformed costs only itself, not the whole configuration.
 */
#include "core/session/clientconfig.h"

#include <QtCore/QJsonArray>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

// One item that is not text rejects the whole list: ["Auto", 3] gives nothing, while [] gives an
// empty list that does replace the default.
std::optional<QStringList> stringList(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue &item : value.toArray()) {
        if (!item.isString())
            return std::nullopt;
        list << item.toString();
    }
    return list;
}

} // namespace

ClientConfig ClientConfig::fromJson(const QJsonObject &answer)
{
    ClientConfig config;
    config.raw = answer;
    if (const QJsonValue v = answer.value("productName"_L1); v.isString())
        config.productName = v.toString();
    if (auto list = stringList(answer.value("categories"_L1)))
        config.categories = *list;
    if (auto list = stringList(answer.value("immediatePriceCategories"_L1)))
        config.immediatePriceCategories = *list;
    if (const QJsonValue v = answer.value("immoPrefix"_L1); v.isString())
        config.immoPrefix = v.toString();
    if (const QJsonValue v = answer.value("version"_L1); v.isDouble())
        config.version = v.toDouble();
    // Assigned without a check because absence carries meaning here, unlike the lists above.
    config.paymentProviders = stringList(answer.value("paymentProviders"_L1));
    return config;
}

bool ClientConfig::isImmoOperation(const QString &code) const
{
    return code.startsWith(immoPrefix, Qt::CaseInsensitive);
}

} // namespace orv
