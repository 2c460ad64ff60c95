#pragma once

#include "core/storage/secretvault.h"

#include <QtCore/QString>

namespace orv {

// SecretVault on QtKeychain: Windows Credential Manager, the macOS keychain, the Secret Service
// on Linux. Never falls back to a plain file: where no credential store can be reached, reads
// report Unavailable and writes fail.
class KeychainVault final : public SecretVault {
    Q_OBJECT
public:
    KeychainVault(QString service, QString key, QObject *parent = nullptr);

    [[nodiscard]] QCoro::Task<ReadResult> read() override;
    [[nodiscard]] QCoro::Task<bool> write(std::optional<QByteArray> secret) override;

private:
    QString m_service;
    QString m_key;
};

} // namespace orv
