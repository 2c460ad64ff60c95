#pragma once

#include "http.h"

#include <QtCore/QStringList>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace orvdev {

struct Account;

enum class Access {
    Public,   // no token needed
    SignedIn, // a valid access token of an account that is not suspended
};

// The signed-in caller of a request, as established by the authenticator.
struct Caller {
    Account *account = nullptr;
    QString sessionId;
};

// One routed request handed to a handler.
struct Call {
    const Request &request;
    QStringList params; // the {name} segments of the pattern, in order
    Caller caller;      // empty for public routes
};

// Maps method and path to handlers. Patterns are literal paths whose segments may be "{name}"
// placeholders, each matching one non-empty segment. Handlers run synchronously and return the
// reply; a route that needs a signed-in caller never reaches its handler without one.
class Router final {
public:
    using Handler = std::function<Reply(const Call &)>;
    // Either the caller behind the request's token, or the refusal to send instead.
    using Authenticator = std::function<std::variant<Caller, Reply>(const Request &)>;

    void add(const QByteArray &method, const QString &pattern, Access access, Handler handler);

    // Nothing when no route has this method and path.
    [[nodiscard]] std::optional<Reply> dispatch(const Request &request,
                                                const Authenticator &authenticate) const;

private:
    struct Route {
        QByteArray method;
        QStringList segments;
        Access access;
        Handler handler;
    };
    std::vector<Route> m_routes;
};

// A handler that calls a member function of one of the API classes.
template<typename Api>
[[nodiscard]] Router::Handler memberHandler(Api *api, Reply (Api::*handler)(const Call &))
{
    return [api, handler](const Call &call) { return (api->*handler)(call); };
}

} // namespace orvdev
