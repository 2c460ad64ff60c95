/*
 * Starts one server filled with test data and checks its account endpoints over HTTP:
 * registration, mailed codes, invitations, password reset and the profile. All tests share that
 * server and one client, so a reset before each test and each data row wipes what the previous one
 * left behind. A typical test posts a request, reads the code the server mailed, spends it, and
 * then signs in to prove the effect. Signing in yields the access token that the profile calls
 * carry. Refusals are told apart by the error code in the reply, not just by the HTTP status.
 */
#include "serverclient.h"

#include <QtTest/QTest>

#include <memory>

using namespace Qt::StringLiterals;

using namespace seeded;

class AccountsTest : public QObject {
    Q_OBJECT

private:
    // Members are destroyed in reverse order of declaration, so the client built on this server
    // goes away first. Keep the server above the client.
    ServerProcess m_server;
    // Null until initTestCase() has started the server, because the client is constructed from the
    // running process.
    std::unique_ptr<ServerClient> m_client;

private Q_SLOTS:
    void initTestCase()
    {
        // A failed check returns from the function at once, and Qt Test then skips the tests, so
        // none of them meets a null client.
        QVERIFY2(m_server.start({u"--seed"_s, u"test"_s}), qPrintable(m_server.error()));
        m_client = std::make_unique<ServerClient>(m_server);
    }

    // Qt Test calls this before every data row too. Three rows of registrationIsChecked register
    // the same address successfully; without the reset the second of them would get 409.
    void init() { QCOMPARE(m_client->post(u"/_dev/reset"_s, {}).status, 204); }

    // Takes one account through its whole start, and the order matters: the duplicate and the
    // early login are tried while the address is still unverified.
    void registerVerifyAndSignIn()
    {
        const QString email = u"new.shop@orvanta.test"_s;
        const QString password = u"a-good-password"_s;
        // The address is sent with a leading blank but looked up and signed in without it, so the
        // server has to trim it.
        QCOMPARE(m_client
                     ->post(u"/api/auth/register"_s, {{u"email"_s, u" "_s + email},
                                                      {u"password"_s, password},
                                                      {u"name"_s, u"New Shop"_s}})
                     .status,
                 204);
        // The upper-case spelling must hit the same account. An unverified registration already
        // holds its address.
        const HttpResult again = m_client->post(
            u"/api/auth/register"_s,
            {{u"email"_s, email.toUpper()}, {u"password"_s, password}, {u"name"_s, u"Again"_s}});
        QCOMPARE(again.status, 409);
        QCOMPARE(again.code(), u"account_exists"_s);

        const QString code = m_client->mailedCode(email, u"verify"_s);
        QVERIFY(!code.isEmpty());
        // The password is right here, so the refusal can only come from the missing verification.
        QCOMPARE(
            m_client->post(u"/api/auth/login"_s, {{u"email"_s, email}, {u"password"_s, password}})
                .code(),
            u"email_unverified"_s);

        // A wrong code must not use up the real one, which is redeemed right after this.
        QCOMPARE(m_client
                     ->post(u"/api/auth/verify"_s,
                            {{u"token"_s, u"WRONG123"_s}, {u"password"_s, QJsonValue::Null}})
                     .code(),
                 u"token"_s);
        // Typed codes are forgiving about case and blanks, but work only once.
        const QJsonObject verify{{u"token"_s, u" "_s + code.toLower() + u" "_s},
                                 {u"password"_s, QJsonValue::Null}};
        QCOMPARE(m_client->post(u"/api/auth/verify"_s, verify).status, 204);
        QCOMPARE(m_client->post(u"/api/auth/verify"_s, verify).code(), u"token"_s);

        const QJsonObject tokens = m_client->signIn(email, password);
        const QJsonObject me = m_client->get(u"/api/me"_s, accessOf(tokens)).object();
        QCOMPARE(me.value("name"_L1).toString(), u"New Shop"_s);
        QCOMPARE(me.value("walletKind"_L1).toString(), u"credits"_s);
        // The default of -1 tells a missing balance from a real 0.
        QCOMPARE(me.value("balanceUnits"_L1).toInteger(-1), 0);
    }

    void registrationIsChecked_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        // An empty code means that the row has to be accepted; otherwise it is the error code
        // expected with status 400.
        QTest::addColumn<QString>("code");
        const QString email = u"shop@orvanta.test"_s;
        // The four length rows sit on both sides of each limit: 12 and 200 characters pass, 11 and
        // 201 do not.
        QTest::newRow("11 characters") << email << u"Shop"_s << QString(11, u'x') << u"password"_s;
        QTest::newRow("12 characters") << email << u"Shop"_s << QString(12, u'x') << QString();
        QTest::newRow("200 characters") << email << u"Shop"_s << QString(200, u'x') << QString();
        QTest::newRow("201 characters")
            << email << u"Shop"_s << QString(201, u'x') << u"password"_s;
        // Lengths count UTF-16 units: six characters outside the BMP are twelve.
        QTest::newRow("12 units, 6 emoji")
            << email << u"Shop"_s << QString(u"😀😀😀😀😀😀"_s) << QString();
        // This row and the next use a valid 12-character password, so only the field under test
        // can cause the refusal.
        QTest::newRow("not an e-mail")
            << u"shop.orvanta.test"_s << u"Shop"_s << QString(12, u'x') << u"email"_s;
        // A name of two blanks counts as missing.
        QTest::newRow("no name") << email << u"  "_s << QString(12, u'x') << u"invalid_field"_s;
    }
    void registrationIsChecked()
    {
        QFETCH(QString, email);
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, code);
        const HttpResult result =
            m_client->post(u"/api/auth/register"_s,
                           {{u"email"_s, email}, {u"password"_s, password}, {u"name"_s, name}});
        QCOMPARE(result.status, code.isEmpty() ? 204 : 400);
        QCOMPARE(result.code(), code);
        // A code is mailed exactly when the registration succeeds. For an accepted row both sides
        // are false, for a refused row both are true.
        QCOMPARE(m_client->mailedCode(email, u"verify"_s).isEmpty(), !code.isEmpty());
    }

    // The invitation is already in the outbox after the reset; nothing in this test asks for it.
    void invitationSetsThePassword()
    {
        const QString email = u"invited@orvanta.test"_s;
        const QString code = m_client->mailedCode(email, u"invite"_s);
        QVERIFY(!code.isEmpty());
        // A refused password does not spend the code.
        QCOMPARE(
            m_client->post(u"/api/auth/invite"_s, {{u"token"_s, code}, {u"password"_s, u"short"_s}})
                .code(),
            u"password"_s);
        QCOMPARE(m_client
                     ->post(u"/api/auth/invite"_s,
                            {{u"token"_s, code}, {u"password"_s, u"invited-pass-1"_s}})
                     .status,
                 204);
        // Signing in works without a separate verification step, so redeeming the invitation is
        // enough to open the account.
        QVERIFY(!m_client->signIn(email, u"invited-pass-1"_s).isEmpty());
    }

    // Both endpoints answer 204 for an unknown address, just as they do for a known one. Only a
    // malformed address gets an error, since that says nothing about who is registered.
    void resendAndForgotDoNotRevealAccounts()
    {
        for (const QString &path : {u"/api/auth/resend"_s, u"/api/auth/forgot"_s}) {
            QCOMPARE(m_client->post(path, {{u"email"_s, u"nobody@orvanta.test"_s}}).status, 204);
            QCOMPARE(m_client->post(path, {{u"email"_s, u"not-an-address"_s}}).code(), u"email"_s);
        }
        // The replies look alike, so the outbox is where the missing mail can be seen.
        QCOMPARE(m_client->get(u"/_dev/outbox?to=nobody@orvanta.test"_s).array().size(), 0);

        // Resend only mails accounts that still wait for verification.
        QCOMPARE(m_client->post(u"/api/auth/resend"_s, {{u"email"_s, kCredits}}).status, 204);
        QVERIFY(m_client->mailedCode(kCredits, u"verify"_s).isEmpty());
        // Read before the resend, so that the old code can be compared with the new one and tried
        // afterwards.
        const QString first = m_client->mailedCode(u"unverified@orvanta.test"_s, u"verify"_s);
        QCOMPARE(m_client->post(u"/api/auth/resend"_s, {{u"email"_s, u"unverified@orvanta.test"_s}})
                     .status,
                 204);
        const QString second = m_client->mailedCode(u"unverified@orvanta.test"_s, u"verify"_s);
        QVERIFY(second != first);
        // The old code is tried while the account is still unverified. After the next line, a
        // refusal could also come from the account being verified already.
        QCOMPARE(m_client->post(u"/api/auth/verify"_s, {{u"token"_s, first}}).code(), u"token"_s);
        QCOMPARE(m_client->post(u"/api/auth/verify"_s, {{u"token"_s, second}}).status, 204);
    }

    void resetReplacesPasswordAndEndsSessions()
    {
        // Taken before the reset, to show later that the password change ends sessions that are
        // already open.
        const QString oldSession = accessOf(m_client->signIn(kCredits, kCreditsPassword));
        QCOMPARE(m_client->post(u"/api/auth/forgot"_s, {{u"email"_s, kCredits}}).status, 204);
        const QString code = m_client->mailedCode(kCredits, u"reset"_s);
        QVERIFY(!code.isEmpty());

        // One character over the limit is refused, and the code survives, because the next request
        // spends the same one.
        QCOMPARE(m_client
                     ->post(u"/api/auth/reset"_s,
                            {{u"token"_s, code}, {u"password"_s, QString(201, u'p')}})
                     .code(),
                 u"password"_s);
        const QString newPassword = u"brand-new-password"_s;
        QCOMPARE(
            m_client->post(u"/api/auth/reset"_s, {{u"token"_s, code}, {u"password"_s, newPassword}})
                .status,
            204);

        QCOMPARE(m_client->get(u"/api/me"_s, oldSession).status, 401);
        // A refused sign-in yields an empty object, which is how the old password is shown to be
        // dead.
        QVERIFY(m_client->signIn(kCredits, kCreditsPassword).isEmpty());
        QVERIFY(!m_client->signIn(kCredits, newPassword).isEmpty());
        // The successful reset spent the code, so even an identical request is now refused.
        QCOMPARE(
            m_client->post(u"/api/auth/reset"_s, {{u"token"_s, code}, {u"password"_s, newPassword}})
                .code(),
            u"token"_s);
    }

    void updateMe_data()
    {
        // Holds only the billing fields that differ from the stored ones; updateMe() lays them
        // over the account's current billing data. The Italian company rows therefore rely on what
        // the test data holds for this account.
        QTest::addColumn<QJsonObject>("billingChange");
        // Kept as a JSON value rather than a string so that a row can send a number.
        QTest::addColumn<QJsonValue>("language");
        QTest::addColumn<QString>("code");
        QTest::newRow("language only") << QJsonObject() << QJsonValue(u"en"_s) << QString();
        QTest::newRow("unknown language") << QJsonObject() << QJsonValue(u"de"_s) << u"language"_s;
        QTest::newRow("language not text") << QJsonObject() << QJsonValue(1) << u"language"_s;
        // The country is written in lower case on purpose: updateMe() expects it back as FR.
        QTest::newRow("foreign company, no Italian ids") << QJsonObject{{u"country"_s, u"fr"_s},
                                                                        {u"vatId"_s, u""_s},
                                                                        {u"sdi"_s, u""_s},
                                                                        {u"pec"_s, u""_s}}
                                                         << QJsonValue(u"it"_s) << QString();
        // A malformed country has an error code of its own, unlike the other billing fields.
        QTest::newRow("three-letter country")
            << QJsonObject{{u"country"_s, u"ITA"_s}} << QJsonValue(u"it"_s) << u"country"_s;
        QTest::newRow("Italian company without VAT number")
            << QJsonObject{{u"vatId"_s, u""_s}} << QJsonValue(u"it"_s) << u"billing"_s;
        QTest::newRow("Italian company without SDI or PEC")
            << QJsonObject{{u"sdi"_s, u""_s}, {u"pec"_s, u""_s}} << QJsonValue(u"it"_s)
            << u"billing"_s;
        QTest::newRow("Italian individual with tax code")
            << QJsonObject{{u"type"_s, u"Privato"_s}, {u"taxCode"_s, u"dmoprv80a01l219x"_s}}
            << QJsonValue(u"it"_s) << QString();
        QTest::newRow("Italian individual without tax code")
            << QJsonObject{{u"type"_s, u"Privato"_s}} << QJsonValue(u"it"_s) << u"billing"_s;
        QTest::newRow("field of 301 characters")
            << QJsonObject{{u"city"_s, QString(301, u'c')}} << QJsonValue(u"it"_s) << u"billing"_s;
        QTest::newRow("field not text")
            << QJsonObject{{u"phone"_s, 12345}} << QJsonValue(u"it"_s) << u"billing"_s;
    }
    void updateMe()
    {
        QFETCH(QJsonObject, billingChange);
        QFETCH(QJsonValue, language);
        QFETCH(QString, code);

        const QString token = accessOf(m_client->signIn(kCredits, kCreditsPassword));
        const QJsonObject before = m_client->get(u"/api/me"_s, token).object();
        QJsonObject billing = before.value("billing"_L1).toObject();
        // insert() replaces the value of an existing key, so fields the row doesn't name keep
        // their stored value.
        for (auto it = billingChange.begin(); it != billingChange.end(); ++it)
            billing.insert(it.key(), it.value());
        // Two trailing blanks go out with every row. The accepted rows leave the city alone, so it
        // must come back as it was before, which proves the trimming.
        billing.insert(u"city"_s, billing.value("city"_L1).toString() + u"  "_s);

        const HttpResult result =
            m_client->send({.method = "PUT",
                            .path = u"/api/me"_s,
                            .body = json({{u"billing"_s, billing}, {u"language"_s, language}}),
                            .token = token});
        const QJsonObject after = m_client->get(u"/api/me"_s, token).object();
        if (!code.isEmpty()) {
            QCOMPARE(result.status, 400);
            QCOMPARE(result.code(), code);
            // A refused update changes nothing at all: a bad billing field also keeps the language
            // from being stored, and the other way round.
            QCOMPARE(after, before);
            return;
        }
        QCOMPARE(result.status, 200);
        QCOMPARE(after.value("language"_L1), language);
        const QJsonObject saved = after.value("billing"_L1).toObject();
        QCOMPARE(saved.value("city"_L1), before.value("billing"_L1).toObject().value("city"_L1));
        QCOMPARE(saved.value("country"_L1).toString(),
                 billing.value("country"_L1).toString().toUpper());
    }

    // A new account has no billing details yet. Sending them back exactly as read must not trigger
    // the completeness checks, or its owner could not change the language.
    void unchangedEmptyBillingStillTakesALanguage()
    {
        const QString email = u"fresh@orvanta.test"_s;
        const QString password = u"fresh-password-1"_s;
        // The replies to the setup calls are not checked here; if one failed, the sign-in would
        // give no usable token and the status check below would fail.
        m_client->post(u"/api/auth/register"_s,
                       {{u"email"_s, email}, {u"password"_s, password}, {u"name"_s, u"Fresh"_s}});
        m_client->post(u"/api/auth/verify"_s,
                       {{u"token"_s, m_client->mailedCode(email, u"verify"_s)}});
        const QString token = accessOf(m_client->signIn(email, password));
        const QJsonObject me = m_client->get(u"/api/me"_s, token).object();

        const HttpResult result = m_client->send(
            {.method = "PUT",
             .path = u"/api/me"_s,
             .body = json({{u"billing"_s, me.value("billing"_L1)}, {u"language"_s, u"en"_s}}),
             .token = token});
        QCOMPARE(result.status, 200);
        QCOMPARE(result.object().value("language"_L1).toString(), u"en"_s);
    }
};

// Builds a main() with a QCoreApplication, so no display is needed. The moc file is included
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(AccountsTest)
#include "tst_devserver_accounts.moc"
