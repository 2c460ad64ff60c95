// Two figures of the realtime service against the local server.
//
// Catching up: 10,000 events (20 pages of 500) read by RealtimeProvider from cursor 0, with a
// cache holding observed and unobserved keys so that the read's invalidations have work to do;
// beside it, in the same run, the same 20 GETs on a bare QNetworkAccessManager that only fetches
// and parses the JSON. The difference, per event, is what the client adds beyond the network
// wait. Median of 5 runs; each run starts from a reset server and a fresh client state.
//
// Hub to read: with the real SignalR hub connection over WebSockets, the time from sending the
// control call that appends one event to RealtimeProvider starting its read, polled in a tight
// event-loop loop; beside it the bare round trip of the same control call. Median of 20.
#include "core/query/querycache.h"
#include "core/query/queryhandle.h"
#include "core/time/clock.h"
#include "realtime/feed/realtimeprovider.h"
#include "realtime/feed/signalrhublink.h"
#include "realtime/signalr/websocketchannel.h"
#include "tests/support/clientfixture.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QJsonDocument>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkReply>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kEvents = 10'000;
constexpr int kPage = 500;
constexpr int kReadRuns = 5;
constexpr int kHubRounds = 20;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return (values[values.size() / 2] + values[(values.size() - 1) / 2]) / 2;
}

// Runs the event loop until `done`; false after 30 s.
template<typename Done>
bool waitFor(Done done)
{
    // Wakes the loop now and then, so that a wait with nothing arriving still ends.
    QTimer tick;
    tick.start(20);
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 30'000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "figures_realtime: %s\n", what);
    std::exit(1);
}

QNetworkRequest apiRequest(const ServerProcess &server, const QString &path, const QString &token)
{
    QNetworkRequest request(server.url(path));
    request.setRawHeader("X-Orvanta-Wallets", "2");
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    return request;
}

QNetworkRequest controlRequest(const ServerProcess &server, const QString &path)
{
    QNetworkRequest request(server.url(path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json"_ba);
    return request;
}

// A fresh server state and a signed-in client on it.
struct SignedIn {
    explicit SignedIn(const ServerProcess &server, ServerClient &control)
        : client(server)
    {
        if (control.post(u"/_dev/reset"_s, {}).status != 204)
            fail("reset refused");
        const QJsonObject tokens = control.signIn(seeded::kCredits, seeded::kCreditsPassword);
        token = accessOf(tokens);
        if (token.isEmpty())
            fail("sign-in refused");
        client.signIn(tokens);
        userId =
            QString::number(control.get(u"/api/me"_s, token).object().value(u"id"_s).toInteger());
    }

    orvtest::Client client;
    QString token;
    QString userId;
};

void appendEvents(ServerClient &control, int count)
{
    QJsonArray events;
    for (int i = 0; i < count; ++i) {
        events.append(QJsonObject{{u"email"_s, seeded::kCredits},
                                  {u"kind"_s, i % 10 == 0 ? u"deliver"_s : u"message"_s},
                                  {u"jobId"_s, u"J-%1"_s.arg(i % 50)}});
    }
    const HttpResult result = control.send(
        {"POST"_ba, u"/_dev/events"_s, QJsonDocument(events).toJson(QJsonDocument::Compact), {}});
    if (result.status != 201)
        fail("appending events refused");
}

// The 20 GETs of the stream with nothing of the client around them: fetch, parse, take the last
// sequence as the next cursor. Milliseconds.
double bareRead(QNetworkAccessManager &network, const ServerProcess &server, const QString &token)
{
    QElapsedTimer timer;
    timer.start();
    qint64 cursor = 0;
    int pages = 0;
    for (bool more = true; more; ++pages) {
        QNetworkReply *reply =
            network.get(apiRequest(server, u"/api/events?after=%1"_s.arg(cursor), token));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const QJsonObject page = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        const QJsonArray events = page.value(u"events"_s).toArray();
        if (events.isEmpty())
            fail("bare read: an empty page");
        cursor = events.last().toObject().value(u"sequence"_s).toInteger();
        more = page.value(u"hasMore"_s).toBool();
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (cursor != kEvents || pages != kEvents / kPage)
        fail("bare read: not the whole stream");
    return ms;
}

struct ReadRun {
    double clientMs = 0;
    double bareMs = 0;
};

ReadRun readRun(const ServerProcess &server, ServerClient &control, QNetworkAccessManager &bare)
{
    SignedIn user(server, control);
    auto clock = std::make_shared<orv::SystemClock>();
    orv::QueryCache cache(clock);

    // What open screens would hold: observed keys that the read invalidates and that are then
    // read again (here from memory, not to time the server twice), and cached jobs nobody looks
    // at any more.
    const orv::QueryFunction local = []() -> QCoro::Task<QVariant> { co_return QVariant(1); };
    std::vector<std::unique_ptr<orv::QueryHandle>> observed;
    for (const orv::QueryKey &key :
         {orv::QueryKey{u"me"_s}, orv::QueryKey{u"jobs"_s}, orv::QueryKey{u"jobs"_s, u"unread"_s},
          orv::QueryKey{u"ledger"_s}, orv::QueryKey{u"purchases"_s},
          orv::QueryKey{u"job"_s, u"J-1"_s}, orv::QueryKey{u"job"_s, u"J-2"_s}})
        observed.push_back(cache.observe(key, local));
    // Read once through the cache (not merely set), so that they are kept while unobserved.
    for (int i = 0; i < 200; ++i)
        QCoro::waitFor(cache.fetch({u"job"_s, u"J-%1"_s.arg(i)}, local));

    orv::RealtimeProvider provider(user.client.api, cache, user.client.state.eventState(), *clock,
                                   {});
    int notified = 0;
    provider.setNotifier([&notified](const orv::ServerEvent &) { ++notified; });
    provider.setUser(user.userId);
    if (!waitFor([&] { return !provider.isReading() && !cache.isFetching({}); }))
        fail("the first read did not end");

    appendEvents(control, kEvents);

    ReadRun run;
    {
        QEventLoop loop;
        QObject::connect(&provider, &orv::RealtimeProvider::readEnded, &loop, &QEventLoop::quit);
        QElapsedTimer timer;
        timer.start();
        provider.sync();
        loop.exec();
        run.clientMs = double(timer.nsecsElapsed()) / 1e6;
    }
    if (user.client.state.eventState().get(user.userId).cursor != kEvents || notified != kEvents)
        fail("the client did not read the whole stream");
    if (!cache.state({u"job"_s, u"J-7"_s}).invalidated)
        fail("the read invalidated nothing");

    run.bareMs = bareRead(bare, server, user.token);
    // Let the refetches of the invalidated keys settle before the state goes.
    waitFor([&] { return !cache.isFetching({}); });
    return run;
}

struct HubFigures {
    double updateToReadMs = 0;
    double barePostMs = 0;
    QString transport;
};

QNetworkReply *postOneEvent(QNetworkAccessManager &network, const ServerProcess &server)
{
    return network.post(controlRequest(server, u"/_dev/events"_s),
                        QJsonDocument(QJsonObject{{u"email"_s, seeded::kCredits},
                                                  {u"kind"_s, u"message"_s},
                                                  {u"jobId"_s, u"J-1"_s}})
                            .toJson(QJsonDocument::Compact));
}

HubFigures hubRun(const ServerProcess &server, ServerClient &control, QNetworkAccessManager &bare)
{
    SignedIn user(server, control);
    HubFigures figures;

    // The reference first, while no hub connection of the user is there to be told.
    std::vector<double> posts;
    for (int round = 0; round < kHubRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        QNetworkReply *reply = postOneEvent(bare, server);
        while (!reply->isFinished())
            QCoreApplication::processEvents();
        posts.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 201)
            fail("appending an event refused");
        reply->deleteLater();
    }
    figures.barePostMs = median(posts);

    auto clock = std::make_shared<orv::SystemClock>();
    orv::QueryCache cache(clock);
    orv::ApiClient *api = &user.client.api;
    QNetworkAccessManager *network = &user.client.network;
    const QUrl hub(user.client.state.prefs().serverBase() + u"/hubs/client"_s);
    orv::RealtimeProvider provider(user.client.api, cache, user.client.state.eventState(), *clock,
                                   [api, network, hub]() -> std::unique_ptr<orv::HubLink> {
                                       return std::make_unique<orv::SignalRHubLink>(hub, *network,
                                                                                    *api);
                                   });
    provider.setUser(user.userId);
    if (!waitFor([&] { return provider.connected() && !provider.isReading(); }))
        fail("the hub did not connect");
    const QJsonArray connections =
        control.get(u"/_dev/hub"_s).object().value(u"connections"_s).toArray();
    figures.transport = connections.isEmpty()
                            ? u"none"_s
                            : connections.first().toObject().value(u"transport"_s).toString();

    std::vector<double> reads;
    for (int round = 0; round < kHubRounds; ++round) {
        const int before = provider.readsStarted();
        QElapsedTimer timer;
        timer.start();
        QNetworkReply *reply = postOneEvent(bare, server);
        while (provider.readsStarted() == before) {
            QCoreApplication::processEvents();
            if (timer.elapsed() > 10'000)
                fail("no read followed the event");
        }
        reads.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (!waitFor([&] { return reply->isFinished() && !provider.isReading(); }))
            fail("the read did not end");
        reply->deleteLater();
    }
    figures.updateToReadMs = median(reads);
    provider.setUser(QString());
    return figures;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The hub's WebSocket module is next to the program and the local server, not in bench/.
    orv::signalr::setWebSocketModuleFolder(qEnvironmentVariable("ORV_TEST_BIN_DIR"));
    ServerProcess server;
    if (!server.start()) {
        std::fprintf(stderr, "local server: %s\n", qPrintable(server.error()));
        return 1;
    }
    ServerClient control(server);
    QNetworkAccessManager bare;

    std::vector<double> client;
    std::vector<double> reference;
    std::vector<double> beyond;
    for (int run = 0; run < kReadRuns; ++run) {
        const ReadRun r = readRun(server, control, bare);
        client.push_back(r.clientMs);
        reference.push_back(r.bareMs);
        beyond.push_back((r.clientMs - r.bareMs) * 1000.0 / kEvents);
    }
    std::printf("event stream read, %d events in %d pages of %d, median of %d: client %.1f ms, "
                "bare GETs + JSON %.1f ms, client beyond the network %.2f us per event "
                "(target <= 20 us)\n",
                kEvents, kEvents / kPage, kPage, kReadRuns, median(client), median(reference),
                median(beyond));

    const HubFigures hub = hubRun(server, control, bare);
    std::printf("hub update to read started, appending one event over %s, median of %d: "
                "%.2f ms, bare control POST round trip %.2f ms (target <= 10 ms on loopback)\n",
                qPrintable(hub.transport), kHubRounds, hub.updateToReadMs, hub.barePostMs);
    return 0;
}
