#include "core/api/apiclient.h"
#include "core/query/querycache.h"
#include "core/session/me.h"
#include "core/storage/localstate.h"
#include "core/time/manualclock.h"
#include "core/transfer/filetransfer.h"
#include "jobs/jobsapi.h"
#include "realtime/feed/realtimeprovider.h"
#include "realtime/signalr/hubconnection.h"
#include "tests/core/memoryvault.h"
#include "tests/support/clientfixture.h"
#include "tests/support/hostilescenarios.h"
#include "tests/support/settle.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimeZone>
#include <QtCore/QUrlQuery>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using namespace orv;
using orvtest::HttpAnswer;
using orvtest::HttpAsk;
using orvtest::LoopWatch;
using orvtest::ScenarioServer;
using orvtest::Settled;

namespace {

// What may be on its way to the client besides what it accepts: socket buffers on both sides
// and the network thread's read-ahead.
constexpr qint64 kInFlightBytes = 16 * 1024 * 1024;
constexpr qint64 kMiB = 1024 * 1024;
#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer (make test-asan) every access is checked, and freed memory is held back
// (its quarantine, 256 MiB by default) before it is used again: the bounds on time and memory
// stretch by that much, and still catch a client that never stops.
constexpr qint64 kSlowdown = 4;
constexpr qint64 kHeldBackKiB = 256 * 1024;
#else
constexpr qint64 kSlowdown = 1;
constexpr qint64 kHeldBackKiB = 0;
#endif
// The event loop must keep turning: nothing a server sends may keep it busy longer than this,
// nor hold it still (waiting) for much longer.
constexpr qint64 kLongestBusyMs = 100 * kSlowdown;
// Except for a page of 10,000 events, which is parsed in one piece: close to 100 ms on a busy
// two-core machine. The bound still catches a feed that works through it again and again.
constexpr qint64 kLongestBusyBigPageMs = 200 * kSlowdown;
constexpr qint64 kLongestGapMs = 1000;
constexpr int kEndMs = 20'000;

const QByteArray kHtml = "<!doctype html><html><head><title>Login</title></head>"
                         "<body><form action=/login><input name=u></form></body></html>";
const QString kMarkup = u"<b>x</b><a href=\"https://evil.example/\">y</a><img src=x>"_s;

QByteArray deepNesting()
{
    return QByteArray(100'000, '[') + QByteArray(100'000, ']');
}

QString isoAt(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

QByteArray jsonText(const QJsonValue &value)
{
    QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return text.mid(1, text.size() - 2);
}

// Runs a task until it ends, for at most `ms`; nothing when it is still running then.
template<typename T>
std::optional<Settled<T>> within(QCoro::Task<T> &&task, int ms = kEndMs)
{
    QCoro::Task<Settled<T>> captured = orvtest::detail::capture<T>(std::move(task));
    if (!QTest::qWaitFor([&] { return captured.isReady(); }, ms))
        return std::nullopt;
    return QCoro::waitFor(std::move(captured));
}

// One client on its own state, pointed at a scenario server; the exchanges' deadline runs on a
// manual clock.
struct Rig {
    explicit Rig(const QString &base)
        : state(dir.path(), std::make_unique<MemoryVault>(), u"it"_s)
        , api(network, state.tokens(), state.prefs())
        , transfer(api, bridge, state.prefs())
    {
        QCoro::waitFor(state.tokens().load());
        PreferencesPatch patch;
        patch.server = base;
        state.prefs().set(patch);
        api.setDeadlineClock(deadline);
        api.setSignedOutHandler([this] { ++signedOut; });
    }
    void signIn()
    {
        state.tokens().start(
            QJsonObject{{u"accessToken"_s, u"a1"_s},
                        {u"refreshToken"_s, u"r1"_s},
                        {u"expiresAt"_s, QDateTime::currentDateTimeUtc().addSecs(3600).toString(
                                             Qt::ISODateWithMs)}},
            true);
    }
    [[nodiscard]] bool hasTokens() { return state.tokens().get().has_value(); }
    ~Rig() { api.shutDown(); }
    Rig(const Rig &) = delete;
    Rig &operator=(const Rig &) = delete;

    QTemporaryDir dir;
    LocalState state;
    orvtest::RecordingNetwork network;
    ManualClock deadline;
    ApiClient api;
    orvtest::RecordingSaveBridge bridge;
    FileTransfer transfer;
    int signedOut = 0;
};

enum class Api {
    MalformedJson,
    HtmlPage,
    DeepNesting,
    HtmlFailure,
    MarkupMessage,
    EndlessBody,
    EndlessFailure,
    HugeLength,
    Unauthorized,
    Silent,
    Trickle,
    Drop,
};

HttpAnswer apiAnswer(Api scenario)
{
    switch (scenario) {
    case Api::MalformedJson:
        return HttpAnswer::whole(200, R"({"id": 1, "name": "x", "email": )");
    case Api::HtmlPage:
        return HttpAnswer::whole(200, kHtml, "text/html");
    case Api::DeepNesting:
        return HttpAnswer::whole(200, deepNesting());
    case Api::HtmlFailure:
        return HttpAnswer::whole(502, kHtml, "text/html");
    case Api::MarkupMessage:
        return HttpAnswer::whole(
            409, jsonText(QJsonObject{{u"code"_s, u"case"_s}, {u"message"_s, kMarkup}}));
    case Api::EndlessBody:
        return HttpAnswer::endless("[1,2,3,4,5,6,7,8,9,0,");
    case Api::EndlessFailure:
        return HttpAnswer::endless(kHtml, 500, "text/html");
    case Api::HugeLength:
        return HttpAnswer::announced(400 * kMiB, "[1,2,3,4,5,6,7,8,9,0,");
    case Api::Unauthorized:
        return HttpAnswer::whole(401, kHtml, "text/html");
    case Api::Silent:
        return HttpAnswer::silent();
    case Api::Trickle:
        return HttpAnswer::trickle(QByteArray(10'000, ' ') + "[]");
    case Api::Drop:
        return HttpAnswer::drop();
    }
    return HttpAnswer::drop();
}

// What a read of the event stream meets.
enum class Feed {
    CursorBackwards,
    ResetLoop,
    MoreForever,
    TenThousand,
    WrongShape,
    WrongTypes,
    HtmlPage,
    DeepNesting,
    Unauthorized,
    EndlessBody,
};

constexpr qint64 kStoredCursor = 100;

QByteArray feedPage(Feed scenario, qint64 after, qint64 now)
{
    const auto event = [now](qint64 sequence) {
        return QJsonObject{{u"sequence"_s, sequence},
                           {u"kind"_s, u"message"_s},
                           {u"jobId"_s, u"J-1"_s},
                           {u"at"_s, isoAt(now)}};
    };
    QJsonArray events;
    switch (scenario) {
    case Feed::CursorBackwards:
        for (qint64 s = 50; s < 60; ++s)
            events << event(s);
        return jsonText(QJsonObject{{u"events"_s, events}, {u"hasMore"_s, true}});
    case Feed::ResetLoop:
        // The same three events every time, renumbered from 1: they keep the time they happened
        // (the test's clock starts at a whole minute; a read comes 30 s later).
        for (qint64 s = 1; s <= 3; ++s) {
            QJsonObject same = event(s);
            same.insert(u"jobId"_s, u"J-%1"_s.arg(s));
            same.insert(u"at"_s, isoAt(now - now % 60'000));
            events << same;
        }
        return jsonText(
            QJsonObject{{u"events"_s, events}, {u"hasMore"_s, true}, {u"reset"_s, true}});
    case Feed::MoreForever:
        events << event(after + 1);
        return jsonText(QJsonObject{{u"events"_s, events}, {u"hasMore"_s, true}});
    case Feed::TenThousand:
        for (qint64 s = after + 1; s <= after + 10'000; ++s)
            events << event(s);
        return jsonText(QJsonObject{{u"events"_s, events}, {u"hasMore"_s, false}});
    case Feed::WrongShape:
        return R"({"events": {"sequence": 500}, "hasMore": "yes", "reset": null})";
    case Feed::WrongTypes: {
        const QByteArray at = isoAt(now).toUtf8();
        return R"({"events": ["x", null, 7, [], {"sequence": "900"}, {"sequence": -5},)"
               R"( {"sequence": 1e300}, {"sequence": null}, {"kind": "message"},)"
               R"( {"sequence": 101, "kind": ["a"], "jobId": {"x": 1}, "at": ")"
               + at + R"("}], "hasMore": false})";
    }
    case Feed::HtmlPage:
        return kHtml;
    case Feed::DeepNesting:
        return deepNesting();
    case Feed::Unauthorized:
    case Feed::EndlessBody:
        break;
    }
    return {};
}

HttpAnswer feedAnswer(Feed scenario, const HttpAsk &ask, qint64 now)
{
    if (ask.path == "/api/unread-jobs")
        return HttpAnswer::whole(200, "[]");
    if (scenario == Feed::Unauthorized)
        return HttpAnswer::whole(401, "{}");
    if (scenario == Feed::EndlessBody)
        return HttpAnswer::endless("[1,2,3,4,5,6,7,8,9,0,");
    const qint64 after =
        QUrlQuery(QUrl(QString::fromLatin1(ask.target))).queryItemValue(u"after"_s).toLongLong();
    const QByteArray page = feedPage(scenario, after, now);
    return HttpAnswer::whole(200, page,
                             scenario == Feed::HtmlPage ? "text/html" : "application/json");
}

// What the hub sends once the handshake is answered.
enum class Hub {
    UnknownTypesAndTargets,
    InvalidUtf8,
    NoSeparators,
    HugeFrame,
    ClosesEveryConnection,
    NeverShakesHands,
};

constexpr auto kUpdate = R"({"type":1,"target":"update","arguments":[]})";

QByteArray sse(const QByteArray &payload)
{
    return "data: " + payload + "\n\n";
}

} // namespace

// The client's readers of everything a server sends, each against a server that misbehaves in
// one way: the call ends, fails with the right error, keeps its memory bounded, keeps the event
// loop turning and does not hammer the server.
class HostileServerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void apiCalls_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("auth");
        QTest::addColumn<int>("scenario");
        // "decode" for a decoding failure, otherwise the ApiError's code.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("status");
        // Body bytes the server may have written before the client gave up.
        QTest::addColumn<qint64>("mostSent");
        // Requests the server may see: the call and at most one refresh.
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<bool>("signsOut");

        const QString network = QString::fromUtf16(apimessages::kNetwork);
        const QString session = QString::fromUtf16(apimessages::kSession);
        const qint64 small = 1 * kMiB;
        const qint64 capped = ApiClient::kMaxAnswerBytes + kInFlightBytes;
        const auto row = [](const char *name, const QString &path, bool auth,
                            Api scenario) -> QTestData & {
            return QTest::newRow(name) << path << auth << int(scenario);
        };
        row("me: malformed JSON", u"/me"_s, true, Api::MalformedJson)
            << u"decode"_s << QString() << 0 << small << QStringList{u"GET /api/me"_s} << false;
        row("config: HTML page with 200", u"/client/config"_s, false, Api::HtmlPage)
            << u"decode"_s << QString() << 0 << small << QStringList{u"GET /api/client/config"_s}
            << false;
        row("jobs: 100,000 nested lists", u"/jobs"_s, true, Api::DeepNesting)
            << u"decode"_s << QString() << 0 << small << QStringList{u"GET /api/jobs"_s} << false;
        row("jobs: HTML failure page", u"/jobs"_s, true, Api::HtmlFailure)
            << u"network"_s << u"Errore del server (502)."_s << 502 << small
            << QStringList{u"GET /api/jobs"_s} << false;
        row("jobs: markup in the error message", u"/jobs"_s, true, Api::MarkupMessage)
            << u"case"_s << kMarkup << 409 << small << QStringList{u"GET /api/jobs"_s} << false;
        row("me: endless chunked body", u"/me"_s, true, Api::EndlessBody)
            << u"network"_s << network << 0 << capped << QStringList{u"GET /api/me"_s} << false;
        row("config: endless failure body", u"/client/config"_s, false, Api::EndlessFailure)
            << u"network"_s << network << 0 << capped << QStringList{u"GET /api/client/config"_s}
            << false;
        row("jobs: 400 MiB announced", u"/jobs"_s, true, Api::HugeLength)
            << u"network"_s << network << 0 << kInFlightBytes << QStringList{u"GET /api/jobs"_s}
            << false;
        row("me: 401 to everything, the refresh included", u"/me"_s, true, Api::Unauthorized)
            << u"session"_s << session << 401 << small
            << QStringList{u"GET /api/me"_s, u"POST /api/auth/refresh"_s} << true;
        row("config: 401 without a session to refresh", u"/client/config"_s, false,
            Api::Unauthorized)
            << u"session"_s << session << 401 << small << QStringList{u"GET /api/client/config"_s}
            << false;
        row("me: accepts and never answers", u"/me"_s, true, Api::Silent)
            << u"network"_s << network << 0 << 0ll << QStringList{u"GET /api/me"_s} << false;
        row("jobs: a byte at a time", u"/jobs"_s, true, Api::Trickle)
            << u"network"_s << network << 0 << small << QStringList{u"GET /api/jobs"_s} << false;
        // The network layer sends a request again, once, when its connection closed before any
        // answer; nothing more.
        row("me: hangs up at once", u"/me"_s, true, Api::Drop)
            << u"network"_s << network << 0 << 0ll
            << QStringList{u"GET /api/me"_s, u"GET /api/me"_s} << false;
    }
    void apiCalls()
    {
        QFETCH(QString, path);
        QFETCH(bool, auth);
        QFETCH(int, scenario);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(int, status);
        QFETCH(qint64, mostSent);
        QFETCH(QStringList, asked);
        QFETCH(bool, signsOut);

        const Api kind = Api(scenario);
        ScenarioServer server([kind](const HttpAsk &) { return apiAnswer(kind); });
        Rig rig(server.base());
        rig.signIn();
        orvtest::resetPeakMemory();
        const qint64 memoryBefore = orvtest::currentMemoryKiB();
        LoopWatch watch;

        RequestOptions options;
        options.auth = auth;
        QCoro::Task<std::optional<QJsonValue>> call = rig.api.apiRequest(path, options);
        if (kind == Api::Silent || kind == Api::Trickle) {
            // The client's deadline counts from the request, whatever trickles in meanwhile.
            QVERIFY(QTest::qWaitFor([&] { return !server.asked.isEmpty(); }, kEndMs));
            if (kind == Api::Trickle)
                QVERIFY(QTest::qWaitFor([&] { return server.bodyBytes > 10; }, kEndMs));
            rig.deadline.advance(ApiClient::kDeadlineMs);
        }
        const auto outcome = within(std::move(call));
        QVERIFY2(outcome, "the call never ended");
        QVERIFY(outcome->failed());
        if (code == u"decode"_s) {
            QVERIFY(outcome->errorAs<DecodeError>());
        } else {
            const auto error = outcome->errorAs<ApiError>();
            QVERIFY(error);
            QCOMPARE(error->code(), code);
            QCOMPARE(error->message(), message);
            QCOMPARE(error->status(), status);
        }
        QVERIFY2(server.bodyBytes <= mostSent, QByteArray::number(server.bodyBytes).constData());
        // What the client holds is bounded by its answer limit, not by what the server sends.
        const qint64 grownKiB = orvtest::peakMemoryKiB() - memoryBefore;
        QVERIFY2(grownKiB < 3 * ApiClient::kMaxAnswerBytes / 1024 + kHeldBackKiB,
                 QByteArray::number(grownKiB).constData());
        QVERIFY2(watch.longestBusy() < kLongestBusyMs,
                 QByteArray::number(watch.longestBusy()).constData());
        QVERIFY2(watch.longestGap() < kLongestGapMs,
                 QByteArray::number(watch.longestGap()).constData());
        QCOMPARE(server.asked, asked);
        // The session's handler may hear of it more than once (the refused refresh, then the
        // call); it only drops what is signed in.
        QCOMPARE(rig.signedOut > 0, signsOut);
        QCOMPARE(rig.hasTokens(), !signsOut);
        // Nothing was left running that could still reach the server.
        QTRY_VERIFY(!rig.network.pending());
    }

    // Server records of the wrong shape read as defaults; nothing is taken from a member of the
    // wrong type.
    void wrongShapes_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("id");
        QTest::addColumn<qint64>("balanceUnits");
        QTest::addColumn<QStringList>("unread");
        QTest::newRow("list for an object")
            << QByteArray(R"([{"id": "7"}])") << QString() << 0ll << QStringList();
        QTest::newRow("nulls") << QByteArray(R"({"id": null, "balanceUnits": null})") << QString()
                               << 0ll << QStringList();
        QTest::newRow("absent fields") << QByteArray("{}") << QString() << 0ll << QStringList();
        QTest::newRow("text for numbers") << QByteArray(R"({"id": "7", "balanceUnits": "1200"})")
                                          << u"7"_s << 0ll << QStringList();
        QTest::newRow("numbers past any range")
            << QByteArray(R"({"id": "7", "balanceUnits": 1e300})") << u"7"_s << 0ll
            << QStringList();
        QTest::newRow("ids that are no whole number")
            << QByteArray(R"({"id": 1e300, "balanceUnits": 2.5})") << QString() << 0ll
            << QStringList();
        QTest::newRow("negative numbers")
            << QByteArray(R"({"id": -4, "balanceUnits": -9007199254740991})") << u"-4"_s
            << -9007199254740991ll << QStringList();
        QTest::newRow("ids of every type")
            << QByteArray(R"(["J-1", 7, null, {"id": "J-2"}, ["J-3"], "J-4"])") << QString() << 0ll
            << QStringList{u"J-1"_s, u"J-4"_s};
    }
    void wrongShapes()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, id);
        QFETCH(qint64, balanceUnits);
        QFETCH(QStringList, unread);
        ScenarioServer server([body](const HttpAsk &) { return HttpAnswer::whole(200, body); });
        Rig rig(server.base());
        rig.signIn();

        const auto answer = within(rig.api.apiRequest(u"/me"_s));
        QVERIFY(answer && !answer->failed());
        const Me me = Me::fromJson((*answer->value) ? (*answer->value)->toObject() : QJsonObject());
        QCOMPARE(me.id, id);
        QCOMPARE(me.balanceUnits, balanceUnits);

        const auto ids = within(jobsapi::unreadJobs(rig.api));
        QVERIFY(ids && !ids->failed());
        QCOMPARE(*ids->value, unread);
    }

    void eventFeed_data()
    {
        QTest::addColumn<int>("scenario");
        // Pages the first read may ask for.
        QTest::addColumn<int>("pages");
        QTest::addColumn<qint64>("cursor");
        QTest::addColumn<int>("notified");
        QTest::addColumn<int>("feed");
        QTest::addColumn<bool>("signsOut");
        const auto row = [](const char *name, Feed scenario) -> QTestData & {
            return QTest::newRow(name) << int(scenario);
        };
        row("cursor going backwards", Feed::CursorBackwards)
            << 1 << kStoredCursor << 0 << 0 << false;
        // The first reset reads from the start; a second one in the same read ends it.
        row("reset on every page", Feed::ResetLoop) << 2 << 3ll << 3 << 3 << false;
        row("more, page after page", Feed::MoreForever)
            << RealtimeProvider::kMaxPagesPerRead
            << kStoredCursor + RealtimeProvider::kMaxPagesPerRead
            << RealtimeProvider::kMaxPagesPerRead << int(RealtimeProvider::kFeedSize) << false;
        row("10,000 events in one page", Feed::TenThousand)
            << 1 << kStoredCursor + 10'000 << 10'000 << int(RealtimeProvider::kFeedSize) << false;
        row("members of the wrong shape", Feed::WrongShape)
            << 1 << kStoredCursor << 0 << 0 << false;
        row("events of every type", Feed::WrongTypes) << 1 << 101ll << 1 << 1 << false;
        row("HTML page with 200", Feed::HtmlPage) << 1 << kStoredCursor << 0 << 0 << false;
        row("100,000 nested lists", Feed::DeepNesting) << 1 << kStoredCursor << 0 << 0 << false;
        row("401 to everything", Feed::Unauthorized) << 1 << kStoredCursor << 0 << 0 << true;
        row("endless body", Feed::EndlessBody) << 1 << kStoredCursor << 0 << 0 << false;
    }
    void eventFeed()
    {
        QFETCH(int, scenario);
        QFETCH(int, pages);
        QFETCH(qint64, cursor);
        QFETCH(int, notified);
        QFETCH(int, feed);
        QFETCH(bool, signsOut);

        const qint64 started = QDateTime::currentMSecsSinceEpoch();
        const auto clock = std::make_shared<ManualClock>(started - started % 60'000);
        const Feed kind = Feed(scenario);
        ScenarioServer server(
            [kind, clock](const HttpAsk &ask) { return feedAnswer(kind, ask, clock->now()); },
            clock.get());
        Rig rig(server.base());
        rig.signIn();
        rig.state.eventState().set(u"u1"_s, EventState{kStoredCursor, {}});
        QueryCache cache(clock);
        RealtimeProvider provider(rig.api, cache, rig.state.eventState(), *clock, {});
        int told = 0;
        provider.setNotifier([&told](const ServerEvent &) { ++told; });
        orvtest::resetPeakMemory();
        const qint64 memoryBefore = orvtest::currentMemoryKiB();
        LoopWatch watch;

        provider.setUser(u"u1"_s);
        QVERIFY(QTest::qWaitFor([&] { return !provider.isReading(); }, kEndMs));
        const QString events = u"GET /api/events"_s;
        QVERIFY2(server.count(events) <= pages, qPrintable(server.asked.join(u", "_s)));
        QCOMPARE(rig.state.eventState().get(u"u1"_s).cursor, cursor);
        QCOMPARE(told, notified);
        QCOMPARE(provider.feed().size(), feed);
        QCOMPARE(rig.signedOut > 0, signsOut);
        QCOMPARE(rig.hasTokens(), !signsOut);
        QVERIFY(server.count(u"POST /api/auth/refresh"_s) <= 1);
        const qint64 busyBound =
            scenario == int(Feed::TenThousand) ? kLongestBusyBigPageMs : kLongestBusyMs;
        QVERIFY2(watch.longestBusy() < busyBound,
                 QByteArray::number(watch.longestBusy()).constData());
        QVERIFY2(watch.longestGap() < kLongestGapMs,
                 QByteArray::number(watch.longestGap()).constData());
        const qint64 grownKiB = orvtest::peakMemoryKiB() - memoryBefore;
        QVERIFY2(grownKiB < 3 * ApiClient::kMaxAnswerBytes / 1024 + kHeldBackKiB,
                 QByteArray::number(grownKiB).constData());

        // Nothing reads again by itself; the next 30 s tick reads once more and no more.
        const int reads = provider.readsStarted();
        const int asked = server.count(events);
        QCoreApplication::processEvents();
        QCOMPARE(provider.readsStarted(), reads);
        QCOMPARE(server.count(events), asked);
        if (signsOut)
            return; // the session ends here; the shell stops the service
        // An endless answer costs seconds to read up to the limit; once is enough to show it.
        if (kind == Feed::EndlessBody)
            return;
        clock->advance(RealtimeProvider::kReadIntervalMs);
        QVERIFY(QTest::qWaitFor([&] { return !provider.isReading(); }, kEndMs));
        QCOMPARE(provider.readsStarted(), reads + 1);
        QVERIFY(server.count(events) - asked <= RealtimeProvider::kMaxPagesPerRead);
        QVERIFY(provider.feed().size() <= RealtimeProvider::kFeedSize);
        // Events read again after a reset are not announced twice.
        if (kind == Feed::ResetLoop) {
            QCOMPARE(told, notified);
            QCOMPARE(provider.feed().size(), feed);
        }
    }

    void hub_data()
    {
        QTest::addColumn<int>("scenario");
        QTest::addColumn<bool>("started");
        // Whether the connection is still up once the hub has sent what it sends.
        QTest::addColumn<bool>("stays");
        QTest::addColumn<int>("updates");
        QTest::addColumn<qint64>("mostSent");
        const auto row = [](const char *name, Hub scenario) -> QTestData & {
            return QTest::newRow(name) << int(scenario);
        };
        row("unknown message types and targets", Hub::UnknownTypesAndTargets)
            << true << true << 1 << kMiB;
        row("invalid UTF-8", Hub::InvalidUtf8) << true << false << 0 << kMiB;
        row("frames without separators", Hub::NoSeparators)
            << true << false << 0 << signalr::kMaxRecordBytes + kInFlightBytes;
        row("one endless frame", Hub::HugeFrame)
            << true << false << 0 << signalr::kMaxFrameBytes + kInFlightBytes;
        row("closes every connection at once", Hub::ClosesEveryConnection)
            << true << false << 0 << kMiB;
        row("never answers the handshake", Hub::NeverShakesHands) << false << false << 0 << kMiB;
    }
    void hub()
    {
        QFETCH(int, scenario);
        QFETCH(bool, started);
        QFETCH(bool, stays);
        QFETCH(int, updates);
        QFETCH(qint64, mostSent);

        const Hub kind = Hub(scenario);
        ManualClock clock;
        ScenarioServer *serverRef = nullptr;
        ScenarioServer server(
            [kind, &serverRef](const HttpAsk &ask) -> HttpAnswer {
                ScenarioServer &self = *serverRef;
                if (ask.path.endsWith("/negotiate")) {
                    return HttpAnswer::whole(
                        200, R"({"negotiateVersion":1,"connectionId":"c1","connectionToken":"t1",)"
                             R"("availableTransports":[{"transport":"ServerSentEvents",)"
                             R"("transferFormats":["Text"]}]})");
                }
                if (ask.method == "GET")
                    return HttpAnswer::held({}, "text/event-stream");
                // The client's first ping says it is connected: that is when this hub hangs up.
                if (kind == Hub::ClosesEveryConnection && ask.body.contains("\"type\":6"))
                    QTimer::singleShot(0, &self.anchor(), [&self] { self.dropHeld(); });
                // The client's messages; the first of each connection is its handshake.
                if (ask.body.contains("\"protocol\"") && kind != Hub::NeverShakesHands) {
                    self.push(sse("{}\x1e"));
                    switch (kind) {
                    case Hub::UnknownTypesAndTargets:
                        self.push(sse(R"({"type":99,"target":"update"})"
                                      "\x1e"
                                      R"({"type":1,"target":"explode","arguments":[1]})"
                                      "\x1e"
                                      R"({"type":1,"target":"update","arguments":[]})"
                                      "\x1e"));
                        break;
                    case Hub::InvalidUtf8:
                        self.push(
                            sse("{\"type\":1,\"target\":\"upd\xff\xfe\",\"arguments\":[]}\x1e"));
                        self.push(sse(QByteArray(kUpdate) + "\x1e"));
                        break;
                    case Hub::NoSeparators:
                        self.pushEndless(sse(kUpdate));
                        break;
                    case Hub::HugeFrame:
                        self.push("data: ");
                        self.pushEndless("{\"type\":1,\"target\":\"update\",\"arguments\":[");
                        break;
                    case Hub::ClosesEveryConnection:
                        break;
                    case Hub::NeverShakesHands:
                        break;
                    }
                }
                return HttpAnswer::whole(200, {}, "text/plain");
            },
            &clock);
        serverRef = &server;
        Rig rig(server.base());
        signalr::HubConnection hub(
            QUrl(server.base() + u"/hubs/client"_s), rig.network,
            []() -> QCoro::Task<QString> { co_return u"a1"_s; },
            signalr::HubConnection::Options{&clock, [] { return 0.0; }, {}});
        int updated = 0;
        hub.on(u"update"_s, [&updated](const QJsonArray &) { ++updated; });
        LoopWatch watch;

        QCoro::Task<void> start = hub.start();
        if (!started) {
            QVERIFY(
                QTest::qWaitFor([&] { return server.count(u"POST /hubs/client"_s) > 0; }, kEndMs));
            clock.advance(signalr::HubConnection::kServerTimeoutMs);
        }
        const auto outcome = within(std::move(start));
        QVERIFY2(outcome, "the start never ended");
        QCOMPARE(!outcome->failed(), started);
        if (!started) {
            QCOMPARE(hub.state(), signalr::HubConnection::State::Disconnected);
            return;
        }

        const auto settled = [&] {
            return stays ? updated >= updates
                         : hub.state() == signalr::HubConnection::State::Reconnecting;
        };
        QVERIFY(QTest::qWaitFor(settled, kEndMs));
        QCOMPARE(updated, updates);
        QCOMPARE(hub.state(), stays ? signalr::HubConnection::State::Connected
                                    : signalr::HubConnection::State::Reconnecting);
        QVERIFY2(watch.longestBusy() < kLongestBusyMs,
                 QByteArray::number(watch.longestBusy()).constData());
        QVERIFY2(watch.longestGap() < kLongestGapMs,
                 QByteArray::number(watch.longestGap()).constData());
        QVERIFY2(server.bodyBytes <= mostSent, QByteArray::number(server.bodyBytes).constData());

        // However the hub misbehaves, reconnections back off: two minutes see no more attempts
        // than the growing delays allow (1, 2, 4, 8, 16, 30, 30, 30 s).
        const QString negotiations = u"POST /hubs/client/negotiate"_s;
        const qint64 from = clock.now();
        for (int step = 0; step < 120; ++step) {
            clock.advance(1000);
            // Let the attempt this second began, if any, reach its end on the real network
            // before the test's clock moves on: each of its steps (negotiation, stream,
            // handshake, first ping) resumes from a queued call once the previous request
            // ended, so the loop turns again after each wait (a wait whose condition already
            // holds returns without turning it). Connected, only the stream stays open.
            const auto quiet = [&] {
                return rig.network.pendingCount()
                       <= (hub.state() == signalr::HubConnection::State::Connected ? 1 : 0);
            };
            for (int hop = 0; hop < 6; ++hop) {
                QCoreApplication::processEvents();
                (void)QTest::qWaitFor(quiet, 200);
            }
        }
        const int attempts = server.countSince(negotiations, from);
        QVERIFY2(attempts <= 9, QByteArray::number(attempts).constData());
        // ... and never stall: a lost connection keeps trying, each attempt going past its
        // negotiation to the stream. (A hub that stays up but sends nothing is given up after
        // 30 s of silence, then tried again as well.)
        QVERIFY2(attempts >= (stays ? 3 : 6), QByteArray::number(attempts).constData());
        QVERIFY(server.countSince(u"GET /hubs/client"_s, from) >= attempts - 1);
        hub.stop();
    }

    // A download reads no more than the file can hold and fails the way the screens expect.
    void downloads_data()
    {
        QTest::addColumn<int>("scenario");
        QTest::addColumn<qint64>("knownSize");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("mostSent");
        const QString network = QString::fromUtf16(apimessages::kNetwork);
        QTest::newRow("endless body of a known small file")
            << int(Api::EndlessBody) << 1000ll << u"network"_s << network << 0 << kInFlightBytes;
        QTest::newRow("400 MiB announced")
            << int(Api::HugeLength) << 0ll << u"network"_s << network << 0 << kInFlightBytes;
        QTest::newRow("endless failure answer")
            << int(Api::EndlessFailure) << 1000ll << u"network"_s << network << 0
            << ApiClient::kMaxAnswerBytes + kInFlightBytes;
        QTest::newRow("401 keeps the session")
            << int(Api::Unauthorized) << 0ll << u"session"_s
            << QString::fromUtf16(apimessages::kSession) << 401 << kMiB;
        QTest::newRow("markup in the error message")
            << int(Api::MarkupMessage) << 0ll << u"case"_s << kMarkup << 409 << kMiB;
        QTest::newRow("hangs up at once")
            << int(Api::Drop) << 0ll << u"network"_s << network << 0 << 0ll;
    }
    void downloads()
    {
        QFETCH(int, scenario);
        QFETCH(qint64, knownSize);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(int, status);
        QFETCH(qint64, mostSent);
        const Api kind = Api(scenario);
        ScenarioServer server([kind](const HttpAsk &) { return apiAnswer(kind); });
        Rig rig(server.base());
        rig.signIn();
        LoopWatch watch;

        const auto outcome = within(
            rig.transfer.downloadFile(FileRef{u"f1"_s, u"tune.bin"_s, knownSize, QString()}));
        QVERIFY2(outcome, "the download never ended");
        const auto error = outcome->errorAs<ApiError>();
        QVERIFY(error);
        QCOMPARE(error->code(), code);
        QCOMPARE(error->message(), message);
        QCOMPARE(error->status(), status);
        QVERIFY2(server.bodyBytes <= mostSent, QByteArray::number(server.bodyBytes).constData());
        QVERIFY2(watch.longestBusy() < kLongestBusyMs,
                 QByteArray::number(watch.longestBusy()).constData());
        QVERIFY2(watch.longestGap() < kLongestGapMs,
                 QByteArray::number(watch.longestGap()).constData());
        QCOMPARE(rig.bridge.calls, 0);
        // A connection closed before any answer is tried again once by the network layer.
        QVERIFY(server.count(u"GET /api/files/f1"_s) >= 1);
        QVERIFY(server.count(u"GET /api/files/f1"_s) <= (kind == Api::Drop ? 2 : 1));
        QCOMPARE(server.asked.size(), server.count(u"GET /api/files/f1"_s));
        QCOMPARE(rig.signedOut, 0);
        QVERIFY(rig.hasTokens());
    }

    // A download trickled a byte at a time is not cut by a clock (a large file on a slow line
    // takes long), but the user's cancellation ends it at once.
    void trickledDownloadEndsOnCancel()
    {
        ScenarioServer server(
            [](const HttpAsk &) { return HttpAnswer::trickle(QByteArray(100'000, 'x'), "x/y"); });
        Rig rig(server.base());
        rig.signIn();
        AbortSignal signal;
        QCoro::Task<bool> download = rig.transfer.downloadPath(u"/files/f1"_s, u"tune.bin"_s, {},
                                                               {}, QPointer<AbortSignal>(&signal));
        QVERIFY(QTest::qWaitFor([&] { return server.bodyBytes > 10; }, kEndMs));
        signal.abort();
        const auto outcome = within(std::move(download));
        QVERIFY2(outcome, "the download never ended");
        QVERIFY(outcome->failed());
        QCOMPARE(rig.bridge.calls, 0);
    }
};

QTEST_GUILESS_MAIN(HostileServerTest)
#include "tst_hostileserver.moc"
