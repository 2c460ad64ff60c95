/*
 * Drives the account screens with simulated keys and clicks against a real server process. That
 * process is started once and shared, and init() resets its data before each run, so the tests do
 * not depend on their order. Setup builds the services, a window and the account area for one test
 * and shows a new screen whenever the navigation changes. A second client, m_control, works past
 * the interface to reset the server, read mailed codes and check results. Replies arrive through
 * the event loop, so outcomes that depend on them are awaited with the QTRY macros.
 */
#include "core/time/manualclock.h"
#include "shell/routes.h"
#include "shell/signin/accountarea.h"
#include "shell/signin/accountlayout.h"
#include "shell/signin/heropanel.h"
#include "shell/signin/linkbutton.h"
#include "shell/signin/passwordfield.h"
#include "shell/signin/recoverpage.h"
#include "shell/signin/registerpage.h"
#include "shell/signin/resetpage.h"
#include "shell/signin/serverfield.h"
#include "shell/signin/signinpage.h"
#include "shell/signin/strengthmeter.h"
#include "shell/signin/verifypage.h"
#include "shell/ui/alertbox.h"
#include "shell/ui/button.h"
#include "shell/ui/checkbox.h"
#include "shell/ui/field.h"
#include "shell/ui/iconbutton.h"
#include "shell/ui/segmentedcontrol.h"
#include "tests/shell/uitest.h"
#include "tests/support/idle.h"
#include "tests/support/shellfixture.h"

#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

using namespace Qt::StringLiterals;
using namespace orv;
using Status = SessionProvider::Status;

// The five account screens driven like a user would, against a local server, with the navigation
// wired the way the shell wires it: every move to an account address builds a fresh screen.
class AccountScreensTest : public QObject {
    Q_OBJECT

private:
    // One process serves the whole class. m_control is a pointer because it can only be made once
    // the server runs, and being declared later it is destroyed before the server.
    ServerProcess m_server;
    std::unique_ptr<ServerClient> m_control;

    // Everything one test needs, built in the order the parts depend on each other. Created on the
    // stack, so each test and each data row starts with new services and a new window.
    struct Setup {
        Setup(const ServerProcess &server, const QString &address, const QString &lang = u"en"_s,
              const QVariantHash &state = {}, const PreferencesPatch &prefs = {})
            : services(server, lang)
            , context(services.context())
        {
            // Preferences and address are set before the area exists, so the first screen already
            // finds the remembered e-mail, the server and any state passed along with the address.
            services.client.state.prefs().set(prefs);
            services.navigation.replace(address, state);
            auto *layout = new QVBoxLayout(&window);
            layout->setContentsMargins(0, 0, 0, 0);
            area = new AccountArea(context, &window);
            layout->addWidget(area);
            // With area as the context object the connection ends when the area is destroyed. Only
            // the path chooses the screen; the query part is left for the screen itself to read.
            QObject::connect(&services.navigation, &Navigation::changed, area, [this] {
                area->showScreen(resolveRoute(services.navigation.current().path).screen);
            });
            // The move to the first address happened before the connection was made, so the first
            // screen has to be shown by hand.
            area->showScreen(resolveRoute(services.navigation.current().path).screen);
            // Wide enough for the layout with the hero panel; layoutFollowsTheWidth relies on
            // starting from there.
            window.resize(1360, 880);
            window.show();
            window.activateWindow();
            // Focus checks need an active window, as focusWidget() stays null without one. A
            // QVERIFY here would only leave the constructor and let the test run on, so the
            // program is stopped instead.
            if (!QTest::qWaitForWindowActive(&window))
                qFatal("the window did not become active");
        }

        // Returns the current screen as type T and stops the run if another one is shown, which
        // gives a clear message instead of a crash on null. The pointer is good only until the
        // next move to another address, so tests fetch it again after each move.
        template<typename T>
        [[nodiscard]] T *page() const
        {
            auto *p = qobject_cast<T *>(area->page());
            if (!p)
                qFatal("another screen is shown");
            return p;
        }
        // Looks by object name inside the current screen and gives null when the screen has no
        // such field. Some tests use that to fill in just the fields that exist.
        [[nodiscard]] QLineEdit *edit(const QString &name) const
        {
            return area->page()->findChild<QLineEdit *>(name);
        }
        // Searches the whole area and not just the current screen, so it also reaches the language
        // switch, which belongs to the surrounding layout.
        template<typename T = QAbstractButton>
        [[nodiscard]] T *find(const QString &name) const
        {
            return area->findChild<T *>(name);
        }
        [[nodiscard]] QString path() const { return services.navigation.current().path; }
        [[nodiscard]] QString t(const QString &key) const { return services.i18n.t(key); }
        [[nodiscard]] ui::Button *submit() const { return area->page()->submitButton(); }
        [[nodiscard]] ui::AlertBox *error() const { return area->page()->errorBox(); }
        [[nodiscard]] ui::AlertBox *notice() const { return area->page()->noticeBox(); }
        // Requests to the account endpoints (and the login) that went out.
        [[nodiscard]] int authPosts() const
        {
            int n = 0;
            // as_const keeps the loop from detaching, and so copying, the shared list.
            for (const QString &line : std::as_const(services.client.network.sent))
                n += line.startsWith(u"POST /api/auth/"_s) ? 1 : 0;
            return n;
        }

        // The order of these members matters. They are destroyed from the last to the first, so
        // the window, and with it the area and its screen, is gone before the services they use.
        orvtest::ShellServices services;
        ShellContext context;
        QWidget window;
        AccountArea *area = nullptr;
    };

    // Replaces the text of a field. keyClicks alone would add to what is already there.
    static void type(QLineEdit *edit, const QString &text)
    {
        edit->clear();
        QTest::keyClicks(edit, text);
    }

private Q_SLOTS:
    // Runs once, before the first test. The error text of the server is part of the message, as
    // without the server no test here can work.
    void initTestCase()
    {
        orv::test::prepareUi();
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        m_control = std::make_unique<ServerClient>(m_server);
    }
    // Qt Test calls this before each test function and before each data row. Accounts, passwords
    // and codes changed by an earlier run are thereby undone.
    void init() { QCOMPARE(m_control->post(u"/_dev/reset"_s, {}).status, 204); }

    // The whole way of a new user: register, confirm with the mailed code, sign in. Along the way
    // it checks what is carried from screen to screen and what is not.
    void registerVerifyAndSignIn()
    {
        Setup s(m_server, u"/signup"_s);
        auto *signup = s.page<RegisterPage>();
        QCOMPARE(QApplication::focusWidget(), signup->nameEdit());
        // Name and e-mail are typed with blanks around them on purpose. The checks further down
        // expect them without: the address on the verify screen and the name in the session.
        QTest::keyClicks(signup->nameEdit(), u"  Officina Rossi "_s);
        QTest::keyClicks(signup->emailEdit(), u" new.user@orvanta.test "_s);
        QTest::keyClicks(signup->passwordEdit(), u"Fresh-Pass-2024!"_s);
        QCOMPARE(signup->meter()->score(), 4);
        QTest::mouseClick(signup->submitButton(), Qt::LeftButton);
        // Checked straight after the click, while the request is still under way.
        QVERIFY(signup->submitButton()->isLoading());

        // From here on signup must not be used, as the verify screen has taken its place.
        QTRY_COMPARE(s.path(), u"/verify"_s);
        auto *verify = s.page<VerifyPage>();
        QVERIFY(verify->noticeBox()->isVisible());
        QCOMPARE(verify->noticeBox()->text(), u"Check your email for the verification code."_s);
        QCOMPARE(verify->mode(), VerifyPage::Mode::Verify);
        // The address was handed over with the move, already trimmed, so that a new code can be
        // asked for without typing it again.
        QCOMPARE(verify->resendEmailEdit()->text(), u"new.user@orvanta.test"_s);
        QCOMPARE(QApplication::focusWidget(), verify->codeEdit());
        const QString code = m_control->mailedCode(u"new.user@orvanta.test"_s, u"verify"_s);
        QVERIFY(!code.isEmpty());
        // Blanks around a pasted code do no harm, and Enter sends the form just like the button.
        QTest::keyClicks(verify->codeEdit(), u" "_s + code + u" "_s);
        QTest::keyClick(verify->codeEdit(), Qt::Key_Return);

        QTRY_COMPARE(s.path(), u"/signin"_s);
        auto *signIn = s.page<SignInPage>();
        QCOMPARE(signIn->noticeBox()->text(), u"Completed. You can now sign in."_s);
        // Unlike the step before, finishing the verification does not carry the address on to the
        // sign-in screen.
        QVERIFY(signIn->emailEdit()->text().isEmpty());
        QTest::keyClicks(signIn->emailEdit(), u"new.user@orvanta.test"_s);
        QTest::keyClicks(signIn->passwordEdit(), u"Fresh-Pass-2024!"_s);
        QTest::keyClick(signIn->passwordEdit(), Qt::Key_Return);
        QTRY_COMPARE(s.services.session.status(), Status::Authenticated);
        QCOMPARE(s.services.session.me()->name, u"Officina Rossi"_s);
        // The shell replaces the screen; until then the button stays busy.
        QVERIFY(signIn->submitButton()->isLoading());
    }

    // The way of a user who forgot the password, ending with a sign-in that only the new password
    // makes possible.
    void recoverResetAndSignIn()
    {
        Setup s(m_server, u"/signin"_s);
        QTest::keyClicks(s.page<SignInPage>()->emailEdit(), seeded::kCredits);
        QTest::mouseClick(s.find(u"forgot"_s), Qt::LeftButton);
        QCOMPARE(s.path(), u"/recover"_s);
        auto *recover = s.page<RecoverPage>();
        QCOMPARE(recover->emailEdit()->text(), seeded::kCredits);
        // Arriving from the sign-in screen is no event to report, so the notice box stays hidden.
        QVERIFY(recover->noticeBox()->isHidden());
        QTest::mouseClick(recover->submitButton(), Qt::LeftButton);

        QTRY_COMPARE(s.path(), u"/reset"_s);
        auto *reset = s.page<ResetPage>();
        // The message does not say whether the address has an account.
        QCOMPARE(reset->noticeBox()->text(),
                 u"If the email is registered, you will receive a recovery message."_s);
        QVERIFY(reset->codeEdit()->text().isEmpty());
        // Disabled because the password is still empty and not because of the missing code:
        // invalidFormIsNotSent clicks this button with a password and no code and gets a message.
        QVERIFY(!reset->submitButton()->isEnabled());
        const QString code = m_control->mailedCode(seeded::kCredits, u"reset"_s);
        QVERIFY(!code.isEmpty());
        QTest::keyClicks(reset->codeEdit(), code);
        QTest::keyClicks(reset->passwordEdit(), u"Brand-New-Pass-99"_s);
        QCOMPARE(reset->meter()->score(), 4);
        QTest::mouseClick(reset->submitButton(), Qt::LeftButton);

        QTRY_COMPARE(s.path(), u"/signin"_s);
        auto *signIn = s.page<SignInPage>();
        QCOMPARE(signIn->noticeBox()->text(), u"Completed. You can now sign in."_s);
        QTest::keyClicks(signIn->emailEdit(), seeded::kCredits);
        QTest::keyClicks(signIn->passwordEdit(), u"Brand-New-Pass-99"_s);
        QTest::mouseClick(signIn->submitButton(), Qt::LeftButton);
        QTRY_COMPARE(s.services.session.status(), Status::Authenticated);
    }

    // Opens the verify screen the way a link in an invitation does, with kind and token in the
    // address. The code is read first, since it becomes part of that address.
    void invitationLink()
    {
        const QString code = m_control->mailedCode(u"invited@orvanta.test"_s, u"invite"_s);
        QVERIFY(!code.isEmpty());
        Setup s(m_server, u"/verify?kind=invite&token="_s + code);
        auto *verify = s.page<VerifyPage>();
        QCOMPARE(verify->mode(), VerifyPage::Mode::Invite);
        QVERIFY(s.find(u"mode-invite"_s)->isChecked());
        QCOMPARE(verify->codeEdit()->text(), code);
        QVERIFY(verify->passwordFieldBox()->isVisible());
        // An invited user sets a password and needs no new verification code, so the two boxes are
        // shown in exchange for each other.
        QVERIFY(!verify->resendBox()->isVisible());

        // No length rule here: the server refuses the short password, and the form stays.
        QTest::keyClicks(verify->passwordEdit(), u"short-pass1"_s);
        // The typed password has 11 characters, one below the limit the server names in its
        // answer. /signup would keep the button disabled at that length.
        QVERIFY(verify->submitButton()->isEnabled());
        QTest::keyClick(verify->passwordEdit(), Qt::Key_Return);
        QTRY_VERIFY(verify->errorBox()->isVisible());
        QCOMPARE(verify->errorBox()->text(), u"Use a password between 12 and 200 characters."_s);
        QCOMPARE(s.path(), u"/verify"_s);
        // After a refusal the user should only have to correct the password, so code and password
        // must still be there.
        QCOMPARE(verify->codeEdit()->text(), code);
        QCOMPARE(verify->passwordEdit()->text(), u"short-pass1"_s);
        QVERIFY(!verify->submitButton()->isLoading());

        type(verify->passwordEdit(), u"Invited-Pass-2024"_s);
        QTest::mouseClick(verify->submitButton(), Qt::LeftButton);
        QTRY_COMPARE(s.path(), u"/signin"_s);
        QCOMPARE(s.page<SignInPage>()->noticeBox()->text(), u"Completed. You can now sign in."_s);
        // Signing in past the interface shows that the server really took the password, and not
        // just that the screen moved on.
        QVERIFY(!m_control->signIn(u"invited@orvanta.test"_s, u"Invited-Pass-2024"_s).isEmpty());
    }

    // Kind must match exactly: "Invite" with a capital falls back to the ordinary verify mode, and
    // so does an address without a kind.
    void verifyModeFromAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("invite");
        QTest::addColumn<QString>("code");
        QTest::newRow("invite with token")
            << u"/verify?kind=invite&token=AB12CD34"_s << true << u"AB12CD34"_s;
        QTest::newRow("verify with token") << u"/verify?kind=verify&token=ZZ"_s << false << u"ZZ"_s;
        QTest::newRow("other kind") << u"/verify?kind=Invite"_s << false << QString();
        QTest::newRow("nothing") << u"/verify"_s << false << QString();
    }

    void verifyModeFromAddress()
    {
        QFETCH(QString, address);
        QFETCH(bool, invite);
        QFETCH(QString, code);
        Setup s(m_server, address);
        auto *verify = s.page<VerifyPage>();
        QCOMPARE(verify->mode() == VerifyPage::Mode::Invite, invite);
        QCOMPARE(verify->codeEdit()->text(), code);
        // Shown exactly in invite mode, and the resend box exactly in verify mode.
        QCOMPARE(verify->passwordFieldBox()->isVisible(), invite);
        QCOMPARE(verify->resendBox()->isVisible(), !invite);

        // The switch turns the password field and the resend box around.
        QTest::mouseClick(s.find(invite ? u"mode-verify"_s : u"mode-invite"_s), Qt::LeftButton);
        QCOMPARE(verify->passwordFieldBox()->isVisible(), !invite);
        QCOMPARE(verify->resendBox()->isVisible(), invite);
    }

    // Both languages are run, as the message is one of the program's own texts and has to exist in
    // each.
    void administratorIsRefused_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::newRow("en") << u"en"_s;
        QTest::newRow("it") << u"it"_s;
    }

    // The password is right, so this is not a failed login: the screen refuses the account because
    // of its role, and the session has to stay anonymous.
    void administratorIsRefused()
    {
        QFETCH(QString, lang);
        Setup s(m_server, u"/signin"_s, lang);
        auto *signIn = s.page<SignInPage>();
        QTest::keyClicks(signIn->emailEdit(), seeded::kAdmin);
        QTest::keyClicks(signIn->passwordEdit(), seeded::kAdminPassword);
        QTest::mouseClick(signIn->submitButton(), Qt::LeftButton);
        QTRY_VERIFY(signIn->errorBox()->isVisible());
        QCOMPARE(signIn->errorBox()->text(), s.t(u"auth.adminRefused"_s));
        QCOMPARE(s.services.session.status(), Status::Anonymous);
        QVERIFY(!signIn->submitButton()->isLoading());

        // Switches to the other language while the message is on screen. It must be translated in
        // place, which works only if the screen keeps the key and not just the finished text.
        s.services.i18n.setLang(lang == u"en" ? u"it"_s : u"en"_s);
        QCOMPARE(signIn->errorBox()->text(), s.t(u"auth.adminRefused"_s));
    }

    // A refused sign-in leaves everything the user entered, shows the reason in the current
    // language, and allows another try on the same screen.
    void wrongPasswordKeepsTheForm()
    {
        Setup s(m_server, u"/signin"_s);
        auto *signIn = s.page<SignInPage>();
        QTest::keyClicks(signIn->emailEdit(), seeded::kCredits);
        QTest::keyClicks(signIn->passwordEdit(), u"not-the-password"_s);
        // The box starts checked, so one click clears it. The later check then shows that the
        // failure did not set it back.
        QTest::mouseClick(signIn->keepBox(), Qt::LeftButton);
        QVERIFY(!signIn->keepBox()->isChecked());
        QTest::mouseClick(signIn->submitButton(), Qt::LeftButton);
        QTRY_VERIFY(signIn->errorBox()->isVisible());
        QCOMPARE(signIn->errorBox()->text(), u"Invalid email, password or authentication code."_s);
        QCOMPARE(signIn->emailEdit()->text(), seeded::kCredits);
        QCOMPARE(signIn->passwordEdit()->text(), u"not-the-password"_s);
        QVERIFY(!signIn->keepBox()->isChecked());
        QVERIFY(signIn->submitButton()->isEnabled());
        QCOMPARE(s.services.session.status(), Status::Anonymous);

        // In Italian the error reads as the server's own message, at once.
        const QString italian =
            m_control
                ->post(u"/api/auth/login"_s,
                       {{u"email"_s, seeded::kCredits}, {u"password"_s, u"still-wrong"_s}})
                .object()
                .value("message"_L1)
                .toString();
        // Makes sure that there is a message to compare with. The second wrong login went through
        // m_control, so the screen under test was not touched.
        QVERIFY(!italian.isEmpty());
        QTest::mouseClick(s.find(u"lang-it"_s), Qt::LeftButton);
        QCOMPARE(s.services.i18n.lang(), u"it"_s);
        // Compared right after the switch, without a wait: the screen already holds the Italian
        // text and asks the server nothing.
        QCOMPARE(signIn->errorBox()->text(), italian);
        QCOMPARE(signIn->titleLabel()->text(), u"Accedi"_s);

        // Correcting the password and sending again works.
        type(signIn->passwordEdit(), seeded::kCreditsPassword);
        QTest::keyClick(signIn->passwordEdit(), Qt::Key_Return);
        QTRY_COMPARE(s.services.session.status(), Status::Authenticated);
        // Success also has to take away the error of the earlier attempt.
        QVERIFY(signIn->errorBox()->isHidden());
    }

    // Where no credential store can keep the tokens, "keep me signed in" cannot be promised:
    // the box is cleared and disabled and the user reads why, whether the store was missing
    // from the start or refused the first sign-in it was given.
    void keepSignedInWithoutCredentialStore_data()
    {
        // The two rows reach the same end state by different ways, so the checks at the end of the
        // test are shared.
        QTest::addColumn<bool>("missingAtStart");
        QTest::newRow("missing at start") << true;
        QTest::newRow("refuses a write later") << false;
    }
    void keepSignedInWithoutCredentialStore()
    {
        QFETCH(bool, missingAtStart);
        // The test keeps a share of the state behind the credential store, so it can make the
        // store missing or unwilling while the services are using it.
        const auto vault = std::make_shared<MemoryVault::Shared>();
        vault->reachable = !missingAtStart;
        orvtest::ShellServices services(m_server, u"en"_s, {}, false, vault);
        ShellContext context = services.context();
        // The page is built alone and never shown. isVisible() would be false for all its parts,
        // so the checks ask isHidden(), which tells whether a part was hidden on purpose.
        SignInPage page(context);
        TokenStore &tokens = services.client.state.tokens();
        if (!missingAtStart) {
            // While the store works, the box is checked and can be used, and there is no notice.
            // This proves that the change further down comes from the refused write.
            QVERIFY(page.keepBox()->isChecked());
            QVERIFY(page.keepBox()->isEnabled());
            QVERIFY(page.keepNotice()->isHidden());
            vault->refuseWrites = true;
            // Starts a session whose tokens are to be kept, which leads to the write that the
            // store now refuses.
            tokens.start(QJsonObject{{u"accessToken"_s, u"a"_s}, {u"refreshToken"_s, u"r"_s}},
                         true);
            // The write runs in the background; without this wait the checks below could come
            // before the refusal.
            QCoro::waitFor(tokens.waitUntilWritten());
        }
        QVERIFY(tokens.vaultUnavailable());
        QVERIFY(!page.keepBox()->isChecked());
        QVERIFY(!page.keepBox()->isEnabled());
        QVERIFY(!page.keepNotice()->isHidden());
        QCOMPARE(page.keepNotice()->text(),
                 u"This computer has no credential store: you will be signed out when the "
                 u"program closes."_s);
        services.i18n.setLang(u"it"_s);
        QCOMPARE(page.keepNotice()->text(), services.i18n.t(u"auth.keepUnavailable"_s));
        // Both sides of the comparison above come from the same lookup, so this adds that the text
        // really is Italian.
        QVERIFY(page.keepNotice()->text().startsWith(u"Questo computer"_s));
    }

    // At start the program does not wait for the credential store when nothing is kept, nor does
    // the first frame of the sign-in screen: the form asks it at its first use, or once it has
    // been on screen a moment, and the keep box follows the answer.
    void signInScreenAsksTheCredentialStoreWhenUsed_data()
    {
        // Eight rows: each of the four ways to wake the store, with a store that answers and with
        // one that is missing.
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QString>("use");
        for (const bool reachable : {true, false}) {
            for (const QString &use : {u"none"_s, u"email"_s, u"password"_s, u"keep"_s}) {
                QTest::addRow("%s, %s", reachable ? "reachable" : "missing", qPrintable(use))
                    << reachable << use;
            }
        }
    }
    void signInScreenAsksTheCredentialStoreWhenUsed()
    {
        QFETCH(bool, reachable);
        QFETCH(QString, use);
        const auto vault = std::make_shared<MemoryVault::Shared>();
        vault->reachable = reachable;
        // Time stands still on this clock until advance() is called, so the delayed question
        // cannot come by itself during the first checks, however slow the machine is.
        const auto clock = std::make_shared<ManualClock>();
        orvtest::ShellServices services(m_server, u"en"_s, clock, false, vault, false);
        ShellContext context = services.context();
        SignInPage page(context);
        // Building the page must not touch the store, and until there is an answer the keep box
        // stays usable.
        QCOMPARE(vault->reads, 0);
        QVERIFY(page.keepBox()->isEnabled());
        page.resize(900, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Paints at once, and the wait then lets queued work finish. If showing the first frame
        // led to a read, it would be counted by now.
        page.repaint();
        QVERIFY(orvtest::waitUntilIdle());
        QCOMPARE(vault->reads, 0);

        // Exactly one trigger per row: a key in either field, a click on the keep box, or, for
        // "none", just the passing of the delay.
        if (use == u"email")
            QTest::keyClick(page.emailEdit(), Qt::Key_A);
        else if (use == u"password")
            QTest::keyClick(page.passwordEdit(), Qt::Key_A);
        else if (use == u"keep")
            QTest::mouseClick(page.keepBox(), Qt::LeftButton);
        else
            clock->advance(SignInPage::kVaultAskDelayMs);
        // The read follows the trigger through the event loop, so the test has to wait for it. The
        // notice is hidden exactly when the store can be reached.
        QTRY_COMPARE(vault->reads, 1);
        QTRY_COMPARE(page.keepNotice()->isHidden(), reachable);
        QCOMPARE(page.keepBox()->isEnabled(), reachable);
        QCOMPARE(services.client.state.tokens().vaultUnavailable(), !reachable);
        // Asked once for the whole visit.
        clock->advance(SignInPage::kVaultAskDelayMs);
        // Repeats two of the triggers, the delay and a key press. The count must stay at 1
        // whichever of them came first.
        QTest::keyClick(page.emailEdit(), Qt::Key_B);
        QVERIFY(orvtest::waitUntilIdle());
        QCOMPARE(vault->reads, 1);
    }

    // Reported says whether the screen itself notices the missing address before it sends
    // anything.
    void missingServer_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("reported");
        QTest::newRow("sign-in") << u"/signin"_s << true;
        QTest::newRow("register") << u"/signup"_s << true;
        // The other screens send, and the API client's failure is shown.
        QTest::newRow("recover") << u"/recover"_s << false;
    }

    void missingServer()
    {
        QFETCH(QString, address);
        QFETCH(bool, reported);
        PreferencesPatch prefs;
        // A value is assigned, even if it is empty, so the patch clears the stored server. Setup
        // applies it before the screen is built.
        prefs.server = QString();
        Setup s(m_server, address, u"en"_s, {}, prefs);
        QVERIFY(s.edit(u"server"_s)->text().isEmpty());
        // One list of values serves the three screens; a field that a screen does not have is
        // skipped.
        for (const auto &[name, text] :
             {std::pair{u"name"_s, u"Officina"_s}, std::pair{u"email"_s, seeded::kCredits},
              std::pair{u"password"_s, seeded::kCreditsPassword}}) {
            if (QLineEdit *edit = s.edit(name))
                QTest::keyClicks(edit, text);
        }
        QTest::mouseClick(s.submit(), Qt::LeftButton);
        if (reported) {
            // Checked at once, as no reply is needed for this message.
            QVERIFY(s.error()->isVisible());
            QCOMPARE(s.error()->text(), u"Set the server address to continue."_s);
            QVERIFY(!s.submit()->isLoading());
            // Gives a stray request time to appear in the log. Counting straight after the click
            // could miss it.
            QVERIFY(orvtest::waitUntilIdle([&] { return s.services.client.network.pending(); }));
            QCOMPARE(s.authPosts(), 0);
        } else {
            QTRY_VERIFY(s.error()->isVisible());
            QCOMPARE(s.error()->text(), u"Server unreachable. Check your connection and retry."_s);
        }
    }

    // Register and reset hold the button back below 12 characters. The invite form does not, as it
    // leaves the length to the server, which invitationLink shows.
    void newPasswordLength_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("register 11") << u"/signup"_s << 11 << false;
        QTest::newRow("register 12") << u"/signup"_s << 12 << true;
        QTest::newRow("reset 11") << u"/reset?token=ABCD1234"_s << 11 << false;
        QTest::newRow("reset 12") << u"/reset?token=ABCD1234"_s << 12 << true;
        QTest::newRow("invite 11") << u"/verify?kind=invite&token=ABCD1234"_s << 11 << true;
        QTest::newRow("invite 2") << u"/verify?kind=invite&token=ABCD1234"_s << 2 << true;
    }

    void newPasswordLength()
    {
        QFETCH(QString, address);
        QFETCH(int, length);
        QFETCH(bool, enabled);
        Setup s(m_server, address);
        // Name and e-mail are filled in where the screen has them, so that the password length is
        // the only thing that differs between the rows.
        if (QLineEdit *name = s.edit(u"name"_s))
            QTest::keyClicks(name, u"Officina"_s);
        if (QLineEdit *email = s.edit(u"email"_s))
            QTest::keyClicks(email, u"someone@orvanta.test"_s);
        // The emoji is put in with insert() because keyClicks sends one QChar at a time and could
        // not deliver the pair as a whole.
        QLineEdit *password = s.edit(u"password"_s);
        // Lengths are code units: "😀" counts two.
        password->insert(u"😀"_s);
        // The emoji already counts 2, so for length 12 ten letters follow, and for length 2 none
        // at all.
        QTest::keyClicks(password, QString(length - 2, u'a'));
        QCOMPARE(password->text().size(), length);
        QCOMPARE(s.submit()->isEnabled(), enabled);
        if (!enabled) {
            // Enter does not get round the disabled button.
            QTest::keyClick(password, Qt::Key_Return);
            QVERIFY(orvtest::waitUntilIdle([&] { return s.services.client.network.pending(); }));
            QCOMPARE(s.authPosts(), 0);
            // One more letter turns 11 into 12, and the button must react at once.
            QTest::keyClicks(password, u"a"_s);
            QVERIFY(s.submit()->isEnabled());
        }
    }

    // Covers addresses that are tidied up, taken as they are, refused, or the same as before. The
    // text <stored> stands for the address in use, which is not known until the test runs.
    void serverFieldOnFocusLoss_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // empty: unchanged
        QTest::addColumn<bool>("refused");
        QTest::newRow("trailing slashes")
            << u" http://localhost:7000/// "_s << u"http://localhost:7000"_s << false;
        QTest::newRow("https") << u"https://api.example.com"_s << u"https://api.example.com"_s
                               << false;
        QTest::newRow("http [::1]") << u"http://[::1]:7000"_s << u"http://[::1]:7000"_s << false;
        QTest::newRow("http other host") << u"http://api.example.com"_s << QString() << true;
        QTest::newRow("not a url") << u"api example com"_s << QString() << true;
        QTest::newRow("empty") << QString() << QString() << false;
        QTest::newRow("the stored one, with a slash") << u"<stored>/"_s << QString() << false;
    }

    // The server address has no save button: it is checked and stored when the field loses the
    // focus. The test follows the preference, the message under the field and the cached server
    // configuration.
    void serverFieldOnFocusLoss()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(bool, refused);
        Setup s(m_server, u"/signin"_s);
        PreferenceStore &prefs = s.services.client.state.prefs();
        const QString original = prefs.get().server;
        const QueryKey configKey = sessionqueries::clientConfig(prefs.serverBase());
        // Waits until the configuration of the current server is in the cache. Without an entry
        // there would be nothing that could be marked as out of date at the end.
        QTRY_VERIFY(s.services.cache.state(configKey).hasData);
        typed.replace(u"<stored>"_s, original);

        ServerField *field = s.area->page()->serverField();
        QLineEdit *server = field->lineEdit();
        QCOMPARE(server->text(), original);
        server->setFocus();
        QVERIFY(server->hasFocus());
        type(server, typed);
        // Typing alone stores nothing, so a half-typed address is never used.
        QCOMPARE(prefs.get().server, original);
        // Moving the focus to another field is what sets off the check.
        s.edit(u"email"_s)->setFocus();

        QCOMPARE(prefs.get().server, stored.isEmpty() ? original : stored);
        // The text stays as typed in each case. The user can correct a refused address, and a
        // tidied one is not changed under the user's eyes.
        QCOMPARE(server->text(), typed);
        QCOMPARE(field->field()->error(),
                 refused ? u"Use HTTPS, or HTTP on localhost."_s : QString());
        QCOMPARE(field->field()->messageLabel()->text(),
                 refused ? u"Use HTTPS, or HTTP on localhost."_s
                         : u"Address of the Orvanta Global server (HTTPS)."_s);
        // Only a real change makes the configuration of the former server out of date. Refused,
        // empty and unchanged entries leave the cache alone; "<stored>/" is one of these, as it
        // equals the old address once the slash is gone.
        QCOMPARE(s.services.cache.state(configKey).invalidated, !stored.isEmpty());
    }

    // The button asks for no more than an @ somewhere, so a lone "@" is enough, although the full
    // e-mail check wants text on both sides.
    void resendNeedsAnAt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("no at") << u"anna.workshop.it"_s << false;
        QTest::newRow("only at") << u"@"_s << true;
        QTest::newRow("address") << u"anna@workshop.it"_s << true;
    }

    void resendNeedsAnAt()
    {
        QFETCH(QString, text);
        QFETCH(bool, enabled);
        Setup s(m_server, u"/verify"_s);
        auto *verify = s.page<VerifyPage>();
        QVERIFY(!verify->resendButton()->isEnabled());
        QTest::keyClicks(verify->resendEmailEdit(), text);
        QCOMPARE(verify->resendButton()->isEnabled(), enabled);
    }

    // Asking for a new code swaps the notice the screen opened with for another one, without
    // making the main form busy.
    void resendReplacesTheNotice()
    {
        const QString email = u"unverified@orvanta.test"_s;
        // The code from before is kept so that the later one can be shown to be different. Without
        // it an old mail could pass for the new one.
        const QString before = m_control->mailedCode(email, u"verify"_s);
        // The state stands for what the register screen hands over: the notice as a translation
        // key, and the address.
        Setup s(m_server, u"/verify"_s, u"en"_s,
                {{u"notice"_s, u"auth.checkEmail"_s}, {u"email"_s, email}});
        auto *verify = s.page<VerifyPage>();
        QCOMPARE(verify->noticeBox()->text(), u"Check your email for the verification code."_s);
        QCOMPARE(verify->resendEmailEdit()->text(), email);
        QTest::mouseClick(verify->resendButton(), Qt::LeftButton);
        // The box is visible from the start, so waiting for it to appear would prove nothing; the
        // test waits for its text to change.
        QTRY_COMPARE(verify->noticeBox()->text(),
                     u"If the account still needs verification, you will receive a new code."_s);
        QVERIFY(!verify->submitButton()->isLoading());
        QVERIFY(verify->errorBox()->isHidden());
        QVERIFY(verify->resendButton()->isEnabled());
        const QString after = m_control->mailedCode(email, u"verify"_s);
        QVERIFY(!after.isEmpty() && after != before);

        // The new notice must follow the language as well, without being asked for again.
        s.services.i18n.setLang(u"it"_s);
        QCOMPARE(verify->noticeBox()->text(),
                 u"Se l'account è da verificare, riceverai un nuovo codice."_s);
    }

    // Even an incomplete address is carried over, so that the user can finish it on the next
    // screen.
    void forgotCarriesTheEmail_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("nothing") << QString();
        QTest::newRow("half an address") << u"anna"_s;
        QTest::newRow("with blanks") << u" anna@workshop.it "_s;
    }

    void forgotCarriesTheEmail()
    {
        QFETCH(QString, typed);
        Setup s(m_server, u"/signin"_s);
        QTest::keyClicks(s.page<SignInPage>()->emailEdit(), typed);
        QTest::mouseClick(s.find(u"forgot"_s), Qt::LeftButton);
        QCOMPARE(s.path(), u"/recover"_s);
        auto *recover = s.page<RecoverPage>();
        // Taken over exactly as typed, blanks included; nothing is trimmed or checked on the way.
        QCOMPARE(recover->emailEdit()->text(), typed);
        QVERIFY(recover->noticeBox()->isHidden());
        QCOMPARE(QApplication::focusWidget(), recover->emailEdit());
    }

    // Each row leaves one field wrong and names the field that has to show the problem. Where two
    // are empty, as on the bare sign-up form, the row would not say which is meant, so the others
    // are filled in.
    void invalidFormIsNotSent_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("fill"); // name=value
        QTest::addColumn<QString>("offending");
        QTest::addColumn<QString>("problem");
        const QString required = u"required"_s;
        const QString invalid = u"Invalid email address."_s;
        QTest::newRow("sign-in, malformed e-mail")
            << u"/signin"_s << QStringList{u"email=anna@"_s, u"password=x"_s} << u"email"_s
            << invalid;
        QTest::newRow("sign-in, no password")
            << u"/signin"_s << QStringList{u"email=anna@workshop.it"_s} << u"password"_s
            << required;
        // A name of blanks counts as missing, just like an empty one.
        QTest::newRow("register, blank name")
            << u"/signup"_s
            << QStringList{u"name=   "_s, u"email=a@b.it"_s, u"password=twelve-chars"_s}
            << u"name"_s << required;
        QTest::newRow("register, no e-mail")
            << u"/signup"_s << QStringList{u"name=A"_s, u"password=twelve-chars"_s} << u"email"_s
            << required;
        QTest::newRow("recover, no e-mail")
            << u"/recover"_s << QStringList{} << u"email"_s << required;
        QTest::newRow("verify, no code") << u"/verify"_s << QStringList{} << u"code"_s << required;
        QTest::newRow("invite, no password")
            << u"/verify?kind=invite"_s << QStringList{u"code=ABCD1234"_s} << u"password"_s
            << required;
        QTest::newRow("reset, no code")
            << u"/reset"_s << QStringList{u"password=twelve-chars"_s} << u"code"_s << required;
    }

    // A form with a problem is stopped on the screen: the field shows what is wrong and gets the
    // focus, and nothing is sent.
    void invalidFormIsNotSent()
    {
        QFETCH(QString, address);
        QFETCH(QStringList, fill);
        QFETCH(QString, offending);
        QFETCH(QString, problem);
        Setup s(m_server, address);
        for (const QString &pair : std::as_const(fill)) {
            // Splits at the first equals sign: "email=anna@" gives the field email and the text
            // "anna@".
            const qsizetype at = pair.indexOf(u'=');
            QTest::keyClicks(s.edit(pair.left(at)), pair.mid(at + 1));
        }
        QTest::mouseClick(s.submit(), Qt::LeftButton);
        QLineEdit *edit = s.edit(offending);
        // The message belongs to the Field around the editor. The editor is a direct child of it,
        // so its parent is the Field.
        auto *field = qobject_cast<ui::Field *>(edit->parentWidget());
        QVERIFY(field);
        QCOMPARE(field->error(), problem);
        QCOMPARE(QApplication::focusWidget(), edit);
        // A button left busy would keep the user from sending the corrected form.
        QVERIFY(!s.submit()->isLoading());
        QVERIFY(orvtest::waitUntilIdle([&] { return s.services.client.network.pending(); }));
        QCOMPARE(s.authPosts(), 0);
        // Editing the field clears its problem.
        QTest::keyClicks(edit, u"x"_s);
        QVERIFY(!field->hasError());
    }

    // The focus goes to the first field that still needs input, so with a remembered e-mail the
    // sign-in screen starts at the password.
    void focusOnArrival_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("savedEmail");
        QTest::addColumn<QString>("focused");
        QTest::newRow("sign-in") << u"/signin"_s << QString() << u"email"_s;
        QTest::newRow("sign-in, e-mail remembered")
            << u"/signin"_s << seeded::kCredits << u"password"_s;
        QTest::newRow("register") << u"/signup"_s << QString() << u"name"_s;
        QTest::newRow("verify") << u"/verify"_s << QString() << u"code"_s;
        QTest::newRow("recover") << u"/recover"_s << QString() << u"email"_s;
        QTest::newRow("reset") << u"/reset"_s << QString() << u"code"_s;
    }

    void focusOnArrival()
    {
        QFETCH(QString, address);
        QFETCH(QString, savedEmail);
        QFETCH(QString, focused);
        PreferencesPatch prefs;
        // Empty in most rows, which means that no address is remembered.
        prefs.savedEmail = savedEmail;
        Setup s(m_server, address, u"en"_s, {}, prefs);
        QCOMPARE(s.edit(u"server"_s)->text(), s.services.client.state.prefs().get().server);
        // The focus may settle a little after the window becomes active, so the test waits for a
        // focused widget before asking for its name.
        QTRY_VERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->objectName(), focused);
        if (!savedEmail.isEmpty())
            QCOMPARE(s.edit(u"email"_s)->text(), savedEmail);
    }

    // Walks through texts of the screen, its fields and the layout around it. Each must change
    // while the screen stays the same object, so that nothing typed is lost.
    void languageSwitchRedrawsEverything()
    {
        Setup s(m_server, u"/signup"_s, u"it"_s);
        auto *signup = s.page<RegisterPage>();
        QTest::keyClicks(signup->emailEdit(), u"a@b.it"_s);
        QTest::keyClicks(signup->passwordEdit(), u"twelve-chars"_s);
        // Sent without a name to bring up an error, as an error on display has to be translated
        // too. E-mail and password are valid, and the password has the 12 characters the button
        // asks for.
        QTest::mouseClick(signup->submitButton(), Qt::LeftButton);
        auto *nameField = qobject_cast<ui::Field *>(signup->nameEdit()->parentWidget());
        QCOMPARE(nameField->error(), u"obbligatorio"_s);
        QCOMPARE(signup->titleLabel()->text(), u"Crea il tuo account"_s);
        auto *language = s.area->accountLayout()->languageSwitch();
        // Italian is segment 0 and English is segment 1.
        QCOMPARE(language->currentIndex(), 0);

        QTest::mouseClick(s.find(u"lang-en"_s), Qt::LeftButton);
        QCOMPARE(s.services.i18n.lang(), u"en"_s);
        // The choice is also written to the preferences, not just applied to this window.
        QCOMPARE(s.services.client.state.prefs().get().language, u"en"_s);
        QCOMPARE(language->currentIndex(), 1);
        QCOMPARE(signup->titleLabel()->text(), u"Create your account"_s);
        QCOMPARE(nameField->label(), u"Name or company name"_s);
        QCOMPARE(nameField->error(), u"required"_s);
        QCOMPARE(signup->submitButton()->label(), u"Register"_s);
        QCOMPARE(s.find<LinkButton>(u"back"_s)->label(), u"← Back to sign in"_s);
        QCOMPARE(signup->passwordEdit()->revealButton()->label(), u"Show password"_s);
        QCOMPARE(s.area->accountLayout()->heroPanel()->titleLabel()->text(),
                 u"Immo, tuning and ECU work in one place."_s);
        // Only the end of the line is compared, so what stands before it is left open.
        QVERIFY(s.area->accountLayout()->heroPanel()->bottomLine()->text().endsWith(
            u" Orvanta Global · Professional ECU file service"_s));

        // A language set elsewhere moves the switch too.
        s.services.i18n.setLang(u"it"_s);
        QCOMPARE(language->currentIndex(), 0);
        QCOMPARE(signup->titleLabel()->text(), u"Crea il tuo account"_s);
    }

    // The eye button swaps the echo mode, and its label, accessible name and icon have to follow
    // the state.
    void passwordReveal()
    {
        Setup s(m_server, u"/signin"_s);
        PasswordField *password = s.page<SignInPage>()->passwordEdit();
        ui::IconButton *reveal = password->revealButton();
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QCOMPARE(reveal->label(), u"Show password"_s);
        QCOMPARE(reveal->accessibleName(), u"Show password"_s);
        QTest::keyClicks(password, u"secret"_s);
        QTest::mouseClick(reveal, Qt::LeftButton);
        QCOMPARE(password->echoMode(), QLineEdit::Normal);
        QCOMPARE(reveal->label(), u"Hide password"_s);
        QCOMPARE(reveal->iconName(), u"eye-off"_s);
        QCOMPARE(password->text(), u"secret"_s);
        s.services.i18n.setLang(u"it"_s);
        // The language changes while the password is shown, so the new label must be the Italian
        // word for hiding and not for showing.
        QCOMPARE(reveal->label(), u"Nascondi password"_s);
        QTest::mouseClick(reveal, Qt::LeftButton);
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QCOMPARE(reveal->label(), u"Mostra password"_s);
    }

    // The lists hold object names in Tab order. Of each switch only the selected part appears,
    // lang-en and mode-verify, so Tab stops once per switch.
    void keyboardOrderAndNames_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("order");
        const QString top = u"lang-en,server,"_s;
        QTest::newRow("sign-in")
            << u"/signin"_s
            << (top + u"email,password,reveal,forgot,keep,submit,create-account,have-code"_s)
                   .split(u',');
        // Register and reset: the button is disabled until the password is long enough.
        QTest::newRow("register") << u"/signup"_s
                                  << (top + u"name,email,password,reveal,back"_s).split(u',');
        // In verify mode the password is hidden, and the resend button is disabled until an
        // address with an @ is typed; neither is in the list.
        QTest::newRow("verify")
            << u"/verify"_s << (top + u"mode-verify,code,submit,resend-email,back"_s).split(u',');
        QTest::newRow("recover") << u"/recover"_s
                                 << (top + u"email,submit,back,have-reset-code"_s).split(u',');
        QTest::newRow("reset") << u"/reset"_s << (top + u"code,password,reveal,back"_s).split(u',');
    }

    // Reads the order from the focus chain itself instead of pressing Tab, and checks on the way
    // that each stop has a name for screen readers.
    void keyboardOrderAndNames()
    {
        QFETCH(QString, address);
        QFETCH(QStringList, order);
        Setup s(m_server, address);
        QStringList chain;
        QWidget *w = &s.window;
        // The focus chain is a ring, so the walk starts at the window and ends when it comes round
        // to it again.
        while ((w = w->nextInFocusChain()) != &s.window) {
            // The chain also holds widgets that Tab passes over; what is hidden, disabled or takes
            // no Tab focus is skipped, as it would be for a user.
            if (!w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus))
                continue;
            chain << w->objectName();
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
            // The message gives the object name, so a failure tells which widget has no accessible
            // name.
            QVERIFY2(iface && !iface->text(QAccessible::Name).isEmpty(),
                     qPrintable(w->objectName()));
        }
        QCOMPARE(chain, order);
    }

    // Shrinks one window step by step, from wide to narrow, to phone size and to a short one. Each
    // step goes on from the state the last one left.
    void layoutFollowsTheWidth()
    {
        Setup s(m_server, u"/signin"_s);
        AccountLayout *layout = s.area->accountLayout();
        QWidget *column = s.area->page()->parentWidget();
        QVERIFY(!layout->isNarrow());
        QVERIFY(layout->heroPanel()->isVisible());
        QVERIFY(!layout->brand()->isVisible());
        QCOMPARE(column->width(), AccountLayout::kColumnWidth);
        // Kept for comparison: the brand appears in the narrow layout, and the language switch
        // must not move up or down because of it.
        const int switchTop = layout->languageSwitch()->mapTo(layout, QPoint(0, 0)).y();

        s.window.resize(1023, 800);
        // The resize reaches the layouts through events, so they have to run before anything is
        // measured.
        QCoreApplication::processEvents();
        QVERIFY(layout->isNarrow());
        QVERIFY(!layout->heroPanel()->isVisible());
        QVERIFY(layout->brand()->isVisible());
        QCOMPARE(layout->languageSwitch()->mapTo(layout, QPoint(0, 0)).y(), switchTop);

        s.window.resize(360, 700);
        QCoreApplication::processEvents();
        QVERIFY(column->width() <= 360);
        // Width alone is not enough: a column of the right width could still stick out at the
        // side, so its right edge is measured too.
        QVERIFY(column->mapTo(layout, QPoint(column->width(), 0)).x() <= 360);
        // The footer stacks rather than overflow the column.
        QWidget *haveCode = s.find(u"have-code"_s);
        QVERIFY(haveCode->mapTo(column, QPoint(haveCode->width(), 0)).x() <= column->width());

        // A short window scrolls down to the footer.
        s.window.resize(360, 420);
        QCoreApplication::processEvents();
        QScrollBar *bar = layout->scrollArea()->verticalScrollBar();
        // There has to be something to scroll, or the position checked below would say nothing.
        QVERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        QWidget *viewport = layout->scrollArea()->viewport();
        // The lower edge of the link in the coordinates of the visible area. Between 0 and the
        // viewport's height, it can be seen when scrolled to the end.
        const QPoint bottom = haveCode->mapTo(viewport, QPoint(0, haveCode->height()));
        QVERIFY(bottom.y() <= viewport->height());
        QVERIFY(bottom.y() > 0);
    }
};

// Creates a full QApplication, which widgets, focus and windows need. As in other tests whose
// class sits in the source file, the .moc include has to follow the class.
QTEST_MAIN(AccountScreensTest)
#include "tst_account_screens.moc"
