// A job's quotes, cases and paid delivery against the local server: the job detail screen over
// the real client answers a heavy job's quote, finds its delivery blocked, asks for the offer of
// the missing amount and downloads the verified file once paid; the server's rules for cases
// (kinds allowed now, the revision period, a change of ECU, refusals) through its API.
#include "core/money/shortfalloffer.h"
#include "jobs/detail/deliverytab.h"
#include "jobs/detail/jobdetailmodel.h"
#include "jobs/detail/jobdetailpage.h"
#include "jobs/detail/jobfilerow.h"
#include "jobs/detail/quotetab.h"
#include "jobs/jobqueries.h"
#include "shell/ui/button.h"
#include "tests/jobs/fakelive.h"
#include "tests/shell/uitest.h"
#include "tests/support/shellfixture.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QUuid>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>

using namespace Qt::StringLiterals;
using namespace orv;

namespace {

// Upper limit for waits that depend on a server reply. The QTRY macros poll and go on as soon as
// the condition holds, so the full time is spent only on a failure.
constexpr int kWaitMs = 15000;
// Sent by upload() as the customer's file and expected again at the start of the delivered one.
const QByteArray kOriginal = "original bytes of a truck ECU read";

// Starts with all fourteen keys as empty strings, then overwrites six, so a record carries the
// full set of keys even where a test has no value to give.
QJsonObject vehicle(const QString &category, const QString &brand, const QString &ecu)
{
    QJsonObject record;
    for (const QString &field : {u"category"_s, u"brand"_s, u"model"_s, u"engine"_s, u"ecu"_s,
                                 u"year"_s, u"displacement"_s, u"power"_s, u"powerUnit"_s,
                                 u"tool"_s, u"method"_s, u"plate"_s, u"vin"_s, u"notes"_s})
        record.insert(field, QString());
    record.insert(u"category"_s, category);
    record.insert(u"brand"_s, brand);
    record.insert(u"model"_s, u"Golf"_s);
    record.insert(u"engine"_s, u"2.0 TDI"_s);
    record.insert(u"ecu"_s, ecu);
    record.insert(u"year"_s, u"2019"_s);
    return record;
}

} // namespace

// Drives jobs through their states by control routes under /_dev and checks the result through the
// public API or the detail page. Each test creates its own job, while the server, the client and
// the two tokens set up in initTestCase() are shared. Only the heavy job test uses the euro
// account; its shortfall figure depends on that wallet's starting balance, so another test
// spending from it would change the expected amount.
class TstJobQuotesServer final : public QObject {
    Q_OBJECT

private:
    ServerProcess m_server;
    std::unique_ptr<ServerClient> m_client;
    QString m_credits;
    QString m_euro;

    // Sends raw bytes instead of JSON, hence send() with its own content type. Returns the id that
    // a job request lists under files, or an empty string if the reply holds none.
    QString upload(const QString &token)
    {
        return m_client
            ->send({.method = "POST",
                    .path = u"/api/files?kind=original&name=read.bin"_s,
                    .body = kOriginal,
                    .token = token,
                    .contentType = "application/octet-stream"})
            .object()
            .value(u"id"_s)
            .toString();
    }

    // A catalogue-priced request of the credits account, for the ECU given.
    QJsonObject submit(const QList<int> &ids, const QString &brand, const QString &ecu)
    {
        QJsonArray operations;
        for (const int id : ids)
            operations.append(id);
        // Both values go into one arg() call because encoded text contains percent signs: a brand
        // "A/B" becomes "A%2FB", and a second chained arg() would take its %2 for a place marker.
        const QString filter =
            u"?brand=%1&ecu=%2"_s.arg(QString::fromLatin1(QUrl::toPercentEncoding(brand)),
                                      QString::fromLatin1(QUrl::toPercentEncoding(ecu)));
        const QJsonObject quote = m_client
                                      ->send({.method = "POST",
                                              .path = u"/api/price"_s + filter,
                                              .body = QJsonDocument(operations).toJson(),
                                              .token = m_credits})
                                      .object();
        const QJsonObject price = quote.value(u"price"_s).toObject();
        // The units and fingerprint just quoted are sent back as the accepted price, so the
        // vehicle and operations here must be the ones priced above. A new idempotency key for
        // each call keeps two equal submissions, such as the two Fiat ones below, from counting as
        // one request repeated.
        return m_client
            ->post(u"/api/jobs"_s,
                   {{u"vehicle"_s, vehicle(u"Auto"_s, brand, ecu)},
                    {u"operations"_s, operations},
                    {u"files"_s, QJsonArray{upload(m_credits)}},
                    {u"acceptedUnits"_s, price.value(u"units"_s)},
                    {u"priceFingerprint"_s, quote.value(u"fingerprint"_s)},
                    {u"walletKind"_s, u"credits"_s},
                    {u"idempotencyKey"_s, QUuid::createUuid().toString()}},
                   m_credits)
            .object();
    }

    // Runs the steps in the order given and stops at the first one refused, leaving the job where
    // the earlier steps brought it.
    bool steps(const QString &jobId, const QStringList &names)
    {
        for (const QString &name : names) {
            if (m_client->post(u"/_dev/jobs/%1/step"_s.arg(jobId), {{u"step"_s, name}}).status
                != 200)
                return false;
        }
        return true;
    }

    // Hands back the whole result, since callers check the error code as well as the status. It
    // acts for the credits account only.
    HttpResult openCase(const QString &jobId, const QJsonObject &body)
    {
        return m_client->post(u"/api/jobs/%1/cases"_s.arg(jobId), body, m_credits);
    }

    // Reads the job anew on each call, so its actions and states reflect the steps made just
    // before.
    QJsonObject job(const QString &jobId, const QString &token)
    {
        return m_client->get(u"/api/jobs/"_s + jobId, token).object();
    }

private Q_SLOTS:
    void initTestCase()
    {
        orv::test::prepareUi();
        QVERIFY2(m_server.start({u"--seed"_s, u"test"_s}), qPrintable(m_server.error()));
        m_client = std::make_unique<ServerClient>(m_server);
        m_credits = accessOf(m_client->signIn(seeded::kCredits, seeded::kCreditsPassword));
        m_euro = accessOf(m_client->signIn(seeded::kEuro, seeded::kEuroPassword));
    }

    // The whole course of a heavy job of the euro wallet (balance -45.50, overdraft 100) on
    // the detail screen.
    void heavyJobFromQuoteToVerifiedDownload()
    {
        // Unlike submit(), this sends no accepted units or fingerprint: the price of this job
        // comes later, as a quote.
        const QJsonObject created =
            m_client
                ->post(u"/api/jobs"_s,
                       {{u"vehicle"_s, vehicle(u"Camion"_s, u"DAF"_s, u"Bosch EDC7UC31"_s)},
                        {u"operations"_s, QJsonArray{201}},
                        {u"files"_s, QJsonArray{upload(m_euro)}},
                        {u"walletKind"_s, u"eur"_s},
                        {u"idempotencyKey"_s, QUuid::createUuid().toString()}},
                       m_euro)
                .object();
        const QString id = created.value(u"id"_s).toString();
        QVERIFY(!id.isEmpty());
        const QString stepPath = u"/_dev/jobs/%1/step"_s.arg(id);
        // Two quotes in a row make versions 1 and 2. The second replaces the first, which the
        // checks below rely on.
        QCOMPARE(m_client->post(stepPath, {{u"step"_s, u"quote"_s}, {u"units"_s, 8000}}).status,
                 200);
        QCOMPARE(m_client->post(stepPath, {{u"step"_s, u"quote"_s}, {u"units"_s, 7000}}).status,
                 200);

        // The screen signs in with a session of its own. It has to be the same account as m_euro,
        // because the job was created with that token.
        orvtest::ShellServices services(m_server, u"en"_s);
        QVERIFY(
            !orvtest::settle(services.session.signIn(seeded::kEuro, seeded::kEuroPassword, false))
                 .failed());
        // Opens the job's route on its Quote tab. It also gives the later back() from the wallet a
        // place to return to.
        services.navigation.go(u"/jobs/%1?tab=Quote"_s.arg(id));
        FakeLive live;
        ScreenContext context{services.context(), live};
        QScrollArea window;
        window.setWidgetResizable(true);
        // The scroll area takes ownership of the page. It is declared after the services and the
        // context, so it is destroyed before them and takes the page with it.
        auto *page = new JobDetailPage(context, id);
        window.setWidget(page);
        window.resize(1360, 880);
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(page->model().status() == JobDetailModel::Status::Ready, kWaitMs);

        // Only the latest version takes the answer; accepting shows the answer at once.
        QVERIFY(!page->quoteTab()->acceptButton(1));
        QTest::mouseClick(page->quoteTab()->acceptButton(2), Qt::LeftButton);
        // The click only opens a confirmation; the acceptance goes ahead once it is answered.
        QTRY_VERIFY(services.feedback.openConfirmation());
        services.feedback.answer(true);
        QTRY_VERIFY_WITH_TIMEOUT(page->model().job()->quoteState == u"accepted", kWaitMs);
        QCOMPARE(page->model().job()->priceUnits, 7000);
        QCOMPARE(page->model().job()->quotes.at(0).state, u"superseded"_s);

        // An older version is refused now.
        const HttpResult stale =
            m_client->post(u"/api/jobs/%1/actions"_s.arg(id),
                           {{u"action"_s, u"accept-quote"_s}, {u"quoteVersion"_s, 1}}, m_euro);
        QCOMPARE(stale.status, 409);
        QCOMPARE(stale.code(), u"quote_version"_s);

        // The wallet covers 54.50 of the 70.00: the delivery waits for 15.50.
        QVERIFY(steps(id, {u"start"_s, u"verify"_s, u"deliver"_s}));
        // The steps went through the control API and the page has a FakeLive, so the cached job is
        // invalidated by hand to make the page read it again.
        services.cache.invalidate(jobqueries::job(id));
        QTRY_VERIFY_WITH_TIMEOUT(page->model().job()->deliveryState == u"blocked", kWaitMs);
        page->model().pickTab(jobs::JobTab::Delivery);
        DeliveryTab *delivery = page->deliveryTab();
        QVERIFY(delivery);
        // A blocked delivery still lists its file; only the download is withheld.
        QCOMPARE(delivery->fileRows().size(), 1);
        QVERIFY(!delivery->fileRows().at(0)->file().downloadable);
        QTest::mouseClick(delivery->payButton(), Qt::LeftButton);
        // Paying leads to the wallet screen, and the offer travels in the navigation state, from
        // where it is read next.
        QTRY_COMPARE_WITH_TIMEOUT(services.navigation.current().path, u"/wallet"_s, kWaitMs);
        const std::optional<ShortfallOffer> offer =
            shortfallnav::offerIn(services.navigation.state());
        QVERIFY(offer);
        // Units are hundredths: overdraft 10000 less the 4550 owed leaves 5450, and 7000 - 5450 =
        // 1550.
        QCOMPARE(offer->units, 1550);
        QCOMPARE(offer->walletKind, WalletKind::Eur);
        QVERIFY(!offer->id.isEmpty());

        // Paid through the control API until the wallet pays: the delivery becomes available.
        QCOMPARE(m_client->post(u"/_dev/jobs/%1/settle"_s.arg(id), {}).status, 200);
        services.navigation.back();
        services.cache.invalidate(jobqueries::job(id));
        QTRY_VERIFY_WITH_TIMEOUT(page->model().job()->deliveryState == u"available", kWaitMs);
        // The tab and its row are looked up again after the reload instead of reusing the earlier
        // pointer.
        delivery = page->deliveryTab();
        QVERIFY(!delivery->paymentCard());
        JobFileRow *row = delivery->fileRows().at(0);
        QVERIFY(row->file().downloadable);
        QTest::mouseClick(row->downloadButton(), Qt::LeftButton);
        // The toast marks the end of the download, so the saved bytes are examined only after it
        // appears.
        QTRY_VERIFY_WITH_TIMEOUT(!services.feedback.toasts().isEmpty(), kWaitMs);
        QCOMPARE(services.feedback.toasts().last().title, u"Download completed and verified."_s);
        // The prefix ties the delivery to the uploaded file and leaves room for added bytes; the
        // hash then covers the whole payload against the sum the job lists for it.
        QVERIFY(services.saves.payload.startsWith(kOriginal));
        QCOMPARE(QString::fromLatin1(
                     QCryptographicHash::hash(services.saves.payload, QCryptographicHash::Sha256)
                         .toHex()),
                 row->file().ref.sha256);
    }

    void shortfallOnlyWhileBlocked()
    {
        // This job is submitted but never delivered, so nothing is blocked. Both asking for the
        // shortfall and settling it are refused with 409.
        const QString id = submit({101}, u"Fiat"_s, u"Marelli"_s).value(u"id"_s).toString();
        const HttpResult early = m_client->post(u"/api/jobs/%1/shortfall"_s.arg(id), {}, m_credits);
        QCOMPARE(early.status, 409);
        QCOMPARE(early.code(), u"transition"_s);
        QCOMPARE(m_client->post(u"/_dev/jobs/%1/settle"_s.arg(id), {}).status, 409);
    }

    void revisionInsideAndAfterThePeriod()
    {
        const QString id = submit({101}, u"Fiat"_s, u"Marelli"_s).value(u"id"_s).toString();
        QVERIFY(steps(id, {u"start"_s, u"verify"_s, u"deliver"_s}));
        QVERIFY(job(id, m_credits).value(u"actions"_s).toArray().contains(u"revision"_s));
        // The padding around the reason is deliberate: the opened case must hold it trimmed. A
        // revision changes neither vehicle nor operations, so both go as null.
        const QJsonObject revision{{u"kind"_s, u"revision"_s},
                                   {u"reason"_s, u"  Il minimo è instabile  "_s},
                                   {u"vehicle"_s, QJsonValue::Null},
                                   {u"operations"_s, QJsonValue::Null}};
        const HttpResult opened = openCase(id, revision);
        QCOMPARE(opened.status, 201);
        QCOMPARE(opened.object().value(u"reason"_s).toString(), u"Il minimo è instabile"_s);
        QCOMPARE(opened.object().value(u"state"_s).toString(), u"pending"_s);
        // Has to come before the decision, as the refusal depends on the first case still being
        // pending.
        const HttpResult again = openCase(id, revision);
        QCOMPARE(again.status, 409);
        QCOMPARE(again.code(), u"case_pending"_s);
        const QString caseId = opened.object().value(u"id"_s).toString();
        QCOMPARE(m_client
                     ->post(u"/_dev/jobs/%1/cases/%2/decide"_s.arg(id, caseId),
                            {{u"accept"_s, false}, {u"reply"_s, u"La mappa è corretta."_s}})
                     .status,
                 200);
        const QJsonObject decided = job(id, m_credits).value(u"cases"_s).toArray().at(0).toObject();
        QCOMPARE(decided.value(u"state"_s).toString(), u"rejected"_s);
        QCOMPARE(decided.value(u"decision"_s).toString(), u"La mappa è corretta."_s);

        // Unlocked on 31 December: the period ran until early March, long gone.
        QCOMPARE(
            m_client
                ->post(u"/_dev/jobs/%1/unlocked"_s.arg(id), {{u"at"_s, u"2025-12-31T12:00:00Z"_s}})
                .status,
            200);
        QVERIFY(!job(id, m_credits).value(u"actions"_s).toArray().contains(u"revision"_s));
        // The first case is already decided, so this refusal carries the code "case" and not
        // "case_pending": the period is the cause. The server holds to it even when a client
        // ignores the missing action.
        const HttpResult late = openCase(id, revision);
        QCOMPARE(late.status, 409);
        QCOMPARE(late.code(), u"case"_s);
    }

    void modifyWithANewEcu()
    {
        const QString id =
            submit({101}, u"Volkswagen"_s, u"Bosch EDC17C64"_s).value(u"id"_s).toString();
        // Kept to show at the end that accepting the change altered the price.
        const QJsonObject before = job(id, m_credits);
        // The catalogue of the new ECU: its offer sells Stage 1 at its own price.
        const HttpResult catalog = m_client->get(
            u"/api/jobs/%1/catalog?brand=Volkswagen&ecu=Bosch%20MG1CS111"_s.arg(id), m_credits);
        // The arg() above replaces only the lowest-numbered marker, %1, so the %20 in the ECU name
        // stays as an encoded space.
        QCOMPARE(catalog.status, 200);
        // Stays empty if operation 101 is not on offer; its units then read as 0 and the
        // comparison with 80 fails.
        QJsonObject stage1;
        for (const QJsonValue &op : catalog.object().value(u"operations"_s).toArray()) {
            if (op.toObject().value(u"id"_s).toInteger() == 101)
                stage1 = op.toObject();
        }
        QCOMPARE(stage1.value(u"units"_s).toInteger(), 80);

        QJsonObject changed = vehicle(u"Auto"_s, u"Volkswagen"_s, u"Bosch MG1CS111"_s);
        // Fixes the kind and the reason, so the attempts below differ only in vehicle and
        // operations.
        const auto modify = [&](const QJsonValue &vehicleRecord, const QJsonArray &ops) {
            return openCase(id, {{u"kind"_s, u"modify"_s},
                                 {u"reason"_s, u"Centralina diversa"_s},
                                 {u"vehicle"_s, vehicleRecord},
                                 {u"operations"_s, ops}});
        };
        // No new vehicle and the operation the job already has: a modification that changes
        // nothing is refused.
        QCOMPARE(modify(QJsonValue::Null, QJsonArray{101}).code(), u"modification"_s);
        QCOMPARE(modify(with(changed, u"category"_s, u"Nave"_s), QJsonArray{101}).code(),
                 u"category"_s);
        QCOMPARE(modify(changed, QJsonArray{999}).code(), u"operations"_s);
        // DPF off is a diesel function: a petrol ECU's offer does not sell it.
        QCOMPARE(modify(changed, QJsonArray{110}).code(), u"ecu_unavailable"_s);
        // The refused attempts must have left no pending case behind, or this one would be turned
        // away as a second case.
        const HttpResult opened = modify(changed, QJsonArray{101});
        QCOMPARE(opened.status, 201);
        QCOMPARE(m_client
                     ->post(u"/_dev/jobs/%1/cases/%2/decide"_s.arg(
                                id, opened.object().value(u"id"_s).toString()),
                            {{u"accept"_s, true}, {u"reply"_s, u"Aggiornato."_s}})
                     .status,
                 200);
        const QJsonObject after = job(id, m_credits);
        QCOMPARE(after.value(u"vehicle"_s).toObject().value(u"ecu"_s).toString(),
                 u"Bosch MG1CS111"_s);
        // Accepting the case applies the new ECU and reprices the job at the 80 units its
        // catalogue showed.
        QCOMPARE(after.value(u"priceUnits"_s).toInteger(), 80);
        QVERIFY(after.value(u"priceUnits"_s) != before.value(u"priceUnits"_s));
        QCOMPARE(after.value(u"cases"_s).toArray().at(0).toObject().value(u"state"_s).toString(),
                 u"accepted"_s);
    }

    void quoteExpiresWhenRead()
    {
        const QString id = m_client
                               ->post(u"/api/jobs"_s,
                                      {{u"vehicle"_s, vehicle(u"Camion"_s, u"DAF"_s, u"X"_s)},
                                       {u"operations"_s, QJsonArray{201}},
                                       {u"files"_s, QJsonArray{upload(m_credits)}},
                                       {u"walletKind"_s, u"credits"_s},
                                       {u"idempotencyKey"_s, QUuid::createUuid().toString()}},
                                      m_credits)
                               .object()
                               .value(u"id"_s)
                               .toString();
        // No quote exists yet, so there is nothing to accept; the action appears once the quote
        // step has run.
        QVERIFY(!job(id, m_credits).value(u"actions"_s).toArray().contains(u"accept-quote"_s));
        QCOMPARE(m_client
                     ->post(u"/_dev/jobs/%1/step"_s.arg(id),
                            {{u"step"_s, u"quote"_s}, {u"units"_s, 300}})
                     .status,
                 200);
        QVERIFY(job(id, m_credits).value(u"actions"_s).toArray().contains(u"accept-quote"_s));
        QCOMPARE(m_client->post(u"/_dev/jobs/%1/quote/expire"_s.arg(id), {}).status, 200);
        // The expiry shows on the next read of the job, in the quote's state and in the actions
        // offered.
        const QJsonObject expired = job(id, m_credits);
        QCOMPARE(expired.value(u"quoteState"_s).toString(), u"expired"_s);
        QVERIFY(!expired.value(u"actions"_s).toArray().contains(u"accept-quote"_s));
        const HttpResult late =
            m_client->post(u"/api/jobs/%1/actions"_s.arg(id),
                           {{u"action"_s, u"accept-quote"_s}, {u"quoteVersion"_s, 1}}, m_credits);
        // Accepting an expired quote gets the same 409 and code as accepting a superseded one,
        // although version 1 is the latest here.
        QCOMPARE(late.status, 409);
        QCOMPARE(late.code(), u"quote_version"_s);
    }

private:
    // Takes the object by value, so the caller's record stays as it was and can be used again for
    // the next attempt.
    static QJsonObject with(QJsonObject json, const QString &name, const QJsonValue &value)
    {
        json.insert(name, value);
        return json;
    }
};

// The detail page is made of widgets, so this needs the full application object, not the guiless
// one.
QTEST_MAIN(TstJobQuotesServer)
#include "tst_jobquotesserver.moc"
