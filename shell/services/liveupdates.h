#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <qcoro/qcorotask.h>

namespace orv {

// What a signed-in screen sees of the realtime service: whether the live connection is up, the
// jobs with unread news, the seen markers, and a way to read the server's events now. The
// realtime service implements it; screens depend on this interface only, so they need not link
// the realtime subsystem. UI thread only.
class LiveUpdates : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~LiveUpdates() override = default;

    [[nodiscard]] virtual bool connected() const = 0;
    [[nodiscard]] virtual QSet<QString> unreadJobs() const = 0;
    // The last event sequence the user saw of a job's section ("chat", "files", ...), 0 when none.
    [[nodiscard]] virtual qint64 seen(const QString &jobId, const QString &section) const = 0;
    // Records that the user saw a job section up to `sequence`; fails with the server's error.
    [[nodiscard]] virtual QCoro::Task<void> markSeen(QString jobId, QString section,
                                                     qint64 sequence) = 0;
    // Reads the server's events now (or once the running read ends).
    virtual void sync() = 0;

Q_SIGNALS:
    void connectedChanged(bool connected);
    void unreadJobsChanged();
    void seenChanged();
};

// A stable stand-in for whichever realtime service runs: screens hold this one, and the shell
// points it at the signed-in area's service while that exists. Without one it is never
// connected, has nothing unread or seen, and marking seen does nothing. Its signals fire when
// the source changes as well as when the source's state does.
class LiveUpdatesRelay final : public LiveUpdates {
    Q_OBJECT

public:
    using LiveUpdates::LiveUpdates;

    void setSource(LiveUpdates *source);
    [[nodiscard]] LiveUpdates *source() const { return m_source; }

    [[nodiscard]] bool connected() const override;
    [[nodiscard]] QSet<QString> unreadJobs() const override;
    [[nodiscard]] qint64 seen(const QString &jobId, const QString &section) const override;
    [[nodiscard]] QCoro::Task<void> markSeen(QString jobId, QString section,
                                             qint64 sequence) override;
    void sync() override;

private:
    QPointer<LiveUpdates> m_source;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace orv
