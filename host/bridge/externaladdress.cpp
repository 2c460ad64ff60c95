/*
 * Parses an address strictly, checks it, and only then hands its normalised form to the opener or
 * the system.
 */
#include "host/bridge/externaladdress.h"

#include "core/net/addressrule.h"

#include <QtGui/QDesktopServices>

using namespace Qt::StringLiterals;

namespace orv {

std::optional<QString> openExternalAddress(const QString &address,
                                           const std::function<bool(const QUrl &)> &opener)
{
    const QString refused = u"URL non valido"_s;
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!isSecureOrLocal(url))
        return refused;
    const QUrl normalised = url.adjusted(QUrl::NormalizePathSegments);
    if (opener)
        opener(normalised);
    else
        QDesktopServices::openUrl(normalised);
    // Reached whatever the handler reports: no message means the address was accepted, not that it
    // opened.
    return std::nullopt;
}

} // namespace orv
