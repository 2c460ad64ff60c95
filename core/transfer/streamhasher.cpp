#include "core/transfer/streamhasher.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QLibrary>

#include <openssl/evp.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

// The system's OpenSSL, loaded at the first hash instead of with the program: it is among the
// largest libraries the program would otherwise map and relocate at every start, for transfers
// that most starts never make. Where it cannot be loaded, QCryptographicHash gives the same
// digests, only slower.
struct Crypto {
    decltype(&EVP_MD_CTX_new) contextNew = nullptr;
    decltype(&EVP_MD_CTX_free) contextFree = nullptr;
    decltype(&EVP_sha256) sha256 = nullptr;
    decltype(&EVP_DigestInit_ex) init = nullptr;
    decltype(&EVP_DigestUpdate) update = nullptr;
    decltype(&EVP_DigestFinal_ex) finish = nullptr;

    [[nodiscard]] bool usable() const
    {
        return contextNew && contextFree && sha256 && init && update && finish;
    }
};

template<typename Function>
void resolve(QLibrary &library, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(library.resolve(name));
}

const Crypto &crypto()
{
    static const Crypto loaded = [] {
        Crypto found;
        // Never unloaded: contexts made from it may live as long as the program.
        QLibrary library(u"crypto"_s, 3);
        if (!library.load()) {
            library.setFileName(u"libcrypto-3-x64"_s);
            if (!library.load())
                return found;
        }
        resolve(library, "EVP_MD_CTX_new", found.contextNew);
        resolve(library, "EVP_MD_CTX_free", found.contextFree);
        resolve(library, "EVP_sha256", found.sha256);
        resolve(library, "EVP_DigestInit_ex", found.init);
        resolve(library, "EVP_DigestUpdate", found.update);
        resolve(library, "EVP_DigestFinal_ex", found.finish);
        return found.usable() ? found : Crypto{};
    }();
    return loaded;
}

} // namespace

struct StreamHasher::Context {
    EVP_MD_CTX *md = nullptr;
    std::optional<QCryptographicHash> portable;

    ~Context()
    {
        if (md)
            crypto().contextFree(md);
    }
};

StreamHasher::StreamHasher()
    : m_context(std::make_unique<Context>())
{
    const Crypto &system = crypto();
    if (system.usable()) {
        m_context->md = system.contextNew();
        if (m_context->md && system.init(m_context->md, system.sha256(), nullptr) == 1)
            return;
        if (m_context->md)
            system.contextFree(m_context->md);
        m_context->md = nullptr;
    }
    m_context->portable.emplace(QCryptographicHash::Sha256);
}

StreamHasher::~StreamHasher() = default;

void StreamHasher::add(const QByteArray &piece)
{
    add(piece.constData(), piece.size());
}

void StreamHasher::add(const char *data, qint64 size)
{
    if (size <= 0)
        return;
    if (m_context->md)
        crypto().update(m_context->md, data, static_cast<size_t>(size));
    else
        m_context->portable->addData(QByteArrayView(data, size));
}

QByteArray StreamHasher::finishHex()
{
    if (!m_context->md)
        return m_context->portable->result().toHex();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    crypto().finish(m_context->md, digest, &length);
    return QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex();
}

} // namespace orv
