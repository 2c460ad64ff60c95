#pragma once

#include "jobs/records/jobrecord.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>
#include <optional>

namespace orv {

class FeedbackProvider;
class I18nProvider;
class JobDetailBackend;

// The downloads started from one tab: each file's progress while it downloads (from 0.01, so a
// bar shows at once, to 1), the verified save through the save dialog, and the notices: success
// with the file's name once saved, nothing when the dialog was cancelled, an error titled with
// the file's name otherwise. Several files may download at once; a file already downloading is
// not started again. A download outlives its tab's widgets and still reports its notice.
// UI thread only; `feedback` and `i18n` outlive it.
class FileDownloads final : public QObject {
    Q_OBJECT

public:
    FileDownloads(std::shared_ptr<JobDetailBackend> backend, FeedbackProvider &feedback,
                  I18nProvider &i18n, QObject *parent = nullptr);

    void start(const jobs::JobFile &file);
    [[nodiscard]] std::optional<double> progress(const QString &fileId) const;
    [[nodiscard]] bool isDownloading(const QString &fileId) const
    {
        return m_progress.contains(fileId);
    }

Q_SIGNALS:
    // The progress of the file changed, or its download ended.
    void changed(const QString &fileId);

private:
    std::shared_ptr<JobDetailBackend> m_backend;
    FeedbackProvider &m_feedback;
    I18nProvider &m_i18n;
    QHash<QString, double> m_progress;
};

} // namespace orv
