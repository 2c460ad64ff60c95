#pragma once

#include "core/money/shortfalloffer.h"
#include "core/money/walletkind.h"

#include <QtCore/QJsonValue>
#include <QtCore/QMetaType>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <optional>

namespace orv {

// What the checkout answers: the price before and after the promotion, what the wallet is
// credited, and the provider's payment page while one exists.
struct CheckoutSummary {
    qint64 normalCents = 0;
    qint64 discountCents = 0;
    qint64 finalCents = 0;
    qint64 units = 0;
    qint64 bonusUnits = 0;
    WalletKind walletKind = WalletKind::Credits;
    std::optional<QString> url;

    // Unknown fields are ignored; a field of the wrong type counts as absent (0, no url).
    [[nodiscard]] static CheckoutSummary fromJson(const QJsonValue &value);
    friend bool operator==(const CheckoutSummary &, const CheckoutSummary &) = default;
};

// The name of the navigation record's entry that carries the offer to /wallet.
inline constexpr QLatin1StringView kShortfallOfferState{shortfallnav::kOfferKey};

} // namespace orv

Q_DECLARE_METATYPE(orv::CheckoutSummary)
