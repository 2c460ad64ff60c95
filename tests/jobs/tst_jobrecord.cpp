// The job record as the detail screen reads it: tolerant parsing, the stages, unread sections,
// the agreed price, the requested functions, own messages and the timeline's texts.
#include "core/api/apiclient.h"
#include "core/api/apierror.h"
#include "core/i18n/i18nprovider.h"
#include "core/storage/memorystore.h"
#include "core/storage/preferencestore.h"
#include "jobs/detail/jobdetailbackend.h"
#include "jobs/records/jobrecord.h"
#include "jobs/records/jobrequests.h"
#include "tests/support/settle.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTimer>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using namespace orv;
using namespace orv::jobs;

namespace {

// Malformed text makes QJsonDocument yield an empty object, not an error, so a literal passed here
// has to be valid JSON; otherwise checks for absent members would pass without testing anything.
Job parse(const char *json)
{
    return Job::fromJson(QJsonDocument::fromJson(QByteArray(json)).object());
}

// What a screen can show of a record, as one text a comparison can point into.
QString described(const Job &job)
{
    // Quotes, files and unread sections enter as counts, while messages are written out member by
    // member below, because message reading is what the comparisons with this text are about.
    QStringList lines{job.id, job.reference, job.label, job.operational,
                      QString::number(job.quotes.size()), QString::number(job.files.size()),
                      QString::number(job.unread.size())};
    for (const JobMessage &message : job.messages) {
        QStringList files;
        for (const JobFile &file : message.files)
            files << file.ref.id + u'/' + file.ref.name + u'/' + QString::number(file.ref.size)
                         + u'/' + file.ref.sha256 + u'/' + file.kind + u'/' + file.createdAt
                         + (file.downloadable ? u"/d"_s : u""_s);
        // The multi-argument arg() fills all places in one pass, so a body that itself contains
        // "%1" is not substituted again. The last place tells a null id from an empty one, which
        // would print alike.
        lines << u"[%1|%2|%3|%4|%5|%6|%7|%8|%9]"_s.arg(
            message.id, message.automatic ? u"auto"_s : u""_s, message.authorId, message.author,
            message.at, message.body, files.join(u','), message.readByOther ? u"read"_s : u""_s,
            message.id.isNull() ? u"null"_s : u""_s);
    }
    return lines.join(u'\n');
}

// The record as the API client's decoded body gives it, or nothing where decoding throws.
std::optional<Job> decodedRecord(const QByteArray &body)
{
    // Two outcomes stay apart here: a result without a value is read as JSON null and still gives
    // a Job, whereas a DecodeError gives nullopt. Callers compare that presence before they
    // compare contents.
    try {
        return Job::fromJson(ApiClient::decodeBody(body).value_or(QJsonValue()));
    } catch (const DecodeError &) {
        return std::nullopt;
    }
}

} // namespace

// Qt Test pairs each slot with the "_data" slot of the same name and runs it once per row; QFETCH
// must name the column and type that the data slot declared. A failing QCOMPARE or QVERIFY returns
// from the slot, so later lines may rely on what was checked before.
class TstJobRecord final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsWhatItCanAndIgnoresTheRest()
    {
        // One record mixes good and bad members so that a bad one is shown not to spoil its
        // neighbours.
        const Job job = parse(R"({"id": 42, "version": "7", "reference": ["x"], "label": "Ricevuta",
            "vehicle": {"brand": "Audi", "power": 150}, "quoteNeedsAcceptance": "no",
            "priceUnits": 12.5, "walletKind": "eur", "files": [{"name": "no id"},
            {"id": 9, "name": "a.bin", "size": "big", "kind": "original", "downloadable": 1}],
            "messages": [7, {"id": "m1", "authorId": 3, "body": null, "files": {}}],
            "unread": {"Chat": 4, "Quote": "5", "Delivery": 2.5}, "extra": {"deep": [1, 2]}})");
        // Ids are the exception to strict typing: a whole number becomes its text, so 42 reads as
        // "42".
        QCOMPARE(job.id, u"42"_s);
        // A number written as text is not converted: "7" leaves the version at its default 0.
        QCOMPARE(job.version, 0);
        QVERIFY(job.reference.isEmpty());
        QCOMPARE(job.vehicle.brand, u"Audi"_s);
        // Only ids turn numbers into text; the numeric power 150 is dropped and the field stays
        // empty.
        QVERIFY(job.vehicle.power.isEmpty());
        // "no" must leave the flag unset and not false, because false means a catalogue price that
        // counts as agreed whatever the quote state is.
        QVERIFY(!job.quoteNeedsAcceptance.has_value());
        // A fraction is refused, not rounded: 12.5 gives no price at all, neither 12 nor 13.
        QVERIFY(!job.priceUnits.has_value());
        QCOMPARE(job.walletKind, WalletKind::Eur);
        // The entry without an id is dropped, so index 0 below is the second entry of the input.
        QCOMPARE(job.files.size(), 1);
        QCOMPARE(job.files[0].ref.id, u"9"_s);
        QCOMPARE(job.files[0].ref.size, 0);
        QVERIFY(!job.files[0].downloadable);
        // The bare 7 is skipped, but the message object survives its null body and its files of
        // the wrong type.
        QCOMPARE(job.messages.size(), 1);
        QCOMPARE(job.messages[0].authorId, u"3"_s);
        QVERIFY(job.messages[0].files.isEmpty());
        // Sections with unusable numbers are left out of the map, not stored as zero: "5" is text
        // and 2.5 is a fraction.
        QCOMPARE(job.unread, (QHash<QString, qint64>{{u"Chat"_s, 4}}));
        // Absent members stay unset; requestedFunctions() depends on telling an absent list from
        // an empty one.
        QVERIFY(!job.requested.has_value());
        QVERIFY(!job.price.has_value());
    }

    void somethingThatIsNoRecordIsEmpty_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("array") << QByteArray("[1, 2]");
        QTest::newRow("empty object") << QByteArray("{}");
        // The label is valid here, yet the record still counts as empty, so a label alone does not
        // make a record.
        QTest::newRow("id of the wrong type") << QByteArray(R"({"id": true, "label": "Ricevuta"})");
        QTest::newRow("not json") << QByteArray("<html>");
    }
    void somethingThatIsNoRecordIsEmpty()
    {
        QFETCH(QByteArray, json);
        const QJsonDocument document = QJsonDocument::fromJson(json);
        // Text that is no JSON gives a null document, whose array() is an empty array, so that row
        // reaches fromJson() as an array too.
        QVERIFY(Job::fromJson(document.isObject() ? QJsonValue(document.object())
                                                  : QJsonValue(document.array()))
                    .isEmpty());
    }

    void stages_data()
    {
        QTest::addColumn<QString>("operational");
        QTest::addColumn<QString>("delivery");
        QTest::addColumn<QString>(
            "expected"); // per stage: d done, a active, . neither; or "cancelled"
        QTest::newRow("received") << u"received"_s << u"none"_s << u"a..."_s;
        QTest::newRow("waiting") << u"waiting"_s << u"none"_s << u"a..."_s;
        QTest::newRow("working") << u"working"_s << u"none"_s << u"da.."_s;
        // A revision reopens the second stage, giving the same picture as working.
        QTest::newRow("revision") << u"revision"_s << u"none"_s << u"da.."_s;
        QTest::newRow("verification") << u"verification"_s << u"none"_s << u"dda."_s;
        // Delivery is the fourth stage: with the work delivered but the files blocked it is
        // active, and it turns done once the delivery state is available.
        QTest::newRow("delivered, blocked") << u"delivered"_s << u"blocked"_s << u"ddda"_s;
        QTest::newRow("delivered, available") << u"delivered"_s << u"available"_s << u"dddd"_s;
        QTest::newRow("closed, available") << u"closed"_s << u"available"_s << u"dddd"_s;
        // Closing the job does not complete delivery by itself; without an available delivery the
        // fourth stage stays active.
        QTest::newRow("closed, none") << u"closed"_s << u"none"_s << u"ddda"_s;
        // The fourth stage follows the delivery state independently of the others, so it can be
        // done while the second is active and the third is neither.
        QTest::newRow("working, available early") << u"working"_s << u"available"_s << u"da.d"_s;
        // A state the code does not know, like a missing one, falls back to the first stage being
        // active.
        QTest::newRow("unknown state") << u"on-hold"_s << u"none"_s << u"a..."_s;
        QTest::newRow("missing") << QString() << QString() << u"a..."_s;
        // Cancellation wins even though the delivery is available.
        QTest::newRow("cancelled") << u"cancelled"_s << u"available"_s << u"cancelled"_s;
    }
    void stages()
    {
        QFETCH(QString, operational);
        QFETCH(QString, delivery);
        QFETCH(QString, expected);
        // The fields are set directly, without parsing, so the "missing" row hands null strings to
        // jobStages().
        Job job;
        job.operational = operational;
        job.deliveryState = delivery;
        const JobStages stages = jobStages(job);
        QString shown;
        for (size_t i = 0; i < 4; ++i) {
            // A stage may not be both. The text built below tests done first and would hide such
            // an overlap as a plain "d".
            QVERIFY(!(stages.done[i] && stages.active[i]));
            shown += stages.done[i] ? u'd' : stages.active[i] ? u'a' : u'.';
        }
        // For a cancelled job the four stage letters are not compared, just the flag.
        QCOMPARE(stages.cancelled ? u"cancelled"_s : shown, expected);
    }

    void unreadSectionsAgainstStoredMarkers_data()
    {
        QTest::addColumn<QString>("unread");
        QTest::addColumn<QString>("seen");
        QTest::addColumn<QStringList>("expected");
        // The list comparison is sensitive to order, and the unread map is a QHash without a
        // defined order, so unreadSections() has to bring its own fixed order of sections.
        QTest::newRow("no markers: everything numbered is unread")
            << u"{\"Chat\": 1, \"Delivery\": 3}"_s << u"{}"_s
            << QStringList{u"Chat"_s, u"Delivery"_s};
        // A section is unread when its number exceeds the marker: Chat 4 against 4 is read, Quote
        // 2 against 1 is unread.
        QTest::newRow("seen up to the number is read")
            << u"{\"Chat\": 4, \"Quote\": 2}"_s << u"{\"Chat\": 4, \"Quote\": 1}"_s
            << QStringList{u"Quote"_s};
        QTest::newRow("a section missing from the map is read")
            << u"{\"Chat\": 2}"_s << u"{}"_s << QStringList{u"Chat"_s};
        // With no marker the comparison is 0 against 0, which is not greater, so nothing is
        // reported.
        QTest::newRow("zero is never unread") << u"{\"Details\": 0}"_s << u"{}"_s << QStringList{};
        QTest::newRow("unknown sections are not reported")
            << u"{\"Files\": 9}"_s << u"{}"_s << QStringList{};
    }
    void unreadSectionsAgainstStoredMarkers()
    {
        QFETCH(QString, unread);
        QFETCH(QString, seen);
        QFETCH(QStringList, expected);
        const Job job = Job::fromJson(
            QJsonDocument::fromJson((u"{\"id\": \"1\", \"unread\": "_s + unread + u"}"_s).toUtf8())
                .object());
        const QJsonObject markers = QJsonDocument::fromJson(seen.toUtf8()).object();
        // The callback supplies the last seen number for a section. toInteger() gives 0 for a
        // missing marker, so a section never opened counts as seen up to 0 and any positive number
        // makes it unread.
        QCOMPARE(
            unreadSections(
                job, [&](const QString &section) { return markers.value(section).toInteger(); }),
            expected);
    }

    void agreedPrice_data()
    {
        QTest::addColumn<QString>("needs"); // "true", "false" or "" (absent)
        QTest::addColumn<QString>("quoteState");
        QTest::addColumn<bool>("agreed");
        QTest::newRow("quote accepted") << u"true"_s << u"accepted"_s << true;
        QTest::newRow("quote sent") << u"true"_s << u"sent"_s << false;
        QTest::newRow("quote pending") << u"true"_s << u"pending"_s << false;
        QTest::newRow("quote rejected") << u"true"_s << u"rejected"_s << false;
        // When no acceptance is needed the quote state is not consulted: pending blocks the price
        // in the row above, but not here.
        QTest::newRow("catalogue price, quote pending") << u"false"_s << u"pending"_s << true;
        QTest::newRow("catalogue price, no quote state") << u"false"_s << QString() << true;
        // With the flag absent the quote state decides: accepted agrees the price, expired in the
        // next row does not.
        QTest::newRow("unknown pricing, accepted") << QString() << u"accepted"_s << true;
        QTest::newRow("unknown pricing, expired") << QString() << u"expired"_s << false;
    }
    void agreedPrice()
    {
        QFETCH(QString, needs);
        QFETCH(QString, quoteState);
        QFETCH(bool, agreed);
        QJsonObject json{{u"id"_s, u"1"_s}, {u"priceUnits"_s, 250}, {u"quoteState"_s, quoteState}};
        // The member is left out altogether for an empty column, because inserting false would
        // turn unknown pricing into a catalogue price.
        if (!needs.isEmpty())
            json.insert(u"quoteNeedsAcceptance"_s, needs == u"true");
        const std::optional<qint64> price = agreedPriceUnits(Job::fromJson(json));
        QCOMPARE(price.has_value(), agreed);
        if (agreed)
            QCOMPARE(*price, 250);
        // Without a price there is nothing to show, whatever was agreed.
        json.remove(u"priceUnits"_s);
        QVERIFY(!agreedPriceUnits(Job::fromJson(json)));
    }

    // Calendar months as the platform counts them: the day number is kept and a day the target
    // month lacks runs over into the next one, in the user's local time.
    void revisionDeadline_data()
    {
        QTest::addColumn<QDate>("unlocked");
        QTest::addColumn<QDate>("deadline");
        // The deadline is two months on. 31 December leads to 31 February; February 2026 has 28
        // days, so 3 days run over and give 3 March. QDate::addMonths() alone would stop at 28
        // February instead.
        QTest::newRow("31 December runs into March") << QDate(2025, 12, 31) << QDate(2026, 3, 3);
        // February 2028 has 29 days, so 31 runs over by 2 and lands on 2 March.
        QTest::newRow("leap February") << QDate(2027, 12, 31) << QDate(2028, 3, 2);
        QTest::newRow("30 December") << QDate(2025, 12, 30) << QDate(2026, 3, 2);
        // March has a 31st, so the day is kept; going month by month through February would lose
        // it.
        QTest::newRow("end of January") << QDate(2026, 1, 31) << QDate(2026, 3, 31);
        QTest::newRow("November into the next year") << QDate(2026, 11, 20) << QDate(2027, 1, 20);
    }
    void revisionDeadline()
    {
        QFETCH(QDate, unlocked);
        QFETCH(QDate, deadline);
        // The late local hour matters in zones behind UTC: at UTC-5, 23:45 is 04:45 of the next
        // day in UTC, so counting months on the UTC date would give a different deadline.
        const QDateTime at(unlocked, QTime(23, 45));
        const Job job = Job::fromJson(QJsonObject{
            {u"id"_s, u"1"_s}, {u"unlockedAt"_s, at.toUTC().toString(Qt::ISODateWithMs)}});
        // The namespace is required: inside the class the plain name finds this test slot, which
        // hides the function.
        const std::optional<QDateTime> end = jobs::revisionDeadline(job);
        QVERIFY(end);
        QCOMPARE(*end, QDateTime(deadline, QTime(23, 45)));
        // Both a missing unlock time and one that is no date give no deadline, so callers must
        // test the optional.
        QVERIFY(!jobs::revisionDeadline(Job::fromJson(QJsonObject{{u"id"_s, u"1"_s}})));
        QVERIFY(!jobs::revisionDeadline(
            Job::fromJson(QJsonObject{{u"id"_s, u"1"_s}, {u"unlockedAt"_s, u"soon"_s}})));
    }

    // Accept and Decline belong to the latest version only, and only while the server offers
    // them; an older version still marked sent takes no answer.
    void quoteAnswerOnlyOnTheLatestVersion_data()
    {
        QTest::addColumn<QJsonArray>("quotes");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QList<qint64>>("answering");
        const auto quote = [](int version, const QString &state) {
            return QJsonObject{{u"version"_s, version}, {u"state"_s, state}, {u"units"_s, 100}};
        };
        // "accept-quote" is the action that opens the answer; "cancel" is there to show that other
        // actions do not.
        const QStringList offered{u"accept-quote"_s, u"cancel"_s};
        QTest::newRow("latest sent") << QJsonArray{quote(1, u"superseded"_s), quote(2, u"sent"_s)}
                                     << offered << QList<qint64>{2};
        // The latest is the highest version number, not the last list entry: 3 comes first here
        // and is still the one that answers.
        QTest::newRow("older one still sent, out of order")
            << QJsonArray{quote(3, u"sent"_s), quote(1, u"sent"_s), quote(2, u"expired"_s)}
            << offered << QList<qint64>{3};
        // The quote's own state does not matter once the server offers the answer: version 2 takes
        // it though expired, and version 1 does not though sent.
        QTest::newRow("offered while the latest is expired: the latest holds them")
            << QJsonArray{quote(1, u"sent"_s), quote(2, u"expired"_s)} << offered
            << QList<qint64>{2};
        // The reverse case: a latest quote marked sent takes no answer without the offered action.
        QTest::newRow("not offered")
            << QJsonArray{quote(1, u"sent"_s)} << QStringList{u"cancel"_s} << QList<qint64>{};
    }
    void quoteAnswerOnlyOnTheLatestVersion()
    {
        QFETCH(QJsonArray, quotes);
        QFETCH(QStringList, actions);
        QFETCH(QList<qint64>, answering);
        const Job job =
            Job::fromJson(QJsonObject{{u"id"_s, u"1"_s},
                                      {u"quotes"_s, quotes},
                                      {u"actions"_s, QJsonArray::fromStringList(actions)}});
        QList<qint64> shown;
        // All versions are tried and the ones that answer are collected, so a second version
        // answering by mistake would fail the comparison as well.
        for (const QuoteVersion &quote : job.quotes) {
            if (takesQuoteAnswer(job, quote))
                shown << quote.version;
        }
        QCOMPARE(shown, answering);
    }

    void requestedFunctionsPreferRequested()
    {
        const Job both = parse(R"({"id": "1", "requested": [{"id": 1, "name": "Stage 1"}],
            "price": {"operations": [{"id": 2, "name": "EGR off"}], "lines": []}})");
        // The two lists are not merged: the size of 1 shows that the price's operation is left out
        // when `requested` is present.
        QCOMPARE(requestedFunctions(both).size(), 1);
        QCOMPARE(requestedFunctions(both)[0].name, u"Stage 1"_s);
        // Without a `requested` member the functions come from the price's operations.
        const Job priceOnly =
            parse(R"({"id": "1", "price": {"operations": [{"id": 2, "name": "EGR off"}]}})");
        QCOMPARE(requestedFunctions(priceOnly)[0].name, u"EGR off"_s);
        QVERIFY(requestedFunctions(parse(R"({"id": "1"})")).isEmpty());
        // An empty `requested` is still what was requested.
        QVERIFY(requestedFunctions(parse(R"({"id": "1", "requested": [],
            "price": {"operations": [{"id": 2, "name": "EGR off"}]}})"))
                    .isEmpty());
    }

    void tierNameFollowsTheLanguage_data()
    {
        QTest::addColumn<QString>("tier");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("italian");
        QTest::newRow("base tier")
            << u"Listino base"_s << u"Base price list"_s << u"Listino base"_s;
        QTest::newRow("other tier") << u"Rivenditori"_s << u"Rivenditori"_s << u"Rivenditori"_s;
        // The match is exact, including case; a name that differs in its first letter is passed
        // through untranslated.
        QTest::newRow("near miss") << u"listino base"_s << u"listino base"_s << u"listino base"_s;
    }
    void tierNameFollowsTheLanguage()
    {
        QFETCH(QString, tier);
        QFETCH(QString, english);
        QFETCH(QString, italian);
        Job job;
        job.pricingTierName = tier;
        QCOMPARE(tierName(job, Language::English), english);
        QCOMPARE(tierName(job, Language::Italian), italian);
    }

    void ownMessagesCompareIdsAsText_data()
    {
        QTest::addColumn<QString>("authorJson");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<bool>("own");
        QTest::newRow("numeric author, text user") << u"7"_s << u"7"_s << true;
        QTest::newRow("text author") << u"\"7\""_s << u"7"_s << true;
        QTest::newRow("other author") << u"8"_s << u"7"_s << false;
        QTest::newRow("no user") << u"7"_s << QString() << false;
        // Both sides are empty here, and two missing ids must not count as a match, or messages
        // without an author would appear as the user's own.
        QTest::newRow("no author") << u"null"_s << QString() << false;
        // 7.5 is refused as an id, so the author is empty and does not match even the identical
        // text.
        QTest::newRow("fraction is no id") << u"7.5"_s << u"7.5"_s << false;
    }
    void ownMessagesCompareIdsAsText()
    {
        QFETCH(QString, authorJson);
        QFETCH(QString, userId);
        QFETCH(bool, own);
        // The author is spliced in as raw JSON so that the row decides its type: 7 arrives as a
        // number, "7" in quotes as text.
        const QJsonObject json =
            QJsonDocument::fromJson((u"{\"authorId\": "_s + authorJson + u"}"_s).toUtf8()).object();
        QCOMPARE(isOwnMessage(JobMessage::fromJson(json), userId), own);
    }

    void chatAndTimelineSplitTheMessages()
    {
        const Job job = parse(R"({"id": "1", "messages": [
            {"id": "a", "automatic": true, "body": "received"},
            {"id": "b", "automatic": false, "body": "hello"},
            {"id": "c", "automatic": true, "body": "start"},
            {"id": "d", "body": "no flag is a chat message"}]})");
        QStringList chat;
        for (const JobMessage &m : chatMessages(job))
            chat << m.id;
        QStringList timeline;
        for (const JobMessage &m : timelineEntries(job))
            timeline << m.id;
        // Chat keeps the order of the record, and a message without the flag, like "d", belongs to
        // it.
        QCOMPARE(chat, (QStringList{u"b"_s, u"d"_s}));
        // The timeline turns the order round: "a" stands before "c" in the record, and "c" comes
        // out first.
        QCOMPARE(timeline, (QStringList{u"c"_s, u"a"_s}));
        QCOMPARE(chatCount(job), 2);
    }

    void timelineTextsReadInTheLanguage_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("english");
        QTest::newRow("event kind")
            << u"catalog-accepted"_s << u"Catalog price accepted on submission"_s;
        // Records may carry the Italian sentence instead of the event kind; both have to reach the
        // same English text.
        QTest::newRow("legacy Italian text")
            << u"Listino accettato all'invio"_s << u"Catalog price accepted on submission"_s;
        // Text that matches no known event is shown as it was written.
        QTest::newRow("free text") << u"Chiamato il cliente"_s << u"Chiamato il cliente"_s;
    }
    void timelineTextsReadInTheLanguage()
    {
        QFETCH(QString, body);
        QFETCH(QString, english);
        // These are declared in order of dependence, store, preferences, then texts, so that they
        // are destroyed in reverse.
        MemoryStore store;
        PreferenceStore prefs(store, u"en"_s);
        I18nProvider i18n(prefs, QString::fromUtf8(ORV_TEST_I18N_DIR));
        i18n.setLang(u"en"_s);
        QCOMPARE(i18n.event(body), english);
    }

    void tabsAndTheirSections()
    {
        // Tabs and sections are not one to one: the timeline tab belongs to the Details section.
        QCOMPARE(sectionOfTab(JobTab::Timeline), u"Details"_s);
        QCOMPARE(sectionOfTab(JobTab::Delivery), u"Delivery"_s);
        QCOMPARE(tabFromName(u"Chat"), JobTab::Chat);
        // Names are matched with their case, and an unknown or empty name gives no tab, not a
        // default one.
        QVERIFY(!tabFromName(u"chat"));
        QVERIFY(!tabFromName(u""));
    }

    // The answer's text read directly gives the record its decoded body gives, whatever the
    // server wrote; where decoding fails, reading fails too.
    void answerReadsAsItsDecodedBody_data()
    {
        QTest::addColumn<QByteArray>("body");
        // Bodies are written with ' for " to stay readable.
        const auto row = [](const char *name, const char *body) {
            // Every apostrophe is replaced, inside texts too: the escapes row's a\'b becomes an
            // escaped double quote in the JSON. The rows carry no expected result, since the test
            // derives it by decoding the same body.
            QTest::newRow(name) << QByteArray(body).replace('\'', '"');
        };
        row("ordinary",
            "{'id':'J-1','reference':'ORV-1','messages':[{'id':'m1','authorId':7,'author':'Ana',"
            "'at':'2025-03-01T10:00:00Z','body':'Ciao\\nriga','readByOther':true,'files':"
            "[{'id':'f1','name':'log.pdf','size':12,'kind':'chat','downloadable':true}]},"
            "{'id':'m2','automatic':true,'body':'received'}],'unread':{'Chat':3}}");
        row("messages first and spaced", " \n{ \"messages\" : [ { \"id\" : 1 } ] , \"id\" : \"J\" } \n");
        row("no messages", "{'id':'J-1','label':'In lavorazione'}");
        row("an empty message", "{'messages':[{}]}");
        row("messages not a list", "{'id':'J-1','messages':{'id':'m1'}}");
        row("entries that are no objects", "{'id':'J','messages':[1,'x',null,[],{'id':'m'}]}");
        // The long id lies above 2^53, where a double no longer holds every integer, so a reader
        // passing ids through floating point would change its last digits.
        row("ids of every kind",
            "{'id':'J','messages':[{'id':0},{'id':-4},{'id':12.0},{'id':1.5},{'id':1e3},"
            "{'id':123456789012345678},{'id':true},{'id':null},{'id':{}},{'authorId':'7'}]}");
        row("texts of other types",
            "{'id':'J','messages':[{'author':5,'at':null,'body':['x'],'files':'f.pdf'}]}");
        row("flags that are not true",
            "{'id':'J','messages':[{'automatic':'true','readByOther':1},{'automatic':false}]}");
        // This and the next row repeat a name, in a message and at the top level; the direct
        // reader must settle on the same occurrence as the decoder.
        row("repeated members", "{'id':'J','messages':[{'id':'a','body':'one','body':'two'}]}");
        row("repeated messages",
            "{'id':'J','messages':[{'id':'a'}],'messages':[{'id':'b'}]}");
        row("escaped member names",
            "{'id':'J','messag\\u0065s':[{'b\\u006fdy':'x','id':'m'}]}");
        row("escaped name in a message", "{'id':'J','messages':[{'b\\u006fdy':'x','id':'m'}]}");
        row("escapes in texts",
            "{'id':'J','messages':[{'id':'m','body':'a\\'b\\\\c\\/\\u00e8\\ud83d\\ude00\\t'}]}");
        row("attachments of every shape",
            "{'id':'J','messages':[{'id':'m','files':[{'id':5,'size':'12'},{'id':'a','size':-3},"
            "{'id':'b','size':1.5,'downloadable':'yes'},{'id':'c','size':12.0,'sha256':'ab'},"
            "{'name':'no id.pdf'},7,{'id':'d','size':1e2,'kind':3,'createdAt':'2025'}]}]}");
        row("attachments repeated", "{'id':'J','messages':[{'files':[{'id':'a'}],'files':[]}]}");
        row("escaped name in an attachment",
            "{'id':'J','messages':[{'id':'m','files':[{'i\\u0064':'a'}]}]}");
        row("markup kept as text", "{'id':'J','messages':[{'id':'m','body':'<b>x</b>'}]}");
        row("unknown members", "{'id':'J','messages':[{'id':'m','x':{'y':[1,2,{'z':null}]}}]}");
        // The byte rows use real double quotes because they need hex escapes; 0xff cannot occur in
        // UTF-8 at all.
        row("not UTF-8 in a body", "{\"id\":\"J\",\"messages\":[{\"id\":\"m\",\"body\":\"\xff\"}]}");
        // The broken byte sits in a member the record does not use, so skipping unread members
        // must still end in the decoder's verdict.
        row("not UTF-8 in an unread member",
            "{\"id\":\"J\",\"messages\":[{\"id\":\"m\",\"x\":\"\xc3\"}]}");
        // Here a three-byte sequence lacks its last byte, inside a member expected to be a flag.
        row("not UTF-8 in a flag", "{\"id\":\"J\",\"messages\":[{\"automatic\":\"\xe2\x82\"}]}");
        row("not UTF-8 outside the messages", "{\"id\":\"\xff\",\"messages\":[]}");
        row("cut short", "{'id':'J','messages':[{'id':'m','body':'x");
        // The object itself is complete, so the reader has to look past its closing brace to agree
        // with the decoder.
        row("garbage after", "{'id':'J','messages':[]} x");
        row("trailing comma", "{'id':'J','messages':[{'id':'m'},]}");
        // This and the next row are valid JSON whose top level is no object.
        row("a list", "[{'id':'J'}]");
        row("a text", "'J'");
        row("empty", "");
        row("an HTML page", "<html><body>Bad gateway</body></html>");
    }

    void answerReadsAsItsDecodedBody()
    {
        QFETCH(QByteArray, body);
        // The decoded route is the reference and fromAnswer() the one under test, so a change in
        // the tolerant rules has to reach both.
        const std::optional<Job> expected = decodedRecord(body);
        const std::optional<Job> read = Job::fromAnswer(body);
        // Comparing presence first also protects the dereferences below: once this passes, a set
        // expected means a set read.
        QCOMPARE(read.has_value(), expected.has_value());
        if (expected)
            QCOMPARE(described(*read), described(*expected));
    }

    void tenMegabyteRecordIsRead()
    {
        // A long-lived job: thousands of messages with attachments, about 10 MB of JSON.
        QJsonArray messages;
        const QString body = QString(400, u'x');
        for (int i = 0; i < 20'000; ++i) {
            // The bodies alone make 20,000 x 400 = 8 MB, and the other members lift the total over
            // 10 MB. Every fifth message is automatic, 4,000 in all, which leaves the 16,000 chat
            // messages checked below.
            messages.append(QJsonObject{
                {u"id"_s, i},
                {u"automatic"_s, i % 5 == 0},
                {u"authorId"_s, i % 2},
                {u"author"_s, u"Tecnico"_s},
                {u"at"_s, u"2025-03-01T10:00:00Z"_s},
                {u"body"_s, body},
                {u"files"_s,
                 QJsonArray{QJsonObject{{u"id"_s, i}, {u"name"_s, u"a.bin"_s}, {u"size"_s, 10}}}}});
        }
        const QByteArray bytes =
            QJsonDocument(QJsonObject{{u"id"_s, u"J-1"_s}, {u"messages"_s, messages}})
                .toJson(QJsonDocument::Compact);
        QVERIFY(bytes.size() > 10'000'000);
        QElapsedTimer timer;
        timer.start();
        const QJsonObject object = QJsonDocument::fromJson(bytes).object();
        // restart() returns the JSON time and resets the clock, so the next reading covers
        // building the record alone. Both times are logged, not checked, so a slow machine does
        // not fail the test.
        const qint64 parsed = timer.restart();
        const Job job = Job::fromJson(object);
        const qint64 read = timer.elapsed();
        QCOMPARE(job.messages.size(), 20'000);
        QCOMPARE(chatCount(job), 16'000);
        QCOMPARE(job.messages.last().files.size(), 1);
        qInfo("10 MB record: JSON %lld ms, record %lld ms", parsed, read);

        // Read as the screen reads it, the window's loop keeps turning meanwhile.
        int ticks = 0;
        // The ticker fires in this thread, so ticks rise just when its event loop runs; reading
        // the record on this thread in one go would leave them at 0.
        QTimer ticker;
        ticker.setInterval(1);
        connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
        ticker.start();
        const orvtest::Settled<Job> aside = orvtest::settle(readJobAside(object));
        // The failure check comes first because the value is dereferenced on the next line.
        QVERIFY(!aside.failed());
        QCOMPARE(aside.value->messages.size(), 20'000);
        QVERIFY(ticks > 0);
        // And from the answer's text, as the job screen reads it.
        ticks = 0;
        // The counter was set back to 0 so that ticks from the first reading cannot satisfy the
        // check after this one.
        const orvtest::Settled<Job> text = orvtest::settle(readJobAnswerAside(bytes));
        QVERIFY(!text.failed());
        // The whole text is compared here, so the route from bytes must agree with fromJson() on
        // each of the 20,000 messages.
        QCOMPARE(described(*text.value), described(job));
        QVERIFY(ticks > 0);
    }
};

// A QCoreApplication is enough: the tests need an event loop for the timer and the asynchronous
// reads, but no window system. The moc include after it is needed because the Q_OBJECT class is
// defined in this source file.
QTEST_GUILESS_MAIN(TstJobRecord)
#include "tst_jobrecord.moc"
