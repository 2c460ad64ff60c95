#include "requests/catalog/offer.h"

#include <algorithm>

namespace orv {

const Operation *Offer::find(const OperationId &id) const
{
    const auto it = std::find_if(available.cbegin(), available.cend(),
                                 [&id](const Operation &operation) { return operation.id == id; });
    return it == available.cend() ? nullptr : &*it;
}

Offer effectiveOffer(const OfferInputs &inputs)
{
    Offer offer;
    const bool heavy = inputs.flow == DraftFlow::Heavy;
    const bool byEcu = !heavy && !inputs.ecuFilter.isEmpty();
    const CatalogView &view = heavy ? inputs.quote : (byEcu ? inputs.ecu : inputs.general);

    offer.effective = view.catalog;
    offer.loading = view.loading;
    if (byEcu && inputs.ecu.catalog) {
        offer.ecuPriced = inputs.ecu.catalog->ecuMatched;
        offer.notes = inputs.ecu.catalog->notes;
    }
    if (view.catalog) {
        offer.modes = view.catalog->modes;
        for (const Operation &operation : view.catalog->operations) {
            if (!operation.active)
                continue;
            if (inputs.flow == DraftFlow::Immo
                && !operation.code.startsWith(inputs.immoPrefix, Qt::CaseInsensitive))
                continue;
            offer.available.append(operation);
        }
    }
    // The catalogue's own ids go out, exactly as the server sent them (a draft may hold the text
    // form of a numeric id).
    for (const OperationId &id : inputs.ticked) {
        if (const Operation *operation = offer.find(id);
            operation && !offer.selected.contains(operation->id))
            offer.selected.append(operation->id);
    }
    std::sort(offer.selected.begin(), offer.selected.end());

    // The required fields never come from an ECU's catalogue: they are the server's rules for
    // every request of the flow.
    if (const Catalog *rules = heavy ? inputs.quote.catalog : inputs.general.catalog)
        offer.required = rules->requiredFields;
    return offer;
}

std::optional<QString> requestCategory(std::optional<VehicleType> type, const ClientConfig &config)
{
    if (!type)
        return std::nullopt;
    return categoryOfType(*type, config.categories);
}

bool isImmediate(DraftFlow flow, const std::optional<QString> &category, const ClientConfig &config)
{
    if (flow == DraftFlow::Heavy)
        return false;
    return !category || config.immediatePriceCategories.contains(*category);
}

} // namespace orv
