/*
 * Issues one-time codes and redeems them. send() records a code twice: as text in m_mails, which
 * toJson() lists, and as a digest in m_pending, which isValid() and redeem() look up. Spending or
 * replacing a code touches only m_pending, so the mail stays listed.
 */
#include "outbox.h"

#include "crypto.h"

#include <QtCore/QJsonObject>

using namespace Qt::StringLiterals;

namespace orvdev {

namespace {

constexpr int kCodeLength = 8;

qint64 lifetimeSeconds(Outbox::Kind kind)
{
    return kind == Outbox::Kind::Reset ? 60 * 60 : 7 * 24 * 60 * 60;
}

} // namespace

QString Outbox::send(qint64 accountId, const QString &to, Kind kind, const QDateTime &now)
{
    // Runs before the insert, or it would remove the new code as well.
    m_pending.removeIf([&](const auto &entry) {
        return entry.value().accountId == accountId && entry.value().kind == kind;
    });
    const QString code = randomCode(kCodeLength);
    m_pending.insert(digest(kind, code), {accountId, kind, now.addSecs(lifetimeSeconds(kind))});
    m_mails.append({to, kind, code, now});
    return code;
}

std::optional<qint64> Outbox::redeem(Kind kind, const QString &code, const QDateTime &now)
{
    // Checked first because take() on an unknown digest would return a default entry instead of
    // failing.
    if (!isValid(kind, code, now))
        return std::nullopt;
    return m_pending.take(digest(kind, code)).accountId;
}

bool Outbox::isValid(Kind kind, const QString &code, const QDateTime &now) const
{
    const auto it = m_pending.constFind(digest(kind, code));
    // The expiry instant itself is already too late.
    return it != m_pending.cend() && now < it->expiresAt;
}

QJsonArray Outbox::toJson(const QString &to) const
{
    QJsonArray mails;
    for (const Mail &mail : m_mails) {
        if (!to.isEmpty() && mail.to.compare(to.trimmed(), Qt::CaseInsensitive) != 0)
            continue;
        mails.append(QJsonObject{
            {u"to"_s, mail.to},
            {u"kind"_s, kindName(mail.kind)},
            {u"code"_s, mail.code},
            {u"sentAt"_s, mail.sentAt.toString(Qt::ISODateWithMs)},
        });
    }
    return mails;
}

void Outbox::clear()
{
    m_mails.clear();
    m_pending.clear();
}

QString Outbox::kindName(Kind kind)
{
    switch (kind) {
    case Kind::Verify:
        return u"verify"_s;
    case Kind::Invite:
        return u"invite"_s;
    case Kind::Reset:
        return u"reset"_s;
    }
    return {};
}

// The kind is part of the hashed text, so an invite code cannot be redeemed as a reset; " ab12 "
// of kind Verify hashes as "verify:AB12".
QByteArray Outbox::digest(Kind kind, const QString &code)
{
    return sha256(kindName(kind).toUtf8() + ':' + code.trimmed().toUpper().toUtf8());
}

} // namespace orvdev
