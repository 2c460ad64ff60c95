/*
 * Runs one QtKeychain job per operation and suspends the coroutine until that job has finished.
 * Reading and writing set the job up the same way, then turn its error code into a status or a
 * bool.
 */
#include "core/storage/keychainvault.h"

#include <qt6keychain/keychain.h>
#include <qcoro/qcorosignal.h>

namespace orv {

KeychainVault::KeychainVault(QString service, QString key, QObject *parent)
    : SecretVault(parent)
    , m_service(std::move(service))
    , m_key(std::move(key))
{
}

QCoro::Task<SecretVault::ReadResult> KeychainVault::read()
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    // The job must outlive its finished signal, because its error and data are read after the
    // co_await; deleteLater then frees it.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(m_key);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);

    ReadResult result;
    switch (job->error()) {
    case QKeychain::NoError:
        result = {ReadStatus::Found, job->binaryData()};
        break;
    case QKeychain::EntryNotFound:
        result = {ReadStatus::NotFound, {}};
        break;
    // Any other error becomes Unavailable, so a caller can tell a failed read from an absent
    // secret.
    default:
        result = {ReadStatus::Unavailable, {}};
        break;
    }
    job->deleteLater();
    co_return result;
}

QCoro::Task<bool> KeychainVault::write(std::optional<QByteArray> secret)
{
    QKeychain::Job *job = nullptr;
    if (secret) {
        auto *writeJob = new QKeychain::WritePasswordJob(m_service);
        writeJob->setBinaryData(*secret);
        job = writeJob;
    } else {
        job = new QKeychain::DeletePasswordJob(m_service);
    }
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(m_key);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);

    const QKeychain::Error error = job->error();
    job->deleteLater();
    // EntryNotFound counts as success only for a delete.
    co_return error == QKeychain::NoError || (!secret && error == QKeychain::EntryNotFound);
}

} // namespace orv
