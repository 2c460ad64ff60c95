#pragma once

#include "core/api/abortsignal.h"
#include "core/transfer/filetransfer.h"
#include "requests/catalog/catalogrecords.h"

#include <QtCore/QJsonObject>
#include <QtCore/QPointer>

#include <qcoro/qcorotask.h>

namespace orv {

class ApiClient;

// What a request flow asks of the server. Failures are thrown (ApiError, CancelledError, …).
class WizardBackend {
public:
    virtual ~WizardBackend() = default;

    // GET /catalog (followed by `query`: an ECU filter, or "/quote").
    [[nodiscard]] virtual QCoro::Task<Catalog> catalog(QString query) = 0;
    // POST /price followed by the ECU filter.
    [[nodiscard]] virtual QCoro::Task<PriceQuote> price(QList<OperationId> sortedIds,
                                                        QString filter) = 0;
    // Uploads one original file; the stored file's reference, always with an id.
    [[nodiscard]] virtual QCoro::Task<FileRef> upload(LocalFile file, ProgressListener progress,
                                                      QPointer<AbortSignal> signal) = 0;
    // POST /jobs; the new job's record.
    [[nodiscard]] virtual QCoro::Task<QJsonObject> createJob(QJsonObject body) = 0;
};

// The backend of the running client: the API client and the file transfer.
class ServerWizardBackend final : public WizardBackend {
public:
    ServerWizardBackend(ApiClient &api, FileTransfer &transfer)
        : m_api(api)
        , m_transfer(transfer)
    {
    }

    QCoro::Task<Catalog> catalog(QString query) override;
    QCoro::Task<PriceQuote> price(QList<OperationId> sortedIds, QString filter) override;
    QCoro::Task<FileRef> upload(LocalFile file, ProgressListener progress,
                                QPointer<AbortSignal> signal) override;
    QCoro::Task<QJsonObject> createJob(QJsonObject body) override;

private:
    ApiClient &m_api;
    FileTransfer &m_transfer;
};

} // namespace orv
