// The pages of the server's event stream (/events), the dates of their events and the paths of
// the jobs they name.
#include "core/i18n/formatting.h"
#include "fuzz/fuzzsupport.h"
#include "jobs/jobsapi.h"
#include "realtime/feed/serverevents.h"

using namespace orv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::optional<QJsonValue> value = fuzz::jsonOf(fuzz::bytesOf(data, size));
    if (!value)
        return 0;
    const EventsPage page = EventsPage::fromJson(*value);
    fuzz::check(page.events.size() == value->toObject().value(u"events").toArray().size(),
                "every entry of the page is read, objects or not");
    // The provider reads each event's instant; the notification menu shows its date relative
    // to now.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'767'225'600'000);
    for (const ServerEvent &event : page.events) {
        (void)eventInstant(event.at);
        // A job named by an event is fetched and marked seen under /jobs/<id>.
        if (!event.jobId.isEmpty()) {
            const QString path = jobsapi::jobPath(event.jobId);
            const QStringView id = QStringView(path).sliced(6);
            fuzz::check(!id.contains(u'/') && !id.contains(u'?') && !id.contains(u'#'),
                        "a job id stays one segment of the path");
        }
        fuzz::check(!formatRelative(event.at, Language::English, now).isEmpty(),
                    "every event date has a text");
    }
    return 0;
}
