/*
 * Supplies random tokens and codes, SHA-256 digests and salted password hashes. make(), verify()
 * and burn() all go through derive(), so they share one cost and one digest length. Changing the
 * iteration count or the digest size means that hashes made earlier no longer verify.
 */
#include "crypto.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QRandomGenerator>
#include <QtNetwork/QPasswordDigestor>

namespace orvdev {

namespace {

// Enough to make offline guessing costly, cheap enough that the tests' many sign-ins stay quick
// in a debug build.
constexpr int kIterations = 10000;
constexpr int kSaltBytes = 16;
constexpr int kDigestBytes = 32;

// Takes four bytes from each 32-bit word, lowest first: a 16-byte salt uses four words. If count
// is no multiple of four, the rest of the last word is dropped.
QByteArray randomBytes(int count)
{
    QByteArray bytes;
    bytes.reserve(count);
    auto *rng = QRandomGenerator::system();
    while (bytes.size() < count) {
        const quint32 word = rng->generate();
        for (int i = 0; i < 4 && bytes.size() < count; ++i)
            bytes.append(char((word >> (8 * i)) & 0xff));
    }
    return bytes;
}

QByteArray derive(const QString &password, const QByteArray &salt)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              kIterations, kDigestBytes);
}

} // namespace

// The text is longer than the byte count: 16 bytes give 22 characters without padding.
QString randomToken(int bytes)
{
    return QString::fromLatin1(randomBytes(bytes).toBase64(QByteArray::Base64UrlEncoding
                                                           | QByteArray::OmitTrailingEquals));
}

QString randomCode(int length)
{
    static constexpr char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    // Minus one leaves out the string's terminating zero, which could otherwise be drawn as a
    // character.
    constexpr int kSize = sizeof(kAlphabet) - 1;
    QString code;
    code.reserve(length);
    auto *rng = QRandomGenerator::system();
    for (int i = 0; i < length; ++i)
        code.append(QLatin1Char(kAlphabet[rng->bounded(kSize)]));
    return code;
}

QByteArray sha256(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256);
}

QString sha256Hex(const QByteArray &data)
{
    return QString::fromLatin1(sha256(data).toHex());
}

bool equalConstantTime(const QByteArray &a, const QByteArray &b)
{
    // Only the length can end the comparison early. The loop then collects the differences of all
    // bytes and decides at the end.
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

PasswordHash PasswordHash::make(const QString &password)
{
    PasswordHash hash;
    hash.m_salt = randomBytes(kSaltBytes);
    hash.m_digest = derive(password, hash.m_salt);
    return hash;
}

bool PasswordHash::verify(const QString &password) const
{
    if (!isSet()) {
        burn(password);
        return false;
    }
    return equalConstantTime(derive(password, m_salt), m_digest);
}

void PasswordHash::burn(const QString &password)
{
    // Created on the first call and reused, because the derived key is thrown away and only the
    // work counts.
    static const QByteArray salt = randomBytes(kSaltBytes);
    (void)derive(password, salt);
}

} // namespace orvdev
