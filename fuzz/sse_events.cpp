// Server-Sent Events as the hub writes them, cut anywhere by the network: the events must not
// depend on the cuts, and each event's data goes on to the hub's record reader.
#include "fuzz/fuzzsupport.h"
#include "realtime/signalr/hubprotocol.h"

using namespace orv;
using namespace orv::signalr;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const int step = 1 + data[0] % 61;
    const QByteArray stream = fuzz::bytesOf(data + 1, size - 1);

    SseParser whole;
    const QList<QByteArray> events = whole.feed(stream);

    SseParser cut;
    QList<QByteArray> pieces;
    for (qsizetype at = 0; at < stream.size(); at += step)
        pieces += cut.feed(
            QByteArrayView(stream).sliced(at, std::min<qsizetype>(step, stream.size() - at)));
    fuzz::check(pieces == events, "the events do not depend on where the stream was cut");
    fuzz::check(!whole.overflowed() && !cut.overflowed(), "a short stream never overflows");

    // What the transport hands to the hub connection.
    RecordBuffer buffer;
    for (const QByteArray &event : events) {
        buffer.append(event);
        while (const std::optional<QByteArray> record = buffer.next())
            (void)parseHubMessage(*record);
    }
    return 0;
}
