#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QStringList>

#include <optional>

namespace orv {

// The server's settings for this client: what /client/config answers, laid over the defaults
// field by field. Fields this version does not know are kept in `raw`.
struct ClientConfig {
    QString productName = QStringLiteral("Orvanta");
    QStringList categories{QStringLiteral("Auto"), QStringLiteral("Camion"),
                           QStringLiteral("Agricoltura")};
    QStringList immediatePriceCategories{QStringLiteral("Auto")};
    QString immoPrefix = QStringLiteral("IMMO");
    double version = 0;
    // Absent when the server does not say; the wallet then offers its own defaults.
    std::optional<QStringList> paymentProviders;
    QJsonObject raw;

    // `answer` over the defaults; a field of the wrong type keeps its default.
    [[nodiscard]] static ClientConfig fromJson(const QJsonObject &answer);
    // True when `code` names an immobilizer function (its prefix, without regard to case).
    [[nodiscard]] bool isImmoOperation(const QString &code) const;

    friend bool operator==(const ClientConfig &, const ClientConfig &) = default;
};

} // namespace orv
