#include "jobs/records/jobrecord.h"

#include "jobs/records/jsonmembers.h"

#include <QtCore/QJsonArray>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace orv::jobs {

namespace {

// A whole number, or nothing for anything else (a text, a fraction, a number beyond qint64).
std::optional<qint64> integerOf(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || number != std::floor(number) || std::fabs(number) >= 9.2e18)
        return std::nullopt;
    return static_cast<qint64>(number);
}

// Read in place, as textAt does.
bool flagOf(const QJsonObject &json, QLatin1StringView name)
{
    const auto found = json.constFind(name);
    return found != json.constEnd() && found->toBool();
}

QList<JobFile> filesOf(const QJsonValue &value)
{
    QList<JobFile> files;
    const QJsonArray array = value.toArray();
    files.reserve(array.size());
    for (const QJsonValue &entry : array) {
        if (std::optional<JobFile> file = JobFile::fromJson(entry))
            files.append(std::move(*file));
    }
    return files;
}

std::optional<QList<Operation>> operationsOf(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<Operation> operations;
    for (const QJsonValue &entry : value.toArray()) {
        if (std::optional<Operation> operation = Operation::fromJson(entry))
            operations.append(std::move(*operation));
    }
    return operations;
}

constexpr std::array<std::pair<JobTab, QStringView>, kJobTabCount> kTabNames{{
    {JobTab::Details, u"Details"},
    {JobTab::Chat, u"Chat"},
    {JobTab::Timeline, u"Timeline"},
    {JobTab::Quote, u"Quote"},
    {JobTab::Requests, u"Requests"},
    {JobTab::Delivery, u"Delivery"},
}};

} // namespace

std::optional<JobFile> JobFile::fromJson(const QJsonValue &value)
{
    const QJsonObject json = value.toObject();
    const QString id = idText(json.value("id"_L1));
    if (id.isEmpty())
        return std::nullopt;
    JobFile file;
    file.ref.id = id;
    file.ref.name = textAt(json, "name"_L1);
    file.ref.size = std::max<qint64>(0, integerOf(json.value("size"_L1)).value_or(0));
    file.ref.sha256 = textAt(json, "sha256"_L1);
    file.kind = textAt(json, "kind"_L1);
    file.createdAt = textAt(json, "createdAt"_L1);
    file.downloadable = json.value("downloadable"_L1).toBool();
    return file;
}

JobMessage JobMessage::fromJson(const QJsonObject &json)
{
    JobMessage message;
    message.id = idText(json.value("id"_L1));
    message.automatic = flagOf(json, "automatic"_L1);
    message.authorId = idText(json.value("authorId"_L1));
    message.author = textAt(json, "author"_L1);
    message.at = textAt(json, "at"_L1);
    message.body = textAt(json, "body"_L1);
    message.files = filesOf(json.value("files"_L1));
    message.readByOther = flagOf(json, "readByOther"_L1);
    return message;
}

QuoteVersion QuoteVersion::fromJson(const QJsonObject &json)
{
    QuoteVersion quote;
    quote.version = integerOf(json.value("version"_L1)).value_or(0);
    quote.state = textAt(json, "state"_L1);
    quote.units = integerOf(json.value("units"_L1)).value_or(0);
    quote.walletKind = walletKindFromCode(textAt(json, "walletKind"_L1));
    quote.note = textAt(json, "note"_L1);
    quote.expiresAt = textAt(json, "expiresAt"_L1);
    for (const QJsonValue &entry : json.value("price"_L1).toObject().value("lines"_L1).toArray()) {
        const QJsonObject line = entry.toObject();
        quote.lines.append({textAt(line, "code"_L1), textAt(line, "name"_L1),
                            integerOf(line.value("units"_L1)).value_or(0)});
    }
    return quote;
}

JobCase JobCase::fromJson(const QJsonObject &json)
{
    JobCase jobCase;
    jobCase.id = idText(json.value("id"_L1));
    jobCase.kind = textAt(json, "kind"_L1);
    jobCase.state = textAt(json, "state"_L1);
    jobCase.at = textAt(json, "at"_L1);
    jobCase.reason = textAt(json, "reason"_L1);
    if (const QJsonValue decision = json.value("decision"_L1); decision.isString())
        jobCase.decision = decision.toString();
    return jobCase;
}

Job Job::fromJson(const QJsonValue &value)
{
    const QJsonObject json = value.toObject();
    Job job;
    job.id = idText(json.value("id"_L1));
    if (job.id.isEmpty())
        return {};
    job.version = integerOf(json.value("version"_L1)).value_or(0);
    job.reference = textAt(json, "reference"_L1);
    job.label = textAt(json, "label"_L1);
    job.createdAt = textAt(json, "createdAt"_L1);
    job.lastActivity = textAt(json, "lastActivity"_L1);
    job.vehicle = JobVehicle::fromJson(json.value("vehicle"_L1));
    job.operational = textAt(json, "operational"_L1);
    if (const QJsonValue needs = json.value("quoteNeedsAcceptance"_L1); needs.isBool())
        job.quoteNeedsAcceptance = needs.toBool();
    job.quoteState = textAt(json, "quoteState"_L1);
    job.priceUnits = integerOf(json.value("priceUnits"_L1));
    job.walletKind = walletKindFromCode(textAt(json, "walletKind"_L1));
    job.balanceUnits = integerOf(json.value("balanceUnits"_L1)).value_or(0);
    job.pricingTierName = textAt(json, "pricingTierName"_L1);
    job.requested = operationsOf(json.value("requested"_L1));
    if (const QJsonValue price = json.value("price"_L1); price.isObject()) {
        job.price = PriceBreakdown::fromJson(price);
        job.priceOperations = operationsOf(price.toObject().value("operations"_L1));
    }
    for (const QJsonValue &entry : json.value("quotes"_L1).toArray()) {
        if (entry.isObject())
            job.quotes.append(QuoteVersion::fromJson(entry.toObject()));
    }
    for (const QJsonValue &entry : json.value("actions"_L1).toArray()) {
        if (entry.isString())
            job.actions.append(entry.toString());
    }
    for (const QJsonValue &entry : json.value("cases"_L1).toArray()) {
        if (entry.isObject())
            job.cases.append(JobCase::fromJson(entry.toObject()));
    }
    job.unlockedAt = textAt(json, "unlockedAt"_L1);
    job.deliveryState = textAt(json, "deliveryState"_L1);
    if (const QJsonValue notes = json.value("deliveryNotes"_L1); notes.isString())
        job.deliveryNotes = notes.toString();
    job.files = filesOf(json.value("files"_L1));
    const QJsonArray messages = json.value("messages"_L1).toArray();
    job.messages.reserve(messages.size());
    for (const QJsonValue &entry : messages) {
        if (entry.isObject())
            job.messages.append(JobMessage::fromJson(entry.toObject()));
    }
    const QJsonObject unread = json.value("unread"_L1).toObject();
    for (auto it = unread.begin(); it != unread.end(); ++it) {
        if (const std::optional<qint64> sequence = integerOf(it.value()))
            job.unread.insert(it.key(), *sequence);
    }
    return job;
}

QString tabName(JobTab tab)
{
    for (const auto &[value, name] : kTabNames) {
        if (value == tab)
            return name.toString();
    }
    return {};
}

std::optional<JobTab> tabFromName(QStringView name)
{
    for (const auto &[value, tabText] : kTabNames) {
        if (tabText == name)
            return value;
    }
    return std::nullopt;
}

QString sectionOfTab(JobTab tab)
{
    return tab == JobTab::Timeline ? QStringView(section::Details).toString() : tabName(tab);
}

JobStages jobStages(const Job &job)
{
    JobStages stages;
    const QString &state = job.operational;
    if (state == u"cancelled") {
        stages.cancelled = true;
        return stages;
    }
    if (state == u"working" || state == u"revision")
        stages.current = 1;
    else if (state == u"verification")
        stages.current = 2;
    else if (state == u"delivered" || state == u"closed")
        stages.current = 3;
    else
        stages.current = 0;
    for (int index = 0; index < 4; ++index) {
        const size_t at = static_cast<size_t>(index);
        stages.done[at] =
            index < stages.current || (index == 3 && job.deliveryState == u"available");
        stages.active[at] = index == stages.current && !stages.done[at];
    }
    return stages;
}

QStringList unreadSections(const Job &job, const std::function<qint64(const QString &)> &seen)
{
    QStringList sections;
    for (const QStringView name :
         {section::Details, section::Chat, section::Quote, section::Requests, section::Delivery}) {
        const QString key = name.toString();
        const auto it = job.unread.constFind(key);
        if (it != job.unread.cend() && *it > seen(key))
            sections.append(key);
    }
    return sections;
}

std::optional<qint64> agreedPriceUnits(const Job &job)
{
    // A catalogue-priced job agreed its price on submission; the quote state of such a job says
    // nothing about it, so only a job that needs its quote accepted waits for "accepted".
    const bool agreed = job.quoteState == u"accepted" || job.quoteNeedsAcceptance == false;
    return agreed ? job.priceUnits : std::nullopt;
}

QList<Operation> requestedFunctions(const Job &job)
{
    if (job.requested)
        return *job.requested;
    if (job.priceOperations)
        return *job.priceOperations;
    return {};
}

bool acceptsOriginals(const Job &job)
{
    return job.operational == u"received" || job.operational == u"waiting"
           || job.operational == u"working";
}

bool isOwnMessage(const JobMessage &message, const QString &userId)
{
    return !userId.isEmpty() && message.authorId == userId;
}

QList<JobMessage> chatMessages(const Job &job)
{
    QList<JobMessage> chat;
    chat.reserve(job.messages.size());
    for (const JobMessage &message : job.messages) {
        if (!message.automatic)
            chat.append(message);
    }
    return chat;
}

QList<JobMessage> timelineEntries(const Job &job)
{
    QList<JobMessage> entries;
    for (auto it = job.messages.crbegin(); it != job.messages.crend(); ++it) {
        if (it->automatic)
            entries.append(*it);
    }
    return entries;
}

int chatCount(const Job &job)
{
    return static_cast<int>(std::count_if(job.messages.cbegin(), job.messages.cend(),
                                          [](const JobMessage &m) { return !m.automatic; }));
}

QList<JobFile> filesOfKind(const Job &job, QStringView kind)
{
    QList<JobFile> files;
    for (const JobFile &file : job.files) {
        if (file.kind == kind)
            files.append(file);
    }
    return files;
}

QString tierName(const Job &job, Language language)
{
    return tierLabel(job.pricingTierName, language);
}

} // namespace orv::jobs
