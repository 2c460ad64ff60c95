/*
 * Checks that loadImmoMenu() joins the server's ECU list with the shipped brand file into one
 * ImmoMenu, and that trouble with either source fails the whole load. A control client resets the
 * local server before each test, signs users in and plants faults, while a separate Client makes
 * the requests under test and records what it sent. The resources must be initialised before the
 * brand file is read, which is why that comes first in initTestCase(). The last test repeats the
 * reads through the query cache.
 */
#include "core/query/querycache.h"
#include "requests/vehicles/vehicledataloader.h"
#include "requests/vehicles/vehiclequeries.h"
#include "resources/resourcepaths.h"
#include "tests/support/clientfixture.h"
#include "tests/support/settle.h"

#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using namespace orv;
using orvtest::Client;
using orvtest::settle;

// The immobilizer menu built from the local server's ECU list and the shipped brand file.
class ImmoLoaderTest final : public QObject {
    Q_OBJECT

private:
    ServerProcess m_server;
    std::unique_ptr<ServerClient> m_control;

private Q_SLOTS:
    void initTestCase()
    {
        resources::initialise();
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        m_control = std::make_unique<ServerClient>(m_server);
    }
    void init() { QCOMPARE(m_control->post(u"/_dev/reset"_s, {}).status, 204); }

    void answerNeedsASignedInCaller()
    {
        // Without a token the list is refused with 401; the same address with the token of a
        // signed-in user answers 200.
        const HttpResult anonymous = m_control->get(u"/api/immo/ecus"_s);
        QCOMPARE(anonymous.status, 401);
        const QString token =
            accessOf(m_control->signIn(seeded::kCredits, seeded::kCreditsPassword));
        const HttpResult answer = m_control->get(u"/api/immo/ecus"_s, token);
        QCOMPARE(answer.status, 200);
        const QJsonArray records = answer.object().value("ecus"_L1).toArray();
        // A lower bound and not an exact number, so the server's list may grow without breaking
        // the test.
        QVERIFY(records.size() > 100);
        for (const QJsonValue &record : records) {
            const QJsonObject object = record.toObject();
            QVERIFY(!object.value("ecu"_L1).toString().isEmpty());
            // Only the kind is checked here: a record may have no brand keys at all, whereas its
            // ECU name and its functions must not be empty.
            QVERIFY(object.value("brandKeys"_L1).isArray());
            QVERIFY(!object.value("functions"_L1).toArray().isEmpty());
        }
    }

    void menuFromTheServer()
    {
        Client client(m_server);
        client.signIn(m_control->signIn(seeded::kCredits, seeded::kCreditsPassword));
        const auto loaded = settle(loadImmoMenu(client.api));
        QVERIFY(!loaded.failed());
        const ImmoMenu &menu = *loaded.value;
        // One request in total: the brand half of the menu comes from the shipped resource and not
        // over the network.
        QCOMPARE(client.network.sent, QStringList{u"GET /api/immo/ecus"_s});

        QVERIFY(!menu.importedAt().isEmpty());
        QCOMPARE(menu.types(), (QList<VehicleType>{VehicleType::Car, VehicleType::Bike}));
        const QStringList cars = menu.brands(VehicleType::Car);
        const QStringList bikes = menu.brands(VehicleType::Bike);
        // Heavy-only brands, both KAMAZ spellings, and groups that match no brand.
        for (const QString &brand : {u"Scania"_s, u"KAMAZ"_s, u"KAMAZ (КАМАЗ)"_s, u"Cummins"_s,
                                     u"Great Wall Motor"_s, u"Volvo"_s, u"BMW"_s, u"Škoda"_s})
            QVERIFY2(cars.contains(brand), qPrintable(brand));
        for (const QString &brand : {u"BMW"_s, u"Volvo"_s, u"Yamaha"_s, u"KTM"_s, u"Triumph"_s,
                                     u"Sea-Doo"_s, u"Mercury"_s})
            QVERIFY2(bikes.contains(brand), qPrintable(brand));
        // The spelling VOLVO is merged into Volvo, so Volvo is found under both types above and
        // the capitals never appear as a brand of their own.
        QVERIFY(!menu.allBrands().contains(u"VOLVO"_s));
        QVERIFY(!cars.contains(u"Yamaha"_s));
        // Both spellings reduce to the key KAMAZ, so a record filed under that key has to reach
        // both brands.
        QCOMPARE(menu.ecus(u"KAMAZ"_s), menu.ecus(u"KAMAZ (КАМАЗ)"_s));

        // Listed by two groups with differently written functions: one option, one label each.
        const QList<ListOption> vw = menu.options(u"Volkswagen"_s);
        const auto edc17 = std::find_if(vw.begin(), vw.end(), [](const ListOption &option) {
            return option.value == u"Bosch EDC17C46"_s;
        });
        QVERIFY(edc17 != vw.end());
        // The labels of both groups are united without repeats and sorted, and a leading "immo" is
        // cut off, so "IMMO OFF" shows as "OFF".
        QCOMPARE(edc17->hint, u"KEY PROGRAMMING · OFF · PIN CODE READING · VIRGIN ECU"_s);
        QCOMPARE(vw.count(*edc17), qsizetype(1));
    }

    void serverFailureFailsTheMenu()
    {
        // Taken before the fault, to show at the end that a failed server load leaves the brand
        // data as it was.
        const auto brandsBefore = immoBrandFile();
        QCOMPARE(m_control
                     ->post(u"/_dev/faults"_s,
                            QJsonObject{{u"path"_s, u"/api/immo/ecus"_s},
                                        {u"status"_s, 503},
                                        {u"body"_s, QJsonObject{{u"code"_s, u"maintenance"_s}}}})
                     .status,
                 201);
        Client client(m_server);
        client.signIn(m_control->signIn(seeded::kCredits, seeded::kCreditsPassword));
        const auto loaded = settle(loadImmoMenu(client.api));
        const auto error = loaded.errorAs<ApiError>();
        // errorAs() gives nothing for an error of another type, so this must hold before the
        // status is read.
        QVERIFY(error);
        QCOMPARE(error->status(), 503);
        QCOMPARE(immoBrandFile(), brandsBefore);
    }

    void brandFileFailureFailsTheMenu()
    {
        Client client(m_server);
        client.signIn(m_control->signIn(seeded::kCredits, seeded::kCreditsPassword));
        const auto loaded = settle(loadImmoMenu(client.api, u":/no/such/file.json"_s));
        QVERIFY(loaded.errorAs<DataFileError>());
        // The request still goes out once: the missing file fails the result, but it does not hold
        // back the server call.
        QCOMPARE(client.network.sent, QStringList{u"GET /api/immo/ecus"_s});
    }

    // Both reads as screens use them: through the query cache under their keys.
    void cachedReads()
    {
        Client client(m_server);
        client.signIn(m_control->signIn(seeded::kCredits, seeded::kCreditsPassword));
        QueryCache cache;
        // Both observers are kept in variables until the end of the test, so the entries stay
        // observed while their loads run.
        const auto vehicles = vehiclequeries::observeVehicles(cache);
        const auto menu = vehiclequeries::observeImmoMenu(cache, client.api);
        QTRY_VERIFY(vehicles->hasData());
        const auto file = vehicles->value<std::shared_ptr<const VehicleFile>>();
        QVERIFY(file);
        QVERIFY(file->brandCount(VehicleType::Car) >= 60);
        // The vehicle data is shipped with the program, so under kNever a loaded entry must not
        // count as stale.
        QVERIFY(!cache.isStale(vehiclequeries::vehiclesKey(), QueryOptions::kNever));
        QTRY_VERIFY(menu->hasData());
        QVERIFY(!menu->value<ImmoMenu>().allBrands().isEmpty());
        // Observing the menu through the cache costs a single request.
        QCOMPARE(client.network.count(u"GET /api/immo/ecus"_s), 1);
    }
};

// No widgets are involved, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(ImmoLoaderTest)
#include "tst_immoloader.moc"
