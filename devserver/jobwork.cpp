/*
 * Carries a job through its life: originals, messages, quotes, workshop steps, deliveries, payment
 * and cases. The usual path checks the request, changes the Job in place and ends in record(),
 * which raises the version, derives the label and the allowed actions again and appends the event.
 * Changes made by the customer then pass through markOwnChange(). Where a method returns an
 * optional Reply, a value is a refusal and nullopt means done. Money is taken only in settle(),
 * which deliver(), the settle step, settlePayment() and settleBlockedDeliveries() share; wallets,
 * files, events and the clock come from the common ServerState.
 */
#include "jobwork.h"

#include "catalogapi.h"
#include "crypto.h"
#include "jobrules.h"
#include "serverstate.h"

#include <QtCore/QJsonArray>

#include <cmath>

using namespace Qt::StringLiterals;

namespace orvdev {

namespace {

// JSON numbers are doubles: above 2^53 they stop being exact.
constexpr double kMaxUnits = 9007199254740992.0;

QString timestamp(const QDateTime &at)
{
    return at.toUTC().toString(Qt::ISODateWithMs);
}

Reply refuse(const QString &code)
{
    return Reply::error(400, code);
}

// `why` is appended directly after the state, so it must bring its own leading space or
// punctuation.
Reply notNow(const QString &step, const Job &job, const QString &why = {})
{
    return Reply::error(
        409, u"transition"_s,
        u"%1 is not allowed while the job is %2%3"_s.arg(step, job.operational, why));
}

// Whether a file may be downloaded is a property of its place in the job, not of the stored file,
// so it is added here.
QJsonObject jobFile(const FileStore::File &file, bool downloadable)
{
    QJsonObject json = file.toJson();
    json.insert(u"downloadable"_s, downloadable);
    return json;
}

QJsonObject message(bool automatic, const QString &authorId, const QString &author,
                    const QDateTime &at, const QString &body, const QJsonArray &files)
{
    return {
        {u"id"_s, randomToken(9)}, {u"automatic"_s, automatic}, {u"authorId"_s, authorId},
        {u"author"_s, author},     {u"at"_s, timestamp(at)},    {u"body"_s, body},
        {u"files"_s, files},       {u"readByOther"_s, false},
    };
}

// File ids as sent, each once, in the order given; nothing when the value is not a list of
// texts of at most `limit` entries. An absent value is an empty list.
std::optional<QStringList> idList(const QJsonValue &value, qsizetype limit)
{
    if (value.isUndefined() || value.isNull())
        return QStringList();
    // The limit counts the entries as sent, before duplicates are dropped: 101 copies of one id
    // are too many for a limit of 100.
    if (!value.isArray() || value.toArray().size() > limit)
        return std::nullopt;
    QStringList ids;
    for (const QJsonValue &id : value.toArray()) {
        if (!id.isString())
            return std::nullopt;
        if (!ids.contains(id.toString()))
            ids.append(id.toString());
    }
    return ids;
}

// The processed file of a delivery: the original's bytes followed by a trailer naming the job
// and the delivery, so its digest differs from the original's and from earlier deliveries'.
QByteArray processedBytes(const QByteArray &original, const Job &job, int deliveryNumber)
{
    return original + "\n--- ORVANTA PROCESSED "_ba + job.reference.toUtf8() + " #"_ba
           + QByteArray::number(deliveryNumber) + " ---\n"_ba;
}

QString processedName(const QString &originalName)
{
    const qsizetype dot = originalName.lastIndexOf(u'.');
    // Only the last dot counts, and one at the very start is no extension: "a.tar.gz" becomes
    // "a.tar-mod.gz", "dump" becomes "dump-mod" and ".bin" becomes ".bin-mod".
    if (dot <= 0)
        return originalName + u"-mod"_s;
    return originalName.left(dot) + u"-mod"_s + originalName.mid(dot);
}

} // namespace

JobWork::JobWork(ServerState &state)
    : m_state(state)
{
}

// Call this after the job's states, cases and files have been changed, since the label and the
// actions are computed from them here. The returned sequence is the one markOwnChange() needs.
qint64 JobWork::record(Job &job, const QString &kind, bool timeline, bool raiseSection)
{
    const QDateTime now = m_state.now();
    // The timeline entry carries the event kind as its body. Chat messages pass false, because
    // they have already put their own entry in the list.
    if (timeline)
        job.messages.append(message(true, u"system"_s, u"Orvanta"_s, now, kind, QJsonArray()));
    ++job.version;
    job.lastActivity = now;
    const QStringList open = job.openCaseKinds();
    job.label = jobLabel(job.operational, job.quoteState, job.deliveryState, open);
    job.actions =
        jobActions(job.operational, job.quoteState, job.deliveryState, open, job.unlockedAt, now);
    // The section first, so that a client reading at the hub's word sees the new sequence.
    const qint64 sequence = m_state.events().lastSequence(job.ownerId) + 1;
    if (raiseSection)
        job.unread.insert(sectionOfEvent(kind), sequence);
    // The sequence above was worked out as the last one plus one, so no other event of this owner
    // may be appended between the two statements.
    m_state.events().append(job.ownerId, {{kind, job.id, now, {}}});
    return sequence;
}

// Keeps customers from seeing their own action as unread. Callers pass record() as the last
// argument, so the event exists before it is marked as seen.
void JobWork::markOwnChange(const Job &job, const QString &kind, qint64 sequence)
{
    m_state.events().markSeen(job.ownerId, job.id, sectionOfEvent(kind), sequence);
}

std::optional<Reply> JobWork::addOriginals(Job &job, const Account &caller, const QJsonValue &ids)
{
    const std::optional<QStringList> fileIds = idList(ids, kMaxFiles);
    // idList() takes an absent value for an empty list. Here the list is mandatory, so the type is
    // checked as well.
    if (!ids.isArray() || !fileIds)
        return refuse(u"invalid_field"_s);
    static const QStringList open = {u"received"_s, u"waiting"_s, u"working"_s};
    if (!open.contains(job.operational))
        return Reply::error(409, u"files"_s);
    if (fileIds->isEmpty())
        return refuse(u"original_required"_s);
    QList<const FileStore::File *> files;
    for (const QString &id : *fileIds) {
        const FileStore::File *file = m_state.files().find(id);
        // An unknown file, another account's file, a wrong kind and a file already in use all get
        // the same answer, so the reply does not tell whether a foreign id exists.
        if (!file || file->ownerId != caller.id || file->kind != u"original"_s
            || !m_state.jobs().jobOfFile(id).isEmpty())
            return refuse(u"original_required"_s);
        files.append(file);
    }
    // Linking starts only after the whole list has passed, so a refusal on the last id leaves the
    // earlier files free and the job unchanged.
    for (const FileStore::File *file : files) {
        job.files.append(jobFile(*file, true));
        m_state.jobs().linkFile(file->id, job.id);
    }
    markOwnChange(job, u"original-added"_s, record(job, u"original-added"_s, true));
    return std::nullopt;
}

Reply JobWork::postMessage(Job &job, const Account &caller, const QJsonObject &body)
{
    const QString key = body.value(u"idempotencyKey"_s).toString().trimmed();
    if (key.isEmpty() || key.size() > kMaxKeyLength)
        return refuse(u"invalid_field"_s);
    // A message repeated after an unclear failure: the first one went through.
    if (const auto posted = job.messageKeys.constFind(key); posted != job.messageKeys.cend()) {
        // The message is read from the job rather than rebuilt, so a repeat shows its present
        // state, such as readByOther.
        for (const QJsonValue &existing : job.messages) {
            if (existing.toObject().value(u"id"_s).toString() == *posted)
                return Reply::json(existing, 200);
        }
    }
    // This comes after the search for a repeat: a retry of a message that went through still gets
    // its 200 when the job has been closed since.
    if (job.operational == u"closed"_s || job.operational == u"cancelled"_s)
        return notNow(u"a message"_s, job);

    const QJsonValue text = body.value(u"body"_s);
    const QString trimmed = text.toString().trimmed();
    const QJsonValue internal = body.value(u"internal"_s);
    const std::optional<QStringList> fileIds = idList(body.value(u"files"_s), kMaxFiles);
    // `internal` may be absent, null or a real false; true and the text "false" are both refused.
    // The length limit applies to the trimmed text, which is also what gets stored.
    if (!text.isString() || trimmed.isEmpty() || trimmed.size() > kMaxMessageLength
        || !(internal.isUndefined() || internal.isNull() || internal == QJsonValue(false))
        || !fileIds)
        return refuse(u"invalid_field"_s);
    QJsonArray files;
    for (const QString &id : *fileIds) {
        const FileStore::File *file = m_state.files().find(id);
        if (!file || file->ownerId != caller.id || file->kind != u"chat"_s
            || !m_state.jobs().jobOfFile(id).isEmpty())
            return refuse(u"invalid_field"_s);
        files.append(jobFile(*file, true));
    }

    // As with originals, files are linked only once all of them are accepted. They join the job's
    // own file list too, not just the message.
    for (const QJsonValue &file : files) {
        const QString id = file.toObject().value(u"id"_s).toString();
        m_state.jobs().linkFile(id, job.id);
        job.files.append(file);
    }
    const QJsonObject posted =
        message(false, QString::number(caller.id), caller.name, m_state.now(), trimmed, files);
    job.messages.append(posted);
    // Remembered only for a message that was posted, so a refused attempt can be sent again under
    // the same key.
    job.messageKeys.insert(key, posted.value(u"id"_s).toString());
    markOwnChange(job, u"message"_s, record(job, u"message"_s, false));
    // Comes last, when the message, its key and its event are all in place.
    m_state.customerActed(job.id, u"message"_s);
    return Reply::json(posted, 201);
}

std::optional<Reply> JobWork::step(Job &job, const QString &name, const QJsonObject &params)
{
    // The states each step starts from, and where it leads.
    struct Rule {
        // Operational states the step may start from; from another one it answers 409.
        QStringList from;
        // Empty for quote and settle, which leave the operational state as it is.
        QString to;
        // The event kind can differ from the step's name: cancel records "cancelled" and quote
        // records "quote-sent".
        QString event;
    };
    static const QHash<QString, Rule> rules = {
        {u"start"_s, {{u"received"_s, u"waiting"_s}, u"working"_s, u"start"_s}},
        {u"wait"_s, {{u"received"_s, u"working"_s}, u"waiting"_s, u"wait"_s}},
        {u"rework"_s, {{u"verification"_s, u"delivered"_s}, u"working"_s, u"rework"_s}},
        {u"verify"_s, {{u"working"_s, u"revision"_s}, u"verification"_s, u"verify"_s}},
        {u"deliver"_s, {{u"verification"_s}, u"delivered"_s, u"deliver"_s}},
        {u"close"_s, {{u"delivered"_s}, u"closed"_s, u"close"_s}},
        {u"cancel"_s,
         {{u"received"_s, u"waiting"_s, u"working"_s, u"verification"_s},
          u"cancelled"_s,
          u"cancelled"_s}},
        {u"reject"_s, {{u"received"_s, u"waiting"_s}, u"cancelled"_s, u"reject"_s}},
        {u"quote"_s, {{u"received"_s, u"waiting"_s}, QString(), u"quote-sent"_s}},
        {u"settle"_s, {{u"delivered"_s}, QString(), u"payment-settled"_s}},
    };
    const auto rule = rules.constFind(name);
    if (rule == rules.cend())
        return Reply::error(400, u"invalid_field"_s, u"unknown step: "_s + name);
    // sendQuote() and deliver() do not check the operational state themselves, so this has to stay
    // ahead of the calls below.
    if (!rule->from.contains(job.operational))
        return notNow(name, job);

    if (name == u"quote"_s)
        return sendQuote(job, params);
    if (name == u"deliver"_s)
        return deliver(job, params);
    if (name == u"settle"_s) {
        // Only a blocked delivery is still owed. settle() does not check this itself, and running
        // it on an available one would charge the price a second time.
        if (job.deliveryState != u"blocked"_s)
            return notNow(name, job, u" with its delivery "_s + job.deliveryState);
        // settle() changes nothing when it returns false, so the job can be refused here without
        // undoing anything.
        if (!settle(job))
            return notNow(name, job, u": the wallet does not cover the price"_s);
        record(job, rule->event, true);
        return std::nullopt;
    }
    // Work on a quote-priced job waits for the customer to accept the quote.
    if (name == u"start"_s && job.quoteState != u"accepted"_s)
        return notNow(name, job, u" and its quote is "_s + job.quoteState);
    // Rework after the delivery is the work of a revision.
    job.operational =
        name == u"rework"_s && job.operational == u"delivered"_s ? u"revision"_s : rule->to;
    // Steps named quote, deliver and settle have returned by now and record their own events; this
    // call serves the plain changes of state.
    record(job, rule->event, true);
    return std::nullopt;
}

std::optional<Reply> JobWork::sendQuote(Job &job, const QJsonObject &params)
{
    // A rejected or expired quote may be followed by a new one; an accepted quote, or a price
    // fixed at submission, may not.
    if (!job.quoteNeedsAcceptance || job.quoteState == u"accepted"_s)
        return notNow(u"quote"_s, job, u" with its price already agreed"_s);
    const QJsonValue units = params.value(u"units"_s);
    const QJsonValue note = params.value(u"note"_s);
    // These checks make the conversion below exact. toInteger() would quietly give 0 for a number
    // with a fraction, and above the limit neighbouring whole numbers can no longer be told apart.
    if (!units.isDouble() || units.toDouble() < 1 || units.toDouble() > kMaxUnits
        || std::floor(units.toDouble()) != units.toDouble()
        || !(note.isUndefined() || note.isNull() || note.isString()))
        return Reply::error(400, u"invalid_field"_s,
                            u"a quote needs units, a whole number from 1, and an optional note"_s);
    const qint64 total = units.toInteger();

    // One line per requested function; the remainder of the split goes to the first one.
    QJsonArray lines;
    // At least one line, which also avoids a division by zero. Without requested functions the
    // lookup yields an empty object, and the whole total goes to a single line with the default
    // code and name.
    const qsizetype count = std::max<qsizetype>(1, job.requested.size());
    for (qsizetype i = 0; i < count; ++i) {
        const QJsonObject op = job.requested.at(i).toObject();
        // A total of 100 over three functions gives 34, 33 and 33, so the lines add up to the
        // total exactly.
        const qint64 share = total / count + (i == 0 ? total % count : 0);
        lines.append(QJsonObject{
            {u"code"_s, op.value(u"code"_s).toString(u"QUOTE"_s)},
            {u"name"_s, op.value(u"name"_s).toString(u"Lavorazione"_s)},
            {u"units"_s, share},
        });
    }
    QJsonArray quotes;
    for (const QJsonValue &value : job.quotes) {
        QJsonObject quote = value.toObject();
        // Only a quote still waiting for an answer is superseded; rejected and expired ones keep
        // their state as history. At most the new quote is then left as sent.
        if (quote.value(u"state"_s).toString() == u"sent"_s)
            quote.insert(u"state"_s, u"superseded"_s);
        quotes.append(quote);
    }
    // Older quotes stay in the list, so its size plus one is the next version. The expiry is just
    // a stored time: nothing happens when it passes until refresh() looks at the job.
    QJsonObject quote{
        {u"version"_s, quotes.size() + 1},
        {u"state"_s, u"sent"_s},
        {u"units"_s, total},
        {u"walletKind"_s, job.walletKind},
        {u"expiresAt"_s, timestamp(m_state.now().addDays(7))},
        {u"price"_s, QJsonObject{{u"lines"_s, lines}}},
    };
    if (note.isString() && !note.toString().isEmpty())
        quote.insert(u"note"_s, note.toString());
    quotes.append(quote);
    job.quotes = quotes;
    // priceUnits is not touched here. The quoted amount becomes the job's price only when
    // answerQuote() accepts it.
    job.quoteState = u"sent"_s;
    record(job, u"quote-sent"_s, true);
    return std::nullopt;
}

std::optional<Reply> JobWork::deliver(Job &job, const QJsonObject &params)
{
    const QJsonValue notes = params.value(u"notes"_s);
    if (!(notes.isUndefined() || notes.isNull() || notes.isString()))
        return Reply::error(400, u"invalid_field"_s, u"notes must be a text"_s);
    // The latest original is the one the work was done on.
    const FileStore::File *original = nullptr;
    int deliveries = 0;
    // Each original overwrites the one before, so the last in the list wins, while deliveries are
    // counted to number the new one: with one earlier delivery this becomes number 2.
    for (const QJsonValue &value : job.files) {
        const QJsonObject file = value.toObject();
        const QString kind = file.value(u"kind"_s).toString();
        if (kind == u"original"_s)
            original = m_state.files().find(file.value(u"id"_s).toString());
        else if (kind == u"delivery"_s)
            ++deliveries;
    }
    const std::optional<QByteArray> bytes =
        original ? m_state.files().read(original->id) : std::nullopt;
    // Covers a job without an original as well as one whose bytes cannot be read. Nothing has been
    // stored or changed up to this point.
    if (!bytes)
        return notNow(u"deliver"_s, job, u" without an original file"_s);

    // Files of the service belong to no account (owner 0): only the job's owner reaches them,
    // through the job, and a delivery only once it is paid.
    const FileStore::File processed =
        m_state.files().add(0, processedName(original->name), u"delivery"_s,
                            processedBytes(*bytes, job, deliveries + 1), m_state.now());
    m_state.jobs().linkFile(processed.id, job.id);
    // Must be in the list before settle() runs below, as settle() opens the delivery files it
    // finds there. It is downloadable at once only when an earlier delivery has been paid.
    job.files.append(jobFile(processed, job.deliveryState == u"available"_s));
    // Without new notes the ones from an earlier delivery stay.
    if (notes.isString() && !notes.toString().isEmpty())
        job.deliveryNotes = notes.toString();
    job.operational = u"delivered"_s;
    // A delivery after a revision was paid for with the first one.
    if (job.deliveryState != u"available"_s && !settle(job))
        job.deliveryState = u"blocked"_s;
    record(job, u"deliver"_s, true);
    return std::nullopt;
}

// Charges the price and opens the job's delivery files, or returns false with nothing changed.
// Callers make sure that the delivery is not paid yet, and they call record() afterwards, so that
// deliver() can report delivery and payment as one event.
bool JobWork::settle(Job &job)
{
    Account *owner = m_state.accounts().find(job.ownerId);
    if (!owner || m_state.shortfallUnits(job) > 0)
        return false;
    // Negative units take money out of the wallet; settlePayment() posts a positive amount to add
    // some.
    m_state.postMovement(*owner, u"settlement"_s, -job.priceUnits,
                         u"Addebito consegna %1"_s.arg(job.reference), job.id);
    job.deliveryState = u"available"_s;
    job.unlockedAt = m_state.now();
    // Values read from a QJsonArray are copies, so the list is rebuilt and put back. Every
    // delivery file is opened, including those made while the job was blocked.
    QJsonArray files;
    for (const QJsonValue &value : job.files) {
        QJsonObject file = value.toObject();
        if (file.value(u"kind"_s).toString() == u"delivery"_s)
            file.insert(u"downloadable"_s, true);
        files.append(file);
    }
    job.files = files;
    return true;
}

// Goes through the account's blocked jobs oldest first and asks for the shortfall of each in turn.
// A job the wallet cannot cover is passed over and stays blocked, while later ones still get their
// try.
void JobWork::settleBlockedDeliveries(qint64 accountId)
{
    for (const Job *stored : m_state.jobs().all()) {
        if (stored->ownerId != accountId || stored->deliveryState != u"blocked"_s)
            continue;
        // The list hands out const pointers; find() gives the same stored job for writing.
        Job &job = *m_state.jobs().find(stored->id);
        if (settle(job))
            record(job, u"payment-settled"_s, true);
    }
}

QJsonObject JobWork::technicianMessage(Job &job, const QString &body, bool attach)
{
    const QDateTime now = m_state.now();
    QJsonArray files;
    if (attach) {
        // Counts the files in the technician's earlier messages of this job, not the messages:
        // after two such files the next is nota-tecnico-3.txt.
        int attached = 0;
        for (const QJsonValue &value : job.messages) {
            if (value.toObject().value(u"authorId"_s).toString() == QLatin1String(kTechnicianId))
                attached += int(value.toObject().value(u"files"_s).toArray().size());
        }
        const QByteArray text = "Nota del tecnico per "_ba + job.reference.toUtf8() + "\n\n"_ba
                                + body.toUtf8() + "\n"_ba;
        const FileStore::File file = m_state.files().add(
            0, u"nota-tecnico-%1.txt"_s.arg(attached + 1), u"chat"_s, text, now);
        // The file belongs to owner 0, so this link is what ties it to the customer's job.
        m_state.jobs().linkFile(file.id, job.id);
        files.append(jobFile(file, true));
        job.files.append(files.first());
    }
    const QJsonObject posted = message(false, QLatin1String(kTechnicianId),
                                       QLatin1String(kTechnicianName), now, body, files);
    job.messages.append(posted);
    // There is no markOwnChange() here, so the message counts as news for the customer.
    record(job, u"message"_s, false);
    return posted;
}

// Marks the owner's messages as read by the other side and returns whether there was one to mark.
// Automatic entries are left alone, since their author is "system" and not the owner's id.
bool JobWork::readCustomerMessages(Job &job)
{
    const QString owner = QString::number(job.ownerId);
    bool changed = false;
    QJsonArray messages;
    for (const QJsonValue &value : job.messages) {
        QJsonObject entry = value.toObject();
        if (entry.value(u"authorId"_s).toString() == owner
            && !entry.value(u"readByOther"_s).toBool()) {
            entry.insert(u"readByOther"_s, true);
            changed = true;
        }
        messages.append(entry);
    }
    // Without this a repeated call would raise the version although nothing had changed.
    if (!changed)
        return false;
    job.messages = messages;
    // A read receipt is no event of its own: a notice per read would only be noise. The newer
    // version reaches the customer with the job's next fetch (the technician's reply, usually).
    ++job.version;
    return true;
}

namespace {

// QString sizes count UTF-16 code units, so an emoji outside the basic plane uses up two of them.
constexpr qsizetype kMaxReasonLength = 2000;
constexpr qsizetype kMaxReplyLength = 4000;

// The position in `quotes` of the latest version; -1 without quotes.
qsizetype latestQuote(const QJsonArray &quotes)
{
    qsizetype latest = -1;
    qint64 version = 0;
    for (qsizetype i = 0; i < quotes.size(); ++i) {
        const qint64 v = quotes.at(i).toObject().value(u"version"_s).toInteger();
        // The first quote is always taken, so a list that is not empty never yields -1. After that
        // the higher version wins, whatever its position.
        if (latest < 0 || v > version) {
            latest = i;
            version = v;
        }
    }
    return latest;
}

void setQuoteState(Job &job, qsizetype index, const QString &state)
{
    // at() gives a copy, so the changed quote has to be written back. The index must be a valid
    // one, such as a result of latestQuote() that is not negative.
    QJsonObject quote = job.quotes.at(index).toObject();
    quote.insert(u"state"_s, state);
    job.quotes.replace(index, quote);
}

} // namespace

// Brings the time-dependent parts of a job up to date. answerQuote() and openCase() call it before
// they judge the quote or the allowed actions, since both may have changed since the last event.
void JobWork::refresh(Job &job)
{
    const QDateTime now = m_state.now();
    const qsizetype latest = latestQuote(job.quotes);
    if (latest >= 0 && job.quoteState == u"sent"_s) {
        const QJsonObject quote = job.quotes.at(latest).toObject();
        const QDateTime expires =
            QDateTime::fromString(quote.value(u"expiresAt"_s).toString(), Qt::ISODateWithMs);
        // An expiry equal to the present moment already counts as passed, which expireQuote()
        // relies on. A quote whose expiry cannot be read does not expire.
        if (quote.value(u"state"_s).toString() == u"sent"_s && expires.isValid()
            && expires <= now) {
            setQuoteState(job, latest, u"expired"_s);
            job.quoteState = u"expired"_s;
            // record() derives the actions itself, hence the return. The customer did not cause
            // this, so it is not marked as seen.
            record(job, u"quote-expired"_s, true);
            return;
        }
    }
    // The actions also depend on the unlock time and the present time, so they can change with no
    // event. Version and last activity stay as they are.
    job.actions = jobActions(job.operational, job.quoteState, job.deliveryState,
                             job.openCaseKinds(), job.unlockedAt, now);
}

std::optional<Reply> JobWork::answerQuote(Job &job, const QJsonObject &body)
{
    const QString action = body.value(u"action"_s).toString();
    const QJsonValue version = body.value(u"quoteVersion"_s);
    if ((action != u"accept-quote"_s && action != u"reject-quote"_s) || !version.isDouble()
        || version.toDouble() != std::floor(version.toDouble()))
        return refuse(u"invalid_field"_s);
    // Expires an overdue quote first; otherwise it would still read as sent and could be accepted
    // too late.
    refresh(job);
    const qsizetype latest = latestQuote(job.quotes);
    if (latest < 0)
        return notNow(action, job, u" without a quote"_s);
    const QJsonObject quote = job.quotes.at(latest).toObject();
    const QString state = quote.value(u"state"_s).toString();
    // The answer must name the version on offer. A customer who saw version 1 while version 2 was
    // being sent gets this conflict instead of agreeing to a price not seen.
    if (quote.value(u"version"_s).toInteger() != version.toInteger() || state == u"expired"_s)
        return Reply::error(409, u"quote_version"_s);
    if (state != u"sent"_s || job.operational == u"cancelled"_s || job.operational == u"closed"_s)
        return notNow(action, job, u" and its quote is "_s + state);
    const bool accept = action == u"accept-quote"_s;
    setQuoteState(job, latest, accept ? u"accepted"_s : u"rejected"_s);
    job.quoteState = accept ? u"accepted"_s : u"rejected"_s;
    // From here on settle() charges this amount. A rejection leaves priceUnits alone.
    if (accept)
        job.priceUnits = quote.value(u"units"_s).toInteger();
    // The action's name doubles as the event kind.
    markOwnChange(job, action, record(job, action, true));
    return std::nullopt;
}

std::optional<Reply> JobWork::openCase(Job &job, const Account &caller, const QJsonObject &body)
{
    static const QStringList kinds = {u"cancel"_s, u"modify"_s, u"revision"_s};
    const QString kind = body.value(u"kind"_s).toString();
    const QJsonValue reasonValue = body.value(u"reason"_s);
    const QString reason = reasonValue.toString().trimmed();
    if (!kinds.contains(kind) || !reasonValue.isString() || reason.isEmpty()
        || reason.size() > kMaxReasonLength)
        return refuse(u"invalid_field"_s);
    refresh(job);
    // Asked before the general check, so that a second request of the same kind gets its own code.
    if (job.openCaseKinds().contains(kind))
        return Reply::error(409, u"case_pending"_s);
    if (!job.actions.contains(kind))
        return Reply::error(
            409, u"case"_s,
            u"a %1 request is not possible while the job is %2"_s.arg(kind, job.operational));

    QJsonObject change;
    if (kind == u"modify"_s) {
        const QJsonValue vehicle = body.value(u"vehicle"_s);
        const QJsonValue operations = body.value(u"operations"_s);
        if (!vehicle.isObject() || !operations.isArray())
            return refuse(u"modification"_s);
        // Starts from the present vehicle: an absent or null field keeps its value and an empty
        // text clears it. Names outside vehicleFields() are ignored.
        QJsonObject changed = job.vehicle;
        for (const QString &field : vehicleFields()) {
            const QJsonValue value = vehicle.toObject().value(field);
            if (!(value.isUndefined() || value.isNull() || value.isString())
                || value.toString().size() > 4000)
                return refuse(u"invalid_field"_s);
            if (value.isString())
                changed.insert(field, value.toString().trimmed());
        }
        // Checked on the merged record, so a request that leaves out the category is judged by the
        // job's present one.
        if (!m_state.settings().categories.contains(changed.value(u"category"_s).toString()))
            return refuse(u"category"_s);
        const std::optional<QList<qint64>> ids = CatalogApi::operationIds(operations);
        if (!ids || ids->isEmpty())
            return refuse(u"operations"_s);
        const PriceList &list = m_state.priceList();
        for (const qint64 id : *ids) {
            // Jobs priced by quote and jobs priced at once choose from different sets of
            // operations, here and again in decideCase().
            const Operation *op =
                job.quoteNeedsAcceptance ? list.quoteOperation(id) : list.operation(id);
            if (!op || !op->active)
                return refuse(u"operations"_s);
        }
        if (!job.quoteNeedsAcceptance) {
            const EcuFilter filter{changed.value(u"brand"_s).toString(),
                                   changed.value(u"ecu"_s).toString()};
            // When there is an offer for this brand and ECU, it must list each operation. Without
            // one, only the general pricing below decides.
            if (const EcuOffer *offer = list.ecuOffer(filter)) {
                for (const qint64 id : *ids) {
                    if (!offer->entry(id))
                        return refuse(u"ecu_unavailable"_s);
                }
            }
            // Run only to learn whether the combination can be priced. The amount is dropped, and
            // decideCase() prices it again on acceptance.
            const auto priced = list.price(*ids, caller.pricingTierId, caller.walletKind, filter);
            if (const auto *refused = std::get_if<PriceList::Refusal>(&priced))
                return CatalogApi::refusal(*refused);
        }
        QJsonArray idArray;
        for (const qint64 id : *ids)
            idArray.append(id);
        // The job itself keeps its vehicle, operations and price while the case is pending.
        change = {{u"vehicle"_s, changed}, {u"operations"_s, idArray}};
    }

    const QString id = u"c-"_s + randomToken(6);
    job.cases.append(QJsonObject{{u"id"_s, id},
                                 {u"kind"_s, kind},
                                 {u"state"_s, u"pending"_s},
                                 {u"at"_s, timestamp(m_state.now())},
                                 {u"reason"_s, reason}});
    // Cancel and revision requests have nothing to store, so only modify cases get an entry.
    if (!change.isEmpty())
        job.caseChanges.insert(id, change);
    const QString event = kind + u"-requested"_s;
    markOwnChange(job, event, record(job, event, true));
    m_state.customerActed(job.id, u"case"_s);
    return std::nullopt;
}

std::optional<Reply> JobWork::decideCase(Job &job, const QString &caseId, bool accept,
                                         const QString &reply)
{
    if (reply.size() > kMaxReplyLength)
        return refuse(u"invalid_field"_s);
    // Stays -1 when the job has no case with this id.
    qsizetype index = -1;
    for (qsizetype i = 0; i < job.cases.size(); ++i) {
        if (job.cases.at(i).toObject().value(u"id"_s).toString() == caseId)
            index = i;
    }
    if (index < 0)
        return Reply::error(404, u"not_found"_s);
    QJsonObject jobCase = job.cases.at(index).toObject();
    // A case is decided once. A second decision could otherwise apply a change again or turn round
    // an earlier answer.
    if (jobCase.value(u"state"_s).toString() != u"pending"_s)
        return notNow(u"a decision"_s, job, u" and the case is already decided"_s);
    const QString kind = jobCase.value(u"kind"_s).toString();
    jobCase.insert(u"state"_s, accept ? u"accepted"_s : u"rejected"_s);
    // A blank reply adds no member. The length limit above applies to the text before trimming.
    if (!reply.trimmed().isEmpty())
        jobCase.insert(u"decision"_s, reply.trimmed());
    // Written back before record() runs, so the decided case no longer counts among the open kinds
    // from which label and actions are derived.
    job.cases.replace(index, jobCase);

    // A rejection skips all three branches and changes only the case.
    if (accept && kind == u"cancel"_s) {
        job.operational = u"cancelled"_s;
    } else if (accept && kind == u"revision"_s) {
        job.operational = u"revision"_s;
    } else if (accept && kind == u"modify"_s) {
        const QJsonObject change = job.caseChanges.value(caseId);
        job.vehicle = change.value(u"vehicle"_s).toObject();
        const PriceList &list = m_state.priceList();
        // May be null, in which case the operations are stored with 0 units and the price stays as
        // it was.
        const Account *owner = m_state.accounts().find(job.ownerId);
        QList<qint64> ids;
        for (const QJsonValue &id : change.value(u"operations"_s).toArray())
            ids.append(id.toInteger());
        const EcuFilter filter{job.vehicle.value(u"brand"_s).toString(),
                               job.vehicle.value(u"ecu"_s).toString()};
        QJsonArray requested;
        for (const qint64 id : ids) {
            const Operation *op =
                job.quoteNeedsAcceptance ? list.quoteOperation(id) : list.operation(id);
            // The list may have changed since the request was made; an operation it no longer
            // knows is left out of the job's records.
            if (!op)
                continue;
            // A quote-priced job shows 0 per operation because its amount comes from a quote. The
            // others take the owner's present tier and wallet.
            const qint64 units =
                job.quoteNeedsAcceptance || !owner
                    ? 0
                    : list.unitPrice(id, owner->pricingTierId, owner->walletKind, filter)
                          .value_or(0);
            requested.append(CatalogApi::operationJson(*op, units));
        }
        job.requested = requested;
        if (!job.quoteNeedsAcceptance && owner) {
            const auto priced = list.price(ids, owner->pricingTierId, owner->walletKind, filter);
            // Only a successful pricing replaces the breakdown and the units to be charged; when
            // the list refuses, both keep their earlier values.
            if (const auto *price = std::get_if<PriceBreakdown>(&priced)) {
                QJsonObject breakdown =
                    CatalogApi::breakdownJson(*price, owner->walletKind, owner->pricingTierName);
                breakdown.insert(u"operations"_s, requested);
                job.price = breakdown;
                job.priceUnits = price->units;
            }
        }
    }
    // Dropped after either decision, as a decided case cannot be applied again.
    job.caseChanges.remove(caseId);
    record(job, kind + (accept ? u"-accepted"_s : u"-rejected"_s), true);
    return std::nullopt;
}

std::optional<Reply> JobWork::expireQuote(Job &job)
{
    const qsizetype latest = latestQuote(job.quotes);
    if (latest < 0 || job.quoteState != u"sent"_s)
        return notNow(u"expire-quote"_s, job, u" without a quote waiting for an answer"_s);
    QJsonObject quote = job.quotes.at(latest).toObject();
    // Moves the expiry to now and lets refresh() do the rest, so the job goes through the same
    // change and event as when the time runs out by itself. Cutting the text to milliseconds can
    // only make it earlier, so the comparison there holds.
    quote.insert(u"expiresAt"_s, timestamp(m_state.now()));
    job.quotes.replace(latest, quote);
    refresh(job);
    return std::nullopt;
}

Reply JobWork::shortfallOffer(Job &job)
{
    const qint64 missing = m_state.shortfallUnits(job);
    // Without a shortfall there is nothing to offer: the wallet already covers the delivery, and
    // the settle step can take the price.
    if (job.deliveryState != u"blocked"_s || missing <= 0)
        return notNow(u"a shortfall offer"_s, job, u" with its delivery "_s + job.deliveryState);
    ShortfallOffer offer;
    offer.accountId = job.ownerId;
    offer.jobId = job.id;
    offer.units = missing;
    offer.walletKind = job.walletKind;
    offer.expiresAt = m_state.now().addSecs(ShortfallStore::kLifetimeSeconds).toUTC();
    // Only the offer is stored. The job gets no event and no new version.
    return Reply::json(m_state.shortfalls().add(std::move(offer)).toJson());
}

std::optional<Reply> JobWork::settlePayment(Job &job)
{
    if (job.deliveryState != u"blocked"_s)
        return notNow(u"settle"_s, job, u" with its delivery "_s + job.deliveryState);
    Account *owner = m_state.accounts().find(job.ownerId);
    if (!owner)
        return Reply::error(404, u"not_found"_s);
    // Credits just what is missing before the charge. With a price of 500 and a shortfall of 180,
    // the movements are +180 and then -500.
    if (const qint64 missing = m_state.shortfallUnits(job); missing > 0)
        m_state.postMovement(*owner, u"manual-topup"_s, missing,
                             u"Ricarica manuale per %1"_s.arg(job.reference));
    // settle() asks for the shortfall again, so the charge depends on the wallet as it stands
    // after the top-up.
    if (!settle(job))
        return notNow(u"settle"_s, job, u": the wallet does not cover the price"_s);
    record(job, u"payment-settled"_s, true);
    return std::nullopt;
}

} // namespace orvdev
