/*
 * Matches the trimmed text against one anchored pattern, built on the first call.
 */
#include "core/text/emailaddress.h"

#include <QtCore/QRegularExpression>

using namespace Qt::StringLiterals;

namespace orv {

bool isValidEmail(const QString &text)
{
    // The dotted labels may be absent, so "user@localhost" passes.
    static const QRegularExpression pattern(
        uR"(^[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]+@[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)"
        uR"((?:\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$)"_s);
    return pattern.match(text.trimmed()).hasMatch();
}

} // namespace orv
