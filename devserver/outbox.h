#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace orvdev {

// The mail this server would send: one-time codes for e-mail verification, invitations and
// password resets. Every mail is kept, in order, for /_dev/outbox; the codes themselves are only
// remembered as digests, like a real server would.
class Outbox final {
public:
    enum class Kind { Verify, Invite, Reset };

    struct Mail {
        QString to;
        Kind kind;
        QString code;
        QDateTime sentAt;
    };

    // Sends a new code of `kind` to the account; earlier codes of that kind for the account stop
    // working.
    QString send(qint64 accountId, const QString &to, Kind kind, const QDateTime &now);

    // The account a valid code belongs to; the code is spent. Codes compare without regard to
    // case and surrounding blanks.
    std::optional<qint64> redeem(Kind kind, const QString &code, const QDateTime &now);
    // Whether the code would redeem, without spending it.
    [[nodiscard]] bool isValid(Kind kind, const QString &code, const QDateTime &now) const;

    // Mails in the order they were sent; only those to `to` (compared without case) when given.
    [[nodiscard]] QJsonArray toJson(const QString &to = {}) const;

    void clear();

    [[nodiscard]] static QString kindName(Kind kind);

private:
    struct Pending {
        qint64 accountId;
        Kind kind;
        QDateTime expiresAt;
    };
    [[nodiscard]] static QByteArray digest(Kind kind, const QString &code);

    QList<Mail> m_mails;
    QHash<QByteArray, Pending> m_pending;
};

} // namespace orvdev
