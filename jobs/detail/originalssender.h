#pragma once

#include "requests/wizard/fileentries.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>

namespace orv {

class FeedbackProvider;
class I18nProvider;
class JobDetailBackend;
class QueryCache;

// A new original version of a job: the picked files (adding files: the same file twice is
// skipped, refused files raise a notice each) and Send, which uploads them one after another,
// posts their ids to the job, and on success empties the list, says so and refetches the job.
// On any failure an error notice shows and the list stays; the next Send uploads every file
// again. While busy, nothing can be added, removed or sent again: a second click of Send while
// the first runs does nothing. UI thread only; the services outlive it.
class OriginalsSender final : public QObject {
    Q_OBJECT

public:
    OriginalsSender(std::shared_ptr<JobDetailBackend> backend, QueryCache &cache,
                    FeedbackProvider &feedback, I18nProvider &i18n, QString jobId,
                    QObject *parent = nullptr);

    [[nodiscard]] const QList<FileEntry> &entries() const { return m_entries; }
    [[nodiscard]] bool isBusy() const { return m_busy; }

    void add(const QList<LocalFile> &files);
    void remove(const QString &key);
    // Starts sending; false when busy or there is nothing to send.
    bool send();

Q_SIGNALS:
    void changed();

private:
    void finish(bool success, std::exception_ptr failure);

    std::shared_ptr<JobDetailBackend> m_backend;
    QueryCache &m_cache;
    FeedbackProvider &m_feedback;
    I18nProvider &m_i18n;
    QString m_jobId;
    QList<FileEntry> m_entries;
    bool m_busy = false;
};

} // namespace orv
