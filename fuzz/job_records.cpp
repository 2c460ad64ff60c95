// The jobs list's pages (/jobs) and the full job record (/jobs/{id}), read tolerantly into their
// records, and every rule the screens apply to what was read.
#include "fuzz/fuzzsupport.h"
#include "jobs/records/jobrecord.h"
#include "jobs/records/jobstatus.h"
#include "jobs/records/jobsummary.h"

using namespace orv;
using namespace orv::jobs;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::optional<QJsonValue> value = fuzz::jsonOf(fuzz::bytesOf(data, size));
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

    const Job job = Job::fromJson(*value);
    const JobStages stages = jobStages(job);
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
    for (const JobMessage &message : chat)
        (void)isOwnMessage(message, QStringLiteral("7"));
    (void)timelineEntries(job);
    (void)filesOfKind(job, u"delivery");
    (void)tierName(job, Language::English);
    (void)vehicleHeading(job.vehicle);
    return 0;
}
