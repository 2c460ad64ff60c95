// Numbers typed (or pasted) by the user into amount fields, in either language's writing, and
// the amount of minor units made from them.
#include "core/i18n/formatting.h"
#include "fuzz/fuzzsupport.h"

#include <cmath>

using namespace orv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // UTF-8 as typed text arrives, or raw UTF-16 to reach every character (lone surrogates,
    // unusual spaces) a paste can bring.
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const QString text = size % 2 == 1 || size == 0
                             ? QString::fromUtf8(bytes)
                             : QString(reinterpret_cast<const QChar *>(data), qsizetype(size / 2));

    const std::optional<double> number = parseUserNumber(text);
    if (!number)
        return 0;
    fuzz::check(std::isfinite(*number) && *number >= 0,
                "a typed number is finite and not negative");
    for (const WalletKind kind : {WalletKind::Eur, WalletKind::Credits}) {
        const std::optional<qint64> units = amountToUnits(*number, kind);
        if (!units)
            continue;
        fuzz::check(*units >= 0, "an amount is never negative");
        fuzz::check(std::abs(unitsToAmount(*units, kind) - *number)
                        <= 0.001 * std::max(1.0, *number),
                    "an amount in units is the number typed");
        for (const Language language : {Language::Italian, Language::English})
            (void)formatAmount(*units, kind, language);
    }
    return 0;
}
