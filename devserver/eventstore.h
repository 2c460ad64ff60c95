#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

namespace orvdev {

// Per account: the numbered stream of events, the jobs with unread updates and the seen
// markers of job sections. In memory and single-threaded, like the rest of the server state.
class EventStore final {
public:
    static constexpr qsizetype kPageSize = 500;

    struct Event {
        qint64 sequence = 0;
        QString kind;
        QString jobId;     // empty when the event concerns no job
        QDateTime at;      // UTC
        QJsonObject extra; // further fields, served as given

        [[nodiscard]] QJsonObject toJson() const;
    };

    struct NewEvent {
        QString kind;
        QString jobId;
        QDateTime at;
        QJsonObject extra;
    };

    struct Page {
        QList<Event> events;
        bool hasMore = false;
        bool reset = false;

        [[nodiscard]] QJsonObject toJson() const;
    };

    // job id -> section -> sequence
    using SeenMarkers = QMap<QString, QMap<QString, qint64>>;

    // Called once per append() with events, after they are stored.
    using AppendListener = std::function<void(qint64 accountId)>;
    void setAppendListener(AppendListener listener) { m_appendListener = std::move(listener); }

    // The sequence of the account's latest event; 0 for an empty stream.
    [[nodiscard]] qint64 lastSequence(qint64 accountId) const;

    // Appends in the given order and returns the sequences given to them.
    QList<qint64> append(qint64 accountId, const QList<NewEvent> &events);

    // One page after `cursor`, read by sign-in session `sessionId`. Nothing in `cursor` means
    // the cursor was not a whole number. See README.md for when the answer is a reset.
    [[nodiscard]] Page read(qint64 accountId, const QString &sessionId,
                            std::optional<qint64> cursor);

    // Makes every session that read the stream before now get one reset for the cursors it
    // could hold; sequences stay as they are.
    void forget(qint64 accountId);
    // Keeps the newest `keep` events (every one when nothing), numbered again from 1 in their
    // order, and forgets the stream as forget() does, so every session that read it before gets
    // one reset whatever cursor it holds. Returns the old sequences of the kept events, in order.
    // Calls the append listener: connected clients are told to read.
    QList<qint64> renumber(qint64 accountId, std::optional<qint64> keep);

    [[nodiscard]] QStringList unreadJobs(qint64 accountId) const;
    void setUnreadJobs(qint64 accountId, const QStringList &jobs);

    [[nodiscard]] SeenMarkers seen(qint64 accountId) const;
    void setSeen(qint64 accountId, const SeenMarkers &markers);
    // Keeps the larger of the stored and the given sequence.
    void markSeen(qint64 accountId, const QString &jobId, const QString &section, qint64 sequence);

    [[nodiscard]] static bool isSection(const QString &name);
    [[nodiscard]] static QJsonObject seenToJson(const SeenMarkers &markers);

    void clear();

private:
    struct Stream {
        QList<Event> events; // events[i].sequence == i + 1
        int epoch = 0;
        qint64 forgottenUpTo = 0;          // last sequence when the stream was last forgotten
        QHash<QString, int> sessionEpochs; // epoch of each session's last read
    };

    QHash<qint64, Stream> m_streams;
    QHash<qint64, QStringList> m_unread;
    QHash<qint64, SeenMarkers> m_seen;
    AppendListener m_appendListener;
};

} // namespace orvdev
