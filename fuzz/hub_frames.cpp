// The hub's byte stream: cut into records at the separator whatever the transport's frames
// look like, each record read as a hub message (or as the handshake answer), and the answer the
// client writes to an invocation that waits for a result.
#include "fuzz/fuzzsupport.h"
#include "realtime/signalr/hubprotocol.h"

using namespace orv;
using namespace orv::signalr;

namespace {

// Frame lengths from a small generator seeded by the input, so the same stream is cut in many
// different ways without spending input bytes on the cuts.
class Cuts {
public:
    explicit Cuts(quint32 seed)
        : m_state(seed | 1)
    {
    }
    qsizetype next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return 1 + qsizetype(m_state % 97);
    }

private:
    quint32 m_state;
};

void readRecord(const QByteArray &record)
{
    const std::optional<HubMessage> message = parseHubMessage(record);
    if (!message)
        return;
    // The connection finds the handlers by the target's lower-case name.
    (void)message->target.toLower();
    if (message->invocationId) {
        const QByteArray completion = noResultCompletion(*message->invocationId);
        fuzz::check(completion.endsWith(kRecordSeparator)
                        && completion.count(kRecordSeparator) == 1,
                    "the answer to an invocation is exactly one record, whatever its id");
        const std::optional<HubMessage> echo = parseHubMessage(completion.chopped(1));
        fuzz::check(echo && echo->type == 3, "the answer to an invocation is a completion");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    Cuts cuts(data[0]);
    const QByteArray stream = fuzz::bytesOf(data + 1, size - 1);

    RecordBuffer buffer;
    QList<QByteArray> records;
    for (qsizetype at = 0; at < stream.size();) {
        const qsizetype length = std::min(cuts.next(), stream.size() - at);
        buffer.append(QByteArrayView(stream).sliced(at, length));
        at += length;
        while (const std::optional<QByteArray> record = buffer.next())
            records.append(*record);
    }
    fuzz::check(!buffer.overflowed(), "a short stream never overflows");

    // However the stream was cut, the records are its pieces before the last separator.
    const qsizetype last = stream.lastIndexOf(kRecordSeparator);
    const QList<QByteArray> expected =
        last < 0 ? QList<QByteArray>() : stream.first(last).split(kRecordSeparator);
    fuzz::check(records == expected, "the records do not depend on how the frames were cut");
    fuzz::check(buffer.isEmpty() == (last == stream.size() - 1),
                "only the bytes after the last separator wait for more");

    // The first record is where the handshake answer belongs; the rest are hub messages.
    if (!records.isEmpty())
        (void)handshakeFailure(records.first());
    for (const QByteArray &record : std::as_const(records))
        readRecord(record);
    return 0;
}
