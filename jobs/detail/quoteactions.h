#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>
#include <optional>

namespace orv {

class FeedbackProvider;
class I18nProvider;
class JobDetailBackend;
class QueryCache;

// Accepting or declining a version of the job's quote: the confirmation first (the decline's
// confirm button in the danger style), then POST /jobs/{id}/actions. The answer is the job as it
// is now: it goes straight into the cache entry [job, id], so the screen shows it without
// another read, and every jobs list is marked stale. A failure raises an error notice; the tab
// keeps the record it had. One answer runs at a time; `busy` names it for its button.
// UI thread only; the cache, feedback and i18n outlive it.
class QuoteActions final : public QObject {
    Q_OBJECT

public:
    struct Busy {
        QString action; // accept-quote or reject-quote
        qint64 version = 0;
        friend bool operator==(const Busy &, const Busy &) = default;
    };

    QuoteActions(std::shared_ptr<JobDetailBackend> backend, QueryCache &cache,
                 FeedbackProvider &feedback, I18nProvider &i18n, QString jobId,
                 QObject *parent = nullptr);

    // Asks for confirmation, then sends `action` (accept-quote or reject-quote) for `version`.
    // Ignored while another answer runs.
    void answer(const QString &action, qint64 version);
    [[nodiscard]] const std::optional<Busy> &busy() const { return m_busy; }

Q_SIGNALS:
    void busyChanged();

private:
    void setBusy(std::optional<Busy> busy);

    std::shared_ptr<JobDetailBackend> m_backend;
    QueryCache &m_cache;
    FeedbackProvider &m_feedback;
    I18nProvider &m_i18n;
    QString m_jobId;
    std::optional<Busy> m_busy;
};

} // namespace orv
