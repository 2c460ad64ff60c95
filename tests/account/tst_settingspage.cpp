// The settings screen against the local server: the language and its save, system
// notifications and their permission, the test button, the server address with its rule and its
// confirmation (moving to a second local server and signing in there), the live connection row,
// and pictures of the screen (<build>/screenshots/account/settings-<lang>-<size>.png).
#include "account/settings/settingsmodel.h"
#include "account/settings/settingspage.h"
#include "core/session/sessionqueries.h"
#include "shell/ui/alertbox.h"
#include "shell/ui/button.h"
#include "shell/ui/checkbox.h"
#include "shell/ui/segmentedcontrol.h"
#include "tests/account/accountscreen.h"

#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

using namespace Qt::StringLiterals;
using namespace orv;
using namespace orv::account;

namespace {

// Only the screenshot rows use both sizes; the behaviour tests all run at kWide.
const QSize kWide{1360, 880};
const QSize kNarrow{420, 800};

using View = AccountScreen<SettingsPage>;

} // namespace

// One server process and one control client serve every test function, while each test builds its
// own View on the stack. A test drives the page or its model, then checks the result on both
// sides: preferences, session, cache and toasts in the screen's services, and the account as the
// server returns it to m_control, which does not go through the screen's cache.
class TstSettingsPage final : public QObject {
    Q_OBJECT

private:
    // Declared before m_control, so it is destroyed after the client that was made from it.
    ServerProcess m_server;
    // A pointer, since the client can only be made once the server has started in initTestCase.
    std::unique_ptr<ServerClient> m_control;

    // Makes the server answer matching requests as the rule says. A failed QCOMPARE in here
    // records the failure but by default returns only from this helper, so the calling test goes
    // on.
    void addFault(const QJsonObject &rule)
    {
        QCOMPARE(m_control->post(u"/_dev/faults"_s, rule).status, 201);
    }

    // Replaces the field's content through key events, as a user would, so the edit also emits
    // textEdited, which setText() does not. The selection has to come first, for then one
    // Backspace empties the field whatever its length.
    static void type(QLineEdit *edit, const QString &text)
    {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

    static bool settled(View &screen)
    {
        return QTest::qWaitFor([&] { return !screen.page->serverSaveButton()->isLoading(); },
                               10000);
    }

private Q_SLOTS:
    // The order matters: m_control is made from a running server. If the start fails, the test
    // stops here with the server's own error, and Qt Test runs none of the test functions.
    void initTestCase()
    {
        orv::test::prepareUi();
        QVERIFY2(m_server.start({u"--seed"_s, u"test"_s}), qPrintable(m_server.error()));
        m_control = std::make_unique<ServerClient>(m_server);
    }

    // Qt Test calls this before every data row too, not just once per function. The rows share one
    // server, so a tier or language changed by one test would otherwise be there for the next. If
    // the reset fails, the test that follows it is not run.
    void init() { QCOMPARE(m_control->post(u"/_dev/reset"_s, {}).status, 204); }

    // The server text goes through the one address rule of the client; only an acceptable,
    // different address asks, and only a confirmed one signs out and moves.
    void serverText_data()
    {
        QTest::addColumn<QString>("typed"); // "{here}" stands for the current server
        // The answer given if the question comes up. Rows that must not ask still say true, so a
        // question asked by mistake would be accepted and show up in the later checks.
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("stored"); // empty: unchanged
        QTest::addColumn<bool>("asked");

        using O = SettingsModel::ServerOutcome;
        // Covers the outer spaces as well: two spaces on each side and three slashes are typed,
        // and the bare address is stored.
        QTest::newRow("several trailing slashes dropped")
            << u"  https://files.example.test///  "_s << true << int(O::Changed)
            << u"https://files.example.test"_s << true;
        QTest::newRow("http to [::1] accepted")
            << u"http://[::1]:8080"_s << true << int(O::Changed) << u"http://[::1]:8080"_s << true;
        // The same host as in the first row, so the scheme alone makes the difference.
        QTest::newRow("remote http refused")
            << u"http://files.example.test"_s << true << int(O::Invalid) << QString() << false;
        QTest::newRow("not an absolute address")
            << u"files.example.test"_s << true << int(O::Invalid) << QString() << false;
        QTest::newRow("unchanged asks nothing")
            << u"{here}"_s << true << int(O::Unchanged) << QString() << false;
        // The comparison has to come after the slashes are dropped: with S as the current server,
        // S// counts as S and not as a new address.
        QTest::newRow("unchanged with added slashes asks nothing")
            << u"{here}//"_s << true << int(O::Unchanged) << QString() << false;
        // The address is a valid new one, as in the first row without the extras; only the answer
        // differs, so the question is asked once and the old server stays.
        QTest::newRow("declined keeps everything")
            << u"https://files.example.test"_s << false << int(O::Declined) << QString() << true;
    }
    void serverText()
    {
        QFETCH(QString, typed);
        QFETCH(bool, confirm);
        QFETCH(int, outcome);
        QFETCH(QString, stored);
        QFETCH(bool, asked);

        View screen(m_server, u"en"_s, kWide);
        screen.answerConfirmations(confirm);
        // Read before the save, because a move overwrites the preference and the old address is
        // needed for the checks below.
        const QString here = screen.services.client.state.prefs().get().server;
        // Replaced in place, so the last check on the field compares with the text really typed
        // and not with the placeholder.
        typed.replace(u"{here}"_s, here);
        type(screen.page->serverEdit(), typed);

        // Calls the model instead of clicking, because the returned outcome is what the row
        // checks. The click on the button is covered by changeServerAndSignInThere.
        const auto result = orvtest::settle(screen.page->model().saveServer());
        // Invalid, Declined and Unchanged are ordinary results: the call must not fail in any row.
        QVERIFY(!result.failed());
        QCOMPARE(int(*result.value), outcome);
        QCOMPARE(screen.confirmations, asked ? 1 : 0);
        if (asked) {
            QVERIFY(screen.lastConfirmation.danger);
            QCOMPARE(screen.lastConfirmation.message, u"Change server and sign out?"_s);
        }
        const bool moved = !stored.isEmpty();
        QCOMPARE(screen.services.client.state.prefs().get().server, moved ? stored : here);
        // Checks both directions: signed out after a move, and still not anonymous after a
        // refusal, a decline or an unchanged address.
        QCOMPARE(screen.services.session.status() == SessionProvider::Status::Anonymous, moved);
        if (moved) {
            // Nothing of the old server is kept; only the new server's configuration may arrive.
            for (const QueryKey &key : screen.services.cache.keys()) {
                // Only a client-config entry whose second part is not the old address is skipped.
                // An entry {client-config, here} is checked, and so is every other key. Keys may
                // stay in the cache as long as they hold no data; value() gives an empty string
                // for a key with fewer parts.
                if (key.value(0) != u"client-config"_s || key.value(1) == here)
                    QVERIFY2(!screen.services.cache.state(key).hasData, qPrintable(key.join(u' ')));
            }
        }
        // What was typed stays in the field whatever happened.
        QCOMPARE(screen.page->serverEdit()->text(), typed);
        // An equality, so it also demands that the message is missing in the rows that are not
        // Invalid.
        QCOMPARE(screen.toastTitles().contains(u"Use HTTPS, or HTTP on localhost."_s),
                 outcome == int(SettingsModel::ServerOutcome::Invalid));
    }

    // Moving to another local server: the user is signed out here, and the sign-in that follows
    // goes to the new server.
    void changeServerAndSignInThere()
    {
        // Declared before the screen, so this server is still running while the screen is torn
        // down.
        ServerProcess second;
        QVERIFY2(second.start({u"--seed"_s, u"test"_s}), qPrintable(second.error()));
        View screen(m_server, u"it"_s, kWide);
        screen.answerConfirmations(true);
        // The stored form has no trailing slash; the next line types one more, so the wait below
        // only succeeds if the save has dropped it.
        const QString address = second.url(QString()).toString(QUrl::StripTrailingSlash);
        type(screen.page->serverEdit(), address + u'/');
        QTest::mouseClick(screen.page->serverSaveButton(), Qt::LeftButton);
        // A click returns no outcome to settle on, so both the sign-out and the new address are
        // waited for.
        QTRY_COMPARE(screen.services.session.status(), SessionProvider::Status::Anonymous);
        QTRY_COMPARE(screen.services.client.state.prefs().get().server, address);

        screen.services.client.network.sent.clear();
        // Signs in through the screen's own session, without naming a server: the address comes
        // from the preference just changed.
        QVERIFY(!orvtest::settle(
                     screen.services.session.signIn(seeded::kEuro, seeded::kEuroPassword, false))
                     .failed());
        QCOMPARE(screen.services.session.me()->email, seeded::kEuro);
        // The tokens are the second server's: it accepts them, the first one does not.
        ServerClient there(second);
        const QString token = screen.services.client.accessToken();
        QCOMPARE(there.get(u"/api/me"_s, token).status, 200);
        QCOMPARE(m_control->get(u"/api/me"_s, token).status, 401);
    }

    void testButton_data()
    {
        QTest::addColumn<bool>("sound");
        QTest::addColumn<QString>("permission");
        // This and the next column are exact counts after one click, so a doubled tone or
        // notification fails as well.
        QTest::addColumn<int>("tones");
        QTest::addColumn<int>("notifications");
        QTest::newRow("sound on, permitted") << true << u"granted"_s << 1 << 1;
        QTest::newRow("sound off: no tone, still the notification")
            << false << u"granted"_s << 0 << 1;
        // The permission holds back only the system notification: the tone still plays and the
        // toast still appears.
        QTest::newRow("not permitted: no notification") << true << u"default"_s << 1 << 0;
    }
    void testButton()
    {
        QFETCH(bool, sound);
        QFETCH(QString, permission);
        QFETCH(int, tones);
        QFETCH(int, notifications);
        View screen(m_server, u"en"_s, kWide);
        screen.services.desktop.permission = permission;
        // The notifications preference does not matter to the test.
        PreferencesPatch patch;
        patch.notifications = false;
        patch.sound = sound;
        screen.services.client.state.prefs().set(patch);
        // The box follows a preference changed outside the page, and does so before the button is
        // clicked.
        QCOMPARE(screen.page->soundBox()->isChecked(), sound);

        QTest::mouseClick(screen.page->testButton(), Qt::LeftButton);
        QTRY_COMPARE(screen.services.desktop.notifications.size(), notifications);
        QCOMPARE(screen.services.desktop.tones, tones);
        const QList<Toast> &toasts = screen.services.feedback.toasts();
        // One toast in every row, whatever the sound and the permission are.
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.first().tone, Toast::Tone::Info);
        QCOMPARE(toasts.first().title, u"New Orvanta update"_s);
        QCOMPARE(toasts.first().body, u"Notifications are working."_s);
        // The list is empty in the row without permission, and first() must not be called on an
        // empty list.
        if (notifications)
            QCOMPARE(screen.services.desktop.notifications.first(),
                     u"New Orvanta update|Notifications are working."_s);
    }

    // Ticking asks the system only when it has not granted the permission; a refusal leaves the
    // preference as it was and explains itself.
    void notificationBox_data()
    {
        QTest::addColumn<QString>("permission");
        // What the system replies if it is asked. In the granted row this is a word that is no
        // permission state, as no request is expected there.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("preference");
        // Kept apart from the preference because the box needs both the preference and a granted
        // permission. In the last row the preference becomes true while the permission stays
        // default, so the box remains unticked.
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<bool>("denied");
        QTest::newRow("granted: set at once")
            << u"granted"_s << u"unused"_s << true << true << false;
        QTest::newRow("asked and granted") << u"default"_s << u"granted"_s << true << true << false;
        QTest::newRow("asked and denied") << u"default"_s << u"denied"_s << false << false << true;
        QTest::newRow("asked, no answer: set, not ticked")
            << u"default"_s << u"default"_s << true << false << false;
    }
    void notificationBox()
    {
        QFETCH(QString, permission);
        QFETCH(QString, answer);
        QFETCH(bool, preference);
        QFETCH(bool, ticked);
        QFETCH(bool, denied);
        // The setup callback gives every row the same start, with the preference off, so that the
        // click is a request to turn it on.
        View screen(m_server, u"en"_s, kWide, seeded::kCredits, seeded::kCreditsPassword,
                    [&](View &s) {
                        s.services.desktop.permission = permission;
                        s.services.desktop.requestAnswer = answer;
                        PreferencesPatch patch;
                        patch.notifications = false;
                        s.services.client.state.prefs().set(patch);
                    });
        // Waits until the model knows the row's permission; a click before that could act on
        // another value.
        QTRY_COMPARE(screen.page->model().permission(), permission);
        // A granted permission alone does not tick the box, as the first row shows.
        QVERIFY(!screen.page->notificationsBox()->isChecked());

        QTest::mouseClick(screen.page->notificationsBox(), Qt::LeftButton);
        QTRY_COMPARE(screen.services.client.state.prefs().get().notifications, preference);
        QTRY_COMPARE(screen.page->notificationsBox()->isChecked(), ticked);
        QTRY_COMPARE(screen.page->deniedBox()->isVisible(), denied);
        // Also checks the opposite: no such toast when the answer is granted or left open.
        QCOMPARE(screen.toastTitles().contains(u"Notifications are blocked by the browser: enable "
                                               "them in the site settings."_s),
                 denied);
    }

    void unsupportedNotificationsAreDisabled()
    {
        View screen(m_server, u"en"_s, kWide, seeded::kCredits, seeded::kCreditsPassword,
                    [](View &s) { s.services.desktop.permission = u"unsupported"_s; });
        QTRY_VERIFY(!screen.page->notificationsBox()->isEnabled());
        QVERIFY(!screen.page->notificationsBox()->isChecked());
    }

    void realtimeRowFollowsTheConnection()
    {
        View screen(m_server, u"en"_s, kWide);
        // A new screen starts disconnected. The label is compared without waiting here and after
        // each setConnected(), so it has to change within that call.
        QCOMPARE(screen.page->realtimeLabel()->text(),
                 u"Unavailable: refreshing every 30 seconds"_s);
        screen.live.setConnected(true);
        QCOMPARE(screen.page->realtimeLabel()->text(), u"Active"_s);
        screen.live.setConnected(false);
        QCOMPARE(screen.page->realtimeLabel()->text(),
                 u"Unavailable: refreshing every 30 seconds"_s);
        // The expected text is a literal and has to change together with the version the page
        // shows.
        QCOMPARE(screen.page->versionLabel()->text(), u"Version 0.4.0"_s);
    }

    // The language switches at once and is stored with the account.
    void languageIsStoredWithTheAccount()
    {
        View screen(m_server, u"it"_s, kWide);
        // Index 1 is English; the screen starts in Italian, so this is a real change.
        screen.page->languageChoice()->setCurrentIndex(1);
        QCOMPARE(screen.services.i18n.lang(), u"en"_s);
        QCOMPARE(screen.services.client.state.prefs().get().language, u"en"_s);
        // A separate sign-in to the account, so the language is read from the server and not from
        // what the screen remembers.
        const QString token =
            accessOf(m_control->signIn(seeded::kCredits, seeded::kCreditsPassword));
        // The local switch above is checked at once, but the save travels to the server, so this
        // asks again until it has arrived.
        QTRY_COMPARE(m_control->get(u"/api/me"_s, token).object().value(u"language"_s).toString(),
                     u"en"_s);
        // The billing details went back unchanged.
        QCOMPARE(m_control->get(u"/api/me"_s, token)
                     .object()
                     .value(u"billing"_s)
                     .toObject()
                     .value(u"sdi"_s)
                     .toString(),
                 u"ABC1234"_s);
        // The language held on this side is let go once the account has it; until then it outranks
        // the one in Me.
        QTRY_VERIFY(!screen.services.session.heldLanguage());
    }

    // A refused save keeps the language chosen here, also through later reads of Me that still
    // carry the account's old language.
    void failedLanguageSaveKeepsTheLocalLanguage()
    {
        View screen(m_server, u"it"_s, kWide);
        // Has to be in place before the language is chosen, since that choice sends the PUT.
        addFault({{u"method"_s, u"PUT"_s},
                  {u"path"_s, u"/api/me"_s},
                  {u"status"_s, 400},
                  {u"body"_s, QJsonObject{{u"code"_s, u"language"_s},
                                          {u"message"_s, u"Lingua non valida."_s}}}});
        screen.page->languageChoice()->setCurrentIndex(1);
        // The title is the general one, already in the newly chosen English, and not the Italian
        // message from the refused answer.
        QTRY_VERIFY(screen.toastTitles().contains(u"The operation could not be completed."_s));
        QCOMPARE(screen.services.i18n.lang(), u"en"_s);

        // A change of the account (here its price tier) reaches the client as a new Me in the
        // account's stored language.
        HttpCall call;
        call.method = "PUT";
        call.path = u"/_dev/accounts/wallet"_s;
        call.body = json({{u"email"_s, seeded::kCredits}, {u"tier"_s, u"reseller"_s}});
        QCOMPARE(m_control->send(call).status, 200);
        // Makes the client read Me again, now with the new tier.
        screen.services.cache.invalidate(sessionqueries::me());
        // The new tier name proves that a later Me has arrived. Without this wait the language
        // checks below could pass on the old one.
        QTRY_COMPARE(screen.services.session.me()->pricingTierName, u"Rivenditore"_s);
        // The two differ on purpose: Me still says it, while the interface and the selector stay
        // on English.
        QCOMPARE(screen.services.session.me()->language, u"it"_s);
        QCOMPARE(screen.services.i18n.lang(), u"en"_s);
        QCOMPARE(screen.page->languageChoice()->currentIndex(), 1);
    }

    void screenshots_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("name");
        QTest::newRow("it wide") << u"it"_s << kWide << u"settings-it-wide"_s;
        QTest::newRow("en wide") << u"en"_s << kWide << u"settings-en-wide"_s;
        QTest::newRow("it narrow") << u"it"_s << kNarrow << u"settings-it-narrow"_s;
        QTest::newRow("en narrow") << u"en"_s << kNarrow << u"settings-en-narrow"_s;
    }
    void screenshots()
    {
        QFETCH(QString, lang);
        QFETCH(QSize, size);
        QFETCH(QString, name);
        View screen(m_server, lang, size, seeded::kCredits, seeded::kCreditsPassword,
                    [](View &s) { s.services.desktop.permission = u"default"_s; });
        // The Italian pictures show the live connection and the English ones the fallback text, so
        // both states of the row are pictured.
        screen.live.setConnected(lang == u"it"_s);
        QVERIFY(screen.shoot(name));
        ORV_VERIFY_KEYBOARD_WALK(screen.window.widget());
    }
};

// The class is declared in this .cpp, so the generated .moc has to be included below for its
// Q_OBJECT code to be built.
QTEST_MAIN(TstSettingsPage)
#include "tst_settingspage.moc"
