#include "core/transfer/streamhasher.h"

#include <openssl/evp.h>

namespace orv {

struct StreamHasher::Context {
    EVP_MD_CTX *md = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(md); }
};

StreamHasher::StreamHasher()
    : m_context(std::make_unique<Context>())
{
    EVP_DigestInit_ex(m_context->md, EVP_sha256(), nullptr);
}

StreamHasher::~StreamHasher() = default;

void StreamHasher::add(const QByteArray &piece)
{
    add(piece.constData(), piece.size());
}

void StreamHasher::add(const char *data, qint64 size)
{
    if (size > 0)
        EVP_DigestUpdate(m_context->md, data, static_cast<size_t>(size));
}

QByteArray StreamHasher::finishHex()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_context->md, digest, &length);
    return QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex();
}

} // namespace orv
