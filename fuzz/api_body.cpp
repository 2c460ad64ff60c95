// Every answer of the server passes the API client's body decoder first, and every refusal its
// error reader.
#include "core/api/apiclient.h"
#include "core/api/apierror.h"
#include "fuzz/fuzzsupport.h"

using namespace orv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray body = fuzz::bytesOf(data, size);

    bool decoded = false;
    std::optional<QJsonValue> value;
    try {
        value = ApiClient::decodeBody(body);
        decoded = true;
    } catch (const DecodeError &) {
    }
    fuzz::check(!body.isEmpty() || (decoded && !value), "an empty body decodes to nothing");
    fuzz::check(!decoded || body.isEmpty() || value, "a non-empty body decodes to a value");
    fuzz::check(!value || !value->isUndefined(), "a decoded body is never undefined");

    // The status comes from the input too, so that each branch of the reader sees every body.
    const int status = size > 0 ? 400 + data[0] % 200 : 500;
    const ApiError error = ApiClient::errorFromResponse(status, body);
    fuzz::check(!error.code().isEmpty(), "every refusal has a code");
    fuzz::check(!error.message().isEmpty(), "every refusal has a message");
    fuzz::check(error.status() == status, "a refusal keeps its status");
    return 0;
}
