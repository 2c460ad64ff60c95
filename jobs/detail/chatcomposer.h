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

// The message being written in a job's conversation: its text (at most kMaxLength characters),
// its pending attachments, and sending it.
//
// Sending needs text that is not blank (attachments alone are never sent) and no send running:
// it locks the composer, uploads a snapshot of the attachments one after another, posts the
// trimmed text with their ids, and on success empties the composer, refetches the job and stays
// busy until the new record has arrived. A failure raises an error notice and leaves text and
// attachments as they were.
//
// One idempotency key names the composed message: a retry after a failure whose answer was lost
// carries the same key, so the server keeps one message. The key is renewed only after a success
// or when the text or the attachments change. UI thread only; the services outlive it.
class ChatComposer final : public QObject {
    Q_OBJECT

public:
    static constexpr int kMaxLength = 10'000;

    ChatComposer(std::shared_ptr<JobDetailBackend> backend, QueryCache &cache,
                 FeedbackProvider &feedback, I18nProvider &i18n, QString jobId,
                 QObject *parent = nullptr);

    [[nodiscard]] const QString &text() const { return m_text; }
    // Cut to kMaxLength; ignored while sending.
    void setText(const QString &text);
    [[nodiscard]] const QList<FileEntry> &attachments() const { return m_attachments; }
    void addAttachments(const QList<LocalFile> &files);
    void removeAttachment(const QString &key);

    [[nodiscard]] bool isSending() const { return m_sending; }
    [[nodiscard]] bool canSend() const;
    [[nodiscard]] const QString &idempotencyKey() const { return m_key; }

    // Starts sending; false when there is nothing to send or a send runs.
    bool send();

Q_SIGNALS:
    void changed();
    // A message was posted and the job fetched again.
    void sent();

private:
    void renewKey();
    void fail(std::exception_ptr failure);

    std::shared_ptr<JobDetailBackend> m_backend;
    QueryCache &m_cache;
    FeedbackProvider &m_feedback;
    I18nProvider &m_i18n;
    QString m_jobId;
    QString m_text;
    QList<FileEntry> m_attachments;
    QString m_key;
    bool m_sending = false;
};

} // namespace orv
