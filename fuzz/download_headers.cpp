// What a download takes from the server besides the bytes: the announced length, the digest
// header, and the file record whose name is offered in the save dialog.
#include "core/transfer/downloadheaders.h"
#include "core/transfer/filetransfer.h"
#include "fuzz/fuzzsupport.h"

#include <fuzzer/FuzzedDataProvider.h>

using namespace orv;

namespace {

void checkSuggestedName(const QString &name)
{
    const QString suggested = suggestedFileName(name);
    fuzz::check(!suggested.isEmpty(), "a suggested name is never empty");
    fuzz::check(suggested != u"." && suggested != u"..", "a suggested name is no folder link");
    fuzz::check(!suggested.contains(u'/') && !suggested.contains(u'\\'),
                "a suggested name holds no folder");
    for (const QChar c : suggested) {
        fuzz::check(c.category() != QChar::Other_Control && c.category() != QChar::Other_Format,
                    "a suggested name holds no control or invisible format character");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const QByteArray contentLength = QByteArray::fromStdString(input.ConsumeRandomLengthString());
    const QByteArray checksumHeader = QByteArray::fromStdString(input.ConsumeRandomLengthString());
    const QString given = QString::fromStdString(input.ConsumeRandomLengthString());
    const QString name = QString::fromStdString(input.ConsumeRandomLengthString());

    fuzz::check(announcedLength(contentLength) >= 0, "an announced length is never negative");
    const QString digest = expectedDigest(given, checksumHeader);
    fuzz::check(digest == digest.trimmed(), "an expected digest carries no white space");
    if (given.isEmpty() && checksumHeader.trimmed().isEmpty())
        fuzz::check(digest.isEmpty(), "without a record's digest or a header nothing is checked");
    checkSuggestedName(name);

    // The rest is the file's record as the job or the delivery lists it.
    const QByteArray rest = QByteArray::fromStdString(input.ConsumeRemainingBytesAsString());
    if (const std::optional<QJsonValue> record = fuzz::jsonOf(rest)) {
        const FileRef file = FileRef::fromJson(record->toObject());
        checkSuggestedName(file.name);
        (void)expectedDigest(file.sha256, checksumHeader);
    }
    return 0;
}
