#pragma once

#include "core/i18n/formatting.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>

namespace orv {

// The billing profile of the signed-in user.
struct Billing {
    QString type; // "Azienda" or "Privato"
    QString name;
    QString contact;
    QString email;
    QString phone;
    QString address;
    QString postalCode;
    QString city;
    QString province;
    QString country;
    QString taxCode;
    QString vatId;
    QString sdi;
    QString pec;

    [[nodiscard]] static Billing fromJson(const QJsonObject &json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const Billing &, const Billing &) = default;
};

// The signed-in user, as /me answers. `id` keeps the server's form as text (numbers too).
struct Me {
    QString id;
    QString name;
    QString email;
    bool admin = false;
    QString language;
    WalletKind walletKind = WalletKind::Credits;
    qint64 balanceUnits = 0;
    QString pricingTierName;
    Billing billing;
    QJsonObject raw;

    [[nodiscard]] static Me fromJson(const QJsonObject &json);
    friend bool operator==(const Me &, const Me &) = default;
};

} // namespace orv
