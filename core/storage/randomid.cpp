#include "core/storage/randomid.h"

#include <QtCore/QUuid>

namespace orv {

QString randomId()
{
    // QUuid draws from the system's cryptographic source and writes lower-case hex digits.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace orv
