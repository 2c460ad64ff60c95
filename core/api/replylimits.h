#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QMetaObject>
#include <QtCore/QtGlobal>

#include <memory>

class QNetworkReply;

namespace orv {

class Clock;
class ClockTimer;

// Reads one reply from outside within bounds. The body is taken from the reply as it arrives,
// with the network thread allowed only a small read-ahead, so memory stays near `maxBytes`
// however fast the server sends and however busy this thread is. The reply is aborted at once
// when its answer announces or delivers more than `maxBytes`, or, with a clock, when `deadlineMs`
// pass however busily the server trickles; `cut()` then says why it ended early and the caller
// turns that into its own failure (the API client's network error, a failed negotiation).
// The reply must outlive this object, which sits next to it for the length of one exchange.
// UI thread only.
class ReplyLimits final {
public:
    enum class Cut : quint8 { None, TooLarge, Deadline };

    // What the network thread may read ahead of us.
    static constexpr qint64 kReadAheadBytes = 1024 * 1024;

    ReplyLimits(QNetworkReply &reply, qint64 maxBytes, Clock *clock = nullptr,
                qint64 deadlineMs = 0);
    ReplyLimits(const ReplyLimits &) = delete;
    ReplyLimits &operator=(const ReplyLimits &) = delete;
    ~ReplyLimits();

    [[nodiscard]] Cut cut() const { return m_cut; }
    [[nodiscard]] bool wasCut() const { return m_cut != Cut::None; }
    // The whole body once the reply finished (nothing after a cut); hands it over.
    [[nodiscard]] QByteArray takeBody();

private:
    void take();
    void stop(Cut why);

    QNetworkReply &m_reply;
    qint64 m_maxBytes;
    Cut m_cut = Cut::None;
    QByteArray m_body;
    QMetaObject::Connection m_headers;
    QMetaObject::Connection m_data;
    std::unique_ptr<ClockTimer> m_deadline;
};

} // namespace orv
