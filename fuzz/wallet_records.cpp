// The wallet's records: the checkout summary, the shortfall offer handed over by the navigation,
// and the movements, purchases and invoices of the history, read tolerantly.
#include "account/history/historyrecords.h"
#include "account/wallet/walletrecords.h"
#include "fuzz/fuzzsupport.h"

#include <QtCore/QJsonObject>
#include <QtCore/QVariant>

using namespace orv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    // The navigation record may carry the offer as a JSON text too.
    (void)ShortfallOffer::fromVariant(QVariant(QString::fromUtf8(bytes)));
    const std::optional<QJsonValue> value = fuzz::jsonOf(bytes);
    if (!value)
        return 0;

    const CheckoutSummary summary = CheckoutSummary::fromJson(*value);
    fuzz::check(!summary.url || !summary.url->isEmpty(), "a summary's address is never empty");

    if (const std::optional<ShortfallOffer> offer = ShortfallOffer::fromJson(*value)) {
        fuzz::check(!offer->id.isEmpty() && offer->units > 0, "an offer names something to pay");
        fuzz::check(ShortfallOffer::fromJson(offer->toJson()) == offer,
                    "an offer handed on is read back unchanged");
        fuzz::check(ShortfallOffer::fromVariant(QVariant(offer->toJson().toVariantMap())) == offer,
                    "an offer in a variant map reads the same");
    }

    // Each list reader meets the value itself and the value as its single element.
    for (const QJsonValue &list : {*value, QJsonValue(QJsonArray{*value})}) {
        for (const LedgerEntry &entry : LedgerEntry::listFromJson(list))
            (void)entry;
        for (const Purchase &purchase : Purchase::listFromJson(list))
            fuzz::check(!purchase.url || !purchase.url->isEmpty(),
                        "a purchase's address is never empty");
        for (const Invoice &invoice : Invoice::listFromJson(list))
            fuzz::check(!invoice.fileId || !invoice.fileId->isEmpty(),
                        "an invoice's file is never empty");
    }
    return 0;
}
