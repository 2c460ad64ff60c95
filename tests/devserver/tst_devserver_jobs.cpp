#include "serverclient.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QUuid>
#include <QtTest/QTest>

#include <memory>

using namespace Qt::StringLiterals;

using namespace seeded;

namespace {

QJsonArray idArray(const QList<qint64> &ids)
{
    QJsonArray array;
    for (const qint64 id : ids)
        array.append(id);
    return array;
}

QList<qint64> idsOf(const QJsonArray &records)
{
    QList<qint64> ids;
    for (const QJsonValue &record : records)
        ids.append(record.toObject().value("id"_L1).toInteger());
    return ids;
}

QJsonObject vehicle(const QJsonObject &given)
{
    QJsonObject record;
    for (const QString &field : {u"category"_s, u"brand"_s, u"model"_s, u"engine"_s, u"ecu"_s,
                                 u"year"_s, u"displacement"_s, u"power"_s, u"powerUnit"_s,
                                 u"tool"_s, u"method"_s, u"plate"_s, u"vin"_s, u"notes"_s})
        record.insert(field, given.value(field).toString());
    return record;
}

const QJsonObject kGolf = vehicle({{u"category"_s, u"Auto"_s},
                                   {u"brand"_s, u"Volkswagen"_s},
                                   {u"model"_s, u"Golf"_s},
                                   {u"engine"_s, u"2.0 TDI 150hp"_s},
                                   {u"ecu"_s, u"Bosch EDC17C64"_s},
                                   {u"powerUnit"_s, u"HP"_s},
                                   {u"tool"_s, u"OBD flasher"_s},
                                   {u"method"_s, u"OBD"_s},
                                   {u"plate"_s, u"AB123CD"_s},
                                   {u"notes"_s, u"Customer wants\nmore torque"_s}});

} // namespace

class JobsTest : public QObject {
    Q_OBJECT

private:
    ServerProcess m_server;
    std::unique_ptr<ServerClient> m_client;
    QString m_credits;
    QString m_euro;

    QString upload(const QString &token, const QString &kind = u"original"_s)
    {
        const HttpResult result =
            m_client->send({.method = "POST",
                            .path = u"/api/files?kind=%1&name=read.bin"_s.arg(kind),
                            .body = "original bytes of an ECU read",
                            .token = token,
                            .contentType = "application/octet-stream"});
        return result.object().value("id"_L1).toString();
    }

    QJsonObject quote(const QString &token, const QList<qint64> &ids, const QJsonObject &car)
    {
        const QString filter =
            u"?brand="_s
            + QString::fromLatin1(QUrl::toPercentEncoding(car.value("brand"_L1).toString()))
            + u"&ecu="_s
            + QString::fromLatin1(QUrl::toPercentEncoding(car.value("ecu"_L1).toString()));
        return m_client
            ->send({.method = "POST",
                    .path = u"/api/price"_s + filter,
                    .body = QJsonDocument(idArray(ids)).toJson(),
                    .token = token})
            .object();
    }

    // A request the server accepts: priced at once, with a fresh quote and one original.
    QJsonObject pricedRequest(const QString &token, const QList<qint64> &ids = {101, 110},
                              const QJsonObject &car = kGolf)
    {
        const QJsonObject fresh = quote(token, ids, car);
        const QJsonObject price = fresh.value("price"_L1).toObject();
        return {
            {u"vehicle"_s, car},
            {u"operations"_s, idArray(ids)},
            {u"files"_s, QJsonArray{upload(token)}},
            {u"acceptedUnits"_s, price.value("units"_L1)},
            {u"priceFingerprint"_s, fresh.value("fingerprint"_L1)},
            {u"walletKind"_s, price.value("walletKind"_L1)},
            {u"idempotencyKey"_s, QUuid::createUuid().toString(QUuid::WithoutBraces)},
        };
    }

    HttpResult submit(const QString &token, const QJsonObject &body)
    {
        return m_client->post(u"/api/jobs"_s, body, token);
    }

    HttpResult control(const QString &path, const QJsonObject &body)
    {
        return m_client->send({.method = "PUT", .path = path, .body = json(body)});
    }

    QJsonArray storedJobs(const QString &email = {})
    {
        return m_client->get(u"/_dev/jobs"_s + (email.isEmpty() ? QString() : u"?email="_s + email))
            .array();
    }

    QJsonArray events(const QString &token)
    {
        return m_client->get(u"/api/events"_s, token).object().value("events"_L1).toArray();
    }

    // The events about jobs in the account's stream.
    QJsonArray jobEvents(const QString &token)
    {
        QJsonArray found;
        for (const QJsonValue &event : events(token)) {
            if (event.toObject().contains("jobId"_L1))
                found.append(event);
        }
        return found;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_server.start({u"--seed"_s, u"test"_s}), qPrintable(m_server.error()));
        m_client = std::make_unique<ServerClient>(m_server);
    }

    void init()
    {
        QCOMPARE(m_client->post(u"/_dev/reset"_s, {}).status, 204);
        m_credits = accessOf(m_client->signIn(kCredits, kCreditsPassword));
        m_euro = accessOf(m_client->signIn(kEuro, kEuroPassword));
        QVERIFY(!m_credits.isEmpty() && !m_euro.isEmpty());
    }

    void pricedRequestIsStoredAndAnnounced()
    {
        const QJsonObject body = pricedRequest(m_credits, {110, 101, 111});
        const QJsonObject fresh = quote(m_credits, {101, 110, 111}, kGolf);
        const HttpResult result = submit(m_credits, body);
        QCOMPARE(result.status, 201);
        const QJsonObject job = result.object();
        const QString id = job.value("id"_L1).toString();
        QVERIFY(!id.isEmpty());
        QVERIFY(job.value("reference"_L1).toString().startsWith("ORV-"_L1));
        QCOMPARE(job.value("label"_L1).toString(), u"Ricevuta"_s);
        QCOMPARE(job.value("operational"_L1).toString(), u"received"_s);
        QCOMPARE(job.value("quoteNeedsAcceptance"_L1), QJsonValue(false));
        QCOMPARE(job.value("quoteState"_L1).toString(), u"accepted"_s);
        QCOMPARE(job.value("deliveryState"_L1).toString(), u"none"_s);
        QCOMPARE(job.value("walletKind"_L1).toString(), u"credits"_s);
        QCOMPARE(job.value("balanceUnits"_L1).toInteger(), 250);
        QCOMPARE(job.value("pricingTierName"_L1).toString(), u"Listino base"_s);
        QCOMPARE(job.value("vehicle"_L1).toObject(), kGolf);
        QVERIFY(job.value("actions"_L1).toArray().contains(u"cancel"_s));

        // The price is the one quoted: Stage 1 + DPF + EGR as one pack.
        const QJsonObject quoted = fresh.value("price"_L1).toObject();
        const QJsonObject price = job.value("price"_L1).toObject();
        QCOMPARE(job.value("priceUnits"_L1).toInteger(), 110);
        QCOMPARE(price.value("units"_L1), quoted.value("units"_L1));
        QCOMPARE(price.value("lines"_L1), quoted.value("lines"_L1));
        QCOMPARE(price.value("savingUnits"_L1).toInteger(), 20);
        QCOMPARE(idsOf(price.value("operations"_L1).toArray()), (QList<qint64>{110, 101, 111}));
        const QJsonArray requested = job.value("requested"_L1).toArray();
        QCOMPARE(idsOf(requested), (QList<qint64>{110, 101, 111}));
        QCOMPARE(requested.at(1).toObject().value("name"_L1).toString(), u"Stage 1"_s);
        const QJsonObject firstQuote = job.value("quotes"_L1).toArray().first().toObject();
        QCOMPARE(firstQuote.value("state"_L1).toString(), u"accepted"_s);
        QCOMPARE(firstQuote.value("note"_L1).toString(), u"catalog-accepted"_s);
        QCOMPARE(firstQuote.value("units"_L1).toInteger(), 110);

        const QJsonObject file = job.value("files"_L1).toArray().first().toObject();
        QCOMPARE(file.value("id"_L1), body.value("files"_L1).toArray().first());
        QCOMPARE(file.value("kind"_L1).toString(), u"original"_s);
        QCOMPARE(file.value("size"_L1).toInteger(), 29);
        QCOMPARE(file.value("sha256"_L1).toString().size(), 64);
        const QJsonObject entry = job.value("messages"_L1).toArray().first().toObject();
        QCOMPARE(entry.value("automatic"_L1), QJsonValue(true));
        QCOMPARE(entry.value("body"_L1).toString(), u"catalog-accepted"_s);

        const QJsonArray announced = jobEvents(m_credits);
        QCOMPARE(announced.size(), 1);
        const QJsonObject event = announced.first().toObject();
        QCOMPARE(event.value("kind"_L1).toString(), u"catalog-accepted"_s);
        QCOMPARE(event.value("jobId"_L1).toString(), id);
        QCOMPARE(job.value("unread"_L1).toObject().value("Details"_L1), event.value("sequence"_L1));
        QCOMPARE(jobEvents(m_euro).size(), 0);

        const QJsonArray stored = storedJobs(kCredits);
        QCOMPARE(stored.size(), 1);
        QJsonObject kept = stored.first().toObject();
        QCOMPARE(kept.take("idempotencyKey"_L1), body.value("idempotencyKey"_L1));
        QCOMPARE(kept.take("email"_L1).toString(), kCredits);
        QCOMPARE(kept, job);
        QCOMPARE(storedJobs(kEuro).size(), 0);
    }

    void quoteRequestWaitsForItsQuote()
    {
        const QJsonObject truck = vehicle({{u"category"_s, u"Camion"_s},
                                           {u"brand"_s, u"Scania"_s},
                                           {u"model"_s, u"R 450"_s},
                                           {u"ecu"_s, u"Bosch EDC17CV56"_s},
                                           {u"year"_s, u"2019"_s}});
        // Whatever a quote request says about a price is not taken: the quote comes later.
        const QJsonObject body{{u"vehicle"_s, truck},
                               {u"operations"_s, QJsonArray{205, 201}},
                               {u"files"_s, QJsonArray{upload(m_euro)}},
                               {u"acceptedUnits"_s, 1},
                               {u"priceFingerprint"_s, u"made-up"_s},
                               {u"walletKind"_s, u"eur"_s},
                               {u"idempotencyKey"_s, u"draft-heavy-1"_s}};
        const HttpResult result = submit(m_euro, body);
        QCOMPARE(result.status, 201);
        const QJsonObject job = result.object();
        QCOMPARE(job.value("label"_L1).toString(), u"In attesa preventivo"_s);
        QCOMPARE(job.value("quoteNeedsAcceptance"_L1), QJsonValue(true));
        QCOMPARE(job.value("quoteState"_L1).toString(), u"pending"_s);
        QCOMPARE(job.value("priceUnits"_L1).toInteger(), 0);
        QVERIFY(!job.contains("price"_L1));
        QCOMPARE(job.value("quotes"_L1).toArray(), QJsonArray());
        QCOMPARE(job.value("walletKind"_L1).toString(), u"eur"_s);
        QCOMPARE(job.value("pricingTierName"_L1).toString(), u"Rivenditore"_s);
        const QJsonArray requested = job.value("requested"_L1).toArray();
        QCOMPARE(idsOf(requested), (QList<qint64>{205, 201}));
        QCOMPARE(requested.first().toObject().value("code"_L1).toString(), u"HD-ADBLUE-OFF"_s);
        const QJsonArray announced = jobEvents(m_euro);
        QCOMPARE(announced.size(), 1);
        QCOMPARE(announced.first().toObject().value("kind"_L1).toString(), u"received"_s);
    }

    void categoryDecidesImmediatePricing()
    {
        const QJsonObject bike = vehicle({{u"category"_s, u"Moto"_s},
                                          {u"brand"_s, u"KTM"_s},
                                          {u"model"_s, u"390 Duke"_s},
                                          {u"engine"_s, u"Petrol"_s},
                                          {u"ecu"_s, u"Bosch MSE2"_s}});
        QCOMPARE(control(u"/_dev/config"_s,
                         {{u"categories"_s, QJsonArray{u"Auto"_s, u"Moto"_s, u"Camion"_s}}})
                     .status,
                 200);
        QJsonObject unpriced = pricedRequest(m_credits, {101}, bike);
        unpriced.insert(u"acceptedUnits"_s, QJsonValue::Null);
        unpriced.insert(u"priceFingerprint"_s, QJsonValue::Null);
        const HttpResult quoted = submit(m_credits, unpriced);
        QCOMPARE(quoted.status, 201);
        QCOMPARE(quoted.object().value("quoteState"_L1).toString(), u"pending"_s);

        QCOMPARE(control(u"/_dev/config"_s,
                         {{u"immediatePriceCategories"_s, QJsonArray{u"Auto"_s, u"Moto"_s}}})
                     .status,
                 200);
        unpriced.insert(u"idempotencyKey"_s, u"another-draft"_s);
        QCOMPARE(submit(m_credits, unpriced).code(), u"price_changed"_s);
        // Priced at once now, at the ECU's own price of Stage 1.
        const HttpResult priced = submit(m_credits, pricedRequest(m_credits, {101}, bike));
        QCOMPARE(priced.status, 201);
        QCOMPARE(priced.object().value("priceUnits"_L1).toInteger(), 40);
        QCOMPARE(priced.object().value("quoteState"_L1).toString(), u"accepted"_s);

        QStringList kinds;
        for (const QJsonValue &event : jobEvents(m_credits))
            kinds.append(event.toObject().value("kind"_L1).toString());
        QCOMPARE(kinds, (QStringList{u"received"_s, u"catalog-accepted"_s}));
    }

    void refusals_data()
    {
        QTest::addColumn<QJsonObject>("patch"); // top-level fields; `vehicle` fields are merged
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        const auto row = [](const char *name, const QJsonObject &patch, const QString &setup,
                            int status, const QString &code) {
            QTest::newRow(name) << patch << setup << status << code;
        };
        const QJsonValue null = QJsonValue::Null;
        row("no idempotency key", {{u"idempotencyKey"_s, u" "_s}}, {}, 400, u"invalid_field"_s);
        row("vehicle not a record", {{u"vehicle"_s, u"Golf"_s}}, {}, 400, u"invalid_field"_s);
        row("vehicle field not text", {{u"vehicle"_s, QJsonObject{{u"year"_s, 2019}}}}, {}, 400,
            u"invalid_field"_s);
        row("required field left empty", {}, u"require vin"_s, 400, u"required_field"_s);
        row("quote work without its required year",
            {{u"operations"_s, QJsonArray{201}},
             {u"vehicle"_s, QJsonObject{{u"category"_s, u"Camion"_s}}}},
            {}, 400, u"required_field"_s);
        row("unknown category", {{u"vehicle"_s, QJsonObject{{u"category"_s, u"Nave"_s}}}}, {}, 400,
            u"category"_s);
        row("no category", {{u"vehicle"_s, QJsonObject{{u"category"_s, u""_s}}}}, {}, 400,
            u"category"_s);
        row("no operations", {{u"operations"_s, QJsonArray()}}, {}, 400, u"operations"_s);
        row("operations not a list", {{u"operations"_s, u"101"_s}}, {}, 400, u"operations"_s);
        row("unknown operation", {{u"operations"_s, QJsonArray{101, 999}}}, {}, 400,
            u"operations"_s);
        row("inactive operation", {{u"operations"_s, QJsonArray{136}}}, {}, 400, u"operations"_s);
        row("quote work priced at once",
            {{u"operations"_s, QJsonArray{201}},
             {u"vehicle"_s, QJsonObject{{u"year"_s, u"2019"_s}}}},
            {}, 400, u"operations"_s);
        row("both catalogues at once", {{u"operations"_s, QJsonArray{101, 201}}}, {}, 400,
            u"operations"_s);
        row("not sold for this ECU", {{u"operations"_s, QJsonArray{101, 113}}}, {}, 400,
            u"ecu_unavailable"_s);
        row("no files", {{u"files"_s, QJsonArray()}}, {}, 400, u"original_required"_s);
        row("unknown file", {{u"files"_s, QJsonArray{u"no-such-file"_s}}}, {}, 400,
            u"original_required"_s);
        row("another account's original", {}, u"other owner"_s, 400, u"original_required"_s);
        row("a chat attachment", {}, u"chat file"_s, 400, u"original_required"_s);
        row("no longer priced", {}, u"price removed"_s, 400, u"price_unavailable"_s);
        row("another wallet kind", {{u"walletKind"_s, u"eur"_s}}, {}, 409, u"wallet_changed"_s);
        row("another total", {{u"acceptedUnits"_s, 99}}, {}, 409, u"price_changed"_s);
        row("no total", {{u"acceptedUnits"_s, null}}, {}, 409, u"price_changed"_s);
        row("no fingerprint", {{u"priceFingerprint"_s, null}}, {}, 409, u"price_changed"_s);
        row("tampered fingerprint", {}, u"tamper"_s, 409, u"price_changed"_s);
        row("fingerprint of the quote without ECU", {}, u"quote without ecu"_s, 409,
            u"price_changed"_s);
        row("price raised since the quote", {}, u"price raised"_s, 409, u"price_changed"_s);
    }
    void refusals()
    {
        QFETCH(QJsonObject, patch);
        QFETCH(QString, setup);
        QFETCH(int, status);
        QFETCH(QString, code);

        QJsonObject body = pricedRequest(m_credits);
        for (auto it = patch.constBegin(); it != patch.constEnd(); ++it) {
            if (it.key() == "vehicle"_L1 && it.value().isObject()) {
                QJsonObject car = body.value("vehicle"_L1).toObject();
                const QJsonObject fields = it.value().toObject();
                for (auto field = fields.constBegin(); field != fields.constEnd(); ++field)
                    car.insert(field.key(), field.value());
                body.insert(u"vehicle"_s, car);
            } else {
                body.insert(it.key(), it.value());
            }
        }
        const QString stage1 = u"/_dev/pricing/operations/101"_s;
        if (setup == u"require vin"_s) {
            QCOMPARE(
                control(u"/_dev/pricing/required-fields"_s, {{u"general"_s, QJsonArray{u"Vin"_s}}})
                    .status,
                204);
        } else if (setup == u"other owner"_s) {
            body.insert(u"files"_s, QJsonArray{upload(m_euro)});
        } else if (setup == u"chat file"_s) {
            body.insert(u"files"_s, QJsonArray{upload(m_credits, u"chat"_s)});
        } else if (setup == u"price removed"_s) {
            QCOMPARE(
                control(stage1, {{u"walletKind"_s, u"credits"_s}, {u"units"_s, QJsonValue::Null}})
                    .status,
                204);
        } else if (setup == u"price raised"_s) {
            QCOMPARE(control(stage1, {{u"walletKind"_s, u"credits"_s}, {u"units"_s, 70}}).status,
                     204);
        } else if (setup == u"tamper"_s) {
            QString fingerprint = body.value("priceFingerprint"_L1).toString();
            fingerprint[5] = fingerprint[5] == u'A' ? u'B' : u'A';
            body.insert(u"priceFingerprint"_s, fingerprint);
        } else if (setup == u"quote without ecu"_s) {
            // Same operations and total, but priced for no particular ECU.
            const HttpResult general = m_client->send({.method = "POST",
                                                       .path = u"/api/price"_s,
                                                       .body = "[101, 110]",
                                                       .token = m_credits});
            QCOMPARE(general.object().value("price"_L1).toObject().value("units"_L1),
                     body.value("acceptedUnits"_L1));
            body.insert(u"priceFingerprint"_s, general.object().value("fingerprint"_L1));
        }

        const HttpResult result = submit(m_credits, body);
        QCOMPARE(result.status, status);
        QCOMPARE(result.code(), code);
        QVERIFY(!result.object().value("message"_L1).toString().isEmpty());
        QCOMPARE(storedJobs().size(), 0);
        QCOMPARE(jobEvents(m_credits).size(), 0);
    }

    void idempotencyKeyGivesTheSameJob()
    {
        const QJsonObject body = pricedRequest(m_credits);
        const HttpResult first = submit(m_credits, body);
        QCOMPARE(first.status, 201);
        const QString id = first.object().value("id"_L1).toString();

        const HttpResult again = submit(m_credits, body);
        QCOMPARE(again.status, 200);
        QCOMPARE(again.object(), first.object());

        // The key names the draft, whose request exists: a changed body gets that same job.
        QJsonObject changed = pricedRequest(m_credits, {101});
        changed.insert(u"idempotencyKey"_s, body.value("idempotencyKey"_L1));
        const HttpResult edited = submit(m_credits, changed);
        QCOMPARE(edited.status, 200);
        QCOMPARE(edited.object().value("id"_L1).toString(), id);
        QCOMPARE(idsOf(edited.object().value("requested"_L1).toArray()), (QList<qint64>{101, 110}));

        QCOMPARE(storedJobs().size(), 1);
        QCOMPARE(jobEvents(m_credits).size(), 1);

        // Keys belong to an account: another account's equal key is another request.
        QJsonObject other = pricedRequest(m_euro);
        other.insert(u"idempotencyKey"_s, body.value("idempotencyKey"_L1));
        const HttpResult theirs = submit(m_euro, other);
        QCOMPARE(theirs.status, 201);
        QVERIFY(theirs.object().value("id"_L1).toString() != id);
        QCOMPARE(storedJobs().size(), 2);
    }

    void refusedRequestDoesNotSpendTheKey()
    {
        QJsonObject body = pricedRequest(m_credits);
        const QJsonValue units = body.value("acceptedUnits"_L1);
        body.insert(u"acceptedUnits"_s, units.toInteger() - 1);
        QCOMPARE(submit(m_credits, body).code(), u"price_changed"_s);
        body.insert(u"acceptedUnits"_s, units);
        QCOMPARE(submit(m_credits, body).status, 201);
        QCOMPARE(storedJobs().size(), 1);
    }

    void submissionNeedsASignedInCaller()
    {
        QCOMPARE(m_client->post(u"/api/jobs"_s, pricedRequest(m_credits)).code(), u"session"_s);
        QCOMPARE(storedJobs().size(), 0);
    }
};

QTEST_GUILESS_MAIN(JobsTest)
#include "tst_devserver_jobs.moc"
