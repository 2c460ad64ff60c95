/*
 * Fills in the error types: ApiError keeps its code twice, as QString and as UTF-8 for what().
 */
#include "core/api/apierror.h"

using namespace Qt::StringLiterals;

namespace orv {

// m_what reads m_code because `code` is already moved from, so m_code must stay declared first.
ApiError::ApiError(QString code, QString message, int status)
    : m_code(std::move(code))
    , m_message(std::move(message))
    , m_status(status)
    , m_what(m_code.toUtf8())
{
}

QString ApiError::name()
{
    return u"ApiError"_s;
}

QString CancelledError::name()
{
    return u"AbortError"_s;
}

namespace apimessages {

QString serverError(int status)
{
    return u"Errore del server ("_s + QString::number(status) + u")."_s;
}

QString uploadIncomplete(int status)
{
    return u"Upload non completato ("_s + QString::number(status) + u")."_s;
}

} // namespace apimessages

} // namespace orv
