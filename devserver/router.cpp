/*
 * Splits paths into segments and hands each request to the first added route whose method and
 * segments fit, asking the authenticator only when that route needs a signed-in caller.
 */
#include "router.h"

namespace orvdev {

namespace {

QStringList segmentsOf(const QString &path)
{
    // Empty parts are dropped, so `/api/me/` and `/api//me` reach the same route as `/api/me`.
    return path.split(u'/', Qt::SkipEmptyParts);
}

bool isPlaceholder(const QString &segment)
{
    return segment.startsWith(u'{') && segment.endsWith(u'}');
}

std::optional<QStringList> match(const QStringList &pattern, const QStringList &path)
{
    if (pattern.size() != path.size())
        return std::nullopt;
    QStringList params;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (isPlaceholder(pattern[i]))
            params.append(path[i]);
        else if (pattern[i] != path[i])
            return std::nullopt;
    }
    return params;
}

} // namespace

void Router::add(const QByteArray &method, const QString &pattern, Access access, Handler handler)
{
    m_routes.push_back({method, segmentsOf(pattern), access, std::move(handler)});
}

std::optional<Reply> Router::dispatch(const Request &request,
                                      const Authenticator &authenticate) const
{
    const QStringList path = segmentsOf(request.path);
    // Order of adding decides: a literal route must be added before a placeholder route that would
    // also match its path.
    for (const Route &route : m_routes) {
        if (route.method != request.method)
            continue;
        std::optional<QStringList> params = match(route.segments, path);
        if (!params)
            continue;
        // Call refers to the request without copying it, so a handler must not keep the Call after
        // returning.
        Call call{request, std::move(*params), {}};
        if (route.access == Access::SignedIn) {
            auto outcome = authenticate(request);
            if (auto *refusal = std::get_if<Reply>(&outcome))
                return std::move(*refusal);
            call.caller = std::get<Caller>(outcome);
        }
        return route.handler(call);
    }
    return std::nullopt;
}

} // namespace orvdev
