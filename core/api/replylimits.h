#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMetaObject>
#include <QtCore/QtGlobal>

#include <memory>

class QNetworkReply;

namespace orv {

// A body kept as the pieces it arrived in and joined once, when it is complete. Growing one
// array instead copies everything received so far at each reallocation: tens of MiB in one go,
// and the event loop stands still meanwhile.
class BodyPieces final {
public:
    void append(QByteArray piece)
    {
        m_size += piece.size();
        if (!piece.isEmpty())
            m_pieces.append(std::move(piece));
    }
    [[nodiscard]] qint64 size() const { return m_size; }
    void clear()
    {
        m_pieces.clear();
        m_size = 0;
    }
    // The whole body; the pieces are handed over.
    [[nodiscard]] QByteArray take()
    {
        QByteArray whole;
        if (m_pieces.size() == 1) {
            whole = std::move(m_pieces.first());
        } else {
            whole.reserve(m_size);
            for (const QByteArray &piece : std::as_const(m_pieces))
                whole.append(piece);
        }
        clear();
        return whole;
    }

private:
    QList<QByteArray> m_pieces;
    qint64 m_size = 0;
};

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
    BodyPieces m_body;
    QMetaObject::Connection m_headers;
    QMetaObject::Connection m_data;
    std::unique_ptr<ClockTimer> m_deadline;
};

} // namespace orv
