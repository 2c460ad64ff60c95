// The forward-only JSON reader behind the shipped data files, on the inputs that broke it or
// came close. This executable compiles the reader itself with UBSan (see CMakeLists.txt), so an
// overflow or an out-of-range read fails the test even in the ordinary g++ build.
#include "requests/vehicles/jsoncursor.h"
#include "tests/requests/jsontext.h"

#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using namespace orv;

// Each table row is read by a fresh cursor. The number and string tests compare both failed() and
// the returned value, so a refused text must also give back the neutral value and not a half-read
// one.
class TstJsonCursor final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void integers_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("value");
        const auto ok = [](const char *name, const QByteArray &text, qint64 value) {
            QTest::newRow(name) << text << true << value;
        };
        // Refused numbers are expected to read as 0, so a prefix such as the 1 of "1.5" must not
        // come back.
        const auto bad = [](const char *name, const QByteArray &text) {
            QTest::newRow(name) << text << false << qint64(0);
        };
        ok("zero", "0", 0);
        ok("minus zero", "-0", 0);
        ok("white space first", " \n\t7", 7);
        // The limit is the number of digits, not the range of qint64. Eighteen digits always fit,
        // since the largest qint64 is 9223372036854775807.
        ok("18 digits", "999999999999999999", 999'999'999'999'999'999);
        ok("18 digits, negative", "-999999999999999999", -999'999'999'999'999'999);
        // This value would fit into qint64, but it has 19 digits and is refused all the same.
        bad("19 digits", "1000000000000000000");
        // Once accumulated in full, this run overflowed qint64 before it was refused.
        bad("20 digits", "99999999999999999999");
        bad("a thousand digits", QByteArray(1000, '9'));
        bad("a thousand digits, negative", '-' + QByteArray(1000, '9'));
        bad("leading zero", "01");
        bad("fraction", "1.5");
        bad("exponent", "1e3");
        bad("capital exponent", "2E1");
        bad("sign alone", "-");
        bad("plus sign", "+1");
        bad("nothing", "");
        bad("text", "\"1\"");
    }
    void integers()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        QFETCH(qint64, value);
        JsonCursor cursor(text);
        // The read comes first, because failed() only tells about calls already made.
        const qint64 read = cursor.integer();
        QCOMPARE(!cursor.failed(), valid);
        QCOMPARE(read, value);
    }

    void strings_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("value");
        const auto ok = [](const char *name, const QByteArray &text, const QString &value) {
            QTest::newRow(name) << text << true << value;
        };
        const auto bad = [](const char *name, const QByteArray &text) {
            QTest::newRow(name) << text << false << QString();
        };
        ok("plain", "\"Bosch\"", u"Bosch"_s);
        // The bytes c5 a0 are UTF-8 for Š. A hex escape in C++ takes every hex digit that follows,
        // so the next letter must not be one; k is not.
        ok("UTF-8", "\"\xc5\xa0koda\"", u"Škoda"_s);
        ok("every short escape", "\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", u"\"\\/\b\f\n\r\t"_s);
        // The two escapes form one character: 0x10000 + 0x3D * 0x400 + 0x297 = 0x1F697.
        ok("surrogate pair", "\"\\ud83d\\ude97\"", u"\U0001F697"_s);
        ok("escape next to UTF-8", "\"\xc3\xa9\\u00e9\xc3\xa9\"", u"ééé"_s);
        // The three letters already read must not be returned; the expected value is empty.
        bad("unterminated", "\"abc");
        bad("ends in a backslash", "\"abc\\");
        // The closing quote stands where the third hex digit should be. In the next row the text
        // itself ends there, and the reader must not look past it.
        bad("short unicode escape", "\"\\u12\"");
        bad("unicode escape cut by the end", "\"\\u12");
        bad("non-hex unicode escape", "\"\\u12g4\"");
        bad("unknown escape", "\"\\x41\"");
        bad("raw control character", "\"a\x01z\"");
        bad("invalid UTF-8", "\"\xff\"");
        // c3 announces a second byte, but the closing quote follows. The escape before it checks
        // that a string with escapes has its UTF-8 verified too.
        bad("invalid UTF-8 next to an escape", "\"\\n\xc3\"");
        bad("not a string", "12");
    }
    void strings()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        QFETCH(QString, value);
        JsonCursor cursor(text);
        const QString read = cursor.string();
        QCOMPARE(!cursor.failed(), valid);
        QCOMPARE(read, value);
    }

    // Skipping checks the syntax of what it skips and never recurses without bound.
    void skippedValues_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        const auto row = [](const char *name, const QByteArray &text, bool valid) {
            QTest::newRow(name) << text << valid;
        };
        row("every kind", jsonText("{'a': [1, -2.5e+3, true, false, null, 'x', {}], 'b': []}"),
            true);
        // 65 nested arrays are the most that is accepted. The row with 66 is closed properly as
        // well, so only its depth can be the reason for refusing it.
        row("nesting at the limit", QByteArray(65, '[') + QByteArray(65, ']'), true);
        row("nesting past the limit", QByteArray(66, '[') + QByteArray(66, ']'), false);
        // This text and the next are never closed and would fail in any case. What counts is that
        // the call returns instead of exhausting the stack.
        row("nesting far past the limit", QByteArray(200'000, '['), false);
        row("objects far past the limit", jsonText("{'a':").repeated(200'000), false);
        // The text ends inside the word, so comparing it with the full literal must not read
        // beyond the last byte.
        row("cut literal", "tru", false);
        row("literal at the very end", "nul", false);
        row("missing fraction digits", "1.", false);
        row("missing exponent digits", "1e+", false);
        row("missing colon", jsonText("{'a' 1}"), false);
        row("trailing comma", "[1,]", false);
        row("nothing", "", false);
    }
    void skippedValues()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        JsonCursor cursor(text);
        cursor.skipValue();
        // atEnd() serves as the verdict because it is false after a failure even when no byte is
        // left: the row with empty text relies on that.
        QCOMPARE(cursor.atEnd(), valid);
    }

    // After a failure every call is neutral and reads nothing, so a caller may go on calling.
    void failureIsSticky()
    {
        // The cursor reads the text in place: it must outlive the cursor.
        const QByteArray text = jsonText("[x, 'a', 1]");
        // The x is where a string is expected, so string() fails on the first element. The valid
        // 'a' and 1 behind it must stay unread.
        JsonCursor cursor(text);
        JsonCursor::Scope list = cursor.beginArray();
        QVERIFY(cursor.next(list));
        QCOMPARE(cursor.string(), QString());
        QVERIFY(cursor.failed());
        QVERIFY(!cursor.next(list));
        QCOMPARE(cursor.integer(), qint64(0));
        QCOMPARE(cursor.key(), QByteArrayView());
        // A caller that checks atEnd() once, after its last read, therefore also learns of a
        // failure long before.
        QVERIFY(!cursor.atEnd());
    }
};

QTEST_GUILESS_MAIN(TstJsonCursor)
#include "tst_jsoncursor.moc"
