// The profile screen against the local server: the billing form's entry rules and its save (an
// Italian company's round trip, a refused save), the wallet card's tier, the sessions with their
// revocation, the password change (also with the server down), and pictures of the screen
// (<build>/screenshots/account/profile-<lang>-<size>.png).
#include "account/profile/profilemodel.h"
#include "account/profile/profilepage.h"
#include "core/session/sessionqueries.h"
#include "shell/navigation.h"
#include "shell/ui/alertbox.h"
#include "shell/ui/button.h"
#include "shell/ui/field.h"
#include "shell/ui/segmentedcontrol.h"
#include "shell/ui/statusbadge.h"
#include "tests/account/accountscreen.h"
#include "tests/support/plaintext.h"

#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>

using namespace Qt::StringLiterals;
using namespace orv;
using namespace orv::account;

namespace {

const QSize kWide{1360, 880};
const QSize kNarrow{420, 800};

using View = AccountScreen<ProfilePage>;

} // namespace

class TstProfilePage final : public QObject {
    Q_OBJECT

private:
    ServerProcess m_server;
    std::unique_ptr<ServerClient> m_control;

    void addFault(const QJsonObject &rule)
    {
        QCOMPARE(m_control->post(u"/_dev/faults"_s, rule).status, 201);
    }

    // Types into a field as the user does: the old text selected and replaced.
    static void type(View &screen, const QString &field, const QString &text)
    {
        QLineEdit *edit = screen.page->edit(field);
        QVERIFY(edit);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

    QJsonObject storedBilling(const QString &email, const QString &password)
    {
        const QString token = accessOf(m_control->signIn(email, password));
        return m_control->get(u"/api/me"_s, token).object().value(u"billing"_s).toObject();
    }

    static bool saved(View &screen)
    {
        QTest::mouseClick(screen.page->saveButton(), Qt::LeftButton);
        return QTest::qWaitFor([&] { return !screen.page->model().isSaving(); }, 10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        orv::test::prepareUi();
        QVERIFY2(m_server.start({u"--seed"_s, u"test"_s}), qPrintable(m_server.error()));
        m_control = std::make_unique<ServerClient>(m_server);
    }

    void init() { QCOMPARE(m_control->post(u"/_dev/reset"_s, {}).status, 204); }

    // The Italian identifiers follow the country as typed; hidden, they keep their values and
    // are still sent.
    void italianFieldsFollowTheCountry()
    {
        View screen(m_server, u"en"_s, kWide, seeded::kEuro, seeded::kEuroPassword);
        QVERIFY(!screen.page->field(u"sdi"_s)->isVisible());
        QVERIFY(!screen.page->field(u"pec"_s)->isVisible());

        type(screen, u"country"_s, u"it"_s);
        QCOMPARE(screen.page->edit(u"country"_s)->text(), u"IT"_s);
        QTRY_VERIFY(screen.page->field(u"sdi"_s)->isVisible());
        QVERIFY(screen.page->field(u"pec"_s)->isVisible());
        type(screen, u"sdi"_s, u"xyz9876"_s);
        QCOMPARE(screen.page->edit(u"sdi"_s)->text(), u"XYZ9876"_s);
        type(screen, u"pec"_s, u"Motorwerk@Pec.test"_s);

        type(screen, u"country"_s, u"de"_s);
        QTRY_VERIFY(!screen.page->field(u"sdi"_s)->isVisible());
        QVERIFY(saved(screen));
        QVERIFY2(screen.page->model().errorText().isEmpty(),
                 qPrintable(screen.page->model().errorText()));
        const QJsonObject billing = storedBilling(seeded::kEuro, seeded::kEuroPassword);
        QCOMPARE(billing.value(u"country"_s).toString(), u"DE"_s);
        QCOMPARE(billing.value(u"sdi"_s).toString(), u"XYZ9876"_s);
        QCOMPARE(billing.value(u"pec"_s).toString(), u"Motorwerk@Pec.test"_s);
    }

    void limits_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("limit");
        QTest::newRow("country") << u"country"_s << 2;
        QTest::newRow("name") << u"name"_s << 300;
        QTest::newRow("pec") << u"pec"_s << 300;
    }
    void limits()
    {
        QFETCH(QString, field);
        QFETCH(int, limit);
        View screen(m_server, u"it"_s, kWide);
        const QString tooLong(limit + 5, u'a');
        // Pasted text is cut by the field; the model holds the same rule on its own.
        screen.page->edit(field)->setText(tooLong);
        QCOMPARE(screen.page->edit(field)->text().size(), limit);
        QCOMPARE(screen.page->model().setValue(field, tooLong).size(), limit);
        QCOMPARE(screen.page->model().value(field).size(), limit);
    }

    // What a save sends: every value trimmed, hidden ones too, the country in capitals, nothing
    // missing; an unknown customer type goes out as the one the form shows.
    void billingToSend()
    {
        View screen(m_server, u"it"_s, kWide);
        ProfileModel &model = screen.page->model();
        model.setValue(u"name"_s, u"  Officina Rossi  "_s);
        model.setValue(u"contact"_s, QString());
        model.setValue(u"country"_s, u" d"_s);
        model.setValue(u"pec"_s, u"\tposta@pec.test "_s);
        const QJsonObject sent = model.billingToSend();
        QCOMPARE(sent.size(), 14);
        QCOMPARE(sent.value(u"name"_s), QJsonValue(u"Officina Rossi"_s));
        QCOMPARE(sent.value(u"contact"_s), QJsonValue(u""_s));
        QCOMPARE(sent.value(u"country"_s), QJsonValue(u"D"_s));
        QCOMPARE(sent.value(u"pec"_s), QJsonValue(u"posta@pec.test"_s));
        QCOMPARE(sent.value(u"type"_s), QJsonValue(u"Azienda"_s));
        for (const QJsonValue &value : sent)
            QVERIFY(value.isString());
    }

    void unknownTypeShowsAsIndividual()
    {
        View screen(m_server, u"it"_s, kWide, seeded::kCredits, seeded::kCreditsPassword,
                    [](View &s) {
                        Me me = *s.services.session.me();
                        me.billing.type = u"Ditta"_s;
                        s.services.cache.setData(sessionqueries::me(), QVariant::fromValue(me));
                    });
        QCOMPARE(screen.page->typeChoice()->currentIndex(), 0);
        QCOMPARE(screen.page->model().billingToSend().value(u"type"_s), QJsonValue(u"Privato"_s));
    }

    // An Italian company edits its details: the server keeps them, Me is read again, the toast
    // says so; a refused save shows the server's reason in the form and keeps the draft.
    void italianCompanyRoundTrip()
    {
        View screen(m_server, u"it"_s, kWide);
        QCOMPARE(screen.page->typeChoice()->currentIndex(), 1);
        QVERIFY(screen.page->field(u"sdi"_s)->isVisible());
        type(screen, u"name"_s, u"  Autofficina Nuova S.r.l. "_s);
        type(screen, u"sdi"_s, u"m5uxcr1"_s);
        type(screen, u"pec"_s, u"nuova@pec.test"_s);
        const int meReads = screen.services.client.network.count(u"GET /api/me"_s);
        QVERIFY(saved(screen));
        QVERIFY(!screen.page->errorBox()->isVisible());
        QVERIFY(screen.toastTitles().contains(u"Profilo salvato."_s));
        QVERIFY(screen.services.client.network.count(u"GET /api/me"_s) > meReads);
        QCOMPARE(screen.services.session.me()->billing.name, u"Autofficina Nuova S.r.l."_s);
        const QJsonObject billing = storedBilling(seeded::kCredits, seeded::kCreditsPassword);
        QCOMPARE(billing.value(u"name"_s).toString(), u"Autofficina Nuova S.r.l."_s);
        QCOMPARE(billing.value(u"sdi"_s).toString(), u"M5UXCR1"_s);
        QCOMPARE(billing.value(u"pec"_s).toString(), u"nuova@pec.test"_s);
        // The draft stays as typed: the refetched Me does not replace it.
        QCOMPARE(screen.page->edit(u"name"_s)->text(), u"  Autofficina Nuova S.r.l. "_s);

        // A company without a VAT number is refused by the server.
        type(screen, u"vatId"_s, u"123"_s);
        QVERIFY(saved(screen));
        QTRY_VERIFY(screen.page->errorBox()->isVisible());
        QVERIFY(!screen.page->errorBox()->text().isEmpty());
        QCOMPARE(screen.page->edit(u"vatId"_s)->text(), u"123"_s);
        QCOMPARE(
            storedBilling(seeded::kCredits, seeded::kCreditsPassword).value(u"vatId"_s).toString(),
            u"IT12345678901"_s);
    }

    void tierLabel_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("wallet");
        QTest::addColumn<QString>("tier");
        QTest::newRow("it") << u"it"_s << u"Crediti"_s << u"Listino base"_s;
        QTest::newRow("en") << u"en"_s << u"Credits"_s << u"Base price list"_s;
    }
    void tierLabel()
    {
        QFETCH(QString, lang);
        QFETCH(QString, wallet);
        QFETCH(QString, tier);
        View screen(m_server, lang, kWide);
        QCOMPARE(screen.page->walletBadge()->text(), wallet);
        QCOMPARE(screen.page->tierBadge()->text(), tier);
    }

    // Every session is listed and revocable alike, the one in use included; revoking another
    // one signs that client out at its next request.
    void revokeAnotherSession()
    {
        orvtest::Client other(m_server);
        other.signIn(m_control->signIn(seeded::kCredits, seeded::kCreditsPassword));
        QVERIFY(!orvtest::settle(other.api.apiRequest(u"/me"_s)).failed());

        View screen(m_server, u"en"_s, kWide);
        screen.answerConfirmations(true);
        QTRY_VERIFY(!screen.page->model().sessionsLoading());
        const QList<SessionRecord> sessions = screen.page->model().sessions();
        QCOMPARE(sessions.size(), 2);
        QTRY_COMPARE(screen.page->revokeButtons().size(), 2);
        const auto allUsable = [&screen] {
            const QList<ui::Button *> buttons = screen.page->revokeButtons();
            return std::all_of(buttons.cbegin(), buttons.cend(), [](ui::Button *revoke) {
                return revoke->isVisible() && revoke->isEnabled();
            });
        };
        QTRY_VERIFY(allUsable());

        // The session the other client holds is the older one.
        const QString token = other.accessToken();
        QTest::mouseClick(screen.page->revokeButtons().first(), Qt::LeftButton);
        QTRY_VERIFY(screen.toastTitles().contains(u"Session revoked."_s));
        QCOMPARE(screen.lastConfirmation.message, u"Revoke?"_s);
        QVERIFY(screen.lastConfirmation.danger);
        QTRY_COMPARE(screen.page->model().sessions().size(), 1);
        QTRY_COMPARE(screen.page->revokeButtons().size(), 1);

        const auto next = orvtest::settle(other.api.apiRequest(u"/me"_s));
        QVERIFY(next.failed());
        QVERIFY(other.signedOut > 0);
        QVERIFY(!other.state.tokens().get());
        QCOMPARE(m_control->get(u"/api/me"_s, token).status, 401);
        // This client is still signed in.
        QVERIFY(!orvtest::settle(screen.services.client.api.apiRequest(u"/me"_s)).failed());
    }

    // What the server holds for the account reads as sent, tags and all: the e-mail address in
    // the header, the price list's name, the billing details in the form and, in Italian, the
    // server's own message when a save is refused.
    void serverTextShownLiterally_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("refusedSave");
        QTest::newRow("account and billing") << u"en"_s << false;
        QTest::newRow("refused save") << u"it"_s << true;
    }
    void serverTextShownLiterally()
    {
        QFETCH(QString, lang);
        QFETCH(bool, refusedSave);
        const QString m = orvtest::kMarkup;
        View screen(
            m_server, lang, kWide, seeded::kCredits, seeded::kCreditsPassword, [&](View &view) {
                if (refusedSave)
                    return;
                Me me = *view.services.session.me();
                me.email = m + u"officina@example.test"_s;
                me.pricingTierName = m + u"Listino"_s;
                for (QString *text : {&me.billing.name, &me.billing.contact, &me.billing.email,
                                      &me.billing.address, &me.billing.city, &me.billing.pec})
                    *text = m + *text;
                view.services.cache.setData(sessionqueries::me(), QVariant::fromValue(me));
            });
        if (refusedSave) {
            addFault({{u"method"_s, u"PUT"_s},
                      {u"path"_s, u"/api/me"_s},
                      {u"status"_s, 400},
                      {u"body"_s, QJsonObject{{u"code"_s, u"refused"_s},
                                              {u"message"_s, m + u"Dati non validi"_s}}}});
            QVERIFY(saved(screen));
            QTRY_VERIFY(screen.page->errorBox()->isVisible());
        }
        // E-mail, price list and six billing fields; or the one message.
        const int shown = refusedSave ? 1 : 8;
        QTRY_VERIFY(orvtest::markupShownLiterally(&screen.window) >= shown);
        const QStringList rendered = orvtest::markupRendered(&screen.window);
        QVERIFY2(rendered.isEmpty(), qPrintable(rendered.join(u'\n')));
    }

    void failedSessionsShowNothing()
    {
        View screen(m_server, u"en"_s, kWide, seeded::kCredits, seeded::kCreditsPassword,
                    [this](View &) {
                        addFault({{u"method"_s, u"GET"_s},
                                  {u"path"_s, u"/api/auth/sessions"_s},
                                  {u"status"_s, 403},
                                  {u"body"_s, QJsonObject{{u"code"_s, u"forbidden"_s}}}});
                    });
        QTRY_VERIFY(!screen.page->model().sessionsLoading());
        QVERIFY(!screen.page->sessionsPlaceholder()->isVisible());
        QCOMPARE(screen.page->revokeButtons().size(), 0);
        QVERIFY(screen.services.feedback.toasts().isEmpty());
    }

    // The password change asks for a code, signs out and opens the reset screen with its notice,
    // also when the server cannot be reached.
    void changePassword_data()
    {
        QTest::addColumn<bool>("serverDown");
        QTest::newRow("server up") << false;
        QTest::newRow("server down") << true;
    }
    void changePassword()
    {
        QFETCH(bool, serverDown);
        View screen(m_server, u"en"_s, kWide);
        screen.answerConfirmations(true);
        if (serverDown) {
            addFault({{u"path"_s, u"/api/*"_s}, {u"drop"_s, true}, {u"count"_s, 100}});
        }
        QTest::mouseClick(screen.page->changePasswordButton(), Qt::LeftButton);
        QTRY_COMPARE(screen.services.navigation.current().path, u"/reset"_s);
        QCOMPARE(screen.lastConfirmation.message,
                 u"You will receive a code by email to set a new password."_s);
        QVERIFY(!screen.lastConfirmation.danger);
        QCOMPARE(screen.services.navigation.state().value(u"notice"_s).toString(),
                 u"auth.recoverySent"_s);
        QCOMPARE(screen.services.session.status(), SessionProvider::Status::Anonymous);
        QVERIFY(!screen.services.client.state.tokens().get());
        if (!serverDown)
            QVERIFY(!m_control->mailedCode(seeded::kCredits, u"reset"_s).isEmpty());
    }

    void screenshots_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("name");
        QTest::newRow("it wide") << u"it"_s << kWide << u"profile-it-wide"_s;
        QTest::newRow("en wide") << u"en"_s << kWide << u"profile-en-wide"_s;
        QTest::newRow("it narrow") << u"it"_s << kNarrow << u"profile-it-narrow"_s;
        QTest::newRow("en narrow") << u"en"_s << kNarrow << u"profile-en-narrow"_s;
    }
    void screenshots()
    {
        QFETCH(QString, lang);
        QFETCH(QSize, size);
        QFETCH(QString, name);
        View screen(m_server, lang, size);
        QTRY_VERIFY(!screen.page->model().sessionsLoading());
        QVERIFY(screen.shoot(name));
        ORV_VERIFY_KEYBOARD_WALK(screen.window.widget());
    }
};

QTEST_MAIN(TstProfilePage)
#include "tst_profilepage.moc"
