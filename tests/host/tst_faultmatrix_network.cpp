// What the network and the server can do to a signed-in client, one row per fault, against the
// local server and its fault injection: the server down at start or gone for a while, a storm of
// rejected tokens, refused hub transports, slow, late and cut answers, spoiled downloads and a
// failed job submission. Each row states what the user sees and what must not be lost.
#include "core/i18n/errorinfo.h"
#include "core/session/sessionprovider.h"
#include "core/time/manualclock.h"
#include "host/bridge/savedownload.h"
#include "realtime/feed/realtimeprovider.h"
#include "realtime/feed/signalrhublink.h"
#include "requests/wizard/wizardbackend.h"
#include "shell/screens/offlinescreen.h"
#include "shell/ui/button.h"
#include "tests/devserver/jobsubmit.h"
#include "tests/support/idle.h"
#include "tests/support/shellfixture.h"
#include "tests/support/tcprelay.h"

#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUuid>
#include <QtTest/QTest>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;
using namespace orv;

namespace {

enum class Fault {
    DownAtStart,
    AwayMidSession,
    RefreshStorm,
    HubRefused,
    SlowAnswer,
    LateAnswer,
    CutJson,
    CutOriginal,
    CorruptOriginal,
    CutDelivery,
    CorruptDelivery,
    SubmitFails,
};

// Connecting negotiates first and, on the fallbacks, is refused once or twice before; a lost hub
// waits a second (and up to half a second more) before it tries again.
constexpr int kConnectMs = 10'000;

const QString kNetworkText = u"Server unreachable. Check your connection and retry."_s;
const QString kChecksumText = u"File checksum verification failed. Download it again."_s;

} // namespace

class FaultMatrixNetworkTest : public QObject {
    Q_OBJECT

private:
    ServerProcess m_server;
    std::unique_ptr<ServerClient> m_control;

    // A signed-in client of the local server in English (the euro account speaks it) (through `base` when given), with a
    // clock the test moves.
    struct Setup {
        explicit Setup(const ServerProcess &server, const QString &base = {})
            : clock(std::make_shared<ManualClock>())
            , services(server, u"en"_s, clock, false)
        {
            services.client.api.setDeadlineClock(*clock);
            if (!base.isEmpty()) {
                PreferencesPatch patch;
                patch.server = base;
                services.client.state.prefs().set(patch);
            }
        }

        // The realtime service goes first, while the services it uses are alive; the work it
        // cancelled resumes from the event loop to end, so the loop is turned once.
        ~Setup()
        {
            realtime.reset();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        Setup(const Setup &) = delete;
        Setup &operator=(const Setup &) = delete;

        // Stores a kept sign-in made directly with the server and starts the session on it.
        void startSignedIn(ServerClient &control)
        {
            services.client.signIn(control.signIn(seeded::kEuro, seeded::kEuroPassword));
            services.session.start();
        }

        [[nodiscard]] QString text(const std::exception_ptr &failure) const
        {
            return services.i18n.error(ErrorInfo::from(failure));
        }

        // The realtime service of the signed-in user on the server's hub, remembering every
        // event it announced.
        void startRealtime()
        {
            ApiClient *api = &services.client.api;
            PreferenceStore *prefs = &services.client.state.prefs();
            realtime = std::make_unique<RealtimeProvider>(
                services.client.api, services.cache, services.client.state.eventState(),
                *services.clock, [api, prefs]() -> std::unique_ptr<HubLink> {
                    const QUrl hub(prefs->serverBase() + u"/hubs/client"_s);
                    return std::make_unique<SignalRHubLink>(hub, api->network(), *api);
                });
            realtime->setNotifier(
                [this](const ServerEvent &event) { announced << QString::number(event.sequence); });
            realtime->setUser(services.session.me()->id);
        }

        [[nodiscard]] QStringList feedKeys() const
        {
            QStringList keys;
            for (const FeedEntry &entry : realtime->feed())
                keys << entry.key;
            return keys;
        }

        std::shared_ptr<ManualClock> clock;
        orvtest::ShellServices services;
        std::unique_ptr<RealtimeProvider> realtime;
        QStringList announced;
    };

    void addFault(const QJsonObject &rule)
    {
        const HttpResult added = m_control->post(u"/_dev/faults"_s, rule);
        QVERIFY2(added.status == 201, added.body.constData());
    }

    [[nodiscard]] QString append(const QString &kind)
    {
        const HttpResult result = m_control->post(
            u"/_dev/events"_s,
            {{u"email"_s, seeded::kEuro}, {u"kind"_s, kind}, {u"jobId"_s, u"J-1"_s}});
        return QString::number(result.object().value(u"sequences"_s).toArray().first().toInteger());
    }

    [[nodiscard]] QJsonArray hubConnections()
    {
        return m_control->get(u"/_dev/hub"_s).object().value(u"connections"_s).toArray();
    }

    // Runs the session's reads to their failure, moving the clock over the retries, until it
    // settles on a status other than Loading.
    static bool settleSession(Setup &s)
    {
        for (int i = 0; i < 20 && s.services.session.status() == SessionProvider::Status::Loading;
             ++i) {
            if (!orvtest::waitUntilIdle([&s] { return s.services.client.network.pending(); }))
                return false;
            s.clock->advance(1000);
        }
        return QTest::qWaitFor(
            [&s] { return s.services.session.status() != SessionProvider::Status::Loading; });
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        m_control = std::make_unique<ServerClient>(m_server);
    }

    void init() { QCOMPARE(m_control->post(u"/_dev/reset"_s, {}).status, 204); }

    void networkFaults_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<int>("count");     // how many times the fault strikes, where it matters
        QTest::addColumn<QString>("shown"); // the text the user sees; empty: no error at all

        // Kept: the sign-in; Retry reaches the signed-in area once the server is up.
        QTest::newRow("server down at start") << Fault::DownAtStart << 0 << kNetworkText;
        // Kept: every event, announced once, the ones of the outage included.
        QTest::newRow("server away mid-session") << Fault::AwayMidSession << 0 << QString();
        // Kept: the session, after one refresh however many requests were rejected at once.
        QTest::newRow("401 storm") << Fault::RefreshStorm << 6 << QString();
        // Kept: the live updates, on the next transport or, with none, by reading the feed.
        QTest::newRow("WebSockets refused") << Fault::HubRefused << 1 << QString();
        QTest::newRow("WebSockets and event stream refused") << Fault::HubRefused << 2 << QString();
        QTest::newRow("every transport refused") << Fault::HubRefused << 3 << QString();
        // Kept: the answer, however late within the deadline.
        QTest::newRow("slow answer") << Fault::SlowAnswer << 0 << QString();
        QTest::newRow("answer past the deadline") << Fault::LateAnswer << 0 << kNetworkText;
        QTest::newRow("truncated JSON answer") << Fault::CutJson << 0 << kNetworkText;
        // Kept: nothing under the file's name, nothing half-written beside it.
        QTest::newRow("cut original") << Fault::CutOriginal << 0 << kNetworkText;
        QTest::newRow("corrupted original") << Fault::CorruptOriginal << 0 << kChecksumText;
        QTest::newRow("cut delivery") << Fault::CutDelivery << 0 << kNetworkText;
        QTest::newRow("corrupted delivery") << Fault::CorruptDelivery << 0 << kChecksumText;
        // Kept: the uploaded files and the request's key; submitting again makes one job.
        QTest::newRow("500 on submission") << Fault::SubmitFails << 0 << kNetworkText;
    }
    void networkFaults()
    {
        QFETCH(Fault, fault);
        QFETCH(int, count);
        QFETCH(QString, shown);

        QString seen;
        switch (fault) {
        case Fault::DownAtStart:
            seen = downAtStart();
            break;
        case Fault::AwayMidSession:
            seen = awayMidSession();
            break;
        case Fault::RefreshStorm:
            seen = refreshStorm(count);
            break;
        case Fault::HubRefused:
            seen = hubRefused(count);
            break;
        case Fault::SlowAnswer:
        case Fault::LateAnswer:
        case Fault::CutJson:
            seen = spoiledRead(fault);
            break;
        case Fault::CutOriginal:
        case Fault::CorruptOriginal:
        case Fault::CutDelivery:
        case Fault::CorruptDelivery:
            seen = spoiledDownload(fault);
            break;
        case Fault::SubmitFails:
            seen = submitFails();
            break;
        }
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(seen, shown);
    }

private:
    QString downAtStart()
    {
        // A port nobody listens on yet: every connection is refused.
        orvtest::TcpRelay relay(m_server.port());
        if (!relay.open())
            return u"no port"_s;
        relay.close();
        Setup s(m_server, relay.base());
        s.startSignedIn(*m_control);
        if (!settleSession(s) || s.services.session.status() != SessionProvider::Status::Offline)
            return u"not offline"_s;
        ShellContext context = s.services.context();
        OfflineScreen offline(context);
        offline.show();
        const QString text = offline.text();

        if (!relay.open())
            return u"port taken meanwhile"_s;
        QTest::mouseClick(offline.retryButton(), Qt::LeftButton);
        if (!QTest::qWaitFor([&s] {
                return s.services.session.status() == SessionProvider::Status::Authenticated;
            })) {
            return u"Retry did not sign in"_s;
        }
        if (s.services.client.signedOut != 0)
            return u"signed out"_s;
        return text;
    }

    QString awayMidSession()
    {
        orvtest::TcpRelay relay(m_server.port());
        if (!relay.open())
            return u"no port"_s;
        Setup s(m_server, relay.base());
        s.startSignedIn(*m_control);
        if (!QTest::qWaitFor([&s] { return s.services.session.me().has_value(); }))
            return u"no session"_s;
        s.startRealtime();
        if (!QTest::qWaitFor([&s] { return s.realtime->connected(); }, kConnectMs))
            return u"hub never connected"_s;
        const QString before = append(u"message"_s);
        if (!QTest::qWaitFor([&s, &before] { return s.feedKeys().contains(before); }))
            return u"first event not read"_s;

        // The server goes away: the hub notices, reads fail quietly, events go on meanwhile.
        relay.close();
        if (!QTest::qWaitFor([&s] { return !s.realtime->connected(); }, kConnectMs))
            return u"the lost hub went unnoticed"_s;
        const QStringList during{append(u"deliver"_s), append(u"quote-sent"_s)};
        s.realtime->sync();
        if (!orvtest::waitUntilIdle([&s] { return s.realtime->isReading(); }))
            return u"a read hung"_s;

        if (!relay.open())
            return u"port taken meanwhile"_s;
        if (!QTest::qWaitFor([&s] { return s.realtime->connected(); }, kConnectMs))
            return u"hub never came back"_s;
        const QStringList all = QStringList{before} + during;
        if (!QTest::qWaitFor([&s, &all] {
                return std::ranges::all_of(
                    all, [&s](const QString &key) { return s.feedKeys().contains(key); });
            })) {
            return u"the feed did not catch up"_s;
        }
        if (!orvtest::waitUntilIdle([&s] { return s.realtime->isReading(); }))
            return u"a read hung"_s;
        // Each event once in the feed and announced once, in order.
        QStringList feed = s.feedKeys();
        std::ranges::reverse(feed);
        if (feed != all)
            return u"feed "_s + feed.join(u',');
        if (s.announced != all)
            return u"announced "_s + s.announced.join(u',');
        return {};
    }

    QString refreshStorm(int requests)
    {
        Setup s(m_server);
        s.startSignedIn(*m_control);
        if (!QTest::qWaitFor([&s] { return s.services.session.me().has_value(); }))
            return u"no session"_s;
        const QString rejected = s.services.client.accessToken();
        // Every request of the storm is rejected once; the refresh takes its time, so the last
        // rejections arrive while it runs.
        addFault({{u"method"_s, u"GET"_s},
                  {u"path"_s, u"/api/catalog"_s},
                  {u"status"_s, 401},
                  {u"body"_s, QJsonObject{{u"code"_s, u"session"_s}}},
                  {u"count"_s, requests}});
        addFault({{u"path"_s, u"/api/auth/refresh"_s}, {u"delayMs"_s, 300}});
        const int refreshesBefore = s.services.client.network.count(u"POST /api/auth/refresh"_s);
        std::vector<QCoro::Task<std::optional<QJsonValue>>> storm;
        for (int i = 0; i < requests; ++i)
            storm.push_back(s.services.client.api.apiRequest(u"/catalog"_s));
        for (QCoro::Task<std::optional<QJsonValue>> &request : storm) {
            const auto outcome = orvtest::settle(std::move(request));
            if (outcome.failed())
                return s.text(outcome.error);
        }
        const int refreshes =
            s.services.client.network.count(u"POST /api/auth/refresh"_s) - refreshesBefore;
        if (refreshes != 1)
            return u"%1 refreshes"_s.arg(refreshes);
        if (s.services.client.signedOut != 0 || s.services.client.accessToken() == rejected)
            return u"session lost"_s;
        if (m_control->get(u"/api/me"_s, s.services.client.accessToken()).status != 200)
            return u"the new token does not work"_s;
        return {};
    }

    QString hubRefused(int refusals)
    {
        Setup s(m_server);
        s.startSignedIn(*m_control);
        if (!QTest::qWaitFor([&s] { return s.services.session.me().has_value(); }))
            return u"no session"_s;
        addFault({{u"method"_s, u"GET"_s},
                  {u"path"_s, u"/hubs/client"_s},
                  {u"status"_s, 503},
                  {u"count"_s, refusals}});
        s.startRealtime();
        static const QStringList kOrder{u"WebSockets"_s, u"ServerSentEvents"_s, u"LongPolling"_s};
        if (refusals >= kOrder.size()) {
            // No transport: the start fails, events still arrive by reading the feed, and the
            // next wake (the 30 s tick, focus, the network back) connects.
            if (!QTest::qWaitFor(
                    [this] { return m_control->get(u"/_dev/faults"_s).array().isEmpty(); },
                    kConnectMs)
                || !orvtest::waitUntilIdle([&s] { return s.services.client.network.pending(); }))
                return u"the transports were not all tried"_s;
            if (s.realtime->connected())
                return u"connected without a transport"_s;
            const QString key = append(u"deliver"_s);
            s.realtime->sync();
            if (!QTest::qWaitFor([&s, &key] { return s.feedKeys().contains(key); }))
                return u"the feed was not read"_s;
            s.realtime->wake();
        }
        if (!QTest::qWaitFor([&s] { return s.realtime->connected(); }, kConnectMs))
            return u"hub never connected"_s;
        const QJsonArray connections = hubConnections();
        const QString expected = kOrder.value(refusals, kOrder.first());
        if (connections.size() != 1 || connections.first()[u"transport"_s].toString() != expected) {
            return u"connections "_s + QString::fromUtf8(QJsonDocument(connections).toJson());
        }
        const QString key = append(u"deliver"_s);
        if (!QTest::qWaitFor([&s, &key] { return s.feedKeys().contains(key); }, kConnectMs))
            return u"the hub did not bring the event"_s;
        return {};
    }

    QString spoiledRead(Fault fault)
    {
        Setup s(m_server);
        s.startSignedIn(*m_control);
        if (!QTest::qWaitFor([&s] { return s.services.session.me().has_value(); }))
            return u"no session"_s;
        QJsonObject rule{{u"method"_s, u"GET"_s}, {u"path"_s, u"/api/me"_s}};
        if (fault == Fault::SlowAnswer)
            rule.insert(u"delayMs"_s, 1500);
        if (fault == Fault::LateAnswer)
            rule.insert(u"delayMs"_s, 600'000);
        if (fault == Fault::CutJson) {
            rule.insert(u"cutAfter"_s, 20);
            // Qt Network may send a request again on a connection that closed early.
            rule.insert(u"count"_s, 3);
        }
        addFault(rule);
        QCoro::Task<std::optional<QJsonValue>> read = s.services.client.api.apiRequest(u"/me"_s);
        if (fault == Fault::LateAnswer) {
            if (!orvtest::waitUntilIdle())
                return u"busy"_s;
            s.clock->advance(ApiClient::kDeadlineMs);
        }
        const auto outcome = orvtest::settle(std::move(read));
        m_control->send({.method = "DELETE", .path = u"/_dev/faults"_s});
        if (outcome.failed()) {
            // A failed read costs nothing but the read: the session stays.
            if (s.services.client.signedOut != 0)
                return u"signed out"_s;
            return s.text(outcome.error);
        }
        const QJsonObject me = outcome.value->value_or(QJsonValue()).toObject();
        if (me.value(u"email"_s).toString() != seeded::kEuro)
            return u"wrong answer"_s;
        return {};
    }

    QString spoiledDownload(Fault fault)
    {
        Setup s(m_server);
        s.startSignedIn(*m_control);
        if (!QTest::qWaitFor([&s] { return s.services.session.me().has_value(); }))
            return u"no session"_s;
        const QString token = s.services.client.accessToken();
        const bool delivery = fault == Fault::CutDelivery || fault == Fault::CorruptDelivery;
        QJsonObject file;
        if (delivery) {
            const QString id = jobsubmit::submit(*m_control, token).value(u"id"_s).toString();
            for (const QString &step : {u"start"_s, u"verify"_s, u"deliver"_s}) {
                if (jobsubmit::step(*m_control, id, step).status != 200)
                    return u"step "_s + step;
            }
            for (const QJsonValue &entry :
                 m_control->get(u"/api/jobs/"_s + id, token).object()[u"files"_s].toArray()) {
                if (entry[u"kind"_s].toString() == u"delivery"_s)
                    file = entry.toObject();
            }
        } else {
            const HttpResult upload =
                m_control->send({.method = "POST",
                                 .path = u"/api/files?kind=original&name=read.bin"_s,
                                 .body = QByteArray(200'000, 'R'),
                                 .token = token,
                                 .contentType = "application/octet-stream"});
            file = upload.object();
        }
        const FileRef ref = FileRef::fromJson(file);
        if (ref.id.isEmpty() || ref.size == 0)
            return u"no file to download"_s;

        QTemporaryDir folder;
        SaveDownloadCommand save([&folder](const QString &, const QString &name) {
            return std::optional<QString>(QDir(folder.path()).filePath(name));
        });
        FileTransfer transfer(s.services.client.api, save, s.services.client.state.prefs());
        const bool cut = fault == Fault::CutOriginal || fault == Fault::CutDelivery;
        QJsonObject rule{{u"method"_s, u"GET"_s}, {u"path"_s, u"/api/files/"_s + ref.id}};
        if (cut) {
            rule.insert(u"cutAfter"_s, qMax<qint64>(1, ref.size / 2));
            rule.insert(u"count"_s, 3);
        } else {
            rule.insert(u"corrupt"_s, true);
        }
        addFault(rule);
        const auto outcome = orvtest::settle(transfer.downloadFile(ref));
        m_control->send({.method = "DELETE", .path = u"/_dev/faults"_s});
        const QStringList left =
            QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        if (!left.isEmpty())
            return u"left behind: "_s + left.join(u',');
        if (!outcome.failed())
            return u"saved"_s;
        // The next try saves the real file under its name.
        const auto again = orvtest::settle(transfer.downloadFile(ref));
        if (again.failed() || !*again.value
            || !QFile::exists(QDir(folder.path()).filePath(ref.name)))
            return u"the next download failed too"_s;
        return s.text(outcome.error);
    }

    QString submitFails()
    {
        Setup s(m_server);
        s.startSignedIn(*m_control);
        if (!QTest::qWaitFor([&s] { return s.services.session.me().has_value(); }))
            return u"no session"_s;
        const QString token = s.services.client.accessToken();
        QTemporaryDir folder;
        QFile read(QDir(folder.path()).filePath(u"read.bin"_s));
        if (!read.open(QIODevice::WriteOnly) || read.write(QByteArray(50'000, 'E')) != 50'000)
            return u"no file"_s;
        read.close();

        auto backend =
            std::make_shared<ServerWizardBackend>(s.services.client.api, s.services.transfer);
        const auto uploaded =
            orvtest::settle(backend->upload(LocalFile::fromPath(read.fileName()), {}, {}));
        if (uploaded.failed())
            return u"upload: "_s + s.text(uploaded.error);
        const QJsonObject quote =
            m_control
                ->send({.method = "POST", .path = u"/api/price"_s, .body = "[101]", .token = token})
                .object();
        const QString key = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QJsonObject body{
            {u"vehicle"_s, jobsubmit::vehicle(u"Auto"_s)},
            {u"operations"_s, QJsonArray{101}},
            {u"files"_s, QJsonArray{uploaded.value->id}},
            {u"acceptedUnits"_s, quote[u"price"_s][u"units"_s]},
            {u"priceFingerprint"_s, quote[u"fingerprint"_s]},
            {u"walletKind"_s, quote[u"price"_s][u"walletKind"_s]},
            {u"idempotencyKey"_s, key},
        };

        addFault({{u"method"_s, u"POST"_s}, {u"path"_s, u"/api/jobs"_s}, {u"status"_s, 500}});
        const auto failed = orvtest::settle(backend->createJob(body));
        if (!failed.failed())
            return u"the failed submission succeeded"_s;
        const auto first = orvtest::settle(backend->createJob(body));
        const auto second = orvtest::settle(backend->createJob(body));
        if (first.failed() || second.failed())
            return u"submitting again failed"_s;
        const QString id = (*first.value)[u"id"_s].toString();
        if (id.isEmpty() || (*second.value)[u"id"_s].toString() != id)
            return u"two jobs"_s;
        const QJsonArray jobs = m_control->get(u"/_dev/jobs?email="_s + seeded::kEuro).array();
        const auto withKey = std::ranges::count_if(
            jobs, [&key](const QJsonValue &job) { return job[u"idempotencyKey"_s] == key; });
        if (withKey != 1)
            return u"jobs with the key: %1"_s.arg(withKey);
        return s.text(failed.error);
    }
};

QTEST_MAIN(FaultMatrixNetworkTest)
#include "tst_faultmatrix_network.moc"
