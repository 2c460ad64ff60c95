#pragma once

#include <QtCore/QByteArray>

#include <memory>

namespace orv {

// SHA-256 of a stream, fed piece by piece as the bytes arrive. Uses the system's OpenSSL
// (hardware SHA instructions where the processor has them), about five times faster than
// QCryptographicHash here: a 128 MiB download costs well under 0.1 s of hashing, spread over
// its pieces, so it stays on the UI thread without holding it up. OpenSSL is loaded at the
// first hasher made, not at start; without it QCryptographicHash gives the same digests.
class StreamHasher final {
public:
    StreamHasher();
    ~StreamHasher();

    StreamHasher(const StreamHasher &) = delete;
    StreamHasher &operator=(const StreamHasher &) = delete;

    void add(const QByteArray &piece);
    void add(const char *data, qint64 size);
    // The digest as 64 lower-case hexadecimal digits; call once, after the last piece.
    [[nodiscard]] QByteArray finishHex();

private:
    struct Context;
    std::unique_ptr<Context> m_context;
};

} // namespace orv
