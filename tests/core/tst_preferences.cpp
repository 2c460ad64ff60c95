/*
 * Checks how preferences are derived from the system language, loaded from stored text, changed,
 * and announced to listeners. Each preference test builds a MemoryStore of its own, so nothing one
 * test writes reaches another, and puts a PreferenceStore over it with a language tag. Text
 * planted under orv:prefs goes in before the PreferenceStore is built, because the tests look at
 * what construction made of it. The last test stands apart and checks the form and uniqueness of
 * random ids.
 */
#include "core/storage/memorystore.h"
#include "core/storage/preferencestore.h"
#include "core/storage/randomid.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using namespace orv;

class PreferencesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void languageFromSystem_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("language");
        QTest::newRow("Swiss Italian") << u"it-CH"_s << u"it"_s;
        QTest::newRow("upper case") << u"IT"_s << u"it"_s;
        QTest::newRow("Italian") << u"it-IT"_s << u"it"_s;
        QTest::newRow("US English") << u"en-US"_s << u"en"_s;
        // The two fallbacks differ: a reported language that is neither Italian nor English gives
        // English, while a null tag gives Italian.
        QTest::newRow("German") << u"de-DE"_s << u"en"_s;
        QTest::newRow("none reported") << QString() << u"it"_s;
    }
    void languageFromSystem()
    {
        QFETCH(QString, tag);
        QFETCH(QString, language);
        MemoryStore store;
        QCOMPARE(PreferenceStore(store, tag).get().language, language);
    }

    // What a stored record turns into at start. `stored` is the raw text under orv:prefs.
    void loading_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QJsonObject>("expected");
        const QJsonObject defaults = Preferences::defaults(u"en-GB"_s).toJson();
        // Lays the changes over the full defaults, so a row names just the fields it cares about
        // while the comparison covers the whole record. Inserting an existing key replaces it; an
        // unknown one such as "theme" is added.
        auto with = [&](const QJsonObject &changes) {
            QJsonObject record = defaults;
            for (auto it = changes.begin(); it != changes.end(); ++it)
                record.insert(it.key(), it.value());
            return record;
        };
        // A null text leaves the key absent, because loading() writes only non-null text. That
        // keeps "no record" apart from "a record with nothing in it".
        QTest::newRow("nothing stored") << QString() << defaults;
        QTest::newRow("empty text") << u""_s << defaults;
        QTest::newRow("not JSON") << u"{sound: no"_s << defaults;
        QTest::newRow("not an object") << u"[1,2]"_s << defaults;
        QTest::newRow("only sound") << u"{\"sound\":false}"_s << with({{u"sound"_s, false}});
        QTest::newRow("unknown field carried along")
            << u"{\"theme\":\"dark\",\"language\":\"it\"}"_s
            << with({{u"theme"_s, u"dark"_s}, {u"language"_s, u"it"_s}});
        // The text "no" is not read as false: the field is ignored and the flag stays true.
        QTest::newRow("wrong type keeps default")
            << u"{\"notifications\":\"no\"}"_s << with({{u"notifications"_s, true}});
        QTest::newRow("trailing slashes kept")
            << u"{\"server\":\"https://files.example//\"}"_s
            << with({{u"server"_s, u"https://files.example//"_s}});
    }
    void loading()
    {
        QFETCH(QString, stored);
        QFETCH(QJsonObject, expected);
        MemoryStore store;
        if (!stored.isNull())
            store.writeText(u"orv:prefs"_s, stored);
        PreferenceStore prefs(store, u"en-GB"_s);
        QCOMPARE(prefs.get().toJson(), expected);
        // Nothing is written at start.
        QCOMPARE(store.readText(u"orv:prefs"_s),
                 stored.isNull() ? std::nullopt : std::optional(stored));
    }

    void setWritesAndNotifiesInOrder()
    {
        MemoryStore store;
        store.writeText(u"orv:prefs"_s, u"not json"_s);
        PreferenceStore prefs(store, u"it-IT"_s);
        QStringList calls;
        auto first = prefs.subscribe([&] { calls << u"first:"_s + prefs.get().language; });
        auto second = prefs.subscribe([&] { calls << u"second"_s; });

        // An empty patch still writes the record, replacing the unreadable text, and still calls
        // the listeners in the order they subscribed.
        prefs.set({});
        QCOMPARE(calls, (QStringList{u"first:it"_s, u"second"_s}));
        QCOMPARE(store.read(u"prefs"_s), prefs.get().toJson());

        // Calling the same handle twice must not remove the other listener. The next set()
        // therefore adds one call, 2 + 1 = 3, and it comes from "second".
        first();
        first();
        PreferencesPatch patch;
        patch.language = u"en"_s;
        patch.savedEmail = u"officina@example.com"_s;
        prefs.set(patch);
        QCOMPARE(calls.size(), 3);
        QCOMPARE(calls.last(), u"second"_s);
        QCOMPARE(PreferenceStore(store, u"it"_s).get().savedEmail, u"officina@example.com"_s);
        second();
    }

    void listenerMayUnsubscribeAnother()
    {
        MemoryStore store;
        PreferenceStore prefs(store, u"it"_s);
        int laterCalls = 0;
        PreferenceStore::Unsubscribe later;
        auto first = prefs.subscribe([&] { later(); });
        later = prefs.subscribe([&] { ++laterCalls; });
        // The first listener removes the second while this round of calls is under way, and the
        // removed one must not be reached any more.
        prefs.set({});
        QCOMPARE(laterCalls, 0);
    }

    void serverForms()
    {
        MemoryStore store;
        PreferenceStore prefs(store, u"it"_s);
        QCOMPARE(prefs.serverBase(), QString(kDefaultServer.toString()));
        PreferencesPatch patch;
        patch.server = u"https://files.example//"_s;
        prefs.set(patch);
        // The base loses both trailing slashes, while the scope keeps the address exactly as it
        // was set.
        QCOMPARE(prefs.serverBase(), u"https://files.example"_s);
        QCOMPARE(prefs.serverScope(), u"https://files.example//"_s);
    }

    void randomIdIsLowerCaseVersion4()
    {
        // The third group starts with 4, the version, and the fourth with 8, 9, a or b, the
        // variant of a random UUID. Upper-case digits do not match.
        static const QRegularExpression form(
            u"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"_s);
        QSet<QString> seen;
        for (int i = 0; i < 200; ++i) {
            const QString id = randomId();
            QVERIFY2(form.match(id).hasMatch(), qPrintable(id));
            seen.insert(id);
        }
        QCOMPARE(seen.size(), 200);
    }
};

QTEST_GUILESS_MAIN(PreferencesTest)
#include "tst_preferences.moc"
