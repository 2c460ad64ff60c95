/*
 * Matches query keys word by word, and sorts stored failures by rethrowing them to see which catch
 * clause takes them.
 */
#include "core/query/queryoptions.h"

#include <algorithm>

namespace orv {

bool keyStartsWith(const QueryKey &key, const QueryKey &prefix)
{
    // Without this check std::equal would run past the end of a shorter key, such as {"job"}
    // against the prefix {"job", "42"}.
    if (prefix.size() > key.size())
        return false;
    return std::equal(prefix.cbegin(), prefix.cend(), key.cbegin());
}

bool isRetryableFailure(const std::exception_ptr &failure)
{
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const ApiError &error) {
        // 404 is final, while 500 and any status below 400 may be tried again.
        return error.status() < 400 || error.status() > 499;
    } catch (const CancelledError &) {
        return false;
    } catch (...) {
        return true;
    }
}

bool isCancellation(const std::exception_ptr &failure)
{
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const CancelledError &) {
        return true;
    } catch (...) {
        return false;
    }
}

std::optional<ApiError> apiErrorOf(const std::exception_ptr &failure)
{
    if (!failure)
        return std::nullopt;
    try {
        std::rethrow_exception(failure);
    } catch (const ApiError &error) {
        return error;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace orv
