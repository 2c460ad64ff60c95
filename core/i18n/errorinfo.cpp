/*
 * Sorts a caught exception into an ErrorInfo by rethrowing it, since its type can only be matched
 * in a catch clause.
 */
#include "core/i18n/errorinfo.h"

#include "core/api/apierror.h"

namespace orv {

ErrorInfo ErrorInfo::from(const std::exception_ptr &failure)
{
    if (!failure)
        return other();
    try {
        std::rethrow_exception(failure);
    } catch (const ApiError &error) {
        return api(error.code(), error.message());
    } catch (const CancelledError &) {
        return cancelled();
    } catch (...) {
        return other();
    }
}

} // namespace orv
