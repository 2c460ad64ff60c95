#include "jobs/records/jobrecord.h"

#include "core/api/apiclient.h"
#include "core/api/apierror.h"
#include "core/text/idtext.h"
#include "jobs/records/jsonmembers.h"
#include "requests/vehicles/jsoncursor.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <algorithm>
#include <cmath>
#include <cstring>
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

namespace {

// A member name, compared without measuring the literal at every member.
template <qsizetype N>
bool named(QByteArrayView name, const char (&literal)[N])
{
    return name.size() == N - 1 && std::memcmp(name.data(), literal, N - 1) == 0;
}

// One value written in an answer, decoded as the JSON parser decodes it, for the rare values
// the reader below does not read itself (numbers other than plain whole ones). The cursor fails
// where the parser refuses the value, so that the whole answer goes the parser's way and fails
// there the same.
QJsonValue decodedValue(JsonCursor &cursor)
{
    const QByteArrayView text = cursor.rawValue();
    QByteArray wrapped;
    wrapped.reserve(text.size() + 2);
    wrapped.append('[').append(text).append(']');
    QJsonParseError error{};
    const QJsonArray array = QJsonDocument::fromJson(wrapped, &error).array();
    if (error.error != QJsonParseError::NoError || array.size() != 1) {
        cursor.fail();
        return {};
    }
    return array.first();
}

// A value the reader does not decode, checked as the parser checks every text: the cursor
// looks only at the bytes that end a text, while the parser refuses a body that is not UTF-8.
// (Numbers and literals the cursor accepted are plain ASCII.)
QByteArrayView skippedValue(JsonCursor &cursor)
{
    const QByteArrayView skipped = cursor.rawValue();
    if (!skipped.isEmpty() && (skipped[0] == '"' || skipped[0] == '{' || skipped[0] == '[')
        && !skipped.isValidUtf8())
        cursor.fail();
    return skipped;
}

// A whole number written as plain digits small enough to be exact as a JSON number, read as
// the parser reads it: anything else is nothing here and goes through the parser.
std::optional<qint64> plainWhole(JsonCursor &cursor)
{
    JsonCursor ahead = cursor;
    const QByteArrayView raw = ahead.rawValue();
    if (raw.isEmpty() || raw.size() > 15 || (raw.size() > 1 && raw[0] == '0')
        || !std::all_of(raw.begin(), raw.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    cursor = ahead;
    qint64 value = 0;
    for (const char c : raw)
        value = value * 10 + (c - '0');
    return value;
}

// As idText reads an id: a text as sent, a whole number in its digits, anything else empty.
QString idOf(JsonCursor &cursor)
{
    switch (cursor.peek()) {
    case JsonCursor::Kind::String:
        return cursor.string();
    case JsonCursor::Kind::Number:
        if (const std::optional<qint64> whole = plainWhole(cursor))
            return QString::number(*whole);
        return idText(decodedValue(cursor));
    default:
        (void)skippedValue(cursor);
        return {};
    }
}

QString textOf(JsonCursor &cursor)
{
    if (cursor.peek() == JsonCursor::Kind::String)
        return cursor.string();
    (void)skippedValue(cursor);
    return {};
}

bool isTrue(JsonCursor &cursor)
{
    return skippedValue(cursor) == QByteArrayView("true");
}

// A list of objects read as the parser's records read one: what is no list reads as empty, an
// entry that is no object is left out, `readMember` reads each member of an entry (by its
// name) into a new record, and `keep` says whether the finished record joins the list. A member
// name only the parser reads the same way (escaped, not UTF-8) fails the cursor.
template <typename Record, typename ReadMember, typename Keep>
void readList(JsonCursor &cursor, QList<Record> &records, ReadMember readMember, Keep keep)
{
    if (cursor.peek() != JsonCursor::Kind::Array) {
        (void)skippedValue(cursor);
        return;
    }
    JsonCursor::Scope list = cursor.beginArray();
    while (cursor.next(list)) {
        if (cursor.peek() != JsonCursor::Kind::Object) {
            (void)skippedValue(cursor);
            continue;
        }
        Record record;
        JsonCursor::Scope members = cursor.beginObject();
        while (cursor.next(members)) {
            const QByteArrayView name = cursor.key();
            if (name.contains('\\') || !name.isValidUtf8()) {
                cursor.fail();
                return;
            }
            readMember(name, record);
        }
        if (cursor.failed())
            return;
        if (keep(record))
            records.append(std::move(record));
    }
}

// As JobFile::fromJson reads a file entry, an entry without an id left out.
void readFiles(JsonCursor &cursor, QList<JobFile> &files)
{
    const auto member = [&cursor](QByteArrayView name, JobFile &file) {
        if (named(name, "id")) {
            file.ref.id = idOf(cursor);
        } else if (named(name, "name")) {
            file.ref.name = textOf(cursor);
        } else if (named(name, "size")) {
            const std::optional<qint64> whole =
                cursor.peek() == JsonCursor::Kind::Number ? plainWhole(cursor) : std::nullopt;
            file.ref.size =
                whole ? *whole : std::max<qint64>(0, integerOf(decodedValue(cursor)).value_or(0));
        } else if (named(name, "sha256")) {
            file.ref.sha256 = textOf(cursor);
        } else if (named(name, "kind")) {
            file.kind = textOf(cursor);
        } else if (named(name, "createdAt")) {
            file.createdAt = textOf(cursor);
        } else if (named(name, "downloadable")) {
            file.downloadable = isTrue(cursor);
        } else {
            (void)skippedValue(cursor);
        }
    };
    readList(cursor, files, member, [](const JobFile &file) { return !file.ref.id.isEmpty(); });
}

// The messages read straight from the text with the rules of JobMessage::fromJson: a member of
// another type reads as absent. False when the text holds what only the parser reads the same
// way (escaped member names), or is not JSON.
bool readMessages(JsonCursor &cursor, QList<JobMessage> &messages)
{
    const auto member = [&cursor](QByteArrayView name, JobMessage &message) {
        if (named(name, "id")) {
            message.id = idOf(cursor);
        } else if (named(name, "authorId")) {
            message.authorId = idOf(cursor);
        } else if (named(name, "author")) {
            message.author = textOf(cursor);
        } else if (named(name, "at")) {
            message.at = textOf(cursor);
        } else if (named(name, "body")) {
            message.body = textOf(cursor);
        } else if (named(name, "automatic")) {
            message.automatic = isTrue(cursor);
        } else if (named(name, "readByOther")) {
            message.readByOther = isTrue(cursor);
        } else if (named(name, "files")) {
            // A repeated member replaces the earlier one, as in the parser.
            message.files.clear();
            readFiles(cursor, message.files);
        } else {
            (void)skippedValue(cursor);
        }
    };
    readList(cursor, messages, member, [](const JobMessage &) { return true; });
    return !cursor.failed();
}

std::optional<Job> fromDecodedAnswer(const QByteArray &body)
{
    try {
        return Job::fromJson(ApiClient::decodeBody(body).value_or(QJsonValue()));
    } catch (const DecodeError &) {
        return std::nullopt;
    }
}

} // namespace

std::optional<Job> Job::fromAnswer(const QByteArray &body)
{
    // Only a well-formed object whose member names are written plainly is read here; anything
    // else (and text the parser would refuse) goes the parser's way, so both ways always agree.
    // What is not a message is read by the parser below, which checks it.
    JsonCursor cursor(body);
    if (cursor.peek() != JsonCursor::Kind::Object)
        return fromDecodedAnswer(body);
    QList<JobMessage> messages;
    qsizetype messagesAt = -1;
    qsizetype messagesEnd = -1;
    JsonCursor::Scope members = cursor.beginObject();
    while (cursor.next(members)) {
        const QByteArrayView name = cursor.key();
        if (name.contains('\\') || (name == "messages" && messagesAt >= 0))
            return fromDecodedAnswer(body);
        if (name != "messages") {
            cursor.skipValue();
            continue;
        }
        messagesAt = cursor.position();
        if (!readMessages(cursor, messages))
            return fromDecodedAnswer(body);
        messagesEnd = cursor.position();
    }
    if (!cursor.atEnd())
        return fromDecodedAnswer(body);
    // The rest of the record, small beside the messages, through the parser and fromJson.
    QByteArray rest = body;
    if (messagesAt >= 0)
        rest.replace(messagesAt, messagesEnd - messagesAt, "[]");
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(rest, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return fromDecodedAnswer(body);
    Job job = fromJson(document.object());
    // A record without an id reads as empty, messages and all.
    if (!job.isEmpty())
        job.messages = std::move(messages);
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
