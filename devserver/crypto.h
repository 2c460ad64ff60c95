#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace orvdev {

// Random text for tokens and ids (URL-safe base64 of `bytes` random bytes) from the system's
// cryptographic source.
[[nodiscard]] QString randomToken(int bytes);
// A code a person types from an e-mail: capitals and digits without look-alikes (0/O, 1/I).
[[nodiscard]] QString randomCode(int length);

[[nodiscard]] QByteArray sha256(const QByteArray &data);
[[nodiscard]] QString sha256Hex(const QByteArray &data);
// Compares secrets without leaking where they first differ.
[[nodiscard]] bool equalConstantTime(const QByteArray &a, const QByteArray &b);

// A salted PBKDF2-SHA256 password digest. A default-constructed hash holds no password: nothing
// verifies against it (an invited account before it accepts the invitation).
class PasswordHash final {
public:
    PasswordHash() = default;

    [[nodiscard]] static PasswordHash make(const QString &password);
    [[nodiscard]] bool verify(const QString &password) const;
    [[nodiscard]] bool isSet() const { return !m_digest.isEmpty(); }

    // Spends the same work as a real check, so an unknown e-mail answers as slowly as a known one.
    static void burn(const QString &password);

private:
    QByteArray m_salt;
    QByteArray m_digest;
};

} // namespace orvdev
