// The block a second copy of the program hands to the running one over the local socket (any
// process of the user can write there), and the texts in it: addresses and server addresses.
#include "core/net/addressrule.h"
#include "core/storage/preferences.h"
#include "fuzz/fuzzsupport.h"
#include "host/handoverpayload.h"
#include "shell/navigation.h"

using namespace orv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const quint32 codes[] = {kHandOverNulSeparated, kHandOverBarSeparated, data[0]};
    const quint32 code = codes[data[0] % 3];
    const QByteArray block = fuzz::bytesOf(data + 1, size - 1);

    const std::optional<QStringList> texts = decodeHandOver(code, block);
    fuzz::check(texts.has_value()
                    == (code == kHandOverNulSeparated || code == kHandOverBarSeparated),
                "exactly the two known codes are read");
    if (!texts)
        return 0;
    fuzz::check(!texts->isEmpty(), "a block always names the working directory");
    const char separator = code == kHandOverNulSeparated ? '\0' : '|';
    fuzz::check(texts->size() == block.count(separator) + 1, "every separator starts a text");
    // (UTF-8 decoding drops a byte-order mark, so only blocks without one make the trip.)
    if (code == kHandOverNulSeparated && QString::fromUtf8(block).toUtf8() == block
        && !block.contains("\xef\xbb\xbf"))
        fuzz::check(encodeHandOver(texts->first(), texts->mid(1)) == block,
                    "a block read and written again is the same block");

    for (const QString &text : *texts) {
        const Address address = Address::parse(text);
        fuzz::check(address.path.startsWith(u'/'), "an address path starts at the root");
        (void)address.queryValue(text);
        if (const std::optional<QString> server = acceptedServerAddress(text)) {
            fuzz::check(!server->endsWith(u'/'), "an accepted server address ends in no slash");
            fuzz::check(isSecureOrLocal(QUrl(*server)), "an accepted server address is safe");
        }
    }
    return 0;
}
