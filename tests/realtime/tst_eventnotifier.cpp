/*
 * Checks which of three outlets an event reaches, and with what text, by handing events to a real
 * notifier wired to real preference, language, navigation and toast objects. Tones and system
 * notifications end in lambdas that write to plain members, while toasts are read back from the
 * feedback model, whose time moves when the test advances a manual clock. Each test builds its own
 * Setup, so no state passes from one test or row to the next. Preferences, visibility and address
 * have to be set before the event is sent, since the outcome is settled from their values at that
 * moment.
 */
#include "core/i18n/i18nprovider.h"
#include "core/storage/memorystore.h"
#include "core/storage/preferencestore.h"
#include "core/text/displaytext.h"
#include "core/time/manualclock.h"
#include "realtime/notify/eventnotifier.h"
#include "shell/feedback/feedbackprovider.h"
#include "shell/navigation.h"

#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using namespace orv;

namespace {

// One captured system notification, so that a test can compare title and body after the call.
struct SystemNote {
    QString title;
    QString body;
};

} // namespace

// How one new event reaches the user: tone, toast or system notification, decided by the window,
// the two preferences and the address the user is at. The outlets are counting fakes; toasts are
// those of the feedback model on a manual clock.
class EventNotifierTest : public QObject {
    Q_OBJECT

private:
    // Everything one notifier needs, wired together. The lambdas capture this, so a Setup must
    // stay where it was built: a copied or moved one would still count into the old object.
    struct Setup {
        explicit Setup(const QString &lang)
            : prefs(store, lang)
            , i18n(prefs)
            , feedback(clock)
            , notifier(prefs, i18n, navigation, feedback,
                       {[this] { ++tones; },
                        [this](const QString &title, const QString &body) {
                            // Title first, then body: both are strings, so swapping them would
                            // compile and show up just as failing comparisons.
                            system.append({title, body});
                        },
                        [this] { return visible; }})
        {
            i18n.setLang(lang);
        }

        // Sets the two preferences the rule depends on in a single patch and leaves the patch's
        // other fields as they were constructed.
        void setPrefs(bool sound, bool notifications)
        {
            PreferencesPatch patch;
            patch.sound = sound;
            patch.notifications = notifications;
            prefs.set(patch);
        }

        // Declaration order matters here, because members are built from top to bottom: prefs
        // needs store, i18n needs prefs, feedback needs clock. The notifier comes last since it
        // takes several of the others, and so it is also destroyed first, while they still exist.
        MemoryStore store;
        PreferenceStore prefs;
        I18nProvider i18n;
        Navigation navigation;
        ManualClock clock;
        FeedbackProvider feedback;
        bool visible = true;
        int tones = 0;
        QList<SystemNote> system;
        EventNotifier notifier;
    };

    // Builds an event with a fixed number and time, so two events differ at most in kind and job.
    // Tests may send the same event repeatedly and expect each one to be told, which means the
    // notifier must not filter out repeats itself.
    static ServerEvent event(const QString &kind, const QString &jobId)
    {
        return ServerEvent{7, kind, jobId, u"2026-01-05T09:30:00.000Z"_s};
    }

private Q_SLOTS:
    // A read bringing many events: three told one by one with one tone, the rest in one
    // summary toast (or system notification when the window is hidden); outside a read each
    // event stands alone again.
    void aReadIsToldInAFewNotifications_data()
    {
        QTest::addColumn<bool>("visible");
        QTest::newRow("window visible") << true;
        QTest::newRow("window hidden") << false;
    }
    void aReadIsToldInAFewNotifications()
    {
        QFETCH(bool, visible);
        Setup s(u"en"_s);
        s.setPrefs(true, true);
        s.visible = visible;
        s.notifier.beginRead();
        // With 10,000 events, three are told singly and 10,000 - 3 = 9,997 go into the summary,
        // which makes four notifications in all.
        for (int i = 0; i < 10'000; ++i)
            s.notifier.notify(event(u"message"_s, u"J-%1"_s.arg(i)));
        // The checks wait for the end of the read, as the number left over is not final before it.
        s.notifier.endRead();
        QCOMPARE(s.tones, 1);
        const QString summary = u"9997 more updates"_s;
        if (visible) {
            QCOMPARE(s.feedback.toasts().size(), 4);
            QCOMPARE(s.feedback.toasts().constLast().title, summary);
            QVERIFY(s.system.isEmpty());
        } else {
            QVERIFY(s.feedback.toasts().isEmpty());
            QCOMPARE(s.system.size(), 4);
            // The summary is the title of a toast but the body of a system notification.
            QCOMPARE(s.system.constLast().body, summary);
        }
        // J-1 was already among the events of the read, yet it sounds again: the single tone per
        // read must not carry over to what follows endRead.
        s.notifier.notify(event(u"message"_s, u"J-1"_s));
        QCOMPARE(s.tones, 2);
    }

    // A label of megabytes (an unknown kind is shown as it came) is cut before it is laid out.
    void hugeLabelsAreCut()
    {
        Setup s(u"it"_s);
        // Two million characters of a kind that has no label, so the text reaches the title
        // through the fallback that shows the kind itself.
        s.notifier.notify(event(QString(2'000'000, u'x'), u"J-1"_s));
        QCOMPARE(s.feedback.toasts().size(), 1);
        const QString title = s.feedback.toasts().constFirst().title;
        // The limit includes the ellipsis (U+2026) checked below: a cut to the full limit with the
        // mark added after it would be one character too long.
        QVERIFY(title.size() <= kMaxShownChars);
        QVERIFY(title.endsWith(QChar(0x2026)));
    }

    void notifyRule_data()
    {
        // The rows stream their values in the order of these columns, and QFETCH finds them by
        // name, so a new column has to be added in the same place in each row.
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<bool>("notifications");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("jobId");
        // What the user gets: a tone; a toast with this title (none when empty) and action label
        // (none when empty); a system notification with this body (none when empty).
        QTest::addColumn<bool>("tone");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("systemBody");

        const QString none;
        QTest::newRow("visible, elsewhere: tone and toast with Apri lavoro")
            << u"it"_s << true << true << true << u"/dashboard"_s << u"message"_s << u"J-7"_s
            << true << u"Nuovo messaggio"_s << u"Apri lavoro"_s << none;
        QTest::newRow("visible, English: Open job")
            << u"en"_s << true << false << true << u"/jobs"_s << u"deliver"_s << u"J-7"_s << false
            << u"Delivery published"_s << u"Open job"_s << none;
        // The query after the job's address does not count: with ?tab=Chat the user is still on
        // J-7, and an action leading there would be pointless.
        QTest::newRow("visible, on that job's tab: no action")
            << u"it"_s << true << true << true << u"/jobs/J-7?tab=Chat"_s << u"message"_s
            << u"J-7"_s << true << u"Nuovo messaggio"_s << none << none;
        // J-70 begins with J-7, so a plain prefix comparison would take the user to be on the job
        // and drop the action.
        QTest::newRow("visible, on another job whose id starts alike: action")
            << u"en"_s << true << true << true << u"/jobs/J-70"_s << u"message"_s << u"J-7"_s
            << true << u"New message"_s << u"Open job"_s << none;
        QTest::newRow("visible, no job (top-up): no action, state label")
            << u"en"_s << true << true << true << u"/dashboard"_s << u"manual-topup"_s << none
            << true << u"Manual top-up"_s << none << none;
        QTest::newRow("visible, both preferences off: the toast still shows")
            << u"it"_s << true << false << false << u"/"_s << u"deliver"_s << u"J-7"_s << false
            << u"Consegna pubblicata"_s << u"Apri lavoro"_s << none;
        QTest::newRow("visible, kind without a label shows the kind")
            << u"it"_s << true << false << true << u"/"_s << u"firmware-note"_s << u"J-7"_s << false
            << u"firmware-note"_s << u"Apri lavoro"_s << none;
        QTest::newRow("minimised, notifications on, sound off: system only")
            << u"en"_s << false << false << true << u"/dashboard"_s << u"deliver"_s << u"J-7"_s
            << false << none << none << u"Delivery published"_s;
        // Being on the job's page removes a toast's action but does not silence a hidden window.
        QTest::newRow("minimised, Italian, on the job: system notification all the same")
            << u"it"_s << false << true << true << u"/jobs/J-7"_s << u"message"_s << u"J-7"_s
            << true << none << none << u"Nuovo messaggio"_s;
        QTest::newRow("minimised, no job, unlabelled kind")
            << u"en"_s << false << false << true << u"/"_s << u"firmware-note"_s << none << false
            << none << none << u"firmware-note"_s;
        // Sound and notifications are independent: turning notifications off leaves the tone in
        // place.
        QTest::newRow("minimised, notifications off, sound on: only the tone")
            << u"it"_s << false << true << false << u"/"_s << u"message"_s << u"J-7"_s << true
            << none << none << none;
        QTest::newRow("minimised, both off: nothing")
            << u"en"_s << false << false << false << u"/"_s << u"message"_s << u"J-7"_s << false
            << none << none << none;
    }

    void notifyRule()
    {
        QFETCH(QString, lang);
        QFETCH(bool, visible);
        QFETCH(bool, sound);
        QFETCH(bool, notifications);
        QFETCH(QString, address);
        QFETCH(QString, kind);
        QFETCH(QString, jobId);
        QFETCH(bool, tone);
        QFETCH(QString, toast);
        QFETCH(QString, action);
        QFETCH(QString, systemBody);

        Setup s(lang);
        s.setPrefs(sound, notifications);
        s.visible = visible;
        // The address is set before the event, because it decides whether the toast gets an
        // action.
        s.navigation.go(address);
        s.notifier.notify(event(kind, jobId));

        QCOMPARE(s.tones, tone ? 1 : 0);
        if (toast.isEmpty()) {
            QVERIFY(s.feedback.toasts().isEmpty());
        } else {
            QCOMPARE(s.feedback.toasts().size(), 1);
            const Toast shown = s.feedback.toasts().constFirst();
            QCOMPARE(shown.tone, Toast::Tone::Info);
            QCOMPARE(shown.title, toast);
            QVERIFY(shown.body.isEmpty());
            QCOMPARE(shown.action.has_value(), !action.isEmpty());
            if (shown.action)
                QCOMPARE(shown.action->label, action);
            // A toast with an action stays longer, to leave time to choose it.
            const int lasts = action.isEmpty() ? 5000 : 9000;
            // Checks both sides of the limit: a toast without an action is still there at 4999 ms
            // and gone at 5000, one with an action at 8999 and 9000.
            s.clock.advance(lasts - 1);
            QCOMPARE(s.feedback.toasts().size(), 1);
            s.clock.advance(1);
            QVERIFY(s.feedback.toasts().isEmpty());
        }
        if (systemBody.isEmpty()) {
            QVERIFY(s.system.isEmpty());
        } else {
            QCOMPARE(s.system.size(), 1);
            QCOMPARE(s.system.constFirst().title, u"Orvanta Global"_s);
            QCOMPARE(s.system.constFirst().body, systemBody);
        }
    }

    // Follows the action to its end: choosing it goes to the event's job and takes the toast away.
    void actionOpensTheJob()
    {
        Setup s(u"it"_s);
        // Starting on a different job makes sure an action is offered, and the tab in this address
        // must not appear in the one reached.
        s.navigation.go(u"/jobs/J-1?tab=Chat"_s);
        s.notifier.notify(event(u"quote-sent"_s, u"J-2"_s));
        // A copy, not a reference, as running the action removes the toast from the list.
        const Toast shown = s.feedback.toasts().constFirst();
        QVERIFY(shown.action);
        s.feedback.runAction(shown.id);
        QCOMPARE(s.navigation.current().toString(), u"/jobs/J-2"_s);
        QVERIFY(s.feedback.toasts().isEmpty());
    }

    // The preferences and the language are read when the event comes, not when the notifier is
    // made: a change in Settings applies to the next event.
    void followsChangesBetweenEvents()
    {
        Setup s(u"it"_s);
        s.setPrefs(true, true);
        s.visible = false;
        s.notifier.notify(event(u"message"_s, u"J-1"_s));
        // Sound goes off while notifications stay on, so the second event adds a system
        // notification but no tone, and the tone count ends at 1.
        s.setPrefs(false, true);
        s.i18n.setLang(u"en"_s);
        s.notifier.notify(event(u"message"_s, u"J-1"_s));
        // The third event finds the window visible and becomes a toast, which leaves the system
        // notifications at two.
        s.visible = true;
        s.notifier.notify(event(u"message"_s, u"J-1"_s));
        QCOMPARE(s.tones, 1);
        QCOMPARE(s.system.size(), 2);
        QCOMPARE(s.system.at(0).body, u"Nuovo messaggio"_s);
        QCOMPARE(s.system.at(1).body, u"New message"_s);
        QCOMPARE(s.feedback.toasts().size(), 1);
        QCOMPARE(s.feedback.toasts().constFirst().action->label, u"Open job"_s);
    }

    void isOnJob_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("jobId");
        QTest::addColumn<bool>("onJob");
        QTest::newRow("the job") << u"/jobs/42"_s << u"42"_s << true;
        QTest::newRow("a tab of the job") << u"/jobs/42?tab=Chat"_s << u"42"_s << true;
        QTest::newRow("below the job") << u"/jobs/42/files"_s << u"42"_s << true;
        // This row and the next try the prefix mistake both ways: the id being the start of the
        // address's job, and the reverse.
        QTest::newRow("job 4 while on job 42") << u"/jobs/42"_s << u"4"_s << false;
        QTest::newRow("job 42 while on job 4") << u"/jobs/4"_s << u"42"_s << false;
        QTest::newRow("the jobs list") << u"/jobs"_s << u"42"_s << false;
        QTest::newRow("the unread jobs") << u"/jobs?unread=1"_s << u"42"_s << false;
        QTest::newRow("elsewhere") << u"/wallet"_s << u"42"_s << false;
        // An event without a job is on no job, even when the address is a job's page.
        QTest::newRow("no job") << u"/jobs/42"_s << QString() << false;
    }

    void isOnJob()
    {
        QFETCH(QString, address);
        QFETCH(QString, jobId);
        QFETCH(bool, onJob);
        // Called on the class itself, so the address rule is tested without a Setup.
        QCOMPARE(EventNotifier::isOnJob(address, jobId), onJob);
    }
};

// Runs on a core application without a GUI, which is enough because the outlets are lambdas and a
// model.
QTEST_GUILESS_MAIN(EventNotifierTest)
#include "tst_eventnotifier.moc"
