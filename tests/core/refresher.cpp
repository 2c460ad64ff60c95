// One running copy of the program refreshing its rejected token: prints "started" as its refresh
// attempt begins, then the access token it ends up with, or "error <code>". Used to check that
// copies refreshing at once spend the refresh token only once.
#include "core/api/apiclient.h"
#include "core/storage/keychainvault.h"
#include "core/storage/localstate.h"
#include "tests/support/settle.h"

#include <QtCore/QCoreApplication>
#include <QtNetwork/QNetworkAccessManager>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return 2;
    const QString dataDir = QString::fromLocal8Bit(argv[1]);
    const QString service = QString::fromLocal8Bit(argv[2]);
    // The token the server rejected: the one both copies held before either refreshed.
    const QString rejected = QString::fromLocal8Bit(argv[3]);

    orv::LocalState state(dataDir, std::make_unique<orv::KeychainVault>(service, u"tokens"_s),
                          u"it"_s);
    QCoro::waitFor(state.tokens().load());
    QNetworkAccessManager network;
    orv::ApiClient api(network, state.tokens(), state.prefs());
    std::printf("started\n");
    std::fflush(stdout);
    const auto outcome = orvtest::settle(api.refreshAccessToken(rejected));
    if (const auto error = outcome.errorAs<orv::ApiError>()) {
        std::printf("error %s\n", qPrintable(error->code()));
        return 1;
    }
    std::printf("%s\n", qPrintable(outcome.value->value_or(u"none"_s)));
    return 0;
}
