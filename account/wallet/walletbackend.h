#pragma once

#include "account/wallet/walletrecords.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <qcoro/qcorotask.h>

namespace orv {

class ApiClient;
class FileTransfer;

// The wallet's writes and downloads, behind one interface so that tests script them. Every call
// fails by throwing (ApiError, CancelledError, DecodeError) and none is retried. The lists are
// read through the query cache (walletqueries.h), not from here.
class WalletBackend {
public:
    virtual ~WalletBackend() = default;

    // POST /checkout with the body as given.
    [[nodiscard]] virtual QCoro::Task<CheckoutSummary> checkout(QJsonObject body) = 0;
    // POST /purchases/{id}/resume: the new payment page's address (empty when none came).
    [[nodiscard]] virtual QCoro::Task<QString> resume(QString purchaseId) = 0;
    // Downloads a server path (below /api), verifies it when the digest is sent and saves it
    // through the save dialog under `name`; false when the dialog was cancelled.
    [[nodiscard]] virtual QCoro::Task<bool> download(QString path, QString name) = 0;
};

class ServerWalletBackend final : public WalletBackend {
public:
    ServerWalletBackend(ApiClient &api, FileTransfer &transfer)
        : m_api(api)
        , m_transfer(transfer)
    {
    }

    QCoro::Task<CheckoutSummary> checkout(QJsonObject body) override;
    QCoro::Task<QString> resume(QString purchaseId) override;
    QCoro::Task<bool> download(QString path, QString name) override;

private:
    ApiClient &m_api;
    FileTransfer &m_transfer;
};

// The path of a purchase's resource, the id percent-encoded.
[[nodiscard]] QString purchasePath(const QString &purchaseId);

} // namespace orv
