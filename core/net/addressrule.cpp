#include "core/net/addressrule.h"

using namespace Qt::StringLiterals;

namespace orv {

bool isSecureOrLocal(const QUrl &url)
{
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    const QString host = url.host().toLower();
    const bool local = host == u"localhost"_s || host == u"127.0.0.1"_s || host == u"::1"_s;
    return scheme == u"https"_s || (scheme == u"http"_s && local);
}

} // namespace orv
