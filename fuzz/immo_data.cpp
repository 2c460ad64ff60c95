// The immobilizer menu from its two sources: the brand file (read by the JSON cursor) and the
// server's ECU list (/immo/ecus). The input holds both, the brand file before the first NUL.
#include "core/api/apierror.h"
#include "fuzz/fuzzsupport.h"
#include "requests/vehicles/immomenu.h"

using namespace orv;

// Splits the input in two, reads each half with its own parser and builds one menu from both
// results. Either half may fail to parse: an empty brand list or a default ECU list then takes its
// place, and the checks on the menu still run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input = fuzz::bytesOf(data, size);
    const qsizetype nul = input.indexOf('\0');
    // With the input ab, NUL, {} the cut is at 2: the brand file is "ab" and the server text "{}".
    // Later NULs stay in the server text.
    const QByteArray brandText = nul < 0 ? input : input.first(nul);
    const QByteArray serverText = nul < 0 ? QByteArray() : input.sliced(nul + 1);

    const std::optional<QList<ImmoBrandEntry>> brands = parseImmoBrandFile(brandText);
    ImmoEcuList server;
    if (const std::optional<QJsonValue> answer = fuzz::jsonOf(serverText)) {
        try {
            server = ImmoEcuList::fromJson(*answer);
            // Together with the check in the handler this pins one rule: reading throws exactly
            // when the answer is not an object.
            fuzz::check(answer->isObject(), "only an object reads as the ECU list");
        } catch (const DecodeError &) {
            fuzz::check(!answer->isObject(), "an object always reads as the ECU list");
        }
    }

    const ImmoMenu menu = ImmoMenu::build(server, brands.value_or(QList<ImmoBrandEntry>()));
    for (const VehicleType type : menu.types())
        fuzz::check(isLightType(type), "the menu lists light types only");
    for (const QString &brand : menu.allBrands()) {
        const QList<ListOption> options = menu.options(brand);
        fuzz::check(!options.isEmpty(), "every brand of the menu has ECUs");
        for (const ListOption &option : options)
            fuzz::check(!option.value.isEmpty(), "every ECU of the menu has a name");
        fuzz::check(menu.typeOf(brand, std::nullopt).has_value(), "every brand has a type");
        (void)menu.ecus(brand);
    }
    return 0;
}
