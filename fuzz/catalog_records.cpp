// The price catalogue (/catalog, with or without an ECU) and the price quotes (/catalog/quote,
// /price), read tolerantly into their records.
#include "fuzz/fuzzsupport.h"
#include "requests/catalog/catalogrecords.h"

using namespace orv;

namespace {

// An identifier is sent back to the server exactly as it came and read again the same way.
void checkRoundTrip(const OperationId &id)
{
    const std::optional<OperationId> again = OperationId::fromJson(id.toJson());
    fuzz::check(again.has_value(), "an identifier that was read can be read again");
    fuzz::check(again->text() == id.text(), "an identifier keeps its text");
    fuzz::check(!id.isEmpty(), "an identifier is never empty");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::optional<QJsonValue> value = fuzz::jsonOf(fuzz::bytesOf(data, size));
    if (!value)
        return 0;

    const Catalog catalog = Catalog::fromJson(*value);
    for (const Operation &operation : catalog.operations) {
        checkRoundTrip(operation.id);
        (void)catalog.modeOf(operation.id);
    }
    for (const CatalogItem &item : catalog.items)
        fuzz::check(!item.name.isEmpty(), "a catalogue item has a name");
    for (const QString &field : catalog.requiredFields)
        fuzz::check(!field.isEmpty() && field[0] == field[0].toLower(),
                    "a required field is named from a lower-case letter");

    // The same answer read as a quote, as a bare breakdown and as a list of identifiers, so
    // every reader meets every shape.
    const PriceQuote quote = PriceQuote::fromJson(*value);
    const PriceBreakdown breakdown = PriceBreakdown::fromJson(*value);
    for (const PriceBreakdown &price : {quote.price, breakdown}) {
        for (const PriceLine &line : price.lines) {
            for (const OperationId &id : line.operations)
                checkRoundTrip(id);
            (void)lineMode(line, catalog.modes);
        }
    }
    const QList<OperationId> ids = operationIdsFromJson(*value);
    fuzz::check(operationIdsFromJson(operationIdsToJson(ids)) == ids,
                "a list of identifiers survives being sent and read again");
    return 0;
}
