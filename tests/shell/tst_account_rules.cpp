/*
 * Checks the plain functions behind the account forms, with no widget or server involved. For a
 * test with a matching _data function Qt Test builds the table first and then runs the test once
 * per row, where QFETCH reads the columns by name. The tables therefore hold the rules, and the
 * test bodies only compare.
 */
#include "shell/signin/accountrules.h"
#include "shell/signin/strengthmeter.h"
#include "shell/ui/theme.h"

#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using namespace orv;
using Verdict = ServerEntry::Verdict;

// Lets QVariant, and so a QTest column, hold a Verdict. The macro has to stand outside any
// namespace and before the first use of the type.
Q_DECLARE_METATYPE(orv::ServerEntry::Verdict)

// The rules of the account forms on their own: password strength, the e-mail check and the
// server address.
class AccountRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rows fit a sum of four points: twelve or more characters, a second length step that 13
    // does not reach and 16 does, small letters together with capitals, and a digit together with
    // a symbol. "Abcdefghij1!x" has 13 characters and gets 1 + 0 + 1 + 1 = 3; "Ab1!" gets nothing
    // for length and still scores 2.
    void strength_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("score");
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("twelve small letters") << u"abcdefghijkl"_s << 1;
        QTest::newRow("eleven small letters") << u"abcdefghijk"_s << 0;
        QTest::newRow("twelve letters, one capital") << u"Abcdefghijkl"_s << 2;
        QTest::newRow("thirteen, all four kinds") << u"Abcdefghij1!x"_s << 3;
        QTest::newRow("seventeen, all four kinds") << u"Abcdefghij1!xyzwq"_s << 4;
        QTest::newRow("short, all four kinds") << u"Ab1!"_s << 2;
        QTest::newRow("sixteen small letters") << u"abcdefghijklmnop"_s << 2;
        // A digit alone, or a symbol alone, is not the pair.
        QTest::newRow("digits without symbol") << u"abcdefghijk1"_s << 1;
        QTest::newRow("symbol without digit") << u"abcdefghijk!"_s << 1;
        // Only ASCII letters count as letters: "É" and "ß" are symbols here.
        QTest::newRow("accented capital is no capital") << u"Éabcdefghij1"_s << 2;
        QTest::newRow("blank counts as symbol") << u"abcdefghij 1"_s << 2;
        // Lengths are UTF-16 code units: six emoji are twelve.
        QTest::newRow("surrogate pairs") << u"😀😀😀😀😀😀"_s << 1;
    }

    void strength()
    {
        QFETCH(QString, password);
        QFETCH(int, score);
        QCOMPARE(passwordStrength(password), score);
        // The expected value comes from the password itself, so each row also checks the minimum
        // length. size() counts UTF-16 units, which is why six emoji pass.
        QCOMPARE(isLongEnoughPassword(password), password.size() >= 12);
    }

    // Needs no meter object, as both colour functions are static.
    void meterColours()
    {
        QCOMPARE(StrengthMeter::litColour(1), theme::colour(theme::kWarning));
        QCOMPARE(StrengthMeter::litColour(2), theme::colour(theme::kAccent));
        QCOMPARE(StrengthMeter::litColour(3), theme::colour(theme::kAccent));
        QCOMPARE(StrengthMeter::litColour(4), theme::colour(theme::kSuccess));
        // The first score-many bars are lit, the rest dim.
        const QColor dim = StrengthMeter::barColour(0, 0);
        // Covers all pairs of bar and score. At score 2, bars 0 and 1 have the lit colour and bars
        // 2 and 3 are dim; at score 0 none is lit.
        for (int score = 0; score <= 4; ++score) {
            for (int bar = 0; bar < 4; ++bar) {
                QCOMPARE(StrengthMeter::barColour(bar, score),
                         bar < score ? StrengthMeter::litColour(score) : dim);
            }
        }
        // If the lit and the dim colour were equal, the loop above would pass and prove nothing.
        QVERIFY(dim != StrengthMeter::litColour(1));
    }

    // Blanks around an address are accepted but a blank inside it is not, and a host needs no dot,
    // though its labels may not be empty or end with a hyphen.
    void email_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << u"anna@workshop.it"_s << true;
        QTest::newRow("blanks around") << u"  anna@workshop.it "_s << true;
        QTest::newRow("no dot in host") << u"anna@localhost"_s << true;
        QTest::newRow("plus and dots") << u"a.b+c@mail.example.co.uk"_s << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("no at") << u"anna.workshop.it"_s << false;
        QTest::newRow("nothing before at") << u"@workshop.it"_s << false;
        QTest::newRow("nothing after at") << u"anna@"_s << false;
        QTest::newRow("two ats") << u"anna@b@workshop.it"_s << false;
        QTest::newRow("blank inside") << u"an na@workshop.it"_s << false;
        QTest::newRow("empty host label") << u"anna@workshop..it"_s << false;
        QTest::newRow("host label ends with hyphen") << u"anna@workshop-.it"_s << false;
    }

    void email()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(isValidEmail(text), valid);
    }

    // The address column is what should be stored, and it is empty unless the verdict is Accepted.
    // Plain http passes for the three local hosts and is refused for another host.
    void server_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Verdict>("verdict");
        QTest::addColumn<QString>("address");
        QTest::newRow("https") << u"https://api.example.com"_s << Verdict::Accepted
                               << u"https://api.example.com"_s;
        // Outer blanks and the whole run of slashes at the end go, while the path /v1 stays.
        QTest::newRow("trailing slashes and blanks")
            << u"  https://api.example.com/v1/// "_s << Verdict::Accepted
            << u"https://api.example.com/v1"_s;
        QTest::newRow("http localhost")
            << u"http://localhost:8080"_s << Verdict::Accepted << u"http://localhost:8080"_s;
        QTest::newRow("http 127.0.0.1")
            << u"http://127.0.0.1:5000/"_s << Verdict::Accepted << u"http://127.0.0.1:5000"_s;
        QTest::newRow("http [::1]")
            << u"http://[::1]:5000"_s << Verdict::Accepted << u"http://[::1]:5000"_s;
        QTest::newRow("http other host")
            << u"http://api.example.com"_s << Verdict::Invalid << QString();
        QTest::newRow("other scheme")
            << u"ftp://api.example.com"_s << Verdict::Invalid << QString();
        QTest::newRow("no url at all") << u"api example"_s << Verdict::Invalid << QString();
        QTest::newRow("host without scheme")
            << u"api.example.com"_s << Verdict::Invalid << QString();
        QTest::newRow("empty") << QString() << Verdict::Empty << QString();
        // Once blanks and slashes are removed nothing is left, so this counts as Empty and not as
        // a bad address.
        QTest::newRow("blanks and slashes") << u"  // "_s << Verdict::Empty << QString();
    }

    void server()
    {
        QFETCH(QString, text);
        QFETCH(Verdict, verdict);
        QFETCH(QString, address);
        const ServerEntry entry = evaluateServerText(text);
        QCOMPARE(entry.verdict, verdict);
        QCOMPARE(entry.address, address);
    }
};

// A core application is enough here: the colours are plain values and no widget is created. The
// .moc include below is needed because a class with Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(AccountRulesTest)
#include "tst_account_rules.moc"
