#pragma once

#include "core/api/apierror.h"
#include "jobs/detail/jobdetailbackend.h"
#include "shell/services/liveupdates.h"

#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <qcoro/qcorosignal.h>

#include <optional>

namespace orvtest {

// Opens once: what a scripted call waits on to stay "on its way" until the test lets it go.
class Gate final : public QObject {
    Q_OBJECT

public:
    void open()
    {
        m_open = true;
        Q_EMIT opened();
    }
    [[nodiscard]] bool isOpen() const { return m_open; }

Q_SIGNALS:
    void opened();

private:
    bool m_open = false;
};

inline QCoro::Task<void> passGate(Gate *gate)
{
    if (gate && !gate->isOpen())
        co_await qCoro(gate, &Gate::opened);
}

// The server as the job detail sees it, scripted: the record to answer (or a failure), and a
// log of every write, each able to wait at a gate or fail once.
class ScriptedJobBackend : public orv::JobDetailBackend {
public:
    QJsonObject record;
    std::optional<orv::ApiError> jobFailure;
    int jobReads = 0;
    Gate *jobGate = nullptr; // holds the record's reads while closed

    QStringList uploads;        // "kind:name"
    Gate *uploadGate = nullptr; // holds every upload while closed
    std::optional<orv::ApiError> uploadFailure;

    QList<QStringList> originals; // the ids of each POST /originals
    struct Post {
        QString body;
        QStringList files;
        QString key;
    };
    QList<Post> posts;
    Gate *postGate = nullptr;
    // Fails the next post after the server stored it (the answer is lost on the way back).
    bool losePostAnswer = false;

    // POST /actions: each "action:version"; the record to answer (the current one when unset).
    QStringList quoteActions;
    std::optional<QJsonObject> actionAnswer;
    std::optional<orv::ApiError> actionFailure;
    Gate *actionGate = nullptr;

    // GET /jobs/{id}/catalog: the answer per query text ("" or "?brand=…&ecu=…"), every query
    // read in order, and a failure for every read.
    QHash<QString, QJsonObject> catalogs;
    QStringList catalogQueries;
    std::optional<orv::ApiError> catalogFailure;

    // POST /cases: each body; a refusal for the next one.
    QList<QJsonObject> cases;
    std::optional<orv::ApiError> caseFailure;
    // Refuses every job read after a case was sent (a refusal is not retried).
    bool failReadsAfterCase = false;

    // POST /shortfall.
    int shortfalls = 0;
    std::optional<orv::ApiError> shortfallFailure;
    Gate *shortfallGate = nullptr;

    QStringList downloads;
    Gate *downloadGate = nullptr;
    bool saveCancelled = false;
    std::optional<orv::ApiError> downloadFailure;

    QCoro::Task<orv::jobs::Job> job(QString) override
    {
        ++jobReads;
        QCoro::Task<void> wait = passGate(jobGate);
        co_await std::move(wait);
        if (failReadsAfterCase && !cases.isEmpty())
            throw orv::ApiError(QStringLiteral("forbidden"), QStringLiteral("Vietato"), 403);
        if (jobFailure)
            throw *jobFailure;
        co_return orv::jobs::Job::fromJson(record);
    }

    QCoro::Task<orv::Catalog> catalog(QString) override { co_return orv::Catalog(); }

    QCoro::Task<QString> upload(orv::LocalFile file, QString kind,
                                orv::ProgressListener progress) override
    {
        uploads << kind + u':' + file.name;
        if (progress)
            progress(0.5);
        QCoro::Task<void> wait = passGate(uploadGate);
        co_await std::move(wait);
        if (uploadFailure)
            throw *uploadFailure;
        if (progress)
            progress(1);
        co_return QStringLiteral("f%1").arg(uploads.size());
    }

    QCoro::Task<void> addOriginals(QString, QStringList fileIds) override
    {
        originals << fileIds;
        co_return;
    }

    QCoro::Task<void> postMessage(QString, QString body, QStringList fileIds,
                                  QString idempotencyKey) override
    {
        QCoro::Task<void> wait = passGate(postGate);
        co_await std::move(wait);
        posts.append({body, fileIds, idempotencyKey});
        if (losePostAnswer) {
            losePostAnswer = false;
            throw orv::ApiError(QStringLiteral("network"), QStringLiteral("Rete"), 0);
        }
    }

    QCoro::Task<bool> download(orv::FileRef file, orv::ProgressListener progress) override
    {
        downloads << file.name;
        if (progress)
            progress(0.3);
        QCoro::Task<void> wait = passGate(downloadGate);
        co_await std::move(wait);
        if (downloadFailure)
            throw *downloadFailure;
        co_return !saveCancelled;
    }

    QCoro::Task<orv::jobs::Job> quoteAction(QString, QString action, qint64 version) override
    {
        quoteActions << action + u':' + QString::number(version);
        QCoro::Task<void> wait = passGate(actionGate);
        co_await std::move(wait);
        if (actionFailure)
            throw *actionFailure;
        co_return orv::jobs::Job::fromJson(actionAnswer.value_or(record));
    }

    QCoro::Task<orv::Catalog> jobCatalog(QString, QString query) override
    {
        catalogQueries << query;
        if (catalogFailure)
            throw *catalogFailure;
        co_return orv::Catalog::fromJson(catalogs.value(query));
    }

    QCoro::Task<void> openCase(QString, QJsonObject body) override
    {
        if (caseFailure) {
            const orv::ApiError failure = *caseFailure;
            caseFailure.reset();
            throw failure;
        }
        cases << body;
        co_return;
    }

    QCoro::Task<orv::ShortfallOffer> shortfall(QString) override
    {
        ++shortfalls;
        QCoro::Task<void> wait = passGate(shortfallGate);
        co_await std::move(wait);
        if (shortfallFailure)
            throw *shortfallFailure;
        co_return orv::ShortfallOffer{QStringLiteral("sf-1"), 1450, orv::WalletKind::Eur,
                                      QStringLiteral("2030-01-01T10:00:00Z")};
    }
};

// The seen markers as the realtime service keeps them, recording every mark asked for.
class RecordingLive final : public orv::LiveUpdates {
    Q_OBJECT

public:
    QHash<QString, qint64> markers; // "job:section"
    QStringList marks;              // "job:section:sequence", in order
    bool failMarks = false;

    [[nodiscard]] bool connected() const override { return true; }
    [[nodiscard]] QSet<QString> unreadJobs() const override { return {}; }
    [[nodiscard]] qint64 seen(const QString &jobId, const QString &section) const override
    {
        return markers.value(jobId + u':' + section);
    }
    QCoro::Task<void> markSeen(QString jobId, QString section, qint64 sequence) override
    {
        marks << jobId + u':' + section + u':' + QString::number(sequence);
        if (failMarks)
            throw orv::ApiError(QStringLiteral("network"), QStringLiteral("Rete"), 0);
        markers[jobId + u':' + section] = std::max(sequence, seen(jobId, section));
        Q_EMIT seenChanged();
        co_return;
    }
    void sync() override {}
};

} // namespace orvtest
