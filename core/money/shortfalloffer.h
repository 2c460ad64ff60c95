#pragma once

#include "core/money/walletkind.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QMetaType>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QVariantHash>

#include <cmath>
#include <optional>

namespace orv {

// The server's offer to pay exactly what a blocked delivery is missing (the answer of
// POST /jobs/{id}/shortfall). The client never works the amount out itself: it hands the offer
// to the wallet screen unchanged, which sends `id` back at checkout.
struct ShortfallOffer {
    QString id;
    // The amount to buy, in minor units of `walletKind` (cents or half-credits).
    qint64 units = 0;
    WalletKind walletKind = WalletKind::Credits;
    QString expiresAt;

    // Nothing for an answer without an id, without a whole, positive amount or without a known
    // wallet kind: such an offer could only fail at checkout. Unknown fields are ignored.
    [[nodiscard]] static std::optional<ShortfallOffer> fromJson(const QJsonValue &value)
    {
        const QJsonObject json = value.toObject();
        const QJsonValue id = json.value(QLatin1StringView("id"));
        const QJsonValue units = json.value(QLatin1StringView("units"));
        const double amount = units.toDouble(-1);
        if (!units.isDouble() || amount < 1 || amount >= 9.0e15 || amount != std::floor(amount))
            return std::nullopt;
        const QString kind = json.value(QLatin1StringView("walletKind")).toString();
        if (kind != QLatin1StringView("eur") && kind != QLatin1StringView("credits"))
            return std::nullopt;
        ShortfallOffer offer;
        offer.id = id.isString()   ? id.toString()
                   : id.isDouble() ? QString::number(id.toInteger())
                                   : QString();
        if (offer.id.isEmpty())
            return std::nullopt;
        offer.units = static_cast<qint64>(amount);
        offer.walletKind = walletKindFromCode(kind);
        offer.expiresAt = json.value(QLatin1StringView("expiresAt")).toString();
        return offer;
    }

    // The same from a navigation record's value: the record itself, a QJsonObject, a
    // QVariantMap/Hash or a JSON text.
    [[nodiscard]] static std::optional<ShortfallOffer> fromVariant(const QVariant &value);

    [[nodiscard]] QJsonObject toJson() const
    {
        return {{QStringLiteral("id"), id},
                {QStringLiteral("units"), units},
                {QStringLiteral("walletKind"), walletKindCode(walletKind)},
                {QStringLiteral("expiresAt"), expiresAt}};
    }

    friend bool operator==(const ShortfallOffer &, const ShortfallOffer &) = default;
};

// The offer travels to the wallet screen as navigation data (never in the address, where it
// would stay in the history and could be replayed): the navigation record holds it under this
// key as a QVariant of ShortfallOffer.
namespace shortfallnav {

inline constexpr auto kOfferKey = "shortfallOffer";

// The navigation record that hands `offer` to the wallet screen.
[[nodiscard]] inline QVariantHash stateFor(const ShortfallOffer &offer)
{
    return {{QLatin1StringView(kOfferKey), QVariant::fromValue(offer)}};
}

// The offer a navigation record carries; nothing when it carries none.
[[nodiscard]] inline std::optional<ShortfallOffer> offerIn(const QVariantHash &state)
{
    const QVariant value = state.value(QLatin1StringView(kOfferKey));
    if (!value.canConvert<ShortfallOffer>())
        return std::nullopt;
    return value.value<ShortfallOffer>();
}

} // namespace shortfallnav

} // namespace orv

Q_DECLARE_METATYPE(orv::ShortfallOffer)

namespace orv {

inline std::optional<ShortfallOffer> ShortfallOffer::fromVariant(const QVariant &value)
{
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<ShortfallOffer>())
        return fromJson(value.value<ShortfallOffer>().toJson());
    if (type == QMetaType::fromType<QJsonObject>())
        return fromJson(value.toJsonObject());
    if (type == QMetaType::fromType<QJsonValue>())
        return fromJson(value.toJsonValue());
    if (type == QMetaType::fromType<QVariantMap>())
        return fromJson(QJsonObject::fromVariantMap(value.toMap()));
    if (type == QMetaType::fromType<QVariantHash>())
        return fromJson(QJsonObject::fromVariantHash(value.toHash()));
    if (type == QMetaType::fromType<QString>() || type == QMetaType::fromType<QByteArray>()) {
        const QByteArray text = type == QMetaType::fromType<QString>() ? value.toString().toUtf8()
                                                                       : value.toByteArray();
        return fromJson(QJsonDocument::fromJson(text).object());
    }
    return std::nullopt;
}

} // namespace orv
