/*
 * Drives the modal dialog, the form field and the alert box with synthetic keys, clicks and wheel
 * turns, then reads back focus, geometry, signals, accessibility data and announcements. Modal
 * tests first build a Page, an active window whose field has the focus, and open the dialog over
 * it, so they can check what the page gets while the dialog is up and after it closes. A function
 * ending in _data supplies rows, and Qt Test runs the function of the same name once for each row.
 * Effects that arrive through a timer or posted event are polled with the QTRY macros; plain
 * checks demand that the effect is there when the call returns.
 */
#include "shell/ui/alertbox.h"
#include "shell/ui/button.h"
#include "shell/ui/field.h"
#include "shell/ui/iconbutton.h"
#include "shell/ui/modal.h"
#include "tests/shell/uitest.h"
#include "tests/support/idle.h"

#include <QtCore/QElapsedTimer>
#include <QtGui/QAccessible>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <memory>

using namespace Qt::StringLiterals;
using namespace orv;
using ui::Modal;

// Lets the enum be a test data column, which Qt Test stores by meta-type. The macro specialises a
// template, so it has to stay at global scope, outside the namespace below.
Q_DECLARE_METATYPE(orv::ui::Announcer::Politeness)

namespace {

// The page behind a dialog: a scrolling area with a field that has the focus.
struct Page {
    // Owns the whole page. The layout makes the field and the scroll area children of this window,
    // so the two raw pointers below are only borrowed and die with it.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QLineEdit *field = nullptr;
    QScrollArea *scroll = nullptr;

    // The default width of 1100 leaves room for the widest panel class, 960; narrower pages are
    // asked for explicitly.
    explicit Page(int width = 1100)
    {
        auto *layout = new QVBoxLayout(window.get());
        field = new QLineEdit;
        field->setObjectName(u"page-field"_s);
        layout->addWidget(field);
        scroll = new QScrollArea;
        // At 3000 high against a window of 760, the content is sure to give the scroll bar a range
        // to move in.
        auto *tall = new QWidget;
        tall->setMinimumHeight(3000);
        scroll->setWidget(tall);
        layout->addWidget(scroll);
        window->resize(width, 760);
        window->show();
        window->activateWindow();
        // QApplication::focusWidget() is null while no window is active, so the focus checks would
        // mean nothing without this wait. QVERIFY would merely return from the constructor and
        // leave a half-built page, hence the abort.
        if (!QTest::qWaitForWindowActive(window.get()))
            qFatal("the test window did not become active");
        field->setFocus();
    }
};

// Sends a wheel turn to whatever is at `pos` in the window, as the window system would.
void turnWheel(QWidget *window, QPoint pos)
{
    // childAt() gives the deepest visible child at the point, so a dialog lying over the page is
    // found before the scroll area beneath it. It gives null where no child covers the point, and
    // the window itself then takes the event.
    QWidget *target = window->childAt(pos);
    if (!target)
        target = window;
    const QPointF local = target->mapFrom(window, pos);
    // One wheel notch is 120 units, so -240 is two notches towards the end of the page. The pixel
    // delta stays empty, as with an ordinary mouse.
    QWheelEvent wheel(local, window->mapToGlobal(pos), QPoint(), QPoint(0, -240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Delivery is synchronous, so callers can read the scroll bar at once. Qt offers a wheel event
    // that a widget ignores to its parents, which is how a turn over the tall content reaches the
    // scroll area.
    QApplication::sendEvent(target, &wheel);
}

} // namespace

// Slots share no state: each builds its own widgets. Where a test has both, the Page is declared
// before the Modal; locals are destroyed in reverse, so the dialog goes while the page's field
// still exists.
class DialogsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this by name, once, before the first test and after the application object has
    // been created.
    void initTestCase() { test::prepareUi(); }

    // The second column separates the user backing out from the program ending the dialog: Escape,
    // backdrop and close button emit dismissed and closed, while finish() emits closed alone.
    void closingReturnsTheFocus_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("dismissal");
        QTest::newRow("escape") << u"escape"_s << true;
        QTest::newRow("backdrop") << u"backdrop"_s << true;
        QTest::newRow("close button") << u"close"_s << true;
        QTest::newRow("finished") << u"finish"_s << false;
    }

    // Runs one way of closing for each row and expects the same end state from all of them, with
    // the focus back on the field that had it before open().
    void closingReturnsTheFocus()
    {
        QFETCH(QString, how);
        QFETCH(bool, dismissal);
        Page page;
        Modal modal(page.field, Modal::Width::Small);
        modal.setTitle(u"Rename"_s);
        auto *first = new QLineEdit;
        modal.bodyLayout()->addWidget(first);
        // Both spies are attached before open(), so a signal sent too early would show up in the
        // counts too.
        QSignalSpy dismissed(&modal, &Modal::dismissed);
        QSignalSpy closed(&modal, &Modal::closed);

        modal.open();
        QVERIFY(modal.isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), first);

        // The dialog covers the whole window, 1100 wide here, while the small panel takes 420, so
        // a click at (8, 8) lands on the dialog beside the panel.
        if (how == u"escape"_s)
            QTest::keyClick(first, Qt::Key_Escape);
        else if (how == u"backdrop"_s)
            QTest::mouseClick(&modal, Qt::LeftButton, {}, QPoint(8, 8));
        else if (how == u"close"_s)
            QTest::mouseClick(modal.closeButton(), Qt::LeftButton);
        else
            modal.finish();

        // Nothing is polled from here on: closing has to hide the dialog, emit its signals and
        // restore the focus before the key, click or finish() call returns. The exact counts also
        // catch a signal sent twice.
        QVERIFY(!modal.isOpen());
        QVERIFY(!modal.isVisible());
        QCOMPARE(dismissed.count(), dismissal ? 1 : 0);
        QCOMPARE(closed.count(), 1);
        QCOMPARE(QApplication::focusWidget(), page.field);
    }

    void clicksInsideThePanelKeepItOpen()
    {
        Page page;
        Modal modal(page.field);
        modal.bodyLayout()->addWidget(new QLabel(u"Body"_s));
        modal.open();
        // Qt passes a mouse event that a child ignores on to its parent, so a click on the panel
        // could reach the dialog and look like one on the backdrop. The point is 4 pixels above
        // the panel's lower edge, in the panel's own coordinates.
        QTest::mouseClick(modal.panel(), Qt::LeftButton, {},
                          QPoint(modal.panel()->width() / 2, modal.panel()->height() - 4));
        QVERIFY(modal.isOpen());
        QCOMPARE(modal.closeButton()->accessibleName(), u"Chiudi"_s);
        // The title is set while the dialog is already open, so the accessible name has to come
        // from the current title and not from the one at opening. Qt owns the returned interface;
        // it must not be deleted.
        modal.setTitle(u"Rename"_s);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&modal);
        QCOMPARE(iface->role(), QAccessible::Dialog);
        QCOMPARE(iface->text(QAccessible::Name), u"Rename"_s);
    }

    // An empty "marked" means that setInitialFocus() is not called, which leaves the choice to the
    // dialog's own rule.
    void initialFocusMovesAfterADelay_data()
    {
        QTest::addColumn<QString>("marked");
        QTest::addColumn<QString>("expected");
        QTest::newRow("marked widget") << u"confirm"_s << u"confirm"_s;
        QTest::newRow("first field of the body") << QString() << u"first"_s;
    }

    // The body starts with a label and the footer with a Cancel button, so neither "first widget"
    // nor "first button" would give the expected result by accident: the label must be passed over
    // and the mark must beat both the fields and Cancel.
    void initialFocusMovesAfterADelay()
    {
        QFETCH(QString, marked);
        QFETCH(QString, expected);
        Page page;
        Modal modal(page.field);
        auto *text = new QLabel(u"Choose a name"_s);
        auto *first = new QLineEdit;
        first->setObjectName(u"first"_s);
        auto *second = new QLineEdit;
        modal.bodyLayout()->addWidget(text);
        modal.bodyLayout()->addWidget(first);
        modal.bodyLayout()->addWidget(second);
        auto *confirm = new ui::Button(u"Confirm"_s);
        confirm->setObjectName(u"confirm"_s);
        modal.addFooterWidget(new ui::Button(u"Cancel"_s, ui::Button::Variant::Secondary));
        modal.addFooterWidget(confirm);
        if (!marked.isEmpty())
            modal.setInitialFocus(confirm);

        // Started before open() so that the measured time includes the dialog's whole delay.
        // Polling can only add to it, which is why the check at the end is a lower bound and not
        // an exact time.
        QElapsedTimer clock;
        clock.start();
        modal.open();
        // Until the delay passes, the dialog itself holds the focus, so the page gets no keys.
        QCOMPARE(QApplication::focusWidget(), &modal);
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), expected);
        QVERIFY(clock.elapsed() >= Modal::kInitialFocusDelayMs);
    }

    // Covers the gap before the delayed focus move. The dialog itself has the focus then and must
    // handle Escape on its own, and the focus must still return to the page although it never
    // reached a widget inside.
    void escapeWorksBeforeTheInitialFocusMoves()
    {
        Page page;
        Modal modal(page.field);
        modal.bodyLayout()->addWidget(new QLabel(u"Nothing to fill in"_s));
        QSignalSpy opened(&modal, &Modal::opened);
        modal.open();
        QCOMPARE(opened.count(), 1);
        QCOMPARE(QApplication::focusWidget(), &modal);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!modal.isOpen());
        QCOMPARE(QApplication::focusWidget(), page.field);
    }

    void tabCyclesInsideThePanel()
    {
        Page page;
        Modal modal(page.field);
        auto *first = new QLineEdit;
        modal.bodyLayout()->addWidget(first);
        auto *ok = new ui::Button(u"OK"_s);
        modal.addFooterWidget(ok);
        modal.open();
        QTRY_COMPARE(QApplication::focusWidget(), first);
        // close button, field, OK: whichever way round, the focus never leaves the panel.
        QList<QWidget *> visited;
        // Six steps go twice round the ring of three. Starting on the field, the focus visits OK,
        // close, field, OK, close, field.
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(modal.panel()->isAncestorOf(QApplication::focusWidget()));
            visited.append(QApplication::focusWidget());
        }
        QCOMPARE(visited.at(0), ok);
        QCOMPARE(visited.at(1), modal.closeButton());
        QCOMPARE(visited.at(2), first);
        QCOMPARE(visited.at(3), ok);
        // The sixth Tab ended on the field, so one step back must give the close button.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), modal.closeButton());
    }

    void thePageBehindDoesNotScroll()
    {
        Page page;
        // turnWheel() takes window coordinates, so the centre of the scroll area is mapped to the
        // window first.
        const QPoint inScroll = page.scroll->mapTo(page.window.get(), page.scroll->rect().center());
        turnWheel(page.window.get(), inScroll);
        QVERIFY(page.scroll->verticalScrollBar()->value() > 0); // the wheel reaches it normally
        // Back to the top, so that a turn leaking through the dialog would move the value away
        // from 0 and be seen.
        page.scroll->verticalScrollBar()->setValue(0);

        Modal modal(page.field, Modal::Width::Small);
        modal.bodyLayout()->addWidget(new QLabel(u"Body"_s));
        modal.open();
        turnWheel(page.window.get(), QPoint(10, inScroll.y()));           // on the backdrop
        turnWheel(page.window.get(), modal.panel()->geometry().center()); // on the panel
        QCOMPARE(page.scroll->verticalScrollBar()->value(), 0);
    }

    // A window of 1100 fits all four classes at their full width. At 400 the 960 class has to give
    // way: the panel gets 376, which is 24 less than the window.
    void widthClassesAndNarrowWindows_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("expected");
        QTest::newRow("small") << int(Modal::Width::Small) << 1100 << 420;
        QTest::newRow("medium") << int(Modal::Width::Medium) << 1100 << 560;
        QTest::newRow("large") << int(Modal::Width::Large) << 1100 << 720;
        QTest::newRow("extra large") << int(Modal::Width::ExtraLarge) << 1100 << 960;
        QTest::newRow("extra large, narrow window") << int(Modal::Width::ExtraLarge) << 400 << 376;
    }

    void widthClassesAndNarrowWindows()
    {
        QFETCH(int, width);
        QFETCH(int, windowWidth);
        QFETCH(int, expected);
        Page page(windowWidth);
        Modal modal(page.field, static_cast<Modal::Width>(width));
        // Two hundred lines are far taller than the window's 760, which forces the height limit
        // into play for each width.
        auto *tall = new QLabel(u"Line\n"_s.repeated(200));
        modal.bodyLayout()->addWidget(tall);
        modal.open();
        QCOMPARE(modal.geometry(), page.window->rect());
        QCOMPARE(modal.panel()->width(), expected);
        // A body taller than the window scrolls inside a panel that fits.
        QVERIFY(modal.panel()->geometry().top() >= 0);
        // QRect's bottom() is top + height - 1, the last row inside, so "less than the window
        // height" means that the panel ends within the window.
        QVERIFY(modal.panel()->geometry().bottom() < page.window->height());
        // The dialog follows the window.
        page.window->resize(windowWidth + 40, 720);
        QTRY_COMPARE(modal.geometry(), page.window->rect());
    }

    // The second label is hidden at opening and shown later, so a panel that fixed its height in
    // open() would fail.
    void panelFollowsItsContent()
    {
        Page page;
        Modal modal(page.field);
        auto *extra = new QLabel(u"Line\n"_s.repeated(8));
        extra->hide();
        modal.bodyLayout()->addWidget(new QLabel(u"Short"_s));
        modal.bodyLayout()->addWidget(extra);
        modal.open();
        const int before = modal.panel()->height();
        extra->show();
        // Layout changes travel through posted events, hence the polling. Asking for only half of
        // the label's height as growth leaves room for differences in spacing and margins.
        QTRY_VERIFY(modal.panel()->height() > before + extra->sizeHint().height() / 2);
        QVERIFY(modal.panel()->geometry().bottom() < page.window->height());
    }

    void fieldShowsTheErrorElseTheHint_data()
    {
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("shown");
        QTest::newRow("nothing") << QString() << QString() << QString();
        QTest::newRow("hint") << u"As on the invoice"_s << QString() << u"As on the invoice"_s;
        QTest::newRow("error over hint")
            << u"As on the invoice"_s << u"Required"_s << u"Required"_s;
        QTest::newRow("error alone") << QString() << u"Required"_s << u"Required"_s;
    }

    // Checks text, colour, accessible description and the "invalid" property together, since all
    // four have to change with the same message.
    void fieldShowsTheErrorElseTheHint()
    {
        QFETCH(QString, hint);
        QFETCH(QString, error);
        QFETCH(QString, shown);
        auto *edit = new QLineEdit;
        ui::Field field(u"Company name"_s, edit);
        field.setHint(hint);
        field.setError(error);
        field.show();
        QCOMPARE(field.messageLabel()->text(), shown);
        // With neither hint nor error the label is hidden, not just empty.
        QCOMPARE(field.messageLabel()->isVisible(), !shown.isEmpty());
        QCOMPARE(field.messageLabel()->textFormat(), Qt::PlainText);
        if (!shown.isEmpty()) {
            // An error reads in the danger colour, a hint in the muted one.
            const QImage pixels = field.messageLabel()->grab().toImage();
            // Finds the brightest pixel of the rendered label. Glyph edges are blended with the
            // background, so only the brightest pixels carry the full text colour. This works only
            // while the text is lighter than what lies behind it.
            QRgb ink = qRgb(0, 0, 0);
            for (int y = 0; y < pixels.height(); ++y)
                for (int x = 0; x < pixels.width(); ++x)
                    if (qGray(pixels.pixel(x, y)) > qGray(ink))
                        ink = pixels.pixel(x, y);
            const QColor expected =
                theme::colour(error.isEmpty() ? theme::kTextMuted : theme::kDanger);
            // Each channel may be off by up to 23, which absorbs rendering differences: a channel
            // expected at 180, say, passes from 157 to 203.
            QVERIFY2(qAbs(qRed(ink) - expected.red()) < 24
                         && qAbs(qGreen(ink) - expected.green()) < 24
                         && qAbs(qBlue(ink) - expected.blue()) < 24,
                     qPrintable(QColor(ink).name()));
        }
        QCOMPARE(edit->accessibleName(), u"Company name"_s);
        QCOMPARE(edit->accessibleDescription(), shown);
        QCOMPARE(edit->property("invalid").toBool(), !error.isEmpty());
        // Clearing the error brings the hint back.
        field.setError(QString());
        QCOMPARE(field.messageLabel()->text(), hint);
        QCOMPARE(edit->property("invalid").toBool(), false);
    }

    // The field is never shown here, and its errors are announced all the same. The hint adds no
    // entry; the count then goes to 1, stays there through the repeat and the clearing, and
    // reaches 2 with a new text.
    void fieldErrorIsAnnounced()
    {
        test::AnnouncementLog log;
        ui::Field field(u"E-mail"_s, new QLineEdit);
        field.setHint(u"Where we write to you"_s);
        QCOMPARE(log.entries().size(), 0u);
        field.setError(u"Invalid address"_s);
        QCOMPARE(log.entries().size(), 1u);
        QCOMPARE(log.entries().back().source, field.messageLabel());
        QCOMPARE(log.entries().back().text, u"Invalid address"_s);
        QCOMPARE(log.entries().back().politeness, ui::Announcer::Politeness::Assertive);
        field.setError(u"Invalid address"_s); // unchanged: said once
        field.setError(QString());            // cleared: nothing to say
        QCOMPARE(log.entries().size(), 1u);
        field.setError(u"Required"_s);
        QCOMPARE(log.entries().size(), 2u);
        QCOMPARE(log.entries().back().text, u"Required"_s);
    }

    void fieldRequiredMarkAndLabelClick()
    {
        auto *edit = new QLineEdit;
        // Set before the Field is built, which otherwise gives the input its own label as
        // accessible name.
        edit->setAccessibleName(u"Own name"_s);
        auto *field = new ui::Field(u"VAT number"_s, edit);
        Page page;
        // The layout hands the field to the page's window, which then owns it. The shown window
        // matters too: isVisible() is false for any widget whose parents are hidden.
        page.window->layout()->addWidget(field);
        field->show();
        // Called on the spot. The cast gives both return statements the same type, which the
        // deduced return type of a lambda requires.
        const auto star = [&] {
            for (QLabel *label : field->findChildren<QLabel *>())
                if (label->text() == u"*"_s)
                    return label;
            return static_cast<QLabel *>(nullptr);
        }();
        // The mark exists from the start and is only hidden, so setRequired() has to switch its
        // visibility and not create it.
        QVERIFY(star);
        QVERIFY(!star->isVisible());
        field->setRequired(true);
        QVERIFY(star->isVisible());
        QCOMPARE(edit->accessibleName(), u"Own name"_s); // a name of its own is kept

        QLabel *label = nullptr;
        for (QLabel *l : field->findChildren<QLabel *>())
            if (l->text() == u"VAT number"_s)
                label = l;
        QVERIFY(label);
        // The page's own field has the focus up to here, so the click on the caption must really
        // move it.
        QTest::mouseClick(label, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), edit);
    }

    // Error is the one tone that interrupts: it is an alert message and assertive, while the other
    // three are status bars and polite.
    void alertBoxRoleAndAnnouncement_data()
    {
        using Politeness = ui::Announcer::Politeness;
        QTest::addColumn<int>("tone");
        QTest::addColumn<int>("role");
        QTest::addColumn<Politeness>("politeness");
        QTest::newRow("info") << int(ui::AlertBox::Tone::Info) << int(QAccessible::StatusBar)
                              << Politeness::Polite;
        QTest::newRow("success") << int(ui::AlertBox::Tone::Success) << int(QAccessible::StatusBar)
                                 << Politeness::Polite;
        QTest::newRow("warning") << int(ui::AlertBox::Tone::Warning) << int(QAccessible::StatusBar)
                                 << Politeness::Polite;
        QTest::newRow("error") << int(ui::AlertBox::Tone::Error) << int(QAccessible::AlertMessage)
                               << Politeness::Assertive;
    }

    // The log is created before the box so that it misses nothing. Announcements arrive a little
    // later than the calls that cause them, hence the polling by source.
    void alertBoxRoleAndAnnouncement()
    {
        QFETCH(int, tone);
        QFETCH(int, role);
        QFETCH(ui::Announcer::Politeness, politeness);
        test::AnnouncementLog log;
        ui::AlertBox box(static_cast<ui::AlertBox::Tone>(tone), u"The server said no."_s);
        box.setTitle(u"Payment failed"_s);
        box.show();
        // Title, text and showing arrive together and are said once.
        QTRY_COMPARE(log.count(&box), 1);
        QCOMPARE(log.entries().back().text, u"Payment failed\nThe server said no."_s);
        QCOMPARE(log.entries().back().politeness, politeness);
        // A new text on a box already on screen is announced again, which brings the count to 2.
        box.setText(u"Try another card."_s);
        QTRY_COMPARE(log.count(&box), 2);

        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&box);
        QCOMPARE(int(iface->role()), role);
        QCOMPARE(iface->text(QAccessible::Name), u"Payment failed"_s);
        QCOMPARE(iface->text(QAccessible::Description), u"Try another card."_s);
    }

    // A count of 0 proves something only after the deferred announcement had its chance to run, so
    // the test waits for idle before looking.
    void hiddenAlertBoxSaysNothing()
    {
        test::AnnouncementLog log;
        ui::AlertBox box(ui::AlertBox::Tone::Error, u"Hidden"_s);
        box.setText(u"Still hidden"_s);
        QVERIFY(orvtest::waitUntilIdle()); // the coalescing step has run
        QCOMPARE(log.count(&box), 0);
    }

    void alertBoxCloses()
    {
        ui::AlertBox box(ui::AlertBox::Tone::Warning, u"Check the file."_s);
        box.show();
        // closeButton() can be used even while the box is not closable; the button is just hidden
        // until setClosable(true).
        QVERIFY(!box.closeButton()->isVisible());
        box.setClosable(true);
        QVERIFY(box.closeButton()->isVisible());
        QCOMPARE(box.closeButton()->accessibleName(), u"Chiudi"_s);
        QSignalSpy closed(&box, &ui::AlertBox::closed);
        QTest::mouseClick(box.closeButton(), Qt::LeftButton);
        QCOMPARE(closed.count(), 1);
        QVERIFY(!box.isVisible());
    }

    // A QLabel left at its default format guesses from the text and would render these tags, so
    // text from outside has to be forced to plain.
    void serverTextIsNeverRichText()
    {
        const QString markup = u"<b>bold</b> <img src=x>"_s;
        ui::AlertBox box(ui::AlertBox::Tone::Error, markup);
        box.setTitle(markup);
        for (QLabel *label : box.findChildren<QLabel *>()) {
            if (!label->text().isEmpty())
                QCOMPARE(label->textFormat(), Qt::PlainText);
        }
        Page page;
        Modal modal(page.field);
        modal.setTitle(markup);
        // The title must come back unchanged: showing it as plain text replaces escaping or
        // stripping the tags.
        QCOMPARE(modal.title(), markup);
        for (QLabel *label : modal.findChildren<QLabel *>())
            QCOMPARE(label->textFormat(), Qt::PlainText);
    }
};

QTEST_MAIN(DialogsTest)
#include "tst_shell_dialogs.moc"
