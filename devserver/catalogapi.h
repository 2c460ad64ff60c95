#pragma once

#include "pricelist.h"
#include "router.h"

#include <QtCore/QJsonObject>

#include <optional>

namespace orvdev {

struct Account;
class ServerState;

// The price catalogue and prices of the signed-in caller's wallet kind and price tier:
//   GET  /api/catalog[?brand=&ecu=]  the general catalogue, or the ECU catalogue when both a
//                                    brand and an ECU are given (with `ecu: {matched, notes}`)
//   GET  /api/catalog/quote          the heavy-vehicle catalogue: operations priced by quote
//   POST /api/price[?brand=&ecu=]    [operation ids] -> {price, fingerprint}
// and the control side under /_dev/ (no token); every change appends `pricing-updated`:
//   PUT /_dev/pricing/operations/{id}  {active?, walletKind?, tier?, units?, brand?, ecu?}
//   PUT /_dev/pricing/packs/{code}     {active?, walletKind?, tier?, units?}
//   PUT /_dev/pricing/required-fields  {general?, quote?}
class CatalogApi final {
public:
    static constexpr qsizetype kMaxFilterLength = 200;

    explicit CatalogApi(ServerState &state);
    void addRoutes(Router &router);
    void addControlRoutes(Router &router);

    // An operation record as catalogues and jobs show it.
    [[nodiscard]] static QJsonObject operationJson(const Operation &operation, qint64 units);
    // The price breakdown of a quote or a job.
    [[nodiscard]] static QJsonObject
    breakdownJson(const PriceBreakdown &price, const QString &walletKind, const QString &tierName);
    // Operation ids as sent by clients: whole JSON numbers, at most PriceList::kMaxOperations.
    [[nodiscard]] static std::optional<QList<qint64>> operationIds(const QJsonValue &value);
    // The code and status of a refused price.
    [[nodiscard]] static Reply refusal(PriceList::Refusal refusal);
    // A field name of a vehicle record, whatever the case of its first letter; empty when the
    // name is none of them.
    [[nodiscard]] static QString vehicleField(const QString &name);
    // Whether the vehicle record leaves one of the fields empty.
    [[nodiscard]] static bool lacksRequired(const QJsonObject &vehicle, const QStringList &fields);

private:
    Reply catalog(const Call &call);
    Reply quoteCatalog(const Call &call);
    Reply price(const Call &call);

    Reply changeOperation(const Call &call);
    Reply changePack(const Call &call);
    Reply changeRequiredFields(const Call &call);

    [[nodiscard]] QJsonObject catalogBase(const Account &account) const;

    ServerState &m_state;
};

} // namespace orvdev
