/*
 * Checks the rules for a request's details without opening a window: how typed text is filtered,
 * which fields a flow shows, which tools and methods a catalogue offers, and how saved JSON is
 * read and written. Most tests are driven by tables: a function ending in _data fills the rows,
 * and the function of the same name runs once per row and fetches its columns. The small helpers
 * build JSON values and expected details, so that a row states only what differs from fresh
 * details.
 */
#include "requests/wizard/requestdetails.h"

#include <QtCore/QJsonDocument>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using namespace orv;

// Qt Test carries table cells in QVariant, so a type of our own must be declared as a metatype
// before addColumn and QFETCH can use it. The macro specialises a Qt template, so it stands at
// global scope with full type names, outside the namespace below.
Q_DECLARE_METATYPE(orv::CatalogItem)
Q_DECLARE_METATYPE(orv::RequestDetails)

namespace {

// Text that does not parse gives an empty object here, not a null value, so a slip in a row's
// literal would read as details with nothing stored. Check the literal first when such a row
// fails.
QJsonValue json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Starts from default details and sets only the listed fields, so a row that leaves out powerUnit
// expects its default. If a field is listed twice, the later value is set last.
RequestDetails details(std::initializer_list<std::pair<QStringView, QString>> values)
{
    RequestDetails d;
    for (const auto &[field, value] : values)
        d.setValue(field, value);
    return d;
}

} // namespace

// The details of a request: what typing does to each field, which fields each flow shows, the
// reading tools and methods offered, and reading details saved by any version.
class RequestDetailsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void inputRules_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("year with letters") << u"year"_s << u"2a0b1c5d9"_s << u"2015"_s;
        QTest::newRow("year, digits past four") << u"year"_s << u"201599"_s << u"2015"_s;
        // These are Arabic-Indic digits, which QChar::isDigit accepts. The year keeps ASCII digits
        // only, so nothing remains.
        QTest::newRow("year, other scripts' digits")
            << u"year"_s << u"\u0662\u0660\u0662\u0664"_s << QString();
        QTest::newRow("plate in lower case") << u"plate"_s << u"ab 123 cd"_s << u"AB 123 CD"_s;
        QTest::newRow("plate past 20") << u"plate"_s << u"x"_s.repeated(25) << u"X"_s.repeated(20);
        // 17 characters twice make 34, and the cut leaves 32: the whole first copy and 15
        // characters of the second.
        QTest::newRow("vin upper, cut at 32") << u"vin"_s << u"wvwzzz1jz3w386752"_s.repeated(2)
                                              << u"WVWZZZ1JZ3W386752WVWZZZ1JZ3W3867"_s;
        QTest::newRow("power, decimal comma") << u"power"_s << u"120,5"_s << u"120,5"_s;
        QTest::newRow("power, decimal point, letters") << u"power"_s << u"99.9 kW"_s << u"99.9"_s;
        QTest::newRow("power past 6") << u"power"_s << u"1234567"_s << u"123456"_s;
        QTest::newRow("displacement as typed")
            << u"displacement"_s << u" 1998 cc "_s << u" 1998 cc "_s;
        QTest::newRow("displacement past 20")
            << u"displacement"_s << u"9"_s.repeated(21) << u"9"_s.repeated(20);
        QTest::newRow("tool past 200") << u"tool"_s << u"t"_s.repeated(201) << u"t"_s.repeated(200);
        // The symbol takes two UTF-16 units, so 199 letters and the symbol make 201. A plain cut
        // at 200 would keep half of a surrogate pair, so the whole symbol goes and 199 remain.
        QTest::newRow("tool, never half a character")
            << u"tool"_s << u"t"_s.repeated(199) + u"\U0001F527"_s << u"t"_s.repeated(199);
        QTest::newRow("notes untrimmed, lines kept")
            << u"notes"_s << u"  Stage 1\nEGR off  "_s << u"  Stage 1\nEGR off  "_s;
        QTest::newRow("notes past 4000")
            << u"notes"_s << u"n"_s.repeated(4100) << u"n"_s.repeated(4000);
        QTest::newRow("method has no limit")
            << u"method"_s << u"m"_s.repeated(300) << u"m"_s.repeated(300);
    }
    void inputRules()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QCOMPARE(filterDetailInput(field, typed), kept);
        // Filtering what is already kept changes nothing: the field can filter on every edit.
        QCOMPARE(filterDetailInput(field, kept), kept);
    }

    void fields_data()
    {
        QTest::addColumn<int>("flow");
        QTest::addColumn<QStringList>("required");
        QTest::addColumn<QStringList>("fields");
        const QStringList immo{u"tool"_s, u"method"_s, u"plate"_s, u"vin"_s, u"notes"_s};
        const QStringList all{u"tool"_s, u"method"_s, u"plate"_s,        u"vin"_s,
                              u"year"_s, u"power"_s,  u"displacement"_s, u"notes"_s};
        QTest::newRow("immo") << int(DraftFlow::Immo) << QStringList() << immo;
        // The required names come as displacement, year, but year is expected first: the result
        // follows the display order. The test hands them over as a QSet, which has no order of its
        // own anyway.
        QTest::newRow("immo, server requires displacement and year, in display order")
            << int(DraftFlow::Immo) << QStringList{u"displacement"_s, u"year"_s}
            << QStringList{u"tool"_s, u"method"_s,       u"plate"_s, u"vin"_s,
                           u"year"_s, u"displacement"_s, u"notes"_s};
        // model and engine are not detail fields, and plate is already shown, so the list must
        // neither grow nor repeat.
        QTest::newRow("immo, other required fields add nothing")
            << int(DraftFlow::Immo) << QStringList{u"model"_s, u"plate"_s, u"engine"_s} << immo;
        QTest::newRow("tuning") << int(DraftFlow::Tuning) << QStringList() << all;
        QTest::newRow("heavy, requirements change nothing")
            << int(DraftFlow::Heavy) << QStringList{u"power"_s} << all;
    }
    void fields()
    {
        QFETCH(int, flow);
        QFETCH(QStringList, required);
        QFETCH(QStringList, fields);
        QCOMPARE(detailFields(DraftFlow(flow), QSet<QString>(required.cbegin(), required.cend())),
                 fields);
    }

    void choices_data()
    {
        QTest::addColumn<QList<CatalogItem>>("items");
        QTest::addColumn<QStringList>("tools");
        QTest::addColumn<QStringList>("methods");
        const QStringList defaults{u"OBD"_s, u"Bench"_s, u"Boot"_s};
        QTest::newRow("empty catalogue") << QList<CatalogItem>() << QStringList() << defaults;
        QTest::newRow("two methods offer only those")
            << QList<CatalogItem>{{u"method"_s, u"Bench"_s, true}, {u"method"_s, u"JTAG"_s, true}}
            << QStringList() << QStringList{u"Bench"_s, u"JTAG"_s};
        // Kess and Autotuner keep their places, while the second Kess and the inactive Flex drop
        // out. BDM is inactive but OBD is active, so the methods are just OBD and the defaults
        // stay out.
        QTest::newRow("inactive and repeated skipped, catalogue order kept")
            << QList<CatalogItem>{{u"tool"_s, u"Kess"_s, true},      {u"method"_s, u"BDM"_s, false},
                                  {u"tool"_s, u"Autotuner"_s, true}, {u"tool"_s, u"Kess"_s, true},
                                  {u"tool"_s, u"Flex"_s, false},     {u"method"_s, u"OBD"_s, true}}
            << QStringList{u"Kess"_s, u"Autotuner"_s} << QStringList{u"OBD"_s};
        QTest::newRow("only inactive methods fall back")
            << QList<CatalogItem>{{u"method"_s, u"BDM"_s, false}} << QStringList() << defaults;
        QTest::newRow("other kinds ignored")
            << QList<CatalogItem>{{u"reader"_s, u"X"_s, true}, {u"Tool"_s, u"Y"_s, true}}
            << QStringList() << defaults;
    }
    void choices()
    {
        QFETCH(QList<CatalogItem>, items);
        QFETCH(QStringList, tools);
        QFETCH(QStringList, methods);
        QCOMPARE(toolChoices(items), tools);
        QCOMPARE(methodChoices(items), methods);
    }

    void fromJson_data()
    {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<RequestDetails>("read");
        QTest::newRow("not an object") << QJsonValue(u"plate"_s) << RequestDetails();
        QTest::newRow("missing") << QJsonValue() << RequestDetails();
        QTest::newRow("older shape: no power unit, no notes")
            << json(R"({"tool":"Kess","plate":"AB123CD","power":"150"})")
            << details({{u"tool", u"Kess"_s}, {u"plate", u"AB123CD"_s}, {u"power", u"150"_s}});
        // A number is not turned into text: 2015 without quotes is dropped. The plate keeps its
        // spaces and lower case, because stored values are not passed through the typing filter.
        QTest::newRow("wrong types ignored")
            << json(R"({"year":2015,"power":150,"vin":null,"notes":["x"],"method":{"a":1},)"
                    R"("plate":"  ab1  "})")
            << details({{u"plate", u"  ab1  "_s}});
        QTest::newRow("kW kept") << json(R"({"powerUnit":"kW"})")
                                 << details({{u"powerUnit", u"kW"_s}});
        // PS is not kept, so the unit falls back to the default, which the expected details carry
        // without naming it.
        QTest::newRow("other power units read as HP")
            << json(R"({"powerUnit":"PS","year":"1999"})") << details({{u"year", u"1999"_s}});
        QTest::newRow("power unit in other case")
            << json(R"({"powerUnit":"kw"})") << RequestDetails();
        QTest::newRow("power unit not text") << json(R"({"powerUnit":1})") << RequestDetails();
        QTest::newRow("unknown members ignored")
            << json(R"({"colour":"red","displacement":"1998"})")
            << details({{u"displacement", u"1998"_s}});
    }
    void fromJson()
    {
        QFETCH(QJsonValue, stored);
        QFETCH(RequestDetails, read);
        const RequestDetails got = RequestDetails::fromJson(stored);
        QCOMPARE(got.toJson(), read.toJson());
        QVERIFY(got == read);
    }

    void writtenInFullAndReadBack()
    {
        const RequestDetails fresh;
        const QJsonObject written = fresh.toJson();
        // Fresh details still write all nine members, so adding or dropping a member means
        // changing this count too.
        QCOMPARE(written.keys().size(), 9);
        QCOMPARE(written.value("powerUnit"_L1).toString(), u"HP"_s);
        QCOMPARE(written.value("notes"_L1).toString(), QString());

        // Each member differs from its default, so one that is lost on the way out or back makes
        // the compare fail.
        const RequestDetails full = details({{u"tool", u"Kess"_s},
                                             {u"method", u"OBD"_s},
                                             {u"plate", u"AB1"_s},
                                             {u"vin", u"WVW1"_s},
                                             {u"year", u"2015"_s},
                                             {u"displacement", u"1968"_s},
                                             {u"power", u"110,3"_s},
                                             {u"powerUnit", u"kW"_s},
                                             {u"notes", u"EGR\n"_s}});
        QVERIFY(RequestDetails::fromJson(full.toJson()) == full);
        QVERIFY(!(full == fresh));
    }
};

QTEST_GUILESS_MAIN(RequestDetailsTest)
#include "tst_requestdetails.moc"
