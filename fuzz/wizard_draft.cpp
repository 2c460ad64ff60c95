// A stored request draft read back into the wizard: whatever the stored text holds, the draft
// read from it is written and read again unchanged.
#include "fuzz/fuzzsupport.h"
#include "requests/wizard/wizarddraft.h"

using namespace orv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::optional<QJsonValue> value = fuzz::jsonOf(fuzz::bytesOf(data, size));
    if (!value)
        return 0;
    const WizardDraft draft = WizardDraft::fromJson(*value);
    fuzz::check(!draft.key.isEmpty(), "every draft has an idempotency key");
    fuzz::check(WizardDraft::fromJson(draft.toJson()) == draft,
                "a draft survives being stored and read again");

    const RequestDetails details = RequestDetails::fromJson(*value);
    fuzz::check(RequestDetails::fromJson(details.toJson()) == details,
                "request details survive being stored and read again");
    return 0;
}
