// What the user types into the request details, as the details step filters it keystroke by
// keystroke: upper case for plate and VIN, digits for the year, a number for the power, and each
// field's length limit.
#include "fuzz/fuzzsupport.h"
#include "requests/wizard/requestdetails.h"

using namespace orv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    QStringList fields = detailFieldOrder();
    fields << QStringLiteral("powerUnit") << QStringLiteral("unknown");
    const QString field = fields.at(data[0] % fields.size());
    // UTF-8 as typed, or raw UTF-16 to reach every character a paste can bring.
    const QByteArray bytes = fuzz::bytesOf(data + 1, size - 1);
    const QString typed =
        data[0] & 0x80
            ? QString::fromUtf8(bytes)
            : QString(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2);

    const QString text = filterDetailInput(field, typed);
    const int limit = detailInputLimit(field);
    fuzz::check(limit == 0 || text.size() <= limit, "a field never holds more than its limit");
    if (QStringView(typed).isValidUtf16())
        fuzz::check(QStringView(text).isValidUtf16(), "the limit never cuts a character in half");
    fuzz::check(filterDetailInput(field, text) == text, "typing the kept text again keeps it");
    if (field == u"year") {
        for (const QChar c : text)
            fuzz::check(c >= u'0' && c <= u'9', "a year holds digits only");
    }
    if (field == u"plate" || field == u"vin")
        fuzz::check(text.toUpper() == text, "plates and VINs are in capitals");
    return 0;
}
