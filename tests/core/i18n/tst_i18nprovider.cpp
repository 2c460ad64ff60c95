/*
 * Checks how I18nProvider chooses its texts and follows the language preference. A Fixture joins a
 * memory store, the preferences over it and a provider that reads its catalogues from a folder:
 * the shipped one, or a small temporary one with gaps. A language change may start at the provider
 * or at the preferences; either way it ends up in the preferences, and `languageChanged` is sent
 * only if the language in use differs. Placeholder filling is tested directly, without a provider.
 */
#include "core/i18n/i18nprovider.h"
#include "core/storage/memorystore.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using namespace orv;

namespace {

// The macro must expand to a string literal, since it is joined to the path at compile time. Tests
// on this folder compare real catalogue texts, so rewording one of those means changing the test
// as well.
const QString kShippedFolder = QStringLiteral(ORV_SOURCE_DIR "/resources/i18n");

// Sets the language alone; fields left unset in a patch are not meant to change.
PreferencesPatch languagePatch(const QString &language)
{
    PreferencesPatch patch;
    patch.language = language;
    return patch;
}

// A provider over `folder` whose preferences start with `language`.
struct Fixture {
    // The language is stored before the provider is created, so the provider finds it at
    // construction and no change is signalled.
    Fixture(const QString &language, const QString &folder = kShippedFolder)
        : prefs(store, u"it"_s)
    {
        prefs.set(languagePatch(language));
        i18n = std::make_unique<I18nProvider>(prefs, folder);
    }
    // The order of the members matters: `prefs` is built from `store`, and destruction runs
    // backwards, so the provider goes first, while the preferences it listens to still exist.
    MemoryStore store;
    PreferenceStore prefs;
    // A pointer, so that it can be created after the language is stored and destroyed early by
    // `followsChangesMadeElsewhere`.
    std::unique_ptr<I18nProvider> i18n;
};

} // namespace

class I18nProviderTest : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object, so the files written once in `initTestCase` serve later
    // tests; the folder is removed with it.
    QTemporaryDir m_partial;

private Q_SLOTS:
    // A catalogue in which some keys are missing from one language.
    void initTestCase()
    {
        QVERIFY(m_partial.isValid());
        // QVERIFY returns from the function it stands in, here the lambda, which therefore has to
        // return void. The file is flushed and closed when `file` goes out of scope, before a
        // provider reads it.
        const auto write = [&](const QString &name, const QByteArray &json) {
            QFile file(m_partial.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(json);
        };
        write(u"en.json"_s, R"({"g.both": "Both", "g.englishOnly": "English only"})");
        write(u"it.json"_s, R"({"g.both": "Entrambe", "g.italianOnly": "Solo italiano"})");
        // One broken file must not spoil the others: the fallback rows read en.json and it.json
        // from this same folder.
        write(u"labels.json"_s, "not json");
    }

    void fallback_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("English") << u"en"_s << u"g.both"_s << u"Both"_s;
        QTest::newRow("Italian") << u"it"_s << u"g.both"_s << u"Entrambe"_s;
        // The fallback goes one way: English borrows the Italian text, but Italian shows the key
        // rather than an English text, as the next row checks.
        QTest::newRow("Italian when English lacks it")
            << u"en"_s << u"g.italianOnly"_s << u"Solo italiano"_s;
        QTest::newRow("never English for Italian")
            << u"it"_s << u"g.englishOnly"_s << u"g.englishOnly"_s;
        QTest::newRow("key when neither has it") << u"en"_s << u"g.none"_s << u"g.none"_s;
    }
    void fallback()
    {
        QFETCH(QString, language);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        Fixture fixture(language, m_partial.path());
        QCOMPARE(fixture.i18n->t(key), expected);
        // Values for a text without placeholders change nothing, even when that text is the key
        // itself.
        QCOMPARE(fixture.i18n->t(key, {{u"n"_s, 1}}), expected);
    }

    void missingFilesFailNoLookup()
    {
        // The folder does not exist, yet creating the provider must succeed and each lookup give
        // back what it was asked for. The error yields its bare code, without the sentence around
        // it that the shipped catalogue supplies.
        Fixture fixture(u"en"_s, m_partial.filePath(u"absent"_s));
        QCOMPARE(fixture.i18n->t(u"common.save"_s), u"common.save"_s);
        QCOMPARE(fixture.i18n->state(u"paid"_s), u"paid"_s);
        QCOMPARE(fixture.i18n->event(u"refund"_s), u"refund"_s);
        QCOMPARE(fixture.i18n->error(ErrorInfo::api(u"locked"_s, u"Bloccato."_s)), u"locked"_s);
    }

    void placeholders_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariantHash>("values");
        QTest::addColumn<QString>("expected");
        const QVariantHash n3{{u"n"_s, 3}};
        QTest::newRow("number") << u"{n} jobs"_s << n3 << u"3 jobs"_s;
        QTest::newRow("no values") << u"{n} jobs"_s << QVariantHash() << u"{n} jobs"_s;
        QTest::newRow("other name only")
            << u"{n} jobs"_s << QVariantHash{{u"m"_s, 3}} << u"{n} jobs"_s;
        // A null value counts as missing, so the placeholder stays visible instead of turning into
        // an empty gap.
        QTest::newRow("null value")
            << u"{n} jobs"_s << QVariantHash{{u"n"_s, QVariant()}} << u"{n} jobs"_s;
        // Unlike the row above, this variant is valid and has a type, but it is still null;
        // checking only for validity would miss it.
        QTest::newRow("null pointer value")
            << u"{n} jobs"_s << QVariantHash{{u"n"_s, QVariant::fromValue(nullptr)}}
            << u"{n} jobs"_s;
        QTest::newRow("empty text is a value")
            << u"[{n}]"_s << QVariantHash{{u"n"_s, u""_s}} << u"[]"_s;
        QTest::newRow("decimal") << u"{x} MiB"_s << QVariantHash{{u"x"_s, 1.5}} << u"1.5 MiB"_s;
        QTest::newRow("every occurrence") << u"{n}/{n}"_s << n3 << u"3/3"_s;
        QTest::newRow("several names")
            << u"{name_1}: {count}"_s << QVariantHash{{u"name_1"_s, u"Ada"_s}, {u"count"_s, 2}}
            << u"Ada: 2"_s;
        QTest::newRow("only filled ones change")
            << u"{a} {b}"_s << QVariantHash{{u"b"_s, u"x"_s}} << u"{a} x"_s;
        // Names are made of ASCII letters, digits and underscores, right between the braces. A
        // hyphen, a space, an accent or no name at all leaves the text alone.
        QTest::newRow("not a name") << u"{a-b} {} { n } {è}"_s << n3 << u"{a-b} {} { n } {è}"_s;
        // Braces can't be escaped: the inner pair is filled and the outer pair stays.
        QTest::newRow("double braces") << u"{{n}}"_s << n3 << u"{3}"_s;
        QTest::newRow("unclosed") << u"{n {n"_s << n3 << u"{n {n"_s;
        // The text is filled in one pass. Replacing name after name would find the "{b}" that came
        // from `a` and could give "xx".
        QTest::newRow("values are not expanded again")
            << u"{a}{b}"_s << QVariantHash{{u"a"_s, u"{b}"_s}, {u"b"_s, u"x"_s}} << u"{b}x"_s;
    }
    void placeholders()
    {
        QFETCH(QString, text);
        QFETCH(QVariantHash, values);
        QFETCH(QString, expected);
        QCOMPARE(fillPlaceholders(text, values), expected);
    }

    void unreadJobsText()
    {
        Fixture english(u"en"_s);
        QCOMPARE(english.i18n->t(u"top.unreadJobs"_s, {{u"n"_s, 3}}),
                 u"3 jobs with unread updates"_s);
        // Without a value for `n` the placeholder remains, also when other values are given.
        QCOMPARE(english.i18n->t(u"top.unreadJobs"_s), u"{n} jobs with unread updates"_s);
        QCOMPARE(english.i18n->t(u"top.unreadJobs"_s, {{u"m"_s, 3}}),
                 u"{n} jobs with unread updates"_s);
        Fixture italian(u"it"_s);
        const QString text = italian.i18n->t(u"top.unreadJobs"_s, {{u"n"_s, 3}});
        // Checks only that the number comes first and no brace is left, so the Italian wording is
        // free to change.
        QVERIFY2(text.startsWith(u"3 "_s) && !text.contains(u'{'), qPrintable(text));
    }

    // Event labels come first, then state labels, then the kind itself.
    void eventLookupOrder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("italian");
        QTest::newRow("event label wins")
            << u"refund"_s << u"Wallet refund"_s << u"Rimborso sul portafoglio"_s;
        QTest::newRow("event label wins too")
            << u"received"_s << u"Request received"_s << u"Richiesta ricevuta"_s;
        // This kind has no event label, so the text comes from the state labels.
        QTest::newRow("state label")
            << u"manual-topup"_s << u"Manual top-up"_s << u"Ricarica manuale"_s;
        // Kinds may already be Italian state names; these work as keys and are translated for
        // English.
        QTest::newRow("Italian state name") << u"Consegnata"_s << u"Delivered"_s << u"Consegnata"_s;
        QTest::newRow("unknown kind")
            << u"file-scanned"_s << u"file-scanned"_s << u"file-scanned"_s;
    }
    void eventLookupOrder()
    {
        QFETCH(QString, kind);
        QFETCH(QString, english);
        QFETCH(QString, italian);
        // The temporary Fixture lives until the end of the full expression, so the provider is
        // still there while `event` runs.
        QCOMPARE(Fixture(u"en"_s).i18n->event(kind), english);
        QCOMPARE(Fixture(u"it"_s).i18n->event(kind), italian);
    }

    void stateWithoutLabel()
    {
        // A state without a label is shown unchanged, so an Italian name can appear in the English
        // interface.
        QCOMPARE(Fixture(u"en"_s).i18n->state(u"In consegna"_s), u"In consegna"_s);
        QCOMPARE(Fixture(u"en"_s).i18n->state(u"wait"_s), u"wait"_s);
    }

    void error_data()
    {
        QTest::addColumn<ErrorInfo>("error");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("italian");
        // Serves as the error's own message and as the expected Italian text: Italian shows the
        // message that came with an api error, while English looks up a text by code.
        const QString locked = u"Troppi tentativi. Riprova tra 15 minuti."_s;
        QTest::newRow("known code") << ErrorInfo::api(u"locked"_s, locked)
                                    << u"Too many attempts. Try again in 15 minutes."_s << locked;
        QTest::newRow("code without a text")
            << ErrorInfo::api(u"admin"_s, u"admin"_s)
            << u"The operation could not be completed. Reference: admin"_s << u"admin"_s;
        // The message is in Italian, so English can't show it and gives a general sentence with
        // the code as reference.
        QTest::newRow("code unknown to the client")
            << ErrorInfo::api(u"quota_exceeded"_s, u"Quota superata."_s)
            << u"The operation could not be completed. Reference: quota_exceeded"_s
            << u"Quota superata."_s;
        QTest::newRow("cancelled transfer")
            << ErrorInfo::api(u"cancelled"_s, u"Trasferimento annullato."_s)
            << u"Transfer cancelled."_s << u"Trasferimento annullato."_s;
        // Not the same as an api error with the code "cancelled" in the row above: this one has a
        // text of its own in both languages.
        QTest::newRow("cancellation")
            << ErrorInfo::cancelled() << u"Cancelled."_s << u"Operazione annullata."_s;
        QTest::newRow("any other failure")
            << ErrorInfo::other() << u"The operation could not be completed."_s
            << u"Operazione non completata."_s;
    }
    void error()
    {
        QFETCH(ErrorInfo, error);
        QFETCH(QString, english);
        QFETCH(QString, italian);
        QCOMPARE(Fixture(u"en"_s).i18n->error(error), english);
        QCOMPARE(Fixture(u"it"_s).i18n->error(error), italian);
    }

    void startsWithStoredLanguage_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << u"en"_s << u"en"_s;
        QTest::newRow("Italian") << u"it"_s << u"it"_s;
        // A language without a catalogue is accepted in the preferences, and the provider reports
        // Italian.
        QTest::newRow("anything else") << u"de"_s << u"it"_s;
    }
    void startsWithStoredLanguage()
    {
        QFETCH(QString, stored);
        QFETCH(QString, language);
        Fixture fixture(stored);
        QCOMPARE(fixture.i18n->lang(), language);
    }

    void setLangStoresAndNotifies()
    {
        Fixture fixture(u"it"_s);
        I18nProvider &i18n = *fixture.i18n;
        QSignalSpy changed(&i18n, &I18nProvider::languageChanged);
        QStringList heard;
        // Records the language as the preferences return it during the callback, so it also shows
        // that the new value is in place before listeners are told.
        auto unsubscribe = fixture.prefs.subscribe([&] { heard << fixture.prefs.get().language; });

        i18n.setLang(u"en"_s);
        QCOMPARE(i18n.lang(), u"en"_s);
        QCOMPARE(i18n.t(u"common.save"_s), u"Save"_s);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), u"en"_s);
        // A second PreferenceStore over the same store sees the change, so it was written through
        // and not just kept in memory.
        QCOMPARE(PreferenceStore(fixture.store, u"it"_s).get().language, u"en"_s);

        // The same language again is stored and told to the preference listeners, but nothing
        // needs to be drawn again.
        i18n.setLang(u"en"_s);
        QCOMPARE(changed.size(), 1);

        // An unknown language becomes Italian. That differs from the current English, so it counts
        // as a real change and is signalled with "it", not "fr".
        i18n.setLang(u"fr"_s);
        QCOMPARE(i18n.lang(), u"it"_s);
        QCOMPARE(i18n.t(u"common.save"_s), u"Salva"_s);
        QCOMPARE(changed.size(), 2);
        QCOMPARE(changed.at(1).at(0).toString(), u"it"_s);
        // Three calls to `setLang` reach the preference listeners, against two `languageChanged`
        // signals; the repeated "en" makes the difference.
        QCOMPARE(heard, (QStringList{u"en"_s, u"en"_s, u"it"_s}));
        // The callback refers to local variables, so it is removed before they go out of scope.
        unsubscribe();
    }

    void followsChangesMadeElsewhere()
    {
        Fixture fixture(u"it"_s);
        QSignalSpy changed(fixture.i18n.get(), &I18nProvider::languageChanged);

        PreferencesPatch sound;
        sound.sound = false;
        // The provider hears of each preference change, but must stay silent when the language is
        // the same.
        fixture.prefs.set(sound);
        QCOMPARE(changed.size(), 0);

        // Goes straight to the preferences, without `setLang`; the provider must still switch its
        // catalogue and signal once.
        fixture.prefs.set(languagePatch(u"en"_s));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(fixture.i18n->t(u"common.cancel"_s), u"Cancel"_s);

        // Once the provider is gone the preferences no longer call it.
        fixture.i18n.reset();
        // Nothing is compared here: a callback left behind would run on a destroyed provider, so
        // the test passes by getting through this call.
        fixture.prefs.set(languagePatch(u"it"_s));
    }
};

QTEST_GUILESS_MAIN(I18nProviderTest)
#include "tst_i18nprovider.moc"
