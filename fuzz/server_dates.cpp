// Dates, amounts and sizes as the server sends them, turned into the texts the screens show.
#include "core/i18n/formatting.h"
#include "fuzz/fuzzsupport.h"

#include <cstring>

using namespace orv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The first eight bytes are also an amount and a size, so extreme values meet the
    // formatters; the whole input is a date-time text.
    qint64 number = 0;
    std::memcpy(&number, data, std::min(size, sizeof number));
    const QString dateTime = QString::fromUtf8(fuzz::bytesOf(data, size));
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'767'225'600'000, Qt::UTC);

    for (const Language language : {Language::Italian, Language::English}) {
        fuzz::check(!formatDateTime(dateTime, language).isEmpty(), "every date-time has a text");
        fuzz::check(!formatDate(dateTime, language).isEmpty(), "every date has a text");
        fuzz::check(!formatRelative(dateTime, language, now).isEmpty(),
                    "every relative date has a text");
        fuzz::check(!formatAmount(number, WalletKind::Eur, language).isEmpty(),
                    "every euro amount has a text");
        fuzz::check(!formatAmount(number, WalletKind::Credits, language).isEmpty(),
                    "every credit amount has a text");
        fuzz::check(!formatEuro(number, language).isEmpty(), "every price has a text");
        fuzz::check(!formatSize(number, language).isEmpty(), "every size has a text");
    }
    return 0;
}
