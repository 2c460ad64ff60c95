#pragma once

#include "core/storage/secretvault.h"

// A credential store in memory for tests: can be shared between two LocalState instances to
// play a restart, made unreachable, or made to refuse writes.
class MemoryVault final : public orv::SecretVault {
    Q_OBJECT
public:
    struct Shared {
        std::optional<QByteArray> secret;
        bool reachable = true;
        bool refuseWrites = false;
        int reads = 0;
        int writes = 0;
    };

    explicit MemoryVault(std::shared_ptr<Shared> shared = std::make_shared<Shared>())
        : m_shared(std::move(shared))
    {
    }

    QCoro::Task<ReadResult> read() override
    {
        ++m_shared->reads;
        if (!m_shared->reachable)
            co_return ReadResult{ReadStatus::Unavailable, {}};
        if (!m_shared->secret)
            co_return ReadResult{ReadStatus::NotFound, {}};
        co_return ReadResult{ReadStatus::Found, *m_shared->secret};
    }

    QCoro::Task<bool> write(std::optional<QByteArray> secret) override
    {
        ++m_shared->writes;
        if (!m_shared->reachable || m_shared->refuseWrites)
            co_return false;
        m_shared->secret = std::move(secret);
        co_return true;
    }

    [[nodiscard]] const std::shared_ptr<Shared> &shared() const { return m_shared; }

private:
    std::shared_ptr<Shared> m_shared;
};
