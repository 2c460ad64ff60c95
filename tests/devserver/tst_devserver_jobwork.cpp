/*
 * Plays a customer and a technician against a development server and checks what a submitted job
 * looks like after each move. The customer uses the /api routes with a token, the technician's
 * moves go through the /_dev control routes without one, and the job record, event list and unread
 * list are then read back and compared. The tests share one server process and client; init()
 * resets the server and signs two accounts in again before each test and data row, so no test may
 * rely on another's jobs. The last test starts a second server with a simulated technician, since
 * there jobs move without being told to. Tests that expect a refusal also compare state from
 * before and after it.
 */
#include "jobsubmit.h"
#include "serverclient.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QJsonDocument>
#include <QtCore/QUuid>
#include <QtTest/QTest>

#include <memory>

using namespace Qt::StringLiterals;

using namespace seeded;

// A job after its submission: the customer's detail, originals and chat, the technician's
// steps, unread sections and downloads, against a server of its own.
namespace {

// Upper bound for each polled wait in the simulated run. The polling macros return as soon as the
// condition holds, so a generous value costs time only when a test fails.
constexpr int kWaitMs = 10000;

} // namespace

class JobWorkTest : public QObject {
    Q_OBJECT

private:
    // Declared before m_client because members are destroyed in reverse order: the client built on
    // this server goes away first.
    ServerProcess m_server;
    std::unique_ptr<ServerClient> m_client;
    // Access token of the account that owns the jobs in these tests. Helpers called without a
    // token fall back to it. m_euro belongs to the second account, mostly used to show what a
    // stranger may not see.
    QString m_credits;
    QString m_euro;

    QString upload(const QString &token, const QString &kind = u"original"_s,
                   const QByteArray &bytes = "original bytes of an ECU read")
    {
        return upload(*m_client, token, kind, bytes);
    }
    static QString upload(ServerClient &client, const QString &token, const QString &kind,
                          const QByteArray &bytes = "original bytes of an ECU read")
    {
        return jobsubmit::upload(client, token, kind, bytes);
    }
    // Takes the client explicitly so that the simulated run can submit to its own server. The
    // default service list costs 60 units, which the 250 units of the credits account cover; tests
    // that need a blocked delivery pass other ids.
    static QJsonObject submit(ServerClient &client, const QString &token,
                              const QList<int> &ids = {101})
    {
        return jobsubmit::submit(client, token, ids);
    }
    QJsonObject submit(const QList<int> &ids = {101}) { return submit(*m_client, m_credits, ids); }

    static QJsonObject submitQuoteRequest(ServerClient &client, const QString &token)
    {
        return jobsubmit::submitQuoteRequest(client, token);
    }
    QJsonObject submitQuoteRequest() { return submitQuoteRequest(*m_client, m_credits); }

    // Takes params by value because the step name is added to them; a "step" key already present
    // would be replaced. The reply is returned unchecked, so callers can test refusals as well as
    // successes.
    HttpResult step(const QString &jobId, const QString &name, QJsonObject params = {})
    {
        params.insert(u"step"_s, name);
        return m_client->post(u"/_dev/jobs/%1/step"_s.arg(jobId), params);
    }
    // Runs the steps, each of which must be allowed; a quote is of 500 units.
    bool steps(const QString &jobId, const QStringList &names)
    {
        // Stops at the first refusal and leaves the job where it got to, so callers wrap the call
        // in QVERIFY. An empty list returns true, which data rows without preparatory steps rely
        // on.
        for (const QString &name : names) {
            // A quote step without whole units is refused with 400, so it is the one step that
            // needs a parameter here.
            const QJsonObject params =
                name == u"quote"_s ? QJsonObject{{u"units"_s, 500}} : QJsonObject();
            if (step(jobId, name, params).status != 200)
                return false;
        }
        return true;
    }
    // Fetches the record afresh on each call, with the owner's token unless another is given. The
    // status is dropped: a refused request yields the error object instead of a job, so tests of a
    // refusal use m_client directly.
    QJsonObject job(const QString &jobId, const QString &token = {})
    {
        return m_client->get(u"/api/jobs/"_s + jobId, token.isEmpty() ? m_credits : token).object();
    }
    // Events visible to one account, oldest first; tests take last() as the event of the move they
    // have just made.
    QJsonArray events(const QString &token = {})
    {
        return m_client->get(u"/api/events"_s, token.isEmpty() ? m_credits : token)
            .object()
            .value("events"_L1)
            .toArray();
    }
    QJsonArray unreadJobs() { return m_client->get(u"/api/unread-jobs"_s, m_credits).array(); }
    // Tells the server that a section has been read up to the given event sequence. The section
    // stays unread if its latest sequence is higher than this marker.
    HttpResult markSeen(const QString &jobId, const QString &section, qint64 sequence,
                        const QString &token = {})
    {
        return m_client->post(u"/api/jobs/%1/seen"_s.arg(jobId),
                              {{u"section"_s, section}, {u"sequence"_s, sequence}},
                              token.isEmpty() ? m_credits : token);
    }
    HttpResult postMessage(const QString &jobId, const QJsonObject &body)
    {
        return m_client->post(u"/api/jobs/%1/messages"_s.arg(jobId), body, m_credits);
    }
    // Takes raw bytes rather than JSON values so that tests can send bodies of the wrong shape,
    // such as an object where a list is expected.
    HttpResult addOriginals(const QString &jobId, const QByteArray &body)
    {
        return m_client->send({.method = "POST",
                               .path = u"/api/jobs/%1/originals"_s.arg(jobId),
                               .body = body,
                               .token = m_credits});
    }
    HttpResult download(const QString &fileId, const QString &token)
    {
        return m_client->get(u"/api/files/"_s + fileId, token);
    }
    // Keeps the order of the record, so first() and last() on the result mean the earliest and the
    // latest file of that kind. With no match the array is empty and first() gives an undefined
    // value, which turns into an empty id.
    static QJsonArray filesOfKind(const QJsonObject &job, const QString &kind)
    {
        QJsonArray found;
        for (const QJsonValue &file : job.value("files"_L1).toArray()) {
            if (file.toObject().value("kind"_L1).toString() == kind)
                found.append(file);
        }
        return found;
    }
    // Separates what people wrote from the timeline entries that the server adds to the same
    // "messages" array. An entry without the "automatic" flag counts as written by a person,
    // because toBool() defaults to false.
    static QJsonArray chat(const QJsonObject &job)
    {
        QJsonArray found;
        for (const QJsonValue &message : job.value("messages"_L1).toArray()) {
            if (!message.toObject().value("automatic"_L1).toBool())
                found.append(message);
        }
        return found;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A failure here makes Qt Test skip all the test functions, so none of them runs with a
        // null m_client.
        QVERIFY2(m_server.start({u"--seed"_s, u"test"_s}), qPrintable(m_server.error()));
        m_client = std::make_unique<ServerClient>(m_server);
    }

    void init()
    {
        // Runs before each data row too, not just before each test function. Signing in comes
        // after the reset so that the tokens belong to the state the test starts from.
        QCOMPARE(m_client->post(u"/_dev/reset"_s, {}).status, 204);
        m_credits = accessOf(m_client->signIn(kCredits, kCreditsPassword));
        m_euro = accessOf(m_client->signIn(kEuro, kEuroPassword));
        // An empty token must stop the test here. The helpers replace an empty token with
        // m_credits, so events(m_euro) would otherwise quietly read the wrong account and a check
        // on the stranger's view would prove nothing.
        QVERIFY(!m_credits.isEmpty() && !m_euro.isEmpty());
    }

    void jobBelongsToItsOwnerOnly()
    {
        const QJsonObject created = submit();
        const QString id = created.value("id"_L1).toString();
        const HttpResult own = m_client->get(u"/api/jobs/"_s + id, m_credits);
        QCOMPARE(own.status, 200);
        // The reply to a submission is the full record, equal to what a later read returns. Other
        // tests rely on this when they compare job(id) with the submission's own reply.
        QCOMPARE(own.object(), created);

        const QString original =
            filesOfKind(created, u"original"_s).first().toObject().value("id"_L1).toString();
        QVERIFY(steps(id, {u"start"_s, u"verify"_s, u"deliver"_s}));
        const QString delivery =
            filesOfKind(job(id), u"delivery"_s).first().toObject().value("id"_L1).toString();
        // The owner can download the delivery, so it is paid and unlocked. The 404 that the other
        // account gets below can then come only from ownership, not from a payment still due.
        QCOMPARE(download(delivery, m_credits).status, 200);

        // To another account the job and its files do not exist, as an unknown id would not.
        const QList<HttpCall> foreign = {
            {.path = u"/api/jobs/"_s + id, .token = m_euro},
            {.path = u"/api/jobs/no-such-job"_s, .token = m_credits},
            {.method = "POST",
             .path = u"/api/jobs/%1/originals"_s.arg(id),
             .body = "[]",
             .token = m_euro},
            {.method = "POST",
             .path = u"/api/jobs/%1/messages"_s.arg(id),
             .body = json({{u"body"_s, u"hello"_s}, {u"idempotencyKey"_s, u"k"_s}}),
             .token = m_euro},
            {.method = "POST",
             .path = u"/api/jobs/%1/seen"_s.arg(id),
             .body = json({{u"section"_s, u"Details"_s}, {u"sequence"_s, 1}}),
             .token = m_euro},
            {.path = u"/api/files/"_s + original, .token = m_euro},
            {.path = u"/api/files/"_s + delivery, .token = m_euro},
        };
        // Ownership is decided before the body is looked at: the "[]" sent to the originals route
        // would get the owner a 400, but a stranger gets the same 404 as for the unknown job id in
        // this list.
        for (const HttpCall &call : foreign) {
            const HttpResult result = m_client->send(call);
            QCOMPARE(result.status, 404);
            QCOMPARE(result.code(), u"not_found"_s);
            QVERIFY(!result.object().value("message"_L1).toString().isEmpty());
        }
        // The stranger's well-formed message must have left no trace in the job.
        QCOMPARE(chat(job(id)).size(), 0);
    }

    // Takes one job through a whole course, including rework before and after delivery, and after
    // each step compares the reply, the stored record, the newest event and the timeline with each
    // other.
    void stepsMoveTheJobAndAnnounceIt()
    {
        const QString id = submit().value("id"_L1).toString();
        // What one step must lead to. The section is the one whose unread mark has to carry the
        // new event's sequence: "Delivery" for a delivery, "Details" for the other steps.
        struct Expected {
            QString step;
            QString operational;
            QString label;
            QString section;
        };
        // The order matters, as each row starts from the state the row above left. The same step
        // can lead to different states: "rework" gives "working" from verification but "revision"
        // after a delivery, while the customer's label is "In lavorazione" in both cases.
        const QList<Expected> course = {
            {u"start"_s, u"working"_s, u"In lavorazione"_s, u"Details"_s},
            {u"wait"_s, u"waiting"_s, u"In attesa cliente"_s, u"Details"_s},
            {u"start"_s, u"working"_s, u"In lavorazione"_s, u"Details"_s},
            {u"verify"_s, u"verification"_s, u"In verifica"_s, u"Details"_s},
            {u"rework"_s, u"working"_s, u"In lavorazione"_s, u"Details"_s},
            {u"verify"_s, u"verification"_s, u"In verifica"_s, u"Details"_s},
            {u"deliver"_s, u"delivered"_s, u"Consegnata"_s, u"Delivery"_s},
            {u"rework"_s, u"revision"_s, u"In lavorazione"_s, u"Details"_s},
            {u"verify"_s, u"verification"_s, u"In verifica"_s, u"Details"_s},
            {u"deliver"_s, u"delivered"_s, u"Consegnata"_s, u"Delivery"_s},
            {u"close"_s, u"closed"_s, u"Chiusa"_s, u"Details"_s},
        };
        qint64 version = job(id).value("version"_L1).toInteger();
        for (const Expected &expected : course) {
            const HttpResult result = step(id, expected.step);
            QCOMPARE(result.status, 200);
            const QJsonObject record = result.object();
            QCOMPARE(record, job(id));
            QCOMPARE(record.value("operational"_L1).toString(), expected.operational);
            QCOMPARE(record.value("label"_L1).toString(), expected.label);
            // Each step raises the version by exactly one, so after these eleven rows it stands
            // eleven above the value read before the loop. A step that saved the record twice
            // would fail here.
            QCOMPARE(record.value("version"_L1).toInteger(), ++version);
            const QJsonObject last = events().last().toObject();
            QCOMPARE(last.value("kind"_L1).toString(), expected.step);
            QCOMPARE(last.value("jobId"_L1).toString(), id);
            // The unread mark is the sequence number of the latest event in that section, not a
            // count of unread items. The customer later sends this number back to mark the section
            // as seen.
            QCOMPARE(record.value("unread"_L1).toObject().value(expected.section),
                     last.value("sequence"_L1));
            QCOMPARE(record.value("lastActivity"_L1), last.value("at"_L1));
            const QJsonObject entry = record.value("messages"_L1).toArray().last().toObject();
            QVERIFY(entry.value("automatic"_L1).toBool());
            QCOMPARE(entry.value("body"_L1).toString(), expected.step);
        }
        // The revision was paid with the first delivery: one debit, two files.
        const QJsonObject closed = job(id);
        // 250 - 60 leaves 190. Had the delivery after the revision been charged as well, 130 would
        // be left.
        QCOMPARE(closed.value("balanceUnits"_L1).toInteger(), 250 - 60);
        const QJsonArray deliveries = filesOfKind(closed, u"delivery"_s);
        QCOMPARE(deliveries.size(), 2);
        // Different digests show that the second delivery is a new file and not the first one
        // listed again.
        QVERIFY(deliveries[0].toObject().value("sha256"_L1)
                != deliveries[1].toObject().value("sha256"_L1));
        QCOMPARE(closed.value("actions"_L1).toArray(), QJsonArray{u"revision"_s});
        QCOMPARE(events(m_euro), QJsonArray());
    }

    // Each row submits a job, either priced or as a quote request, runs the "before" steps, which
    // must succeed, and then tries one step that must fail. A known step that the state does not
    // allow gives 409 "transition"; an unknown step or bad units give 400 "invalid_field".
    void illegalStepsAreRefused_data()
    {
        QTest::addColumn<bool>("quoted");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QJsonObject>("params");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        const QJsonObject none;
        const QString transition = u"transition"_s;
        QTest::newRow("review before work")
            << false << QStringList() << u"verify"_s << none << 409 << transition;
        QTest::newRow("start twice")
            << false << QStringList{u"start"_s} << u"start"_s << none << 409 << transition;
        QTest::newRow("deliver without review")
            << false << QStringList{u"start"_s} << u"deliver"_s << none << 409 << transition;
        QTest::newRow("close before delivery") << false << QStringList{u"start"_s, u"verify"_s}
                                               << u"close"_s << none << 409 << transition;
        QTest::newRow("decline once work started")
            << false << QStringList{u"start"_s} << u"reject"_s << none << 409 << transition;
        QTest::newRow("cancel after delivery")
            << false << QStringList{u"start"_s, u"verify"_s, u"deliver"_s} << u"cancel"_s << none
            << 409 << transition;
        // The default job is covered by the balance, so it is paid on delivery and nothing is left
        // to settle. The blocked case, where settling does work, is in
        // deliveryWaitsForTheWalletToCoverIt().
        QTest::newRow("settle a paid delivery")
            << false << QStringList{u"start"_s, u"verify"_s, u"deliver"_s} << u"settle"_s << none
            << 409 << transition;
        QTest::newRow("anything after cancelling")
            << false << QStringList{u"cancel"_s} << u"start"_s << none << 409 << transition;
        // The units are valid on purpose: the refusal must come from the job's already fixed
        // price, not from the parameter.
        QTest::newRow("quote an agreed price")
            << false << QStringList() << u"quote"_s << QJsonObject{{u"units"_s, 100}} << 409
            << transition;
        QTest::newRow("work before the quote is accepted")
            << true << QStringList() << u"start"_s << none << 409 << transition;
        // Here the quote goes out through steps(), with 500 units. A quote that is merely sent
        // does not allow work to start; the customer has to accept it first.
        QTest::newRow("work on a sent quote")
            << true << QStringList{u"quote"_s} << u"start"_s << none << 409 << transition;
        QTest::newRow("quote without units")
            << true << QStringList() << u"quote"_s << none << 400 << u"invalid_field"_s;
        // Units are whole numbers, and 10.5 must be refused rather than rounded to a nearby value.
        QTest::newRow("quote of a fraction")
            << true << QStringList() << u"quote"_s << QJsonObject{{u"units"_s, 10.5}} << 400
            << u"invalid_field"_s;
        QTest::newRow("unknown step")
            << false << QStringList() << u"fly"_s << none << 400 << u"invalid_field"_s;
    }
    void illegalStepsAreRefused()
    {
        QFETCH(bool, quoted);
        QFETCH(QStringList, before);
        QFETCH(QString, step);
        QFETCH(QJsonObject, params);
        QFETCH(int, status);
        QFETCH(QString, code);

        const QString id = (quoted ? submitQuoteRequest() : submit()).value("id"_L1).toString();
        QVERIFY(!id.isEmpty());
        QVERIFY(steps(id, before));
        // The whole record and the number of events are kept, so that a refused step which still
        // altered a field, raised the version or announced something is caught.
        const QJsonObject earlier = job(id);
        const qsizetype eventCount = events().size();

        // The local variable "step" from QFETCH hides the member function of the same name, hence
        // the explicit this.
        const HttpResult result = this->step(id, step, params);
        QCOMPARE(result.status, status);
        QCOMPARE(result.code(), code);
        QVERIFY(!result.object().value("message"_L1).toString().isEmpty());
        QCOMPARE(job(id), earlier);
        QCOMPARE(events().size(), eventCount);
    }

    void quoteIsSentAndSupersedesTheLastOne()
    {
        const QString id = submitQuoteRequest().value("id"_L1).toString();
        QCOMPARE(job(id).value("label"_L1).toString(), u"In attesa preventivo"_s);
        // Sends a first quote of 301 units only so that the second one, of 280, has something to
        // replace.
        QCOMPARE(step(id, u"quote"_s, {{u"units"_s, 301}}).status, 200);
        const HttpResult second =
            step(id, u"quote"_s, {{u"units"_s, 280}, {u"note"_s, u"Sconto"_s}});
        QCOMPARE(second.status, 200);
        const QJsonObject record = second.object();
        QCOMPARE(record.value("quoteState"_L1).toString(), u"sent"_s);
        QCOMPARE(record.value("label"_L1).toString(), u"In attesa accettazione"_s);
        QVERIFY(record.value("actions"_L1).toArray().contains(u"accept-quote"_s));
        // The replaced quote stays in the list with its state changed and the new one is appended,
        // so the index follows the version: quotes[1] is version 2.
        const QJsonArray quotes = record.value("quotes"_L1).toArray();
        QCOMPARE(quotes.size(), 2);
        QCOMPARE(quotes[0].toObject().value("state"_L1).toString(), u"superseded"_s);
        const QJsonObject latest = quotes[1].toObject();
        QCOMPARE(latest.value("version"_L1).toInteger(), 2);
        QCOMPARE(latest.value("units"_L1).toInteger(), 280);
        QCOMPARE(latest.value("note"_L1).toString(), u"Sconto"_s);
        QVERIFY(latest.value("expiresAt"_L1).isString());
        // The price lines have to add up to exactly the quoted 280 units; a split that rounded
        // each line on its own could miss the total.
        qint64 sum = 0;
        for (const QJsonValue &line :
             latest.value("price"_L1).toObject().value("lines"_L1).toArray())
            sum += line.toObject().value("units"_L1).toInteger();
        QCOMPARE(sum, 280);
        QCOMPARE(record.value("unread"_L1).toObject().value("Quote"_L1),
                 events().last().toObject().value("sequence"_L1));
        // Replacing the first quote raises no event of its own, so two quotes give two
        // "quote-sent" events. A quote request opens with "received", where a priced job opens
        // with "catalog-accepted".
        QCOMPARE(kindsOf(events()), (QStringList{u"received"_s, u"quote-sent"_s, u"quote-sent"_s}));
    }

    void deliveryWaitsForTheWalletToCoverIt()
    {
        // 140 + 90 + 50 = 280 units against a balance of 250 without overdraft.
        const QString id = submit({103, 102, 104}).value("id"_L1).toString();
        // The deliver step itself succeeds although the wallet is short. The job is marked
        // delivered by the technician, but the customer's file is held back and nothing is debited
        // yet.
        QVERIFY(steps(id, {u"start"_s, u"verify"_s, u"deliver"_s}));
        QJsonObject record = job(id);
        QCOMPARE(record.value("deliveryState"_L1).toString(), u"blocked"_s);
        QCOMPARE(record.value("label"_L1).toString(), u"Pronta in attesa pagamento"_s);
        QCOMPARE(record.value("balanceUnits"_L1).toInteger(), 250);
        QVERIFY(!record.contains("unlockedAt"_L1));
        const QJsonObject delivery = filesOfKind(record, u"delivery"_s).first().toObject();
        QCOMPARE(delivery.value("downloadable"_L1).toBool(), false);
        const HttpResult refused = download(delivery.value("id"_L1).toString(), m_credits);
        QCOMPARE(refused.status, 402);
        QCOMPARE(refused.code(), u"payment_required"_s);
        // Settling does not force the payment: 250 - 280 would be -30, and without an overdraft
        // the balance may not go below zero.
        QCOMPARE(step(id, u"settle"_s).code(), u"transition"_s);

        // Grants exactly the 30 units that are lacking, so the settlement below lands on the limit
        // itself and shows that reaching the overdraft is still allowed.
        QCOMPARE(m_client
                     ->send({.method = "PUT",
                             .path = u"/_dev/accounts/wallet"_s,
                             .body = json({{u"email"_s, kCredits}, {u"overdraftUnits"_s, 30}})})
                     .status,
                 200);
        QCOMPARE(step(id, u"settle"_s).status, 200);
        record = job(id);
        QCOMPARE(record.value("deliveryState"_L1).toString(), u"available"_s);
        QCOMPARE(record.value("label"_L1).toString(), u"Consegnata"_s);
        QCOMPARE(record.value("balanceUnits"_L1).toInteger(), -30);
        QVERIFY(record.value("unlockedAt"_L1).isString());
        QCOMPARE(events().last().toObject().value("kind"_L1).toString(), u"payment-settled"_s);

        // The processed file is the original changed: its own digest, sent with it.
        const HttpResult file = download(delivery.value("id"_L1).toString(), m_credits);
        QCOMPARE(file.status, 200);
        QCOMPARE(sha256Of(file.body), delivery.value("sha256"_L1).toString());
        QCOMPARE(file.headers.value("x-checksum-sha256"_ba),
                 delivery.value("sha256"_L1).toString().toLatin1());
        // Only the beginning can match, since the digests of the two files must differ. This text
        // has to stay the same as the bytes uploaded with the submission.
        QVERIFY(file.body.startsWith("original bytes of an ECU read"));
        QVERIFY(delivery.value("sha256"_L1)
                != filesOfKind(record, u"original"_s).first().toObject().value("sha256"_L1));
    }

    // Originals are accepted while the job is received, waiting or in its first round of work, and
    // refused with 409 from verification onwards. A revision after delivery does not open them
    // again, although the customer sees the same label as for ordinary work.
    void originalsOnlyWhileTheWorkIsOpen_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<int>("status");
        QTest::newRow("received") << QStringList() << 200;
        QTest::newRow("waiting") << QStringList{u"wait"_s} << 200;
        QTest::newRow("working") << QStringList{u"start"_s} << 200;
        QTest::newRow("under review") << QStringList{u"start"_s, u"verify"_s} << 409;
        QTest::newRow("delivered") << QStringList{u"start"_s, u"verify"_s, u"deliver"_s} << 409;
        QTest::newRow("revision") << QStringList{u"start"_s, u"verify"_s, u"deliver"_s, u"rework"_s}
                                  << 409;
        QTest::newRow("cancelled") << QStringList{u"cancel"_s} << 409;
    }
    void originalsOnlyWhileTheWorkIsOpen()
    {
        QFETCH(QStringList, before);
        QFETCH(int, status);
        const QString id = submit().value("id"_L1).toString();
        QVERIFY(steps(id, before));
        const QJsonObject earlier = job(id);
        // Uploaded after the snapshot on purpose: an upload alone belongs to no job, so the
        // comparison with the earlier record still holds when adding it is refused.
        const QString fresh = upload(m_credits, u"original"_s, "a second read");

        const HttpResult result = addOriginals(id, QJsonDocument(QJsonArray{fresh}).toJson());
        QCOMPARE(result.status, status);
        if (status != 200) {
            QCOMPARE(result.code(), u"files"_s);
            QCOMPARE(job(id), earlier);
            return;
        }
        const QJsonObject record = result.object();
        QCOMPARE(record, job(id));
        const QJsonArray originals = filesOfKind(record, u"original"_s);
        // One original from the submission and one added here; the new file comes last.
        QCOMPARE(originals.size(), 2);
        const QJsonObject added = originals.last().toObject();
        QCOMPARE(added.value("id"_L1).toString(), fresh);
        QCOMPARE(added.value("downloadable"_L1).toBool(), true);
        QVERIFY(added.value("createdAt"_L1).isString());
        QCOMPARE(
            record.value("messages"_L1).toArray().last().toObject().value("body"_L1).toString(),
            u"original-added"_s);
        QCOMPARE(record.value("version"_L1).toInteger(),
                 earlier.value("version"_L1).toInteger() + 1);
        const QJsonObject event = events().last().toObject();
        QCOMPARE(event.value("kind"_L1).toString(), u"original-added"_s);
        // The record's map takes the sequence of each event, including the customer's own. The
        // unread list is what leaves such changes out, so the two must not be expected to agree.
        QCOMPARE(record.value("unread"_L1).toObject().value("Details"_L1),
                 event.value("sequence"_L1));
        // The customer's own change is no unread update for them.
        QVERIFY(!unreadJobs().contains(id));
    }

    // Rows only name the kind of body. The test builds the body itself because init() resets the
    // server before each row, so a file uploaded from here would be gone by then. A body of the
    // wrong shape gives "invalid_field"; a proper list that is empty or names no usable file gives
    // "original_required".
    void originalRefusals_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("code");
        QTest::newRow("not a list") << u"object"_s << u"invalid_field"_s;
        QTest::newRow("not texts") << u"numbers"_s << u"invalid_field"_s;
        QTest::newRow("empty list") << u"empty"_s << u"original_required"_s;
        QTest::newRow("unknown file") << u"unknown"_s << u"original_required"_s;
        QTest::newRow("a chat upload") << u"chat"_s << u"original_required"_s;
        QTest::newRow("another account's upload") << u"foreign"_s << u"original_required"_s;
        QTest::newRow("already the job's original") << u"used"_s << u"original_required"_s;
    }
    void originalRefusals()
    {
        QFETCH(QString, given);
        QFETCH(QString, code);
        const QJsonObject created = submit();
        const QString id = created.value("id"_L1).toString();
        QByteArray body;
        const auto list = [](const QString &fileId) {
            return QJsonDocument(QJsonArray{fileId}).toJson();
        };
        // The last branch stands for "used": it sends back the id of the file the job was
        // submitted with. A new row needs a branch of its own, or it will silently test that case.
        if (given == u"object"_s)
            body = "{}";
        else if (given == u"numbers"_s)
            body = "[1, 2]";
        else if (given == u"empty"_s)
            body = "[]";
        else if (given == u"unknown"_s)
            body = list(u"no-such-file"_s);
        else if (given == u"chat"_s)
            body = list(upload(m_credits, u"chat"_s));
        else if (given == u"foreign"_s)
            body = list(upload(m_euro));
        else
            body = list(
                created.value("files"_L1).toArray().first().toObject().value("id"_L1).toString());

        const HttpResult result = addOriginals(id, body);
        QCOMPARE(result.status, 400);
        QCOMPARE(result.code(), code);
        QCOMPARE(job(id), created);
    }

    void messageIsPostedOnceAndReadByTheTechnician()
    {
        const QString id = submit().value("id"_L1).toString();
        const QJsonObject me = m_client->get(u"/api/me"_s, m_credits).object();
        const QString attachment = upload(m_credits, u"chat"_s, "a photo of the dashboard");
        // Has spaces at both ends and a line break inside. The stored text must lose the outer
        // spaces and keep the line break.
        const QString text = u"  Can you also\ncheck the DTCs?  "_s;
        const QJsonObject body{{u"body"_s, text},
                               {u"internal"_s, false},
                               {u"files"_s, QJsonArray{attachment}},
                               {u"idempotencyKey"_s, u"attempt-1"_s}};
        // A new message answers 201. The repeat with the same key answers 200 and returns the
        // first message, so a client that lost the first reply can send again without posting
        // twice.
        const HttpResult first = postMessage(id, body);
        QCOMPARE(first.status, 201);
        // The same key again, even with another text, posts nothing more.
        QJsonObject again = body;
        again.insert(u"body"_s, u"something else"_s);
        again.insert(u"files"_s, QJsonArray());
        const HttpResult repeated = postMessage(id, again);
        QCOMPARE(repeated.status, 200);
        QCOMPARE(repeated.object(), first.object());

        QJsonObject record = job(id);
        const QJsonArray messages = chat(record);
        QCOMPARE(messages.size(), 1);
        const QJsonObject message = messages.first().toObject();
        QCOMPARE(message, first.object());
        // The author is stored as text while the account id is a number, hence the conversion
        // before comparing.
        QCOMPARE(message.value("authorId"_L1).toString(),
                 QString::number(me.value("id"_L1).toInteger()));
        QCOMPARE(message.value("author"_L1).toString(), me.value("name"_L1).toString());
        QCOMPARE(message.value("body"_L1).toString(), text.trimmed());
        QCOMPARE(message.value("readByOther"_L1).toBool(), false);
        const QJsonObject file = message.value("files"_L1).toArray().first().toObject();
        QCOMPARE(file.value("id"_L1).toString(), attachment);
        QCOMPARE(file.value("downloadable"_L1).toBool(), true);
        QCOMPARE(kindsOf(events()), (QStringList{u"catalog-accepted"_s, u"message"_s}));
        // Sequences start over with the reset: the submission took 1 and the message 2. The
        // repeated post took no number, otherwise a third event would be listed above.
        QCOMPARE(record.value("unread"_L1).toObject().value("Chat"_L1).toInteger(), 2);
        QVERIFY(!unreadJobs().contains(id));
        // The attachment went with the message; it cannot go with another one.
        QCOMPARE(postMessage(id, {{u"body"_s, u"again"_s},
                                  {u"files"_s, QJsonArray{attachment}},
                                  {u"idempotencyKey"_s, u"attempt-2"_s}})
                     .code(),
                 u"invalid_field"_s);

        // Reading raises no event (no notice per read); the record carries the receipt.
        const qsizetype count = events().size();
        // Lets the technician read the chat. This sets "readByOther" on the customer's message,
        // which was false after posting.
        const HttpResult read = m_client->post(u"/_dev/jobs/%1/read"_s.arg(id), {});
        QCOMPARE(read.status, 200);
        record = read.object();
        QCOMPARE(chat(record).first().toObject().value("readByOther"_L1).toBool(), true);
        QCOMPARE(events().size(), count);
        // Nothing left to read: nothing changes.
        QCOMPARE(m_client->post(u"/_dev/jobs/%1/read"_s.arg(id), {}).status, 200);
        QCOMPARE(events().size(), count);
        QCOMPARE(job(id).value("version"_L1), record.value("version"_L1));
    }

    // The patch is laid over a message that would otherwise be accepted, so each row breaks one
    // thing only. The setup names what has to exist on the server first, such as an upload or a
    // closed job, and is carried out by the test after the reset.
    void messageRefusals_data()
    {
        QTest::addColumn<QJsonObject>("patch");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        const QString invalid = u"invalid_field"_s;
        QTest::newRow("empty text")
            << QJsonObject{{u"body"_s, u""_s}} << QString() << 400 << invalid;
        QTest::newRow("blank text")
            << QJsonObject{{u"body"_s, u" \n\t "_s}} << QString() << 400 << invalid;
        // The attachment is valid and the text is blank: a file cannot stand in for the text.
        QTest::newRow("attachment alone")
            << QJsonObject{{u"body"_s, u" "_s}} << u"own chat file"_s << 400 << invalid;
        // One character above the limit. The closing step of the test posts 10000 characters,
        // which must pass, so both sides of the limit are covered.
        QTest::newRow("text too long")
            << QJsonObject{{u"body"_s, QString(10001, u'x')}} << QString() << 400 << invalid;
        QTest::newRow("no key") << QJsonObject{{u"idempotencyKey"_s, u" "_s}} << QString() << 400
                                << invalid;
        QTest::newRow("internal note")
            << QJsonObject{{u"internal"_s, true}} << QString() << 400 << invalid;
        QTest::newRow("unknown file")
            << QJsonObject{{u"files"_s, QJsonArray{u"nope"_s}}} << QString() << 400 << invalid;
        QTest::newRow("another account's file")
            << QJsonObject() << u"foreign chat file"_s << 400 << invalid;
        QTest::newRow("an original as attachment")
            << QJsonObject() << u"own original"_s << 400 << invalid;
        QTest::newRow("closed job") << QJsonObject() << u"closed"_s << 409 << u"transition"_s;
    }
    void messageRefusals()
    {
        QFETCH(QJsonObject, patch);
        QFETCH(QString, setup);
        QFETCH(int, status);
        QFETCH(QString, code);
        const QString id = submit().value("id"_L1).toString();
        QJsonObject body{{u"body"_s, u"hello"_s},
                         {u"internal"_s, false},
                         {u"files"_s, QJsonArray()},
                         {u"idempotencyKey"_s, u"key-1"_s}};
        if (setup == u"own chat file"_s)
            body.insert(u"files"_s, QJsonArray{upload(m_credits, u"chat"_s)});
        else if (setup == u"foreign chat file"_s)
            body.insert(u"files"_s, QJsonArray{upload(m_euro, u"chat"_s)});
        else if (setup == u"own original"_s)
            body.insert(u"files"_s, QJsonArray{upload(m_credits)});
        else if (setup == u"closed"_s)
            QVERIFY(steps(id, {u"start"_s, u"verify"_s, u"deliver"_s, u"close"_s}));
        // Applied after the setup, so a patched field wins over the one the setup or the base
        // message put there.
        for (auto it = patch.constBegin(); it != patch.constEnd(); ++it)
            body.insert(it.key(), it.value());
        // Taken after the setup, because closing the job changes the record by itself.
        const QJsonObject earlier = job(id);

        const HttpResult result = postMessage(id, body);
        QCOMPARE(result.status, status);
        QCOMPARE(result.code(), code);
        QCOMPARE(job(id), earlier);
        // A refused attempt does not use the key up.
        if (setup != u"closed"_s && !patch.contains("idempotencyKey"_L1)) {
            // Uses the refused attempt's key again, and leaves out "internal" and "files", which
            // are optional. Two cases are skipped: a closed job would refuse this message too, and
            // the row with a blank key never sent "key-1".
            const QJsonObject good{{u"body"_s, QString(10000, u'y')},
                                   {u"idempotencyKey"_s, u"key-1"_s}};
            QCOMPARE(postMessage(id, good).status, 201);
        }
    }

    void unreadFollowsSectionsAndSeenMarkers()
    {
        const QString id = submit().value("id"_L1).toString();
        // A second job that stays untouched until the end, when it shows that one job's unread
        // state does not depend on the other's.
        const QString other = submit().value("id"_L1).toString();
        // A request the customer just sent is nothing new to them.
        QCOMPARE(unreadJobs(), QJsonArray());

        QCOMPARE(step(id, u"start"_s).status, 200);
        const qint64 started =
            job(id).value("unread"_L1).toObject().value("Details"_L1).toInteger();
        QCOMPARE(unreadJobs(), QJsonArray{id});

        // Posts as the technician through the control route and has the server attach a file of
        // its own, so the test uploads nothing.
        const HttpResult message =
            m_client->post(u"/_dev/jobs/%1/message"_s.arg(id),
                           {{u"body"_s, u"Which gearbox?"_s}, {u"attach"_s, true}});
        QCOMPARE(message.status, 201);
        const QJsonObject record = job(id);
        const qint64 chatSequence =
            record.value("unread"_L1).toObject().value("Chat"_L1).toInteger();
        // The job's start and this message are consecutive events, so their sequences differ by
        // one although they belong to different sections.
        QCOMPARE(chatSequence, started + 1);
        const QJsonObject reply = chat(record).last().toObject();
        QCOMPARE(reply, message.object());
        QCOMPARE(reply.value("body"_L1).toString(), u"Which gearbox?"_s);
        QVERIFY(reply.value("authorId"_L1).toString()
                != QString::number(
                    m_client->get(u"/api/me"_s, m_credits).object().value("id"_L1).toInteger()));
        // The technician's attachment reaches the job's owner only.
        const QJsonObject attachment = reply.value("files"_L1).toArray().first().toObject();
        const HttpResult file = download(attachment.value("id"_L1).toString(), m_credits);
        QCOMPARE(file.status, 200);
        QCOMPARE(sha256Of(file.body), attachment.value("sha256"_L1).toString());
        QCOMPARE(download(attachment.value("id"_L1).toString(), m_euro).status, 404);

        // Each section counts on its own, and a lower marker than the section's is not enough.
        QCOMPARE(markSeen(id, u"Details"_s, started).status, 204);
        // The job stays listed because its Chat section is still unread; it leaves the list only
        // when no section has anything new.
        QCOMPARE(unreadJobs(), QJsonArray{id});
        // One below the chat's own sequence, which is the number of the start event. The request
        // is accepted but does not cover the message.
        QCOMPARE(markSeen(id, u"Chat"_s, chatSequence - 1).status, 204);
        QCOMPARE(unreadJobs(), QJsonArray{id});
        QCOMPARE(markSeen(id, u"Chat"_s, chatSequence).status, 204);
        QCOMPARE(unreadJobs(), QJsonArray());

        // Ids set through the control API come first and stay as set.
        QCOMPARE(step(other, u"start"_s).status, 200);
        QCOMPARE(
            m_client
                ->send({.method = "PUT",
                        .path = u"/_dev/unread-jobs"_s,
                        .body = json({{u"email"_s, kCredits}, {u"jobs"_s, QJsonArray{u"J-9"_s}}})})
                .status,
            204);
        // "J-9" is listed although this test never created such a job: set ids are returned as
        // given, and jobs with real updates follow. The first job is missing because both its
        // sections have been seen.
        QCOMPARE(unreadJobs(), (QJsonArray{u"J-9"_s, other}));
        QCOMPARE(m_client->get(u"/api/unread-jobs"_s, m_euro).array(), QJsonArray());
    }

    // Needs a server of its own, since a technician who acts unasked would move jobs under the
    // other tests while they count events and versions.
    void simulatedTechnicianDeliversNewRequests()
    {
        ServerProcess server;
        QVERIFY2(server.start({u"--seed"_s, u"test"_s, u"--simulate=0.02"_s}),
                 qPrintable(server.error()));
        ServerClient client(server);
        const QString token = accessOf(client.signIn(kCredits, kCreditsPassword));
        const QString id = submit(client, token).value("id"_L1).toString();
        const QString quoted = submitQuoteRequest(client, token).value("id"_L1).toString();
        QCOMPARE(client
                     .post(u"/api/jobs/%1/messages"_s.arg(id),
                           {{u"body"_s, u"Ciao"_s}, {u"idempotencyKey"_s, u"s-1"_s}}, token)
                     .status,
                 201);
        // Requests the record anew on each call. The waits below evaluate their expression
        // repeatedly, so passing them a stored record would poll a value that never changes.
        const auto record = [&](const QString &jobId) {
            return client.get(u"/api/jobs/"_s + jobId, token).object();
        };

        QTRY_COMPARE_WITH_TIMEOUT(record(id).value("operational"_L1).toString(), u"delivered"_s,
                                  kWaitMs);
        // The technician's reply is waited for separately from the delivery, as the two need not
        // arrive together. The snapshot below is taken only once both are there.
        QTRY_COMPARE_WITH_TIMEOUT(chat(record(id)).size(), 2, kWaitMs);
        const QJsonObject done = record(id);
        QCOMPARE(done.value("label"_L1).toString(), u"Consegnata"_s);
        QCOMPARE(filesOfKind(done, u"delivery"_s).size(), 1);
        QStringList timeline;
        for (const QJsonValue &entry : done.value("messages"_L1).toArray()) {
            if (entry.toObject().value("automatic"_L1).toBool())
                timeline.append(entry.toObject().value("body"_L1).toString());
        }
        // Checks the full list in order, so a step that was skipped, repeated or taken out of turn
        // fails, even if the job still ended up delivered.
        QCOMPARE(timeline,
                 (QStringList{u"catalog-accepted"_s, u"start"_s, u"verify"_s, u"deliver"_s}));
        const QJsonArray messages = chat(done);
        QCOMPARE(messages[0].toObject().value("readByOther"_L1).toBool(), true);
        QVERIFY(!messages[1].toObject().value("body"_L1).toString().isEmpty());
        QVERIFY(messages[1].toObject().value("authorId"_L1).toString() != u"1"_s);

        // Quote work gets its quote, then waits for the customer's answer.
        QTRY_COMPARE_WITH_TIMEOUT(record(quoted).value("label"_L1).toString(),
                                  u"In attesa accettazione"_s, kWaitMs);
        // The label also reflects the state of the quote, while the operational state stays at
        // "received" until the work starts.
        QCOMPARE(record(quoted).value("operational"_L1).toString(), u"received"_s);

        // A revised second version follows; accepting it starts the work.
        QTRY_COMPARE_WITH_TIMEOUT(record(quoted).value("quotes"_L1).toArray().size(), 2, kWaitMs);
        // The acceptance names the version it refers to. The wait above makes sure version 2
        // exists, which is then the latest quote.
        QCOMPARE(client
                     .post(u"/api/jobs/%1/actions"_s.arg(quoted),
                           {{u"action"_s, u"accept-quote"_s}, {u"quoteVersion"_s, 2}}, token)
                     .status,
                 200);
        QTRY_COMPARE_WITH_TIMEOUT(record(quoted).value("operational"_L1).toString(), u"delivered"_s,
                                  kWaitMs);

        // A case is decided a step later: an accepted revision is worked and delivered again.
        QCOMPARE(client
                     .post(u"/api/jobs/%1/cases"_s.arg(id),
                           {{u"kind"_s, u"revision"_s},
                            {u"reason"_s, u"Minimo instabile"_s},
                            {u"vehicle"_s, QJsonValue::Null},
                            {u"operations"_s, QJsonValue::Null}},
                           token)
                     .status,
                 201);
        // A second delivery file is the visible end of the whole chain: case accepted, work
        // redone, result delivered. The operational state would not do as a signal, since the job
        // was already "delivered" before the case was opened.
        QTRY_COMPARE_WITH_TIMEOUT(filesOfKind(record(id), u"delivery"_s).size(), 2, kWaitMs);
        const QJsonObject revised = record(id);
        QCOMPARE(revised.value("cases"_L1).toArray().at(0).toObject().value("state"_L1).toString(),
                 u"accepted"_s);
        // The revised delivery can be downloaded straight away instead of being held back for
        // payment.
        QCOMPARE(revised.value("deliveryState"_L1).toString(), u"available"_s);
    }
};

// Runs the tests with a core application, which provides the event loop without needing a display.
QTEST_GUILESS_MAIN(JobWorkTest)
#include "tst_devserver_jobwork.moc"
