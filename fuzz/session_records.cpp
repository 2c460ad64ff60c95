// What /me and /client/config answer, read into the signed-in user and the client
// configuration, and the balance shown from it.
#include "core/i18n/formatting.h"
#include "core/session/clientconfig.h"
#include "core/session/me.h"
#include "fuzz/fuzzsupport.h"

using namespace orv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::optional<QJsonValue> value = fuzz::jsonOf(fuzz::bytesOf(data, size));
    if (!value)
        return 0;
    const QJsonObject answer = value->toObject();

    const Me me = Me::fromJson(answer);
    // The profile form writes the billing record back as it read it.
    fuzz::check(Billing::fromJson(me.billing.toJson()) == me.billing,
                "a billing record survives being written and read again");
    fuzz::check(me.raw == answer, "the user keeps the whole answer");
    for (const Language language : {Language::Italian, Language::English}) {
        fuzz::check(!formatAmount(me.balanceUnits, me.walletKind, language).isEmpty(),
                    "every balance has a text");
        (void)tierLabel(me.pricingTierName, language);
    }

    const ClientConfig config = ClientConfig::fromJson(answer);
    fuzz::check(config.raw == answer, "the configuration keeps the whole answer");
    fuzz::check(ClientConfig::fromJson(config.raw) == config, "reading a configuration is stable");
    for (const QString &category : config.categories)
        (void)config.isImmoOperation(category);
    return 0;
}
