// One whole session of the client in a process of its own, for the secrets test: signs in with
// "keep me signed in", refreshes the tokens, signs out. Prints nothing. What the test needs to
// know (the tokens it held, whether they reached the keychain) goes to the report file named by
// ORV_TEST_REPORT, which lies outside every folder the test scans. The password comes from
// ORV_TEST_PASSWORD, never from the command line.
#include "core/api/apiclient.h"
#include "core/query/querycache.h"
#include "core/session/sessionprovider.h"
#include "core/storage/keychainvault.h"
#include "core/storage/localstate.h"
#include "core/time/clock.h"
#include "tests/support/settle.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtNetwork/QNetworkAccessManager>

using namespace Qt::StringLiterals;

namespace {

QJsonObject tokensOf(orv::LocalState &state)
{
    return state.tokens().get().value_or(QJsonObject());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 5)
        return 2;
    const QString dataDir = QString::fromLocal8Bit(argv[1]);
    const QString service = QString::fromLocal8Bit(argv[2]);
    const QString server = QString::fromLocal8Bit(argv[3]);
    const QString email = QString::fromLocal8Bit(argv[4]);
    const QString password = qEnvironmentVariable("ORV_TEST_PASSWORD");

    QJsonObject report;
    QJsonArray held;
    {
        orv::LocalState state(dataDir, std::make_unique<orv::KeychainVault>(service, u"tokens"_s),
                              u"it"_s);
        QCoro::waitFor(state.tokens().load());
        orv::PreferencesPatch patch;
        patch.server = server;
        patch.keepSignedIn = true;
        state.prefs().set(patch);
        QNetworkAccessManager network;
        orv::ApiClient api(network, state.tokens(), state.prefs());
        orv::QueryCache cache(std::make_shared<orv::SystemClock>());
        orv::SessionProvider session(cache, api, state.tokens(), state.prefs());
        session.start();

        report.insert(u"signIn"_s,
                      !orvtest::settle(session.signIn(email, password, true)).failed());
        QCoro::waitFor(state.tokens().waitUntilWritten());
        const QJsonObject first = tokensOf(state);
        held.append(first);

        // The kept tokens are in the keychain, and only there.
        orv::KeychainVault vault(service, u"tokens"_s);
        const auto stored = QCoro::waitFor(vault.read());
        report.insert(u"inKeychain"_s, stored.status == orv::SecretVault::ReadStatus::Found
                                           && stored.secret.contains(
                                               first.value(u"refreshToken"_s).toString().toUtf8()));

        const auto refreshed =
            orvtest::settle(api.refreshAccessToken(first.value(u"accessToken"_s).toString()));
        report.insert(u"refreshed"_s, !refreshed.failed());
        QCoro::waitFor(state.tokens().waitUntilWritten());
        held.append(tokensOf(state));

        report.insert(u"signedOut"_s, !orvtest::settle(session.signOut()).failed());
        QCoro::waitFor(state.tokens().waitUntilWritten());
    }
    report.insert(u"tokens"_s, held);

    QFile out(qEnvironmentVariable("ORV_TEST_REPORT"));
    if (!out.open(QIODevice::WriteOnly))
        return 3;
    out.write(QJsonDocument(report).toJson(QJsonDocument::Compact));
    return 0;
}
