#pragma once

#include "core/api/abortsignal.h"
#include "core/money/shortfalloffer.h"
#include "core/transfer/filetransfer.h"
#include "jobs/records/jobrecord.h"
#include "requests/catalog/catalogrecords.h"

#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <qcoro/qcorotask.h>

namespace orv {

class ApiClient;

// Reads a job record from the server's decoded answer; a long-lived job's record (thousands of
// messages, megabytes) is read on a worker thread so that it does not stall the window.
// Resolves on the caller's (UI) thread.
[[nodiscard]] QCoro::Task<jobs::Job> readJobAside(QJsonValue answer);
// The same from the answer's body as sent; throws DecodeError when it is not JSON.
[[nodiscard]] QCoro::Task<jobs::Job> readJobAnswerAside(QByteArray body);

// What the job detail asks of the server, behind one interface so that tests script it. Every
// call fails by throwing (ApiError, CancelledError, DecodeError); none is retried here.
class JobDetailBackend {
public:
    virtual ~JobDetailBackend() = default;

    // GET /jobs/{id}: the record; an empty one (no id) when the answer holds none.
    [[nodiscard]] virtual QCoro::Task<jobs::Job> job(QString id) = 0;
    // GET /catalog followed by `query` (an ECU filter, or nothing): for the functions' modes.
    [[nodiscard]] virtual QCoro::Task<Catalog> catalog(QString query) = 0;
    // Uploads one file of `kind` ("original" or "chat"); the stored file's id.
    [[nodiscard]] virtual QCoro::Task<QString> upload(LocalFile file, QString kind,
                                                      ProgressListener progress) = 0;
    // POST /jobs/{id}/originals with the uploaded ids, in pick order.
    [[nodiscard]] virtual QCoro::Task<void> addOriginals(QString jobId, QStringList fileIds) = 0;
    // POST /jobs/{id}/messages.
    [[nodiscard]] virtual QCoro::Task<void>
    postMessage(QString jobId, QString body, QStringList fileIds, QString idempotencyKey) = 0;
    // Downloads, verifies and saves through the save dialog; false when the dialog was cancelled.
    [[nodiscard]] virtual QCoro::Task<bool> download(FileRef file, ProgressListener progress) = 0;
    // POST /jobs/{id}/actions {action, quoteVersion}: the job record as it is afterwards.
    [[nodiscard]] virtual QCoro::Task<jobs::Job> quoteAction(QString jobId, QString action,
                                                             qint64 quoteVersion) = 0;
    // GET /jobs/{id}/catalog followed by `query` (the vehicle's brand and ECU, or nothing).
    [[nodiscard]] virtual QCoro::Task<Catalog> jobCatalog(QString jobId, QString query) = 0;
    // POST /jobs/{id}/cases with the case as the body; the answer is not read.
    [[nodiscard]] virtual QCoro::Task<void> openCase(QString jobId, QJsonObject body) = 0;
    // POST /jobs/{id}/shortfall: the offer for the amount a blocked delivery misses. A
    // DecodeError when the answer is no usable offer.
    [[nodiscard]] virtual QCoro::Task<ShortfallOffer> shortfall(QString jobId) = 0;
};

// The backend of the running client: the API client and the file transfer, both outliving it.
class ServerJobDetailBackend final : public JobDetailBackend {
public:
    ServerJobDetailBackend(ApiClient &api, FileTransfer &transfer)
        : m_api(api)
        , m_transfer(transfer)
    {
    }

    QCoro::Task<jobs::Job> job(QString id) override;
    QCoro::Task<Catalog> catalog(QString query) override;
    QCoro::Task<QString> upload(LocalFile file, QString kind, ProgressListener progress) override;
    QCoro::Task<void> addOriginals(QString jobId, QStringList fileIds) override;
    QCoro::Task<void> postMessage(QString jobId, QString body, QStringList fileIds,
                                  QString idempotencyKey) override;
    QCoro::Task<bool> download(FileRef file, ProgressListener progress) override;
    QCoro::Task<jobs::Job> quoteAction(QString jobId, QString action, qint64 quoteVersion) override;
    QCoro::Task<Catalog> jobCatalog(QString jobId, QString query) override;
    QCoro::Task<void> openCase(QString jobId, QJsonObject body) override;
    QCoro::Task<ShortfallOffer> shortfall(QString jobId) override;

private:
    ApiClient &m_api;
    FileTransfer &m_transfer;
};

} // namespace orv
