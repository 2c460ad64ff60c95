// The hub's negotiation answer, and the addresses the client builds from what it says: the
// redirect and the connect address that carries the connection token.
#include "core/net/addressrule.h"
#include "fuzz/fuzzsupport.h"
#include "realtime/signalr/hubprotocol.h"

#include <QtCore/QUrlQuery>

using namespace orv;
using namespace orv::signalr;
using namespace Qt::StringLiterals;

namespace {

void checkSameServer(const QUrl &from, const QUrl &to, const char *promise)
{
    fuzz::check(isSecureOrLocal(to) && to.scheme() == from.scheme() && to.host() == from.host()
                    && to.port() == from.port(),
                promise);
}

// A token travels percent-encoded in the query and must arrive exactly as it was given. Texts
// with unpaired surrogates have no UTF-8 form, so they cannot make the trip.
void checkTokenTrip(const QUrl &hub, const QString &name, const QString &token)
{
    const QUrl url = withQueryItem(hub, name, token);
    if (!isSecureOrLocal(hub))
        return; // the connection refuses such a hub before it builds any address from it
    checkSameServer(hub, url, "adding a token never changes where the address leads");
    if (QString::fromUtf8(token.toUtf8()) != token)
        return;
    const QList<std::pair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    fuzz::check(!items.isEmpty() && items.last() == std::pair(name, token),
                "a token arrives in the query exactly as it was given");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const NegotiateAnswer answer = parseNegotiateAnswer(fuzz::bytesOf(data, size));
    const QUrl hub(u"https://api.orvanta.example/hubs/client?tenant=a%26b"_s);
    switch (answer.kind) {
    case NegotiateAnswer::Kind::Connect: {
        fuzz::check(!answer.connectionToken.isEmpty(), "a connection has a token");
        for (qsizetype i = 0; i < answer.transports.size(); ++i)
            fuzz::check(answer.transports.indexOf(answer.transports[i]) == i,
                        "each transport is offered once");
        checkTokenTrip(hub, u"id"_s, answer.connectionToken);
        (void)connectUrl(hub, answer.connectionToken);
        break;
    }
    case NegotiateAnswer::Kind::Redirect:
        // The connection checks the redirect before it negotiates there again.
        if (isSecureOrLocal(answer.redirectUrl))
            checkSameServer(answer.redirectUrl, negotiateUrl(answer.redirectUrl),
                            "the negotiation address leads where the hub address does");
        if (answer.redirectToken)
            checkTokenTrip(answer.redirectUrl, u"access_token"_s, *answer.redirectToken);
        break;
    case NegotiateAnswer::Kind::Error:
        fuzz::check(!answer.error.isEmpty(), "a failed negotiation says why");
        break;
    }
    return 0;
}
