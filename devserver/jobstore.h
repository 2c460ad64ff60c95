#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <map>
#include <optional>

namespace orvdev {

// The fourteen text fields of a request's vehicle record, in the order clients send them.
[[nodiscard]] const QStringList &vehicleFields();

// One request of a workshop and everything the service does with it. Only what the customer
// may see is served (toJson); the owner and the idempotency key stay inside.
struct Job {
    QString id;
    qint64 ownerId = 0;
    QString idempotencyKey;
    QString reference;
    qint64 version = 1;
    QString label; // the Italian display state
    QDateTime createdAt;
    QDateTime lastActivity;
    QJsonObject vehicle; // the fourteen text fields as submitted
    QString operational;
    bool quoteNeedsAcceptance = false;
    QString quoteState;
    qint64 priceUnits = 0;
    QString walletKind;
    QString pricingTierName;
    QJsonArray requested;             // operation records
    std::optional<QJsonObject> price; // breakdown fixed at submission; none for quote requests
    QJsonArray quotes;
    QStringList actions;
    QJsonArray cases;
    QString deliveryState = QStringLiteral("none");
    QDateTime unlockedAt;         // invalid until the delivery is paid
    QString deliveryNotes;        // empty: none
    QJsonArray files;             // job files
    QJsonArray messages;          // chat and timeline, oldest first
    QMap<QString, qint64> unread; // section -> sequence of its latest event
    // Idempotency keys of the owner's chat messages -> the id of the message each one posted.
    QHash<QString, QString> messageKeys;
    // What each `modify` case asks for ({vehicle, operations}), by case id; applied when the case
    // is accepted, never served.
    QHash<QString, QJsonObject> caseChanges;

    // The kinds of the cases still pending.
    [[nodiscard]] QStringList openCaseKinds() const;

    // The job record; the wallet balance is the owner's at the time of reading.
    [[nodiscard]] QJsonObject toJson(qint64 balanceUnits) const;
};

// Jobs by id, in the order they were created, with each account's idempotency keys.
class JobStore final {
public:
    // Gives the job a new random id and the next reference, and keeps it.
    Job &add(Job job, const QDateTime &now);
    [[nodiscard]] Job *find(const QString &id);
    [[nodiscard]] Job *findByKey(qint64 ownerId, const QString &idempotencyKey);
    // Every job, oldest first.
    [[nodiscard]] QList<const Job *> all() const;
    void clear();

    // Which job a stored file belongs to (an original, a chat attachment or a delivery), so that
    // the job's owner may download it and nobody attaches it twice. add() links the files a job
    // starts with; a file keeps the first job it was linked to.
    void linkFile(const QString &fileId, const QString &jobId);
    [[nodiscard]] QString jobOfFile(const QString &fileId) const;

private:
    std::map<QString, Job> m_jobs;
    QList<QString> m_order;
    QHash<QString, QString> m_byKey;    // owner id + "\n" + key -> job id
    QHash<QString, QString> m_fileJobs; // file id -> job id
    qint64 m_lastNumber = 0;
};

} // namespace orvdev
