// The jobs list's pages (/jobs) and the full job record (/jobs/{id}), read tolerantly into their
// records, and every rule the screens apply to what was read.
#include "core/api/apiclient.h"
#include "core/api/apierror.h"
#include "fuzz/fuzzsupport.h"
#include "jobs/records/jobrecord.h"
#include "jobs/records/jobstatus.h"
#include "jobs/records/jobsummary.h"

#include <algorithm>

using namespace orv;
using namespace orv::jobs;

namespace {

// Reads one input as a list page, as a single summary and as a full record, then runs the screens'
// rules on the results. Before that, input that is not marked as CBOR goes through a comparison of
// the two ways to get a job, from the decoded body and straight from the text. The equality
// helpers serve that comparison field by field, so a new field counts only once it is named in
// them.
bool sameFiles(const QList<JobFile> &a, const QList<JobFile> &b)
{
    // Passing both ends makes lists of different lengths unequal instead of reading past the
    // shorter one. Order counts too.
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(),
                      [](const JobFile &x, const JobFile &y) {
                          return x.ref.id == y.ref.id && x.ref.name == y.ref.name
                                 && x.ref.size == y.ref.size && x.ref.sha256 == y.ref.sha256
                                 && x.kind == y.kind && x.createdAt == y.createdAt
                                 && x.downloadable == y.downloadable;
                      });
}

bool sameMessages(const QList<JobMessage> &a, const QList<JobMessage> &b)
{
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(),
                      [](const JobMessage &x, const JobMessage &y) {
                          return x.id == y.id && x.automatic == y.automatic
                                 && x.authorId == y.authorId && x.author == y.author
                                 && x.at == y.at && x.body == y.body
                                 && x.readByOther == y.readByOther && sameFiles(x.files, y.files);
                      });
}

// The job screen reads a record from the answer's text; whatever the text, it reads what the
// decoded body gives, and fails where decoding fails.
void answerReadsAsDecoded(const QByteArray &input)
{
    std::optional<Job> decoded;
    try {
        // An empty body decodes to no value, so null stands in for it: both ways must then agree
        // on what a null record gives.
        decoded = Job::fromJson(ApiClient::decodeBody(input).value_or(QJsonValue()));
    } catch (const DecodeError &) {
    }
    const std::optional<Job> read = Job::fromAnswer(input);
    fuzz::check(read.has_value() == decoded.has_value(), "the text reads where the body decodes");
    if (read && decoded) {
        fuzz::check(read->id == decoded->id && read->reference == decoded->reference
                        && read->unread == decoded->unread,
                    "the text and the decoded body give the same record");
        fuzz::check(sameMessages(read->messages, decoded->messages),
                    "the text and the decoded body give the same messages");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input = fuzz::bytesOf(data, size);
    // A first byte of 0x01 marks CBOR, which is no answer text. Broken JSON does go in, ahead of
    // the early return below, so that failures are compared as well.
    if (!input.startsWith('\x01'))
        answerReadsAsDecoded(input);
    const std::optional<QJsonValue> value = fuzz::jsonOf(input);
    if (!value)
        return 0;

    for (const JobSummary &row : JobSummary::listFromJson(*value)) {
        fuzz::check(!row.id.isEmpty(), "a listed job has an id");
        (void)labelTone(row.label);
        (void)isOpenLabel(row.label);
        (void)vehicleTitle(row.vehicle);
    }
    if (const std::optional<JobSummary> one = JobSummary::fromJson(*value))
        fuzz::check(!one->id.isEmpty(), "a job read alone has an id");

    // No handler surrounds this call: a DecodeError here would end the run as a crash, so the
    // reader has to take any JSON value, lists and bare values included.
    const Job job = Job::fromJson(*value);
    const JobStages stages = jobStages(job);
    // A cancelled job may hold any current stage; otherwise 0 to 3 pass, and -1 or 4 fails.
    fuzz::check(stages.cancelled || (stages.current >= 0 && stages.current < 4),
                "the current stage is one of the four");
    for (int i = 0; i < 4; ++i)
        fuzz::check(!(stages.done[i] && stages.active[i]), "a stage is never done and active");
    (void)unreadSections(job, [](const QString &) { return qint64(0); });
    (void)agreedPriceUnits(job);
    (void)requestedFunctions(job);
    (void)acceptsOriginals(job);
    const QList<JobMessage> chat = chatMessages(job);
    fuzz::check(chatCount(job) == chat.size(), "the chat count is the chat's length");
    // Results cast to void are not checked; the calls are made so that a crash inside them shows
    // up.
    for (const JobMessage &message : chat)
        (void)isOwnMessage(message, QStringLiteral("7"));
    (void)timelineEntries(job);
    (void)filesOfKind(job, u"delivery");
    (void)tierName(job, Language::English);
    (void)vehicleHeading(job.vehicle);
    return 0;
}
