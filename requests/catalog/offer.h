#pragma once

#include "core/session/clientconfig.h"
#include "core/storage/draftstore.h"
#include "requests/catalog/catalogrecords.h"
#include "requests/vehicles/vehicletype.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace orv {

// One catalogue as a screen sees it: the answer when there is one, and whether it is loading.
struct CatalogView {
    const Catalog *catalog = nullptr; // null while loading, after a failure, or when not asked
    bool loading = false;
};

// What a request flow offers, given its catalogues and the draft's ticked operations.
struct OfferInputs {
    DraftFlow flow = DraftFlow::Tuning;
    QString ecuFilter; // empty unless brand and ECU are chosen (never used by the heavy flow)
    CatalogView general;
    CatalogView ecu;
    CatalogView quote;
    QString immoPrefix = QStringLiteral("IMMO");
    QList<OperationId> ticked; // the draft's operations, in the order ticked
};

struct Offer {
    // The catalogue the offer comes from; null while it loads or when it failed.
    const Catalog *effective = nullptr;
    bool loading = false;
    // The server has an offer specific to the chosen ECU.
    bool ecuPriced = false;
    QHash<OperationId, QString> notes;
    QHash<OperationId, WorkMode> modes;
    // Active operations, in catalogue order (only immobilizer codes in the immobilizer flow).
    QList<Operation> available;
    // The ticked operations that are available, sorted by their text form. Ticked operations
    // that are not offered stay in the draft and count again once offered again.
    QList<OperationId> selected;
    // Fields the server requires, first letters lower-cased.
    QStringList required;

    [[nodiscard]] const Operation *find(const OperationId &id) const;
};

[[nodiscard]] Offer effectiveOffer(const OfferInputs &inputs);

// The category a request is filed under: the category of its vehicle type among the server's
// categories, or nothing without a type.
[[nodiscard]] std::optional<QString> requestCategory(std::optional<VehicleType> type,
                                                     const ClientConfig &config);

// Whether the flow is priced at once (a price shown and accepted on submission) rather than by a
// quote later: never for heavy vehicles; otherwise without a category, or when the category is
// one the server prices at once.
[[nodiscard]] bool isImmediate(DraftFlow flow, const std::optional<QString> &category,
                               const ClientConfig &config);

} // namespace orv
