/*
 * Checks the functions that turn an address into a screen, choose where the guards send a visitor,
 * and name the navigation entries, by comparing their results with expected values. The tests pass
 * plain strings or enum values and share no state, so they can run in any order, without a window
 * or a server.
 */
#include "shell/layout/navitems.h"
#include "shell/routes.h"

#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using namespace orv;

// Lets Screen be stored in a QVariant, as a column of test data needs; the macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(orv::Screen)

// The address table, the guards' targets and the navigation labels, as plain functions.
class RoutesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void resolvesAddresses_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("account");
        QTest::addColumn<Screen>("screen");
        QTest::addColumn<QString>("redirect");
        QTest::addColumn<QString>("id");

        QTest::newRow("signin") << u"/signin"_s << true << Screen::SignIn << QString() << QString();
        QTest::newRow("signup") << u"/signup"_s << true << Screen::SignUp << QString() << QString();
        QTest::newRow("verify") << u"/verify"_s << true << Screen::Verify << QString() << QString();
        QTest::newRow("recover") << u"/recover"_s << true << Screen::Recover << QString()
                                 << QString();
        QTest::newRow("reset") << u"/reset"_s << true << Screen::Reset << QString() << QString();
        // A redirecting row names a screen only to fill the column; it is not compared.
        QTest::newRow("root") << u"/"_s << false << Screen::Dashboard << u"/dashboard"_s
                              << QString();
        QTest::newRow("supported")
            << u"/supported"_s << false << Screen::Dashboard << u"/dashboard"_s << QString();
        QTest::newRow("dashboard")
            << u"/dashboard"_s << false << Screen::Dashboard << QString() << QString();
        QTest::newRow("jobs") << u"/jobs"_s << false << Screen::Jobs << QString() << QString();
        // A slash at the end makes no difference, but a further part, as in /jobs/42/x, is not
        // found and gives no id.
        QTest::newRow("jobs slash")
            << u"/jobs/"_s << false << Screen::Jobs << QString() << QString();
        QTest::newRow("job") << u"/jobs/42"_s << false << Screen::JobDetail << QString() << u"42"_s;
        // The id is percent-decoded: a%20b arrives as "a b".
        QTest::newRow("job encoded")
            << u"/jobs/a%20b"_s << false << Screen::JobDetail << QString() << u"a b"_s;
        QTest::newRow("below a job")
            << u"/jobs/42/x"_s << false << Screen::NotFound << QString() << QString();
        QTest::newRow("wallet") << u"/wallet"_s << false << Screen::Wallet << QString()
                                << QString();
        QTest::newRow("settings") << u"/settings"_s << false << Screen::Settings << QString()
                                  << QString();
        // Not found lies outside the account area, which is why a signed-out visitor to an unknown
        // address is asked to sign in first.
        QTest::newRow("unknown") << u"/nothing"_s << false << Screen::NotFound << QString()
                                 << QString();
        QTest::newRow("case matters")
            << u"/Dashboard"_s << false << Screen::NotFound << QString() << QString();
    }

    void resolvesAddresses()
    {
        QFETCH(QString, path);
        QFETCH(bool, account);
        QFETCH(Screen, screen);
        QFETCH(QString, redirect);
        QFETCH(QString, id);
        const Route route = resolveRoute(path);
        QCOMPARE(route.area == Route::Area::Account, account);
        QCOMPARE(route.redirect, redirect);
        if (redirect.isEmpty())
            QCOMPARE(route.screen, screen);
        QCOMPARE(route.id, id);
    }

    // Each address goes through two separate functions: signInFor() wraps it whole as the next of
    // a sign-in address, and nextAfterSignIn() reads the next inside it. /jobs/42 has none, so its
    // second result is the default, /dashboard.
    void guardsTargets_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("signIn");
        QTest::addColumn<QString>("next");

        QTest::newRow("job") << u"/jobs/42"_s << u"/signin?next=%2Fjobs%2F42"_s << u"/dashboard"_s;
        QTest::newRow("root") << u"/"_s << u"/signin"_s << u"/dashboard"_s;
        QTest::newRow("dashboard") << u"/dashboard"_s << u"/signin"_s << u"/dashboard"_s;
        QTest::newRow("query kept")
            << u"/jobs?unread=1"_s << u"/signin?next=%2Fjobs%3Funread%3D1"_s << u"/dashboard"_s;
        // A bare & would end the value after b and start a parameter named c, so it becomes %26.
        QTest::newRow("component characters")
            << u"/jobs/a b&c"_s << u"/signin?next=%2Fjobs%2Fa%20b%26c"_s << u"/dashboard"_s;
        // Encoding an address that is already encoded doubles it: the % of %2F becomes %25, giving
        // %252F. Reading undoes one level only, so next gives /jobs/42.
        QTest::newRow("next kept")
            << u"/signin?next=%2Fjobs%2F42"_s
            << u"/signin?next=%2Fsignin%3Fnext%3D%252Fjobs%252F42"_s << u"/jobs/42"_s;
        // An empty sign-in column means signInFor() is not compared. A next has to be a local path
        // to be followed: //elsewhere, an absolute URL and an empty value all give /dashboard.
        QTest::newRow("next elsewhere")
            << u"/signin?next=%2F%2Felsewhere"_s << QString() << u"/dashboard"_s;
        QTest::newRow("next not a path")
            << u"/signin?next=https%3A%2F%2Fx"_s << QString() << u"/dashboard"_s;
        QTest::newRow("next empty") << u"/signin?next="_s << QString() << u"/dashboard"_s;
        QTest::newRow("next with query")
            << u"/signin?next=%2Fjobs%3Funread%3D1"_s << QString() << u"/jobs?unread=1"_s;
    }

    void guardsTargets()
    {
        QFETCH(QString, address);
        QFETCH(QString, signIn);
        QFETCH(QString, next);
        const Address parsed = Address::parse(address);
        if (!signIn.isEmpty())
            QCOMPARE(signInFor(parsed), signIn);
        QCOMPARE(nextAfterSignIn(parsed), next);
    }

    void activeItems_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("active");
        QTest::newRow("same") << u"/jobs"_s << u"/jobs"_s << true;
        QTest::newRow("below") << u"/jobs"_s << u"/jobs/42"_s << true;
        // /jobsx begins with /jobs, but the item matches only at a path boundary, so the x makes
        // it inactive.
        QTest::newRow("prefix of a word") << u"/jobs"_s << u"/jobsx"_s << false;
        QTest::newRow("other") << u"/jobs"_s << u"/wallet"_s << false;
    }

    void activeItems()
    {
        QFETCH(QString, item);
        QFETCH(QString, path);
        QFETCH(bool, active);
        QCOMPARE(isActivePath(item, path), active);
    }

    // The result is the first letters of at most two words, in upper case; runs of blanks, tabs
    // and newlines count as one separator, and a name without words gives OG.
    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("three words, odd spacing") << u"  anna   maria rossi "_s << u"AM"_s;
        QTest::newRow("one word") << u"officina"_s << u"O"_s;
        QTest::newRow("empty") << QString() << u"OG"_s;
        QTest::newRow("blanks only") << u" \t "_s << u"OG"_s;
        QTest::newRow("accented") << u"élise über"_s << u"ÉÜ"_s;
        QTest::newRow("tab and newline") << u"luca\tbianchi\nsrl"_s << u"LB"_s;
    }

    void initials()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        // The slot has the same name and hides the free function, so the call needs orv::.
        QCOMPARE(orv::initials(name), expected);
    }

    void walletLabelFollowsKind()
    {
        QCOMPARE(walletLabelKey(WalletKind::Eur), u"nav.topUp"_s);
        QCOMPARE(walletLabelKey(WalletKind::Credits), u"nav.buyCredits"_s);
        QCOMPARE(accountItems(WalletKind::Eur).constFirst().labelKey, u"nav.topUp"_s);
        QCOMPARE(accountItems(WalletKind::Credits).constFirst().labelKey, u"nav.buyCredits"_s);
    }

    void addressParsing()
    {
        const Address address = Address::parse(u"/jobs?unread=1&next=%2Fa"_s);
        QCOMPARE(address.path, u"/jobs"_s);
        // Values come out decoded, so %2Fa reads as /a, while toString() gives them encoded again
        // and keeps the order of the parameters.
        QCOMPARE(address.queryValue(u"unread"_s), u"1"_s);
        QCOMPARE(address.queryValue(u"next"_s), u"/a"_s);
        QCOMPARE(address.toString(), u"/jobs?unread=1&next=%2Fa"_s);
        QCOMPARE(Address::parse(QString()).path, u"/"_s);
    }
};

// Only a QCoreApplication is created here, so a test that builds widgets cannot go in this class.
QTEST_GUILESS_MAIN(RoutesTest)
#include "tst_shell_routes.moc"
