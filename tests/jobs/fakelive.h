#pragma once

#include "shell/services/liveupdates.h"

// The realtime service as a test sets it: an unread set and nothing else.
class FakeLive final : public orv::LiveUpdates {
public:
    void setUnread(QSet<QString> ids)
    {
        m_unread = std::move(ids);
        Q_EMIT unreadJobsChanged();
    }

    [[nodiscard]] bool connected() const override { return false; }
    [[nodiscard]] QSet<QString> unreadJobs() const override { return m_unread; }
    [[nodiscard]] qint64 seen(const QString &, const QString &) const override { return 0; }
    [[nodiscard]] QCoro::Task<void> markSeen(QString, QString, qint64) override { co_return; }
    void sync() override {}

private:
    QSet<QString> m_unread;
};
