// The jobs screens against the local server with its technician steps and nothing scripted: a
// job the customer submits appears in the list, then the list and the detail follow the
// technician through the events feed alone (no refresh is pressed); chat messages with
// attachments travel both ways and downloads are verified against the server's bytes.
#include "jobs/detail/chatcomposer.h"
#include "jobs/detail/chattab.h"
#include "jobs/detail/jobdetailmodel.h"
#include "jobs/detail/jobdetailpage.h"
#include "jobs/list/joblistmodel.h"
#include "jobs/list/jobspage.h"
#include "realtime/feed/realtimeprovider.h"
#include "realtime/realtimesession.h"
#include "shell/shellroot.h"
#include "tests/devserver/jobsubmit.h"
#include "tests/shell/uitest.h"
#include "tests/support/shellfixture.h"

#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QListView>

using namespace Qt::StringLiterals;
using namespace orv;

namespace {

// An event appended on the server reaches the screens within this time (hub push, then a read).
constexpr int kArrivalMs = 5000;

} // namespace

class JobsLiveTest : public QObject {
    Q_OBJECT

private:
    ServerProcess m_server;
    std::unique_ptr<ServerClient> m_control;
    QString m_token; // the same customer, signed in beside the client, as the technician's peer

    // The client as it runs: the shell with the realtime session of the signed-in area and the
    // two jobs screens.
    struct Client {
        explicit Client(const ServerProcess &server)
            : services(server, u"en"_s)
            , context(services.context())
        {
            services.navigation.replace(u"/jobs"_s);
            root = std::make_unique<ShellRoot>(context);
            root->setSignedInHook([this](ShellContext &shell, MainLayout &layout) {
                auto session = std::make_unique<RealtimeSession>(shell, layout);
                provider = &session->provider();
                return ShellRoot::AreaServices{std::move(session), provider};
            });
            root->setScreenFactory(Screen::Jobs, [](ScreenContext &screen, const Route &) {
                return new jobs::JobsPage(screen);
            });
            root->setScreenFactory(Screen::JobDetail,
                                   [](ScreenContext &screen, const Route &route) {
                                       return new JobDetailPage(screen, route.id);
                                   });
            root->resize(1360, 880);
            root->show();
            const auto signedIn = orvtest::settle(
                services.session.signIn(seeded::kCredits, seeded::kCreditsPassword, false));
            if (signedIn.failed())
                qFatal("sign-in failed");
            services.i18n.setLang(u"en"_s);
        }

        template<typename Screen>
        [[nodiscard]] Screen *screen() const
        {
            return qobject_cast<Screen *>(root->currentScreen());
        }

        [[nodiscard]] const jobs::JobSummary *row(const QString &id) const
        {
            auto *page = screen<jobs::JobsPage>();
            if (!page)
                return nullptr;
            for (const jobs::JobSummary &row : page->model().rows()) {
                if (row.id == id)
                    return &row;
            }
            return nullptr;
        }
        [[nodiscard]] QString listLabel(const QString &id) const
        {
            const jobs::JobSummary *found = row(id);
            return found ? found->label : QString();
        }
        [[nodiscard]] const std::optional<jobs::Job> *shownJob() const
        {
            auto *page = screen<JobDetailPage>();
            return page ? &page->model().job() : nullptr;
        }
        [[nodiscard]] QString detailLabel() const
        {
            const auto *job = shownJob();
            return job && *job ? (*job)->label : QString();
        }

        orvtest::ShellServices services;
        ShellContext context;
        RealtimeProvider *provider = nullptr;
        std::unique_ptr<ShellRoot> root;
    };

    // Runs a technician step; the job's new label.
    QString step(const QString &jobId, const QString &name)
    {
        const HttpResult result = jobsubmit::step(*m_control, jobId, name);
        if (result.status != 200)
            return u"refused: "_s + QString::fromUtf8(result.body);
        return result.object().value(u"label"_s).toString();
    }

    QJsonObject serverJob(const QString &jobId)
    {
        return m_control->get(u"/api/jobs/"_s + jobId, m_token).object();
    }

private Q_SLOTS:
    void initTestCase()
    {
        orv::test::prepareUi();
        QVERIFY2(m_server.start({u"--seed"_s, u"test"_s}), qPrintable(m_server.error()));
        m_control = std::make_unique<ServerClient>(m_server);
    }
    void init()
    {
        QCOMPARE(m_control->post(u"/_dev/reset"_s, {}).status, 204);
        m_token = accessOf(m_control->signIn(seeded::kCredits, seeded::kCreditsPassword));
    }

    void listAndDetailFollowTheTechnician()
    {
        Client client(m_server);
        QTRY_VERIFY(client.screen<jobs::JobsPage>());
        QTRY_VERIFY_WITH_TIMEOUT(client.provider && client.provider->connected(), kArrivalMs);
        QTRY_VERIFY(!client.screen<jobs::JobsPage>()->model().isLoadingFirstPage());

        // Submitted beside the client: the list learns of it from the feed.
        const QJsonObject submitted = jobsubmit::submit(*m_control, m_token);
        const QString id = submitted.value(u"id"_s).toString();
        QVERIFY2(!id.isEmpty(), QJsonDocument(submitted).toJson().constData());
        QTRY_COMPARE_WITH_TIMEOUT(client.listLabel(id), submitted.value(u"label"_s).toString(),
                                  kArrivalMs);

        const QString working = step(id, u"start"_s);
        QVERIFY(!working.startsWith(u"refused"_s));
        QTRY_COMPARE_WITH_TIMEOUT(client.listLabel(id), working, kArrivalMs);

        client.services.navigation.go(u"/jobs/"_s + id);
        QTRY_COMPARE(client.detailLabel(), working);

        const QString waiting = step(id, u"wait"_s);
        QVERIFY(waiting != working && !waiting.startsWith(u"refused"_s));
        QTRY_COMPARE_WITH_TIMEOUT(client.detailLabel(), waiting, kArrivalMs);

        // Back in the list, the label changed meanwhile is the one shown.
        const QString again = step(id, u"start"_s);
        client.services.navigation.go(u"/jobs"_s);
        QTRY_VERIFY(client.screen<jobs::JobsPage>());
        QTRY_COMPARE_WITH_TIMEOUT(client.listLabel(id), again, kArrivalMs);

        // A message of the technician while the list shows: the job turns unread there.
        QCOMPARE(m_control
                     ->post(u"/_dev/jobs/%1/message"_s.arg(id),
                            {{u"body"_s, u"Ricevuto, inizio ora."_s}, {u"attach"_s, false}})
                     .status,
                 201);
        QTRY_VERIFY_WITH_TIMEOUT(client.row(id) && client.row(id)->unread, kArrivalMs);

        const QString verifying = step(id, u"verify"_s);
        const QString delivered = step(id, u"deliver"_s);
        QVERIFY(!delivered.startsWith(u"refused"_s));
        QTRY_COMPARE_WITH_TIMEOUT(client.listLabel(id), delivered, kArrivalMs);
        QVERIFY(verifying != delivered);

        // The detail opened now shows the delivery the server made, as the server holds it.
        client.services.navigation.go(u"/jobs/"_s + id);
        QTRY_COMPARE(client.detailLabel(), delivered);
        const QJsonObject stored = serverJob(id);
        QCOMPARE((*client.shownJob())->deliveryState, stored.value(u"deliveryState"_s).toString());
        QCOMPARE((*client.shownJob())->version, stored.value(u"version"_s).toInteger());
    }

    void chatAttachmentsTravelBothWays()
    {
        const QString id = jobsubmit::submit(*m_control, m_token).value(u"id"_s).toString();
        QVERIFY(!id.isEmpty());
        Client client(m_server);
        client.services.navigation.go(u"/jobs/%1?tab=Chat"_s.arg(id));
        QTRY_VERIFY(client.screen<JobDetailPage>());
        JobDetailPage *page = client.screen<JobDetailPage>();
        QTRY_VERIFY(page->chatTab());
        QTRY_VERIFY_WITH_TIMEOUT(client.provider && client.provider->connected(), kArrivalMs);

        // The customer's message with a photo: stored with the same bytes.
        QTemporaryDir dir;
        const QByteArray photo =
            QByteArray("\xff\xd8\xff\xe0 a photo of the dashboard ", 26).repeated(400);
        {
            QFile out(dir.filePath(u"cruscotto.jpg"_s));
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(photo);
        }
        ChatComposer &composer = page->chatTab()->composer();
        composer.addAttachments({LocalFile::fromPath(dir.filePath(u"cruscotto.jpg"_s))});
        composer.setText(u"Spia motore accesa\ndopo la prova."_s);
        QVERIFY(composer.send());
        QTRY_VERIFY_WITH_TIMEOUT(!composer.isSending(), kArrivalMs);
        QVERIFY(composer.text().isEmpty());

        const QJsonArray messages = serverJob(id).value(u"messages"_s).toArray();
        const QJsonObject posted = messages.last().toObject();
        QCOMPARE(posted.value(u"body"_s).toString(), u"Spia motore accesa\ndopo la prova."_s);
        const QJsonArray files = posted.value(u"files"_s).toArray();
        QCOMPARE(files.size(), 1);
        const QString photoId = files.first().toObject().value(u"id"_s).toString();
        QCOMPARE(m_control->get(u"/api/files/"_s + photoId, m_token).body, photo);
        // The client shows it as its own message, with the file.
        const jobs::JobMessage &own = (*client.shownJob())->messages.last();
        QCOMPARE(own.body, u"Spia motore accesa\ndopo la prova."_s);
        QCOMPARE(own.files.size(), 1);
        QCOMPARE(own.files.first().ref.id, photoId);

        // The technician answers with a note attached; it arrives through the feed alone.
        const qsizetype before = (*client.shownJob())->messages.size();
        QCOMPARE(m_control
                     ->post(u"/_dev/jobs/%1/message"_s.arg(id),
                            {{u"body"_s, u"Ecco la nota."_s}, {u"attach"_s, true}})
                     .status,
                 201);
        QTRY_COMPARE_WITH_TIMEOUT((*client.shownJob())->messages.size(), before + 1, kArrivalMs);
        const jobs::JobMessage answer = (*client.shownJob())->messages.last();
        QCOMPARE(answer.files.size(), 1);
        const QByteArray note =
            m_control->get(u"/api/files/"_s + answer.files.first().ref.id, m_token).body;
        QVERIFY(!note.isEmpty());

        // Enter on the message downloads its file, verified, to what the user chose.
        QListView *view = page->chatTab()->messageView();
        view->setFocus();
        view->setCurrentIndex(view->model()->index(view->model()->rowCount() - 1, 0));
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(client.services.saves.calls, 1, kArrivalMs);
        QCOMPARE(client.services.saves.payload, note);
        QCOMPARE(QString::fromUtf8(client.services.saves.fileNameHeader),
                 answer.files.first().ref.name);
    }
};

QTEST_MAIN(JobsLiveTest)
#include "tst_jobslive.moc"
