#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QObject>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orv {

// One secret kept under the operating system's per-user protection (the credential store).
// Operations are asynchronous and may be slow (a D-Bus round trip, an unlock prompt); a caller
// that issues several writes must wait for each before the next, so they land in order.
class SecretVault : public QObject {
    Q_OBJECT
public:
    enum class ReadStatus { Found, NotFound, Unavailable };
    struct ReadResult {
        ReadStatus status = ReadStatus::Unavailable;
        QByteArray secret;
    };

    using QObject::QObject;

    [[nodiscard]] virtual QCoro::Task<ReadResult> read() = 0;
    // Stores the secret, or deletes it when given nothing. True when the credential store took
    // the change (deleting an absent secret counts as success).
    [[nodiscard]] virtual QCoro::Task<bool> write(std::optional<QByteArray> secret) = 0;
};

} // namespace orv
