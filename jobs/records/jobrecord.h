#pragma once

#include "core/i18n/formatting.h"
#include "core/money/walletkind.h"
#include "core/transfer/filetransfer.h"
#include "jobs/records/jobstatus.h"
#include "requests/catalog/catalogrecords.h"

#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <array>
#include <functional>
#include <optional>

// The full record of one job as GET /jobs/{id} answers it, and the rules every tab of the job
// detail reads from it. The readers are tolerant: unknown members are ignored, a missing or
// wrongly typed member counts as absent, and nothing the server sends makes them throw. Ids that
// arrive as numbers are kept in their digits (idText), so comparisons never depend on the type.
namespace orv::jobs {

// A file of the job: the file reference plus what the job screens need to list it.
struct JobFile {
    FileRef ref;
    // "original", "delivery", or another kind the job screens do not list.
    QString kind;
    QString createdAt;
    bool downloadable = false;

    // Nothing for an entry without an id (it could never be downloaded or named).
    [[nodiscard]] static std::optional<JobFile> fromJson(const QJsonValue &value);
};

// A chat message (`automatic` false) or an entry the server wrote itself (a timeline event).
struct JobMessage {
    QString id;
    bool automatic = false;
    QString authorId;
    QString author;
    QString at;
    QString body;
    QList<JobFile> files;
    bool readByOther = false;

    [[nodiscard]] static JobMessage fromJson(const QJsonObject &json);
};

struct QuoteLine {
    QString code;
    QString name;
    qint64 units = 0;
};

struct QuoteVersion {
    qint64 version = 0;
    QString state;
    qint64 units = 0;
    WalletKind walletKind = WalletKind::Credits;
    QString note;
    QString expiresAt;
    QList<QuoteLine> lines;

    [[nodiscard]] static QuoteVersion fromJson(const QJsonObject &json);
};

struct JobCase {
    QString id;
    QString kind;
    QString state;
    QString at;
    QString reason;
    std::optional<QString> decision;

    [[nodiscard]] static JobCase fromJson(const QJsonObject &json);
};

struct Job {
    QString id;
    qint64 version = 0;
    QString reference;
    QString label;
    QString createdAt;
    QString lastActivity;
    JobVehicle vehicle;
    QString operational;
    // Absent when the server did not say.
    std::optional<bool> quoteNeedsAcceptance;
    QString quoteState;
    std::optional<qint64> priceUnits;
    WalletKind walletKind = WalletKind::Credits;
    qint64 balanceUnits = 0;
    QString pricingTierName;
    std::optional<QList<Operation>> requested;
    std::optional<PriceBreakdown> price;
    // The operation records of `price`, when it has them.
    std::optional<QList<Operation>> priceOperations;
    QList<QuoteVersion> quotes;
    QStringList actions;
    QList<JobCase> cases;
    QString unlockedAt;
    QString deliveryState;
    std::optional<QString> deliveryNotes;
    QList<JobFile> files;
    // Oldest first, as sent.
    QList<JobMessage> messages;
    // Section name to the sequence number of its latest event.
    QHash<QString, qint64> unread;

    // An empty record (no id) for anything that is not an object holding one.
    [[nodiscard]] static Job fromJson(const QJsonValue &value);
    // The record in a server's answer as sent (UTF-8 JSON text): the same record fromJson gives
    // for the decoded body, read without building a JSON tree of the messages, which are most
    // of a long conversation's bytes. Nothing when the body is not JSON; an empty body reads as
    // an empty record, as an answer without a body decodes to no value.
    [[nodiscard]] static std::optional<Job> fromAnswer(const QByteArray &body);
    [[nodiscard]] bool isEmpty() const { return id.isEmpty(); }
};

// The five sections of a job's events, in the order the tab choice looks at them first.
namespace section {
inline constexpr auto Details = u"Details";
inline constexpr auto Chat = u"Chat";
inline constexpr auto Quote = u"Quote";
inline constexpr auto Requests = u"Requests";
inline constexpr auto Delivery = u"Delivery";
} // namespace section

// The tabs of the job detail, in the order they are shown.
enum class JobTab : quint8 { Details, Chat, Timeline, Quote, Requests, Delivery };
inline constexpr int kJobTabCount = 6;

[[nodiscard]] QString tabName(JobTab tab);
// Exact names only ("Chat"); nothing for anything else.
[[nodiscard]] std::optional<JobTab> tabFromName(QStringView name);
// The section a tab shows: its own name, Details for the Timeline.
[[nodiscard]] QString sectionOfTab(JobTab tab);

// The four stages Received, Work, Review, Delivery.
struct JobStages {
    bool cancelled = false;
    // 0..3; meaningless when cancelled.
    int current = 0;
    std::array<bool, 4> done{};
    // Done wins: a stage is never both.
    std::array<bool, 4> active{};
};
[[nodiscard]] JobStages jobStages(const Job &job);

// The sections whose latest event is past what the user has seen of them (`seen` returns the
// stored marker of a section, 0 when none); a section missing from `unread` is read.
[[nodiscard]] QStringList unreadSections(const Job &job,
                                         const std::function<qint64(const QString &)> &seen);

// The price the customer agreed to, when there is one: the job is priced from the catalogue
// (accepted on submission, whatever the quote state says) or its quote was accepted. Nothing
// while a quote waits, or when the record has no price.
[[nodiscard]] std::optional<qint64> agreedPriceUnits(const Job &job);

// `requested`, else the operations of `price`, else none.
[[nodiscard]] QList<Operation> requestedFunctions(const Job &job);

// Whether the user may still add original files: received, waiting or working.
[[nodiscard]] bool acceptsOriginals(const Job &job);

// Messages written by the user: `authorId` equal to the user's id, both compared as text.
[[nodiscard]] bool isOwnMessage(const JobMessage &message, const QString &userId);

// The chat messages, oldest first; the timeline entries, newest first.
[[nodiscard]] QList<JobMessage> chatMessages(const Job &job);
[[nodiscard]] QList<JobMessage> timelineEntries(const Job &job);
[[nodiscard]] int chatCount(const Job &job);

// The files of a kind, in the record's order.
[[nodiscard]] QList<JobFile> filesOfKind(const Job &job, QStringView kind);

// The agreed tier as shown in `language`.
[[nodiscard]] QString tierName(const Job &job, Language language);

} // namespace orv::jobs

Q_DECLARE_METATYPE(orv::jobs::Job)
