/*
 * Checks toasts and the confirmation dialog at two levels. The FeedbackProvider is driven alone on
 * a hand-moved clock, which makes lifetimes exact to the millisecond without waiting. Then
 * ToastStack and ConfirmDialog are attached to the same provider and a window, and the tests
 * click, hover, focus and type in the widgets and look at the effect on the provider. Each test
 * makes its own Setup, and declares the widget under test after it, so that the widget goes before
 * the provider, texts and window it was given.
 */
#include "core/i18n/i18nprovider.h"
#include "core/storage/memorystore.h"
#include "core/storage/preferencestore.h"
#include "core/time/manualclock.h"
#include "shell/feedback/confirmdialog.h"
#include "shell/feedback/feedbackprovider.h"
#include "shell/feedback/toaststack.h"
#include "shell/ui/button.h"
#include "shell/ui/iconbutton.h"
#include "shell/ui/modal.h"
#include "tests/shell/uitest.h"
#include "tests/support/settle.h"

#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

using namespace Qt::StringLiterals;
using namespace orv;

// Toasts and the confirmation dialog: the model on a manual clock, then drawn in a window.
class FeedbackTest : public QObject {
    Q_OBJECT

private:
    // The order of the members is part of the design: prefs is built from store, i18n from prefs
    // and feedback from clock, and C++ constructs members in the order of declaration, whatever
    // the initialiser list says.
    struct Setup {
        Setup()
            : prefs(store, u"it"_s)
            , i18n(prefs)
            , feedback(clock)
        {
            // Wide enough for the bottom right placement of toasts. The window stays hidden, so
            // tests that need it on screen show it themselves.
            window.resize(1200, 800);
        }
        MemoryStore store;
        PreferenceStore prefs;
        I18nProvider i18n;
        ManualClock clock;
        FeedbackProvider feedback;
        QWidget window;
    };

    // Keeps the provider's order, oldest first, so comparisons cover order as well as content.
    static QStringList titles(const FeedbackProvider &feedback)
    {
        QStringList result;
        for (const Toast &toast : feedback.toasts())
            result << toast.title;
        return result;
    }

private Q_SLOTS:
    void initTestCase() { orv::test::prepareUi(); }

    void keepsTheFourMostRecent()
    {
        Setup s;
        for (int i = 1; i <= 5; ++i)
            s.feedback.success(u"t%1"_s.arg(i));
        // The parentheses around the list are needed: the preprocessor would otherwise split the
        // macro's arguments at the commas inside the braces.
        QCOMPARE(titles(s.feedback), (QStringList{u"t2"_s, u"t3"_s, u"t4"_s, u"t5"_s}));
        // Ids count up from 1 and are not renumbered, so with toast 1 dropped the oldest one left
        // still has id 2.
        QCOMPARE(s.feedback.toasts().constFirst().id, 2);
        // The dropped toast's timer went with it.
        QCOMPARE(s.clock.pendingTimers(), 4);
    }

    // The number picks a call in the switch below. An action raises the time of an info toast from
    // 5000 to 9000.
    void durationsByTone_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("durationMs");
        QTest::newRow("success") << 0 << 5000;
        QTest::newRow("error") << 1 << 7000;
        QTest::newRow("info") << 2 << 5000;
        QTest::newRow("info with action") << 3 << 9000;
    }

    void durationsByTone()
    {
        QFETCH(int, kind);
        QFETCH(int, durationMs);
        Setup s;
        switch (kind) {
        case 0:
            s.feedback.success(u"saved"_s);
            break;
        case 1:
            s.feedback.error(u"failed"_s, u"why"_s);
            break;
        case 2:
            s.feedback.info(u"note"_s);
            break;
        default:
            s.feedback.info(u"note"_s, {}, ToastAction{u"Open"_s, [] {}});
            break;
        }
        // Tests both sides of the limit: an error toast must still be there after 6999 ms and be
        // gone at 7000.
        s.clock.advance(durationMs - 1);
        QCOMPARE(s.feedback.toasts().size(), 1);
        s.clock.advance(1);
        QVERIFY(s.feedback.toasts().isEmpty());
    }

    void closingAndActions()
    {
        Setup s;
        int ran = 0;
        const int first = s.feedback.info(u"a"_s, {}, ToastAction{u"Go"_s, [&ran] { ++ran; }});
        const int second = s.feedback.success(u"b"_s);
        // Running the action also closes its toast, so only "b" is left afterwards.
        s.feedback.runAction(first);
        QCOMPARE(ran, 1);
        QCOMPARE(titles(s.feedback), QStringList{u"b"_s});
        s.feedback.dismiss(second);
        // Dismissing an id that is already gone must be harmless.
        s.feedback.dismiss(second);
        QVERIFY(s.feedback.toasts().isEmpty());
        // Timers of toasts closed by hand do nothing when they would have fired.
        s.clock.advance(10'000);
        QVERIFY(s.feedback.toasts().isEmpty());
    }

    // Follows one toast from its announcement through both placements to its closing. No step
    // waits for the event loop, so the stack has to place and hide itself within the calls.
    void stackPlacementAndAnnouncement()
    {
        Setup s;
        orv::test::AnnouncementLog log;
        ToastStack stack(s.feedback, s.i18n, &s.window);
        s.window.show();
        s.feedback.error(u"Upload failed"_s, u"rete"_s);
        QCOMPARE(log.entries().size(), size_t(1));
        QCOMPARE(log.entries().front().text, u"Upload failed. rete"_s);
        // Even an error toast is polite, unlike an alert box with the error tone.
        QCOMPARE(log.entries().front().politeness, ui::Announcer::Politeness::Polite);

        // Wide: bottom right.
        QVERIFY(!stack.isTopCentre());
        // The right edge must lie past 1200 - 64 = 1136 and the lower one past 800 - 64 = 736.
        QVERIFY(stack.geometry().right() > s.window.width() - 64);
        QVERIFY(stack.geometry().bottom() > s.window.height() - 64);
        QVERIFY(s.window.rect().contains(stack.geometry()));
        QVERIFY(stack.width() >= 300);
        // Narrow: top centre.
        s.window.resize(600, 800);
        QVERIFY(stack.isTopCentre());
        QVERIFY(stack.geometry().top() < 40);
        // Half of the new width of 600 is 300; the 2 pixels allow for rounding.
        QVERIFY(qAbs(stack.geometry().center().x() - 300) <= 2);
        QVERIFY(s.window.rect().contains(stack.geometry()));

        auto *close = stack.findChild<ui::IconButton *>(u"toast-close"_s);
        QVERIFY(close);
        QCOMPARE(close->accessibleName(), u"Chiudi"_s);
        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(s.feedback.toasts().isEmpty());
        QVERIFY(!stack.isVisible());
    }

    // The toast has 9000 ms because of its action. It uses 4000, is held with 5000 left, uses 3000
    // more, is held again with 2000 left, and so goes exactly 1999 + 1 ms after the last release.
    // Time spent held never counts.
    void heldToastKeepsItsTimeLeft()
    {
        Setup s;
        const int id = s.feedback.info(u"note"_s, {}, ToastAction{u"Open"_s, [] {}});
        s.clock.advance(4000);
        s.feedback.hold(id, true);
        QVERIFY(s.feedback.isHeld(id));
        s.clock.advance(60'000);
        QCOMPARE(s.feedback.toasts().size(), 1);
        // Let go, it has the 5 s it had left; holding twice or letting go twice changes nothing.
        s.feedback.hold(id, false);
        s.feedback.hold(id, false);
        s.clock.advance(3000);
        s.feedback.hold(id, true);
        s.feedback.hold(id, true);
        s.clock.advance(10'000);
        s.feedback.hold(id, false);
        s.clock.advance(1999);
        QCOMPARE(s.feedback.toasts().size(), 1);
        s.clock.advance(1);
        QVERIFY(s.feedback.toasts().isEmpty());
        // A toast already gone is ignored.
        s.feedback.hold(id, true);
        QVERIFY(!s.feedback.isHeld(id));
    }

    void toastUnderTheFocusStaysAndGivesTheFocusBack()
    {
        Setup s;
        auto *edit = new QLineEdit(&s.window);
        ToastStack stack(s.feedback, s.i18n, &s.window);
        s.window.show();
        s.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&s.window));
        // Gives the focus a known place outside the toast, to which it must return at the end.
        edit->setFocus(Qt::OtherFocusReason);
        const int id = s.feedback.info(u"Job sent"_s, u"#42"_s, ToastAction{u"Open"_s, [] {}});
        auto *card = stack.findChild<QWidget *>(u"toast-%1"_s.arg(id));
        QVERIFY(card);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(card);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::AlertMessage);
        QCOMPARE(iface->text(QAccessible::Name), u"Job sent. #42"_s);

        auto *action = card->findChild<ui::Button *>(u"toast-action"_s);
        // Focus on any button in the card has to hold the toast; otherwise it would vanish under a
        // keyboard user after 9 seconds.
        action->setFocus(Qt::TabFocusReason);
        QVERIFY(s.feedback.isHeld(id));
        s.clock.advance(60'000);
        QCOMPARE(s.feedback.toasts().size(), 1);
        // Another toast coming and going leaves the focus where it is.
        const int other = s.feedback.success(u"Saved"_s);
        s.feedback.dismiss(other);
        QCOMPARE(QApplication::focusWidget(), action);

        // Closed from the keyboard, the focus goes back to where it was.
        auto *close = card->findChild<ui::IconButton *>(u"toast-close"_s);
        close->setFocus(Qt::TabFocusReason);
        QTest::keyClick(close, Qt::Key_Return);
        QVERIFY(s.feedback.toasts().isEmpty());
        // The action button had the focus just before the close button, but it went with the card,
        // so the stack must remember the last widget outside the toast.
        QCOMPARE(QApplication::focusWidget(), edit);
    }

    void toastUnderThePointerStays()
    {
        Setup s;
        ToastStack stack(s.feedback, s.i18n, &s.window);
        s.window.show();
        const int id = s.feedback.error(u"Upload failed"_s);
        auto *card = stack.findChild<QWidget *>(u"toast-%1"_s.arg(id));
        // The hover events are sent by hand, so the result does not depend on where the real
        // pointer is. The positions are the current one, the global one and the previous one; (-1,
        // -1) lies outside the card.
        QHoverEvent enter(QEvent::HoverEnter, QPointF(5, 5), QPointF(5, 5), QPointF(-1, -1));
        QApplication::sendEvent(card, &enter);
        s.clock.advance(60'000);
        QCOMPARE(s.feedback.toasts().size(), 1);
        QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), QPointF(5, 5));
        QApplication::sendEvent(card, &leave);
        // The clock had not moved before the pointer entered, so the full error time is still left
        // when it leaves.
        s.clock.advance(FeedbackProvider::kErrorMs);
        QVERIFY(s.feedback.toasts().isEmpty());
    }

    // The same button is read before and after the switch, so its name must be updated in place
    // and not only on toasts made later.
    void toastCloseButtonFollowsTheLanguage()
    {
        Setup s;
        ToastStack stack(s.feedback, s.i18n, &s.window);
        s.feedback.success(u"Saved"_s);
        auto *close = stack.findChild<ui::IconButton *>(u"toast-close"_s);
        QCOMPARE(close->accessibleName(), u"Chiudi"_s);
        s.i18n.setLang(u"en"_s);
        QCOMPARE(close->accessibleName(), u"Close"_s);
    }

    void confirmationAnswers_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("result");
        QTest::newRow("confirm button") << u"confirm"_s << true;
        QTest::newRow("enter on the focused confirm") << u"enter"_s << true;
        QTest::newRow("cancel") << u"cancel"_s << false;
        QTest::newRow("escape") << u"escape"_s << false;
        QTest::newRow("close button") << u"close"_s << false;
        QTest::newRow("backdrop") << u"backdrop"_s << false;
    }

    // Opens a confirmation, answers it in the row's way and checks the awaited result. Whatever is
    // not an explicit yes has to count as no.
    void confirmationAnswers()
    {
        QFETCH(QString, how);
        QFETCH(bool, result);
        Setup s;
        ConfirmDialog dialog(s.feedback, s.i18n, &s.window);
        s.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));

        // The optional tells "no answer yet" from an answer of false.
        std::optional<bool> answer;
        // The coroutine reads its captures through the lambda object, so that object must live
        // until the coroutine ends. That is why it is a named local and not called on the spot.
        auto ask = [&]() -> QCoro::Task<void> {
            // Title and button label are left empty, so the defaults checked below must fill in.
            // The final true asks for the danger look.
            answer =
                co_await s.feedback.confirm(ConfirmRequest{{}, u"Accept the quote?"_s, {}, true});
        };
        // The task starts running at once and stops at the co_await, so the dialog is already
        // there on the next line.
        auto task = ask();
        QVERIFY(dialog.modal());
        QCOMPARE(dialog.modal()->title(), u"Orvanta Global"_s);
        QCOMPARE(dialog.confirmButton()->label(), u"Conferma"_s);
        QCOMPARE(dialog.confirmButton()->variant(), ui::Button::Variant::Danger);
        // Waits for the delayed focus move, since Enter and Escape only mean something once the
        // button has the focus.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dialog.confirmButton()));

        if (how == u"confirm")
            QTest::mouseClick(dialog.confirmButton(), Qt::LeftButton);
        else if (how == u"enter")
            QTest::keyClick(dialog.confirmButton(), Qt::Key_Return);
        else if (how == u"cancel")
            QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
        else if (how == u"escape")
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        else if (how == u"close")
            QTest::mouseClick(dialog.modal()->closeButton(), Qt::LeftButton);
        else
            QTest::mouseClick(dialog.modal(), Qt::LeftButton, {}, QPoint(5, 5));

        // The coroutine may resume a little after the click or key, and the dialog's widget may go
        // later still, so both are polled.
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, result);
        QVERIFY(!s.feedback.openConfirmation());
        QTRY_VERIFY(!dialog.modal());
    }

    // Both questions are started before either is answered, so the second has to take over the
    // dialog of the first.
    void oneConfirmationAtATime()
    {
        Setup s;
        ConfirmDialog dialog(s.feedback, s.i18n, &s.window);
        s.window.show();
        std::optional<bool> first;
        std::optional<bool> second;
        // The title is taken by value because a coroutine copies its parameters into its own
        // frame. "into" stays a reference to an optional that outlives the task.
        auto ask = [&](std::optional<bool> &into, QString title) -> QCoro::Task<void> {
            into = co_await s.feedback.confirm(ConfirmRequest{title, u"?"_s, u"Yes"_s, false});
        };
        auto a = ask(first, u"first"_s);
        auto b = ask(second, u"second"_s);
        // The earlier one is answered "no" as the new one opens.
        QTRY_COMPARE(first, std::optional<bool>(false));
        // Replacing the first question must not settle the second one too.
        QVERIFY(!second);
        QCOMPARE(dialog.modal()->title(), u"second"_s);
        QCOMPARE(dialog.confirmButton()->label(), u"Yes"_s);
        QCOMPARE(dialog.confirmButton()->variant(), ui::Button::Variant::Primary);
        QTest::mouseClick(dialog.confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(second, std::optional<bool>(true));
    }
};

// Creates the QApplication and runs the slots. The .moc include after it is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(FeedbackTest)
#include "tst_shell_feedback.moc"
