/*
 * Checks over HTTP what a server with a seeded price list offers and charges: catalogs by account
 * and ECU, the cheapest combination of packs, quote fingerprints, and the control calls that
 * change prices. Two accounts serve as fixtures, one paying in credits on the base tier and one in
 * euros on the reseller tier. Before each test or data row the server is reset and both sign in
 * again. Tests then change something through a control path, read the catalog or a price back, and
 * often look at the account's event stream to see who was told. Expected amounts depend on the
 * seeded prices, so the two must change together.
 */
#include "serverclient.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QSet>
#include <QtTest/QTest>

#include <memory>

using namespace Qt::StringLiterals;

using namespace seeded;

namespace {

// These ids must match the seeded price list. Some of them also appear as plain numbers in paths,
// JSON keys and raw request bodies below, so changing a constant alone is not enough.
constexpr qint64 kStage1 = 101;
constexpr qint64 kDpf = 110;
constexpr qint64 kEgr = 111;
constexpr qint64 kAdBlue = 112;
constexpr qint64 kLambda = 113;
constexpr qint64 kDtc = 120;
constexpr qint64 kColdStart = 136; // seeded inactive
constexpr qint64 kLaunch = 132;
constexpr qint64 kPops = 133;

// Names contain blanks and accents, so both are percent-encoded: a blank becomes %20, and an
// ampersand %26 instead of starting a new parameter. The encoded bytes are plain ASCII, so reading
// them as Latin-1 loses nothing.
QString ecuQuery(const QString &brand, const QString &ecu)
{
    return u"?brand="_s + QString::fromLatin1(QUrl::toPercentEncoding(brand)) + u"&ecu="_s
           + QString::fromLatin1(QUrl::toPercentEncoding(ecu));
}

// Order and duplicates are kept, because tests check how the server deals with both.
QJsonArray idArray(const QList<qint64> &ids)
{
    QJsonArray array;
    for (const qint64 id : ids)
        array.append(id);
    return array;
}

// Gives an empty object when the id is not listed. Callers use isEmpty() to tell an operation that
// is not offered from one that is listed as inactive.
QJsonObject operationIn(const QJsonObject &catalog, qint64 id)
{
    for (const QJsonValue &op : catalog.value("operations"_L1).toArray()) {
        if (op.toObject().value("id"_L1).toInteger() == id)
            return op.toObject();
    }
    return {};
}

// Keeps the order of the reply, so comparing with an expected list also checks the order of the
// lines.
QStringList lineCodes(const QJsonObject &price)
{
    QStringList codes;
    for (const QJsonValue &line : price.value("lines"_L1).toArray())
        codes.append(line.toObject().value("code"_L1).toString());
    return codes;
}

} // namespace

class CatalogTest : public QObject {
    Q_OBJECT

private:
    ServerProcess m_server;
    std::unique_ptr<ServerClient> m_client;
    // Access tokens of the two accounts, renewed by init(). A test that resets the server itself
    // has to sign in again before it uses them.
    QString m_credits;
    QString m_euro;

    // Data rows carry an address instead of a token, because Qt Test runs a _data function before
    // init() has signed in for its rows. Any address other than kEuro gets the credits account.
    QString tokenOf(const QString &email) { return email == kEuro ? m_euro : m_credits; }

    // Asks for a price with a bare JSON array of ids as the body. The filter is a query string
    // from ecuQuery(); when empty, the general price list applies.
    HttpResult price(const QString &token, const QList<qint64> &ids, const QString &filter = {})
    {
        return m_client->send({.method = "POST",
                               .path = u"/api/price"_s + filter,
                               .body = QJsonDocument(idArray(ids)).toJson(),
                               .token = token});
    }

    // Sends no token: the control paths take changes without a signed-in account. Tests that care
    // about the effect read it back through the normal API.
    HttpResult control(const QByteArray &method, const QString &path, const QJsonObject &body)
    {
        return m_client->send({.method = method, .path = path, .body = json(body)});
    }

    // The kinds of the events appended to the account's stream since `after`.
    QStringList eventKinds(const QString &token, qint64 after)
    {
        // Repeats are kept, so the length of the list also counts the events. With 0 for `after`,
        // callers get what has been appended since the reset.
        QStringList kinds;
        const QJsonObject page =
            m_client->get(u"/api/events?after=%1"_s.arg(after), token).object();
        for (const QJsonValue &event : page.value("events"_L1).toArray())
            kinds.append(event.toObject().value("kind"_L1).toString());
        return kinds;
    }

private Q_SLOTS:
    // Qt Test runs the private slots as tests, which is why the helpers above live in a section of
    // their own.
    void initTestCase()
    {
        QVERIFY2(m_server.start({u"--seed"_s, u"test"_s}), qPrintable(m_server.error()));
        m_client = std::make_unique<ServerClient>(m_server);
    }

    void init()
    {
        QCOMPARE(m_client->post(u"/_dev/reset"_s, {}).status, 204);
        // Signing in comes after the reset, so each test starts with tokens issued for the fresh
        // data.
        m_credits = accessOf(m_client->signIn(kCredits, kCreditsPassword));
        m_euro = accessOf(m_client->signIn(kEuro, kEuroPassword));
        // Stops here if a sign-in failed. Otherwise every test would fail later with a session
        // error that hides the cause.
        QVERIFY(!m_credits.isEmpty() && !m_euro.isEmpty());
    }

    void catalogFollowsWalletKindAndTier_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("walletKind");
        QTest::addColumn<QString>("tierId");
        // Units only compare within one wallet kind: Stage 1 is 60 for the credits account and
        // 3600 for the euro account.
        QTest::addColumn<qint64>("stage1Units");
        QTest::addColumn<qint64>("minimumPurchaseUnits");
        QTest::addColumn<qint64>("centsPerCredit");
        QTest::newRow("credits, base tier")
            << kCredits << u"credits"_s << u"base"_s << qint64(60) << qint64(20) << qint64(150);
        QTest::newRow("eur, reseller tier")
            << kEuro << u"eur"_s << u"reseller"_s << qint64(3600) << qint64(1000) << qint64(120);
    }
    void catalogFollowsWalletKindAndTier()
    {
        QFETCH(QString, email);
        QFETCH(QString, walletKind);
        QFETCH(QString, tierId);
        QFETCH(qint64, stage1Units);
        QFETCH(qint64, minimumPurchaseUnits);
        QFETCH(qint64, centsPerCredit);
        const HttpResult result = m_client->get(u"/api/catalog"_s, tokenOf(email));
        QCOMPARE(result.status, 200);
        const QJsonObject catalog = result.object();
        QCOMPARE(catalog.value("walletKind"_L1).toString(), walletKind);
        QCOMPARE(catalog.value("pricingTierId"_L1).toString(), tierId);
        QCOMPARE(catalog.value("minimumPurchaseUnits"_L1).toInteger(), minimumPurchaseUnits);
        QCOMPARE(catalog.value("centsPerCredit"_L1).toInteger(), centsPerCredit);
        // The general catalog asks for no extra fields, unlike the quote catalog, which asks for
        // the year.
        QCOMPARE(catalog.value("requiredFields"_L1).toArray(), QJsonArray());
        // The ECU block appears only when the request names an ECU.
        QVERIFY(!catalog.contains("ecu"_L1));

        const QJsonArray operations = catalog.value("operations"_L1).toArray();
        // The whole object is compared, so a renamed, missing or additional field fails as well.
        // The outer parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(operations.first().toObject(), (QJsonObject{{u"id"_s, kStage1},
                                                             {u"code"_s, u"STAGE1"_s},
                                                             {u"name"_s, u"Stage 1"_s},
                                                             {u"units"_s, stage1Units},
                                                             {u"active"_s, true}}));
        // Withdrawn operations are listed as such; the client leaves them out.
        QCOMPARE(operationIn(catalog, kColdStart).value("active"_L1), QJsonValue(false));
        // The immobilizer prefix is matched without regard to case, so the lower-case code
        // must reach the client as written.
        QCOMPARE(operationIn(catalog, 142).value("code"_L1).toString(), u"immo-virgin"_s);
        // Modes are a separate map keyed by the operation id as text. Equal sizes mean that
        // withdrawn operations have an entry too.
        const QJsonObject modes = catalog.value("modes"_L1).toObject();
        QCOMPARE(modes.size(), operations.size());
        // Two operations with different modes are checked, so a server that gave every operation
        // the same mode would fail.
        QCOMPARE(modes.value("110"_L1).toString(), u"realtime"_s);
        QCOMPARE(modes.value("101"_L1).toString(), u"remote"_s);

        QStringList activeTools;
        bool inactiveMethod = false;
        for (const QJsonValue &value : catalog.value("items"_L1).toArray()) {
            const QJsonObject item = value.toObject();
            if (item.value("kind"_L1) == u"tool"_s && item.value("active"_L1).toBool())
                activeTools.append(item.value("name"_L1).toString());
            // Once an inactive method has been seen, the flag stays true for the rest of the loop.
            inactiveMethod =
                inactiveMethod
                || (item.value("kind"_L1) == u"method"_s && !item.value("active"_L1).toBool());
        }
        // At least two active tools and one inactive method must be listed, so inactive items are
        // passed on with their flag instead of being dropped.
        QVERIFY(activeTools.size() >= 2);
        QVERIFY(inactiveMethod);
    }

    void ecuCatalog_data()
    {
        QTest::addColumn<QString>("brand");
        QTest::addColumn<QString>("ecu");
        QTest::addColumn<bool>("matched");
        QTest::addColumn<qint64>("stage1Units");
        QTest::addColumn<QString>("stage1Note");
        // Tells whether operation 113 is listed at all. The general list has it, the first ECU
        // here does not, so it shows which of the two lists was served.
        QTest::addColumn<bool>("sellsLambda");
        QTest::newRow("exact names")
            << u"Volkswagen"_s << u"Bosch EDC17C64"_s << true << qint64(60) << QString() << false;
        // Accents, case and blanks do not make another ECU.
        QTest::newRow("loosely written")
            << u" skoda "_s << u"bosch  edc17c64"_s << true << qint64(60) << QString() << false;
        // Here the ECU has its own price of 80 in place of the general 60, and a note for Stage 1.
        QTest::newRow("ECU-specific price and note")
            << u"Audi"_s << u"Bosch MG1CS111"_s << true << qint64(80) << u"Bench reading required"_s
            << true;
        // The ECU exists, but under other brands. Brand and ECU have to match as a pair.
        QTest::newRow("ECU of another brand")
            << u"Ford"_s << u"Bosch EDC17C64"_s << false << qint64(60) << QString() << true;
        QTest::newRow("ECU without offer")
            << u"Volkswagen"_s << u"Bosch EDC99"_s << false << qint64(60) << QString() << true;
    }
    void ecuCatalog()
    {
        QFETCH(QString, brand);
        QFETCH(QString, ecu);
        QFETCH(bool, matched);
        QFETCH(qint64, stage1Units);
        QFETCH(QString, stage1Note);
        QFETCH(bool, sellsLambda);
        const HttpResult result =
            m_client->get(u"/api/catalog"_s + ecuQuery(brand, ecu), m_credits);
        QCOMPARE(result.status, 200);
        const QJsonObject catalog = result.object();
        const QJsonObject ecuInfo = catalog.value("ecu"_L1).toObject();
        // Compared as a JSON value, so a reply without the field fails even where false is
        // expected; toBool() would let it pass.
        QCOMPARE(ecuInfo.value("matched"_L1), QJsonValue(matched));
        // Notes are keyed by operation id. A missing note reads as an empty string, which is what
        // rows without a note expect.
        QCOMPARE(ecuInfo.value("notes"_L1).toObject().value("101"_L1).toString(), stage1Note);
        QCOMPARE(operationIn(catalog, kStage1).value("units"_L1).toInteger(), stage1Units);
        QCOMPARE(!operationIn(catalog, kLambda).isEmpty(), sellsLambda);
        // An ECU that isn't found is no error: the caller gets exactly the general operations,
        // with matched set to false.
        if (!matched) {
            QCOMPARE(catalog.value("operations"_L1),
                     m_client->get(u"/api/catalog"_s, m_credits).object().value("operations"_L1));
        }
    }

    // Work that needs a quote has no fixed price, but its operations still come with a wallet
    // kind, modes and active flags like those of the general catalog.
    void quoteCatalogHasNoPrices()
    {
        const HttpResult result = m_client->get(u"/api/catalog/quote"_s, m_euro);
        QCOMPARE(result.status, 200);
        const QJsonObject catalog = result.object();
        QCOMPARE(catalog.value("requiredFields"_L1).toArray(), QJsonArray{u"Year"_s});
        QCOMPARE(catalog.value("walletKind"_L1).toString(), u"eur"_s);
        const QJsonArray operations = catalog.value("operations"_L1).toArray();
        QVERIFY(operations.size() >= 5);
        bool someInactive = false;
        for (const QJsonValue &op : operations) {
            // A missing price would read as -1, so each operation must carry the field and it must
            // be 0.
            QCOMPARE(op.toObject().value("units"_L1).toInteger(-1), 0);
            QVERIFY(catalog.value("modes"_L1)
                        .toObject()
                        .contains(QString::number(op.toObject().value("id"_L1).toInteger())));
            // Collected over the whole loop, because withdrawn operations may stand anywhere in
            // the list.
            someInactive = someInactive || !op.toObject().value("active"_L1).toBool();
        }
        QVERIFY(someInactive);
    }

    void priceIsTheCheapestExactCover_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QList<qint64>>("ids");
        QTest::addColumn<qint64>("units");
        // The sum of the single prices, before any pack is applied.
        QTest::addColumn<qint64>("normalUnits");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("one operation") << kCredits << QList<qint64>{kStage1} << qint64(60)
                                       << qint64(60) << QStringList{u"STAGE1"_s};
        // The ids are asked for in the opposite order to the expected lines, so the lines do not
        // follow the request. The singles are 40 for DPF and 50 for AdBlue, 90 together.
        QTest::newRow("no pack fits") << kCredits << QList<qint64>{kAdBlue, kDpf} << qint64(90)
                                      << qint64(90) << QStringList{u"DPF-OFF"_s, u"ADBLUE-OFF"_s};
        // The singles cost 40 + 30 = 70 and the pack 60, a saving of 10.
        QTest::newRow("a pack of two") << kCredits << QList<qint64>{kEgr, kDpf} << qint64(60)
                                       << qint64(70) << QStringList{u"PK-DPF-EGR"_s};
        // The singles cost 60 + 40 + 30 = 130 and the pack 110. The pack of two plus Stage 1 would
        // come to 120.
        QTest::newRow("a pack of three")
            << kCredits << QList<qint64>{kStage1, kDpf, kEgr} << qint64(110) << qint64(130)
            << QStringList{u"PK-S1-DPF-EGR"_s};
        // Stage 1 + DPF + EGR saves the most on its own (20), but leaves DTC at full price.
        QTest::newRow("biggest saving first is wrong")
            << kCredits << QList<qint64>{kDtc, kEgr, kDpf, kStage1} << qint64(124) << qint64(146)
            << QStringList{u"PK-S1-DTC"_s, u"PK-DPF-EGR"_s};
        // The singles add up to 60 + 40 + 30 + 50 + 16 = 196. The packs cost 64 and 95, together
        // 159. Taking the pack of Stage 1, DPF and EGR instead would leave AdBlue and DTC at full
        // price: 110 + 50 + 16 = 176.
        QTest::newRow("two packs of three and two")
            << kCredits << QList<qint64>{kStage1, kDpf, kEgr, kAdBlue, kDtc} << qint64(159)
            << qint64(196) << QStringList{u"PK-S1-DTC"_s, u"PK-EMISSIONS"_s};
        // The sport pack (65) costs less than these two of its three operations (70).
        QTest::newRow("never a pack with more than was chosen")
            << kCredits << QList<qint64>{kLaunch, kPops} << qint64(70) << qint64(70)
            << QStringList{u"LAUNCH"_s, u"POPS"_s};
        // Sending the id twice costs 60 and not 120, and gives a single line.
        QTest::newRow("an id twice counts once")
            << kCredits << QList<qint64>{kStage1, kStage1} << qint64(60) << qint64(60)
            << QStringList{u"STAGE1"_s};
        // The same pack as above, priced from the euro list of the reseller tier.
        QTest::newRow("reseller in euros") << kEuro << QList<qint64>{kDpf, kEgr} << qint64(3600)
                                           << qint64(4200) << QStringList{u"PK-DPF-EGR"_s};
    }
    void priceIsTheCheapestExactCover()
    {
        QFETCH(QString, email);
        QFETCH(QList<qint64>, ids);
        QFETCH(qint64, units);
        QFETCH(qint64, normalUnits);
        QFETCH(QStringList, lines);
        const HttpResult result = price(tokenOf(email), ids);
        QCOMPARE(result.status, 200);
        const QJsonObject quote = result.object().value("price"_L1).toObject();
        QCOMPARE(quote.value("units"_L1).toInteger(), units);
        QCOMPARE(quote.value("normalUnits"_L1).toInteger(), normalUnits);
        QCOMPARE(quote.value("savingUnits"_L1).toInteger(), normalUnits - units);
        QCOMPARE(lineCodes(quote), lines);
        QCOMPARE(quote.value("walletKind"_L1).toString(), email == kEuro ? u"eur"_s : u"credits"_s);
        // Prices carry the display name of the tier, while the catalog carries its id, such as
        // base or reseller.
        QCOMPARE(quote.value("pricingTierName"_L1).toString(),
                 email == kEuro ? u"Rivenditore"_s : u"Listino base"_s);
        // Adds the quote up again from its lines, so that a total that is right by itself cannot
        // hide lines that do not belong to it.
        qint64 lineTotal = 0;
        QSet<qint64> covered;
        for (const QJsonValue &value : quote.value("lines"_L1).toArray()) {
            const QJsonObject line = value.toObject();
            lineTotal += line.value("units"_L1).toInteger();
            const QJsonArray operations = line.value("operations"_L1).toArray();
            // Only a line that covers more than one operation is marked as a group.
            QCOMPARE(line.value("isGroup"_L1).toBool(), operations.size() > 1);
            for (const QJsonValue &id : operations)
                covered.insert(id.toInteger());
        }
        QCOMPARE(lineTotal, units);
        // The lines must cover every chosen operation and nothing else. Building a set from the
        // ids drops repeats, so the row with an id sent twice compares equal too.
        QCOMPARE(covered, QSet<qint64>(ids.cbegin(), ids.cend()));
        QVERIFY(!result.object().value("fingerprint"_L1).toString().isEmpty());
    }

    void priceRefusals_data()
    {
        // Raw bytes, because some rows are not valid JSON or not a list and could not be sent
        // through price().
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("code");
        // A body that is not a JSON list is refused as an invalid field; a list with unusable
        // content is refused under the operations code in the rows that follow.
        QTest::newRow("not a list") << "{\"ids\":[101]}"_ba << QString() << u"invalid_field"_s;
        QTest::newRow("not JSON") << "101,110"_ba << QString() << u"invalid_field"_s;
        QTest::newRow("empty") << "[]"_ba << QString() << u"operations"_s;
        QTest::newRow("ids as text") << "[\"101\"]"_ba << QString() << u"operations"_s;
        QTest::newRow("fraction") << "[101.5]"_ba << QString() << u"operations"_s;
        // One unknown id is enough to refuse the whole request, although 101 is valid; the server
        // does not price the remainder.
        QTest::newRow("unknown") << "[101, 999]"_ba << QString() << u"operations"_s;
        QTest::newRow("inactive") << "[136]"_ba << QString() << u"operations"_s;
        // An operation of the quote catalog has no fixed price, so it cannot be priced here.
        QTest::newRow("quoted work") << "[201]"_ba << QString() << u"operations"_s;
        // Builds a list with 101 in it 33 times. Since a repeated id counts once in a price, this
        // refusal shows that the length limit looks at the list as sent, before repeats are
        // dropped.
        QByteArray many = "[";
        for (int i = 0; i < 33; ++i)
            many += i ? ",101" : "101";
        QTest::newRow("too many") << many + "]" << QString() << u"operations"_s;
        // Both operations are in the general list, but this ECU does not sell 113. That gets a
        // code of its own, apart from unknown or inactive operations.
        QTest::newRow("not sold for the ECU")
            << "[101, 113]"_ba << ecuQuery(u"Volkswagen"_s, u"Bosch EDC17C64"_s)
            << u"ecu_unavailable"_s;
        // An overlong ECU name is refused, and not treated as an unknown ECU that falls back to
        // the general prices.
        QTest::newRow("filter too long")
            << "[101]"_ba << ecuQuery(u"Volkswagen"_s, QString(201, u'x')) << u"invalid_field"_s;
    }
    void priceRefusals()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, filter);
        QFETCH(QString, code);
        const HttpResult result = m_client->send(
            {.method = "POST", .path = u"/api/price"_s + filter, .body = body, .token = m_credits});
        QCOMPARE(result.status, 400);
        QCOMPARE(result.code(), code);
    }

    void unpricedOperationIsRefused()
    {
        // The base tier stops selling Stage 1 in credits; resellers and euro wallets still can.
        QCOMPARE(control("PUT"_ba, u"/_dev/pricing/operations/101"_s,
                         {{u"walletKind"_s, u"credits"_s},
                          {u"tier"_s, u"Listino base"_s},
                          {u"units"_s, QJsonValue::Null}})
                     .status,
                 204);
        // An operation without a price is refused with a different code than a withdrawn one,
        // which gives the operations code.
        QCOMPARE(price(m_credits, {kStage1}).code(), u"price_unavailable"_s);
        // Without a price the operation disappears from the catalog, whereas a withdrawn one stays
        // listed as inactive.
        QVERIFY(
            operationIn(m_client->get(u"/api/catalog"_s, m_credits).object(), kStage1).isEmpty());
        QCOMPARE(price(m_euro, {kStage1}).status, 200);
    }

    void fingerprintFollowsTheQuote()
    {
        // Gives an empty string when the price is refused.
        const auto fingerprint = [&](const QString &token, const QList<qint64> &ids,
                                     const QString &filter = {}) {
            const HttpResult result = price(token, ids, filter);
            return result.object().value("fingerprint"_L1).toString();
        };
        const QString first = fingerprint(m_credits, {kStage1, kDpf});
        // The same operations in another order are the same quote, so the fingerprint must not
        // depend on the order of the ids.
        QCOMPARE(fingerprint(m_credits, {kDpf, kStage1}), first);
        QVERIFY(fingerprint(m_credits, {kStage1}) != first);
        QVERIFY(fingerprint(m_euro, {kStage1, kDpf}) != first);
        // Naming an ECU makes it another quote, even though Stage 1 costs 60 there as well.
        QVERIFY(
            fingerprint(m_credits, {kStage1, kDpf}, ecuQuery(u"Volkswagen"_s, u"Bosch EDC17C64"_s))
            != first);

        // No tier is named here, and the account on the base tier gets the new price: DPF goes
        // from 40 to 44, so the total becomes 60 + 44 = 104.
        QCOMPARE(control("PUT"_ba, u"/_dev/pricing/operations/110"_s,
                         {{u"walletKind"_s, u"credits"_s}, {u"units"_s, 44}})
                     .status,
                 204);
        const HttpResult after = price(m_credits, {kStage1, kDpf});
        QCOMPARE(after.object().value("price"_L1).toObject().value("units"_L1).toInteger(), 104);
        QVERIFY(after.object().value("fingerprint"_L1).toString() != first);

        // Back at the old price, but the price list moved on: the old quote stays stale.
        QCOMPARE(control("PUT"_ba, u"/_dev/pricing/operations/110"_s,
                         {{u"walletKind"_s, u"credits"_s}, {u"units"_s, 40}})
                     .status,
                 204);
        QVERIFY(fingerprint(m_credits, {kStage1, kDpf}) != first);
    }

    void priceChangesAppendPricingUpdated()
    {
        // Mark where each stream stands, so the test sees only what the changes append.
        const auto lastSequence = [&](const QString &token) {
            const QJsonArray events =
                m_client->get(u"/api/events"_s, token).object().value("events"_L1).toArray();
            // An account without events starts at 0, so everything appended later counts as new.
            return events.isEmpty() ? 0 : events.last().toObject().value("sequence"_L1).toInteger();
        };
        // Both marks are taken before the first change; taken later, they would hide some of the
        // events counted at the end.
        const qint64 credits = lastSequence(m_credits);
        const qint64 euro = lastSequence(m_euro);

        // The tier is given by its id here. Other tests give the display name, and the server
        // takes either.
        QCOMPARE(
            control("PUT"_ba, u"/_dev/pricing/operations/101"_s,
                    {{u"walletKind"_s, u"eur"_s}, {u"tier"_s, u"reseller"_s}, {u"units"_s, 3900}})
                .status,
            204);
        QCOMPARE(operationIn(m_client->get(u"/api/catalog"_s, m_euro).object(), kStage1)
                     .value("units"_L1)
                     .toInteger(),
                 3900);
        QCOMPARE(
            control("PUT"_ba, u"/_dev/pricing/operations/110"_s, {{u"active"_s, false}}).status,
            204);
        QCOMPARE(operationIn(m_client->get(u"/api/catalog"_s, m_credits).object(), kDpf)
                     .value("active"_L1),
                 QJsonValue(false));
        // The catalog still lists the withdrawn operation as inactive, but a price for it is
        // refused.
        QCOMPARE(price(m_credits, {kDpf}).code(), u"operations"_s);
        QCOMPARE(control("PUT"_ba, u"/_dev/pricing/operations/110"_s, {{u"active"_s, true}}).status,
                 204);
        QCOMPARE(price(m_credits, {kDpf}).status, 200);
        QCOMPARE(
            control("PUT"_ba, u"/_dev/pricing/packs/PK-DPF-EGR"_s, {{u"active"_s, false}}).status,
            204);
        // With the pack withdrawn, the same two operations fall back to their single lines.
        QCOMPARE(lineCodes(price(m_credits, {kDpf, kEgr}).object().value("price"_L1).toObject()),
                 (QStringList{u"DPF-OFF"_s, u"EGR-OFF"_s}));

        // One event for each of the four changes above: the euro price, DPF off, DPF on, and the
        // pack off. Both accounts get all four, even the credits account for a euro price. A
        // change added to this test has to be counted here too.
        const QStringList fourUpdates(4, u"pricing-updated"_s);
        QCOMPARE(eventKinds(m_credits, credits), fourUpdates);
        QCOMPARE(eventKinds(m_euro, euro), fourUpdates);
    }

    // An ECU price overrides the general one for that brand and ECU only, so the same operation is
    // priced with and without the filter.
    void ecuPriceChangesOnlyThatEcu()
    {
        const QString mg1 = ecuQuery(u"Seat"_s, u"Bosch MG1CS111"_s);
        QCOMPARE(control("PUT"_ba, u"/_dev/pricing/operations/101"_s,
                         {{u"walletKind"_s, u"credits"_s},
                          {u"units"_s, 84},
                          {u"brand"_s, u"Seat"_s},
                          {u"ecu"_s, u"Bosch MG1CS111"_s}})
                     .status,
                 204);
        QCOMPARE(price(m_credits, {kStage1}, mg1)
                     .object()
                     .value("price"_L1)
                     .toObject()
                     .value("units"_L1)
                     .toInteger(),
                 84);
        // Without the filter, Stage 1 still costs its general 60.
        QCOMPARE(
            price(m_credits, {kStage1}).object().value("price"_L1).toObject().value("units"_L1),
            QJsonValue(60));
        // An ECU that does not sell the operation has no price of it to change.
        QCOMPARE(control("PUT"_ba, u"/_dev/pricing/operations/113"_s,
                         {{u"walletKind"_s, u"credits"_s},
                          {u"units"_s, 10},
                          {u"brand"_s, u"Volkswagen"_s},
                          {u"ecu"_s, u"Bosch EDC17C64"_s}})
                     .status,
                 400);
    }

    void requiredFieldsAndConfigAreSet()
    {
        QCOMPARE(control("PUT"_ba, u"/_dev/pricing/required-fields"_s,
                         {{u"general"_s, QJsonArray{u"vin"_s, u"Plate"_s}}})
                     .status,
                 204);
        QCOMPARE(m_client->get(u"/api/catalog"_s, m_credits).object().value("requiredFields"_L1),
                 QJsonValue(QJsonArray{u"vin"_s, u"Plate"_s}));
        // The change names only the general list, so the quote catalog keeps its own required
        // field.
        QCOMPARE(
            m_client->get(u"/api/catalog/quote"_s, m_credits).object().value("requiredFields"_L1),
            QJsonValue(QJsonArray{u"Year"_s}));
        // Counted from the reset, so the change of required fields is announced exactly once.
        QCOMPARE(eventKinds(m_credits, 0), QStringList{u"pricing-updated"_s});

        // The configuration call answers 200, unlike the pricing calls with their 204.
        const HttpResult config =
            control("PUT"_ba, u"/_dev/config"_s,
                    {{u"categories"_s, QJsonArray{u"Auto"_s, u"Moto"_s, u"Camion"_s}},
                     {u"immediatePriceCategories"_s, QJsonArray{u"Auto"_s, u"Moto"_s}}});
        QCOMPARE(config.status, 200);
        // Read without a token, so a client can fetch it before anyone signs in.
        const QJsonObject served = m_client->get(u"/api/client/config"_s).object();
        QCOMPARE(served.value("categories"_L1),
                 QJsonValue(QJsonArray{u"Auto"_s, u"Moto"_s, u"Camion"_s}));
        QCOMPARE(served.value("immediatePriceCategories"_L1),
                 QJsonValue(QJsonArray{u"Auto"_s, u"Moto"_s}));
        // This field was not in the request and keeps its value: the call changes what it is given
        // and leaves the rest.
        QCOMPARE(served.value("immoPrefix"_L1).toString(), u"IMMO"_s);

        // The configuration is part of what a reset restores, so one test's categories cannot leak
        // into the next.
        QCOMPARE(m_client->post(u"/_dev/reset"_s, {}).status, 204);
        QCOMPARE(m_client->get(u"/api/client/config"_s).object().value("categories"_L1),
                 QJsonValue(QJsonArray{u"Auto"_s, u"Camion"_s, u"Agricoltura"_s}));
        // The reset in the middle of the test makes a new sign-in necessary before the catalog is
        // read again.
        m_credits = accessOf(m_client->signIn(kCredits, kCreditsPassword));
        QCOMPARE(m_client->get(u"/api/catalog"_s, m_credits).object().value("requiredFields"_L1),
                 QJsonValue(QJsonArray()));
    }

    void walletKindAndTierOfAnAccount()
    {
        QCOMPARE(m_client->get(u"/api/me"_s, m_credits).object().value("overdraftUnits"_L1),
                 QJsonValue(0));
        QCOMPARE(m_client->get(u"/api/me"_s, m_euro).object().value("overdraftUnits"_L1),
                 QJsonValue(10000));

        // The tier is given by its display name, and the catalog below must report it by its id.
        const HttpResult changed = control("PUT"_ba, u"/_dev/accounts/wallet"_s,
                                           {{u"email"_s, kCredits},
                                            {u"walletKind"_s, u"eur"_s},
                                            {u"tier"_s, u"Rivenditore"_s},
                                            {u"overdraftUnits"_s, 500}});
        QCOMPARE(changed.status, 200);
        // The token from before the change still works, and the new wallet kind shows at once
        // without another sign-in.
        const QJsonObject me = m_client->get(u"/api/me"_s, m_credits).object();
        QCOMPARE(me.value("walletKind"_L1).toString(), u"eur"_s);
        QCOMPARE(me.value("pricingTierName"_L1).toString(), u"Rivenditore"_s);
        QCOMPARE(me.value("overdraftUnits"_L1).toInteger(), 500);
        QCOMPARE(m_client->get(u"/api/catalog"_s, m_credits).object().value("pricingTierId"_L1),
                 QJsonValue(u"reseller"_s));
        // Only the account whose prices changed hears of it.
        QCOMPARE(eventKinds(m_credits, 0), QStringList{u"pricing-updated"_s});
        QCOMPARE(eventKinds(m_euro, 0), QStringList());
    }

    void controlRefusesBadChanges_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        // 404 stands for an operation or pack in the path that does not exist, 400 for a body that
        // cannot be applied to it.
        QTest::addColumn<int>("status");
        const QString stage1 = u"/_dev/pricing/operations/101"_s;
        QTest::newRow("unknown operation")
            << u"/_dev/pricing/operations/999"_s << QJsonObject{{u"active"_s, false}} << 404;
        QTest::newRow("unknown pack")
            << u"/_dev/pricing/packs/PK-NONE"_s << QJsonObject{{u"active"_s, false}} << 404;
        QTest::newRow("nothing to change") << stage1 << QJsonObject{} << 400;
        // A price is meaningless without the wallet kind it is in, so the server does not assume
        // one.
        QTest::newRow("price without wallet kind") << stage1 << QJsonObject{{u"units"_s, 5}} << 400;
        QTest::newRow("negative price")
            << stage1 << QJsonObject{{u"units"_s, -5}, {u"walletKind"_s, u"eur"_s}} << 400;
        QTest::newRow("unknown tier")
            << stage1
            << QJsonObject{{u"units"_s, 5}, {u"walletKind"_s, u"eur"_s}, {u"tier"_s, u"Gold"_s}}
            << 400;
        // Quoted work has no fixed price that could be changed, so the request is refused although
        // the operation exists.
        QTest::newRow("price of quoted work")
            << u"/_dev/pricing/operations/201"_s
            << QJsonObject{{u"units"_s, 5}, {u"walletKind"_s, u"eur"_s}} << 400;
        // Brand and ECU only work as a pair. With the brand alone, the server must not change the
        // general price instead.
        QTest::newRow("half an ECU")
            << stage1
            << QJsonObject{{u"units"_s, 5}, {u"walletKind"_s, u"eur"_s}, {u"brand"_s, u"Audi"_s}}
            << 400;
        QTest::newRow("required field that is no field")
            << u"/_dev/pricing/required-fields"_s
            << QJsonObject{{u"general"_s, QJsonArray{u"colour"_s}}} << 400;
    }
    void controlRefusesBadChanges()
    {
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QFETCH(int, status);
        // Taken before the request, to show that a refused change leaves the catalog as it was.
        const QJsonObject before = m_client->get(u"/api/catalog"_s, m_credits).object();
        QCOMPARE(control("PUT"_ba, path, body).status, status);
        QCOMPARE(m_client->get(u"/api/catalog"_s, m_credits).object(), before);
        // A refused change must not be announced either. Counting from 0 covers everything since
        // the reset in init().
        QCOMPARE(eventKinds(m_credits, 0), QStringList());
    }

    void resetRestoresThePriceList()
    {
        // Changes the price and the active flag in one request, so the checks below show that the
        // reset brings back both.
        QCOMPARE(control("PUT"_ba, u"/_dev/pricing/operations/101"_s,
                         {{u"walletKind"_s, u"credits"_s}, {u"units"_s, 1}, {u"active"_s, false}})
                     .status,
                 204);
        QCOMPARE(m_client->post(u"/_dev/reset"_s, {}).status, 204);
        m_credits = accessOf(m_client->signIn(kCredits, kCreditsPassword));
        const QJsonObject stage1 =
            operationIn(m_client->get(u"/api/catalog"_s, m_credits).object(), kStage1);
        QCOMPARE(stage1.value("units"_L1).toInteger(), 60);
        QCOMPARE(stage1.value("active"_L1), QJsonValue(true));
    }

    void catalogNeedsASignedInCaller()
    {
        QCOMPARE(m_client->get(u"/api/catalog"_s).code(), u"session"_s);
        QCOMPARE(m_client->get(u"/api/catalog/quote"_s).code(), u"session"_s);
        // The body is a valid request, so the refusal can only come from the missing sign-in.
        QCOMPARE(
            m_client->send({.method = "POST", .path = u"/api/price"_s, .body = "[101]"}).code(),
            u"session"_s);
    }
};

// No window system is needed. The moc file below must be included because the test class is
// defined here and not in a header.
QTEST_GUILESS_MAIN(CatalogTest)
#include "tst_devserver_catalog.moc"
