#include "account/wallet/walletrecords.h"

#include "account/walletjson.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

using namespace Qt::StringLiterals;

namespace orv {

using namespace walletjson;

namespace {

std::optional<WalletKind> kindOf(const QJsonValue &value)
{
    if (value == u"eur"_s)
        return WalletKind::Eur;
    if (value == u"credits"_s)
        return WalletKind::Credits;
    return std::nullopt;
}

} // namespace

CheckoutSummary CheckoutSummary::fromJson(const QJsonValue &value)
{
    const QJsonObject json = value.toObject();
    CheckoutSummary summary;
    summary.normalCents = integer(json, "normalCents"_L1);
    summary.discountCents = integer(json, "discountCents"_L1);
    summary.finalCents = integer(json, "finalCents"_L1);
    summary.units = integer(json, "units"_L1);
    summary.bonusUnits = integer(json, "bonusUnits"_L1);
    summary.walletKind = kindOf(json.value("walletKind"_L1)).value_or(WalletKind::Credits);
    summary.url = optionalText(json, "url"_L1);
    return summary;
}

std::optional<ShortfallOffer> ShortfallOffer::fromJson(const QJsonValue &value)
{
    const QJsonObject json = value.toObject();
    ShortfallOffer offer;
    offer.id = text(json, "id"_L1);
    const std::optional<qint64> units = integerOf(json.value("units"_L1));
    const std::optional<WalletKind> kind = kindOf(json.value("walletKind"_L1));
    if (offer.id.isEmpty() || !units || *units <= 0 || !kind)
        return std::nullopt;
    offer.units = *units;
    offer.walletKind = *kind;
    offer.expiresAt = text(json, "expiresAt"_L1);
    return offer;
}

std::optional<ShortfallOffer> ShortfallOffer::fromVariant(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<ShortfallOffer>())
        return fromJson(value.value<ShortfallOffer>().toJson());
    if (value.metaType() == QMetaType::fromType<QJsonObject>())
        return fromJson(value.toJsonObject());
    if (value.metaType() == QMetaType::fromType<QJsonValue>())
        return fromJson(value.toJsonValue());
    if (value.metaType() == QMetaType::fromType<QVariantMap>())
        return fromJson(QJsonObject::fromVariantMap(value.toMap()));
    if (value.metaType() == QMetaType::fromType<QVariantHash>())
        return fromJson(QJsonObject::fromVariantHash(value.toHash()));
    if (value.metaType() == QMetaType::fromType<QString>()
        || value.metaType() == QMetaType::fromType<QByteArray>()) {
        const QByteArray text = value.metaType() == QMetaType::fromType<QString>()
                                    ? value.toString().toUtf8()
                                    : value.toByteArray();
        return fromJson(QJsonDocument::fromJson(text).object());
    }
    return std::nullopt;
}

QJsonObject ShortfallOffer::toJson() const
{
    return {{u"id"_s, id},
            {u"units"_s, units},
            {u"walletKind"_s, walletKindCode(walletKind)},
            {u"expiresAt"_s, expiresAt}};
}

} // namespace orv
