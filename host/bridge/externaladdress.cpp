#include "host/bridge/externaladdress.h"

#include <QtGui/QDesktopServices>

using namespace Qt::StringLiterals;

namespace orv {

std::optional<QString> openExternalAddress(const QString &address,
                                           const std::function<bool(const QUrl &)> &opener)
{
    const QString refused = u"URL non valido"_s;
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return refused;
    const QString scheme = url.scheme().toLower();
    const QString host = url.host().toLower();
    const bool local = host == u"localhost"_s || host == u"127.0.0.1"_s || host == u"::1"_s;
    if (scheme != u"https"_s && !(scheme == u"http"_s && local))
        return refused;
    const QUrl normalised = url.adjusted(QUrl::NormalizePathSegments);
    if (opener)
        opener(normalised);
    else
        QDesktopServices::openUrl(normalised);
    return std::nullopt;
}

} // namespace orv
