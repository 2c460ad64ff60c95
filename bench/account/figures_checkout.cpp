// Calculate summary on loopback: the wallet model's whole round trip (checks, body, API client
// with its token and error rules, reading the summary) against a bare QNetworkAccessManager POST
// of the same body in the same run, medians of several rounds. Each round uses a new idempotency
// key on both sides, so the server creates a purchase every time.
#include "account/wallet/walletbackend.h"
#include "account/wallet/walletmodel.h"
#include "core/query/querycache.h"
#include "core/session/sessionprovider.h"
#include "core/transfer/filetransfer.h"
#include "tests/support/clientfixture.h"
#include "tests/support/settle.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QJsonDocument>
#include <QtCore/QUuid>
#include <QtNetwork/QNetworkReply>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;
using namespace orv;

namespace {

constexpr int kRounds = 9;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    ServerProcess server;
    if (!server.start({u"--seed"_s, u"test"_s})) {
        std::fprintf(stderr, "local server: %s\n", qPrintable(server.error()));
        return 1;
    }
    orvtest::Client client(server);
    QueryCache cache;
    SessionProvider session(cache, client.api, client.state.tokens(), client.state.prefs());
    session.start();
    if (orvtest::settle(session.signIn(seeded::kCredits, seeded::kCreditsPassword, false))
            .failed()) {
        std::fprintf(stderr, "sign-in failed\n");
        return 1;
    }
    // The bare requests use a session of their own.
    ServerClient control(server);
    const QString token = accessOf(control.signIn(seeded::kCredits, seeded::kCreditsPassword));

    orvtest::RecordingSaveBridge saves;
    FileTransfer transfer(client.api, saves, client.state.prefs());
    auto backend = std::make_shared<ServerWalletBackend>(client.api, transfer);
    WalletModel model(backend);
    model.setLanguage(Language::English);
    model.setCatalog(WalletModel::CatalogFacts{WalletKind::Credits, 20, 150});
    model.setProviderSources(QStringList{u"mock"_s}, server.url(u"/"_s).toString());
    model.editAmount(u"10"_s);

    QNetworkAccessManager bare;
    std::vector<double> modelMs;
    std::vector<double> bareMs;
    for (int round = 0; round < kRounds + 1; ++round) {
        // The model's round trip: from the press to the summary being held.
        model.paymentCompleted();
        QElapsedTimer timer;
        timer.start();
        QEventLoop loop;
        const QMetaObject::Connection done =
            QObject::connect(&model, &WalletModel::changed, &loop, [&] {
                if (!model.isBusy())
                    loop.quit();
            });
        model.calculate();
        if (model.isBusy())
            loop.exec();
        QObject::disconnect(done);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (!model.summary()) {
            std::fprintf(stderr, "no summary\n");
            return 1;
        }

        // The same body, sent bare.
        QJsonObject body = model.checkoutBody(20, u"mock"_s);
        body.insert(u"idempotencyKey"_s, QUuid::createUuid().toString(QUuid::WithoutBraces));
        QNetworkRequest request(server.url(u"/api/checkout"_s));
        request.setRawHeader("Content-Type", "application/json");
        request.setRawHeader("Accept", "application/json");
        request.setRawHeader("X-Orvanta-Wallets", "2");
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        QElapsedTimer bareTimer;
        bareTimer.start();
        QNetworkReply *reply =
            bare.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
        QEventLoop bareLoop;
        QObject::connect(reply, &QNetworkReply::finished, &bareLoop, &QEventLoop::quit);
        bareLoop.exec();
        (void)QJsonDocument::fromJson(reply->readAll());
        const double bareTime = double(bareTimer.nsecsElapsed()) / 1e6;
        reply->deleteLater();
        if (round == 0)
            continue; // the first round opens the connections
        modelMs.push_back(ms);
        bareMs.push_back(bareTime);
    }
    const double m = median(modelMs);
    const double b = median(bareMs);
    std::printf("figures_checkout: Calculate summary on loopback, medians of %d rounds\n", kRounds);
    std::printf("  wallet model round trip %.2f ms, bare QNetworkAccessManager POST %.2f ms, "
                "ratio %.2f (target <= 1.5)\n",
                m, b, m / b);
    return 0;
}
