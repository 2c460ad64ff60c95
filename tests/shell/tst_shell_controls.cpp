#include "shell/ui/button.h"
#include "shell/ui/card.h"
#include "shell/ui/checkbox.h"
#include "shell/ui/iconbutton.h"
#include "shell/ui/progressbar.h"
#include "shell/ui/segmentedcontrol.h"
#include "shell/ui/shapedtext.h"
#include "shell/ui/tabs.h"
#include "shell/ui/theme.h"
#include "shell/ui/toggle.h"
#include "tests/shell/uitest.h"

#include <QtGui/QAccessible>
#include <QtGui/QKeySequence>
#include <QtGui/QPainter>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLineEdit>

#include <functional>
#include <limits>
#include <memory>

using namespace Qt::StringLiterals;
using namespace orv;
using ui::Button;

// Each private slot is a test, and a slot whose name ends in _data supplies the rows for the slot
// with the same name without that ending. The test then runs once per row and reads its columns
// with QFETCH, so column names and types must match exactly in both places. Enum values travel as
// int and are cast back in the test. A failing QVERIFY or QCOMPARE returns from the slot at once,
// which is why windows are held by smart pointers or live on the stack.
class ControlsTest : public QObject {
    Q_OBJECT

private:
    // A shown, active window holding `content`, so that focus and painting behave as for real.
    static std::unique_ptr<QWidget> host(QWidget *content)
    {
        // The layout makes the window the parent of the content, so the window deletes it. Callers
        // must therefore create the content with new and keep the returned pointer alive for as
        // long as they use the content.
        auto window = std::make_unique<QWidget>();
        auto *layout = new QHBoxLayout(window.get());
        layout->addWidget(content);
        // The stretch takes the spare width, so the content isn't pulled wide to fill the window.
        layout->addStretch(1);
        window->show();
        window->activateWindow();
        // Key focus only works in an active window. QVERIFY can't be used here because it returns
        // without a value, so a failure ends the whole run instead.
        if (!QTest::qWaitForWindowActive(window.get()))
            qFatal("the test window did not become active");
        return window;
    }

private Q_SLOTS:
    // Qt Test calls this once, before the first test, so whatever it sets up is in place for all
    // of them.
    void initTestCase() { test::prepareUi(); }

    void loadingButtonIsDisabledAndKeepsItsSize_data()
    {
        QTest::addColumn<QString>("iconName");
        QTest::addColumn<int>("variant");
        QTest::newRow("text only") << QString() << int(Button::Variant::Primary);
        QTest::newRow("with icon") << u"upload"_s << int(Button::Variant::Secondary);
        QTest::newRow("icon only") << u"refresh"_s << int(Button::Variant::Ghost);
    }

    // Compares the button before, during and after loading. The size and the idle picture are
    // taken once the window is shown, because before that the layout hasn't given the button its
    // final size. The "refresh" row has an empty label, so it covers a button that has nothing but
    // an icon.
    void loadingButtonIsDisabledAndKeepsItsSize()
    {
        QFETCH(QString, iconName);
        QFETCH(int, variant);
        auto *button = new Button(iconName == u"refresh"_s ? QString() : u"Send request"_s,
                                  static_cast<Button::Variant>(variant));
        button->setIconName(iconName);
        const auto window = host(button);
        QSignalSpy clicks(button, &QAbstractButton::clicked);
        const QSize before = button->size();
        const QImage idle = button->grab().toImage();

        button->setLoading(true);
        QVERIFY(button->isLoading());
        QVERIFY(!button->isEnabled());
        // A changed size hint only reaches the layout through a posted event. Without handling
        // events here, the size comparison would pass even if loading made the button grow or
        // shrink.
        QCoreApplication::processEvents();
        QCOMPARE(button->size(), before);
        // The spinner is drawn where the content was.
        QVERIFY(button->grab().toImage() != idle);
        // Both ways of clicking must be dead while loading; the same spy then has to count exactly
        // one click after loading ends, which shows that it was connected all along.
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClick(button, Qt::Key_Space);
        QCOMPARE(clicks.count(), 0);

        button->setLoading(false);
        QVERIFY(button->isEnabled());
        QCOMPARE(button->size(), before);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicks.count(), 1);
    }

    // Loading disables the button by itself, so ending it must bring back the earlier state and
    // not simply enable the button. Here the caller had disabled it first, and it has to stay
    // disabled.
    void loadingEndRestoresAnEarlierDisabledState()
    {
        Button button(u"Save"_s);
        button.setEnabled(false);
        button.setLoading(true);
        button.setLoading(false);
        QVERIFY(!button.isEnabled());
    }

    void buttonsClickFromTheKeyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("space") << int(Qt::Key_Space) << int(Qt::NoModifier);
        QTest::newRow("return") << int(Qt::Key_Return) << int(Qt::NoModifier);
        // A real Enter key on the keypad arrives with the keypad modifier set, so a handler that
        // insists on no modifiers would miss it.
        QTest::newRow("keypad enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    }

    void buttonsClickFromTheKeyboard()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        auto *button = new Button(u"Save"_s);
        auto *iconButton = new ui::IconButton(u"bell"_s, u"Notifications"_s);
        layout->addWidget(button);
        layout->addWidget(iconButton);
        const auto window = host(row);
        for (QAbstractButton *target :
             {static_cast<QAbstractButton *>(button), static_cast<QAbstractButton *>(iconButton)}) {
            // The spy is created anew for each button, so a count of 1 belongs to that button
            // alone.
            QSignalSpy clicks(target, &QAbstractButton::clicked);
            target->setFocus();
            QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            QCOMPARE(clicks.count(), 1);
        }
    }

    void onlyTheSubmitButtonTakesEnterInADialog_data()
    {
        QTest::addColumn<bool>("declared");
        QTest::newRow("declared submit") << true;
        QTest::newRow("no submit button") << false;
    }

    // Return pressed in a line edit goes on to the dialog, which clicks its default button.
    // QDialog can pick a default by itself from auto-default push buttons, so the row without a
    // submit button checks that nothing is clicked at all. Cancel is added before Save so that an
    // automatic choice of the first button would show up in its spy.
    void onlyTheSubmitButtonTakesEnterInADialog()
    {
        QFETCH(bool, declared);
        QDialog dialog;
        auto *layout = new QVBoxLayout(&dialog);
        auto *edit = new QLineEdit;
        auto *other = new Button(u"Cancel"_s, Button::Variant::Secondary);
        auto *save = new Button(u"Save"_s);
        save->setSubmit(declared);
        layout->addWidget(edit);
        layout->addWidget(other);
        layout->addWidget(save);
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        edit->setFocus();
        QSignalSpy saves(save, &QAbstractButton::clicked);
        QSignalSpy others(other, &QAbstractButton::clicked);
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(saves.count(), declared ? 1 : 0);
        QCOMPARE(others.count(), 0);
    }

    // Qt buttons read a single ampersand in text() as the mark of a keyboard shortcut. The label
    // must come back exactly as given, while text() must hold a form that yields no shortcut, and
    // screen readers must get the plain label too.
    void ampersandIsPlainText()
    {
        Button button(u"Profile & billing"_s);
        QCOMPARE(button.label(), u"Profile & billing"_s);
        QVERIFY(QKeySequence::mnemonic(button.text()).isEmpty());
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&button);
        QCOMPARE(iface->text(QAccessible::Name), u"Profile & billing"_s);

        ui::CheckBox check(u"Terms & conditions"_s);
        QCOMPARE(check.label(), u"Terms & conditions"_s);
        QVERIFY(QKeySequence::mnemonic(check.text()).isEmpty());
    }

    void iconButtonBadge_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("visible");
        QTest::newRow("zero") << 0 << QString() << false;
        QTest::newRow("one") << 1 << u"1"_s << true;
        QTest::newRow("99") << 99 << u"99"_s << true;
        QTest::newRow("100") << 100 << u"99+"_s << true;
        QTest::newRow("many") << 12'345 << u"99+"_s << true;
    }

    // The dot is switched on first, so each row also proves that setting a count replaces the dot.
    // That includes 0, which leaves no badge at all. Numbers are shown up to 99 and capped from
    // there: 99 gives "99", while 100 and 12345 both give "99+". The accessible description must
    // carry the same text as the badge.
    void iconButtonBadge()
    {
        QFETCH(int, count);
        QFETCH(QString, shown);
        QFETCH(bool, visible);
        ui::IconButton button(u"bell"_s, u"Notifications"_s);
        button.setBadgeDot();
        button.setBadgeCount(count);
        QCOMPARE(button.badgeText(), shown);
        QCOMPARE(button.isBadgeVisible(), visible);
        QVERIFY(!button.hasBadgeDot());
        QCOMPARE(button.accessibleDescription(), shown);
    }

    // One label feeds both the tooltip and the accessible name, and a later setLabel() has to
    // update the two together. A dot counts as a visible badge although its text is empty, so
    // badgeText() alone can't tell whether a badge is shown.
    void iconButtonDotAndName()
    {
        ui::IconButton button(u"menu"_s, u"Menu"_s);
        QCOMPARE(button.toolTip(), u"Menu"_s);
        QCOMPARE(QAccessible::queryAccessibleInterface(&button)->text(QAccessible::Name),
                 u"Menu"_s);
        QVERIFY(!button.isBadgeVisible());
        button.setBadgeDot();
        QVERIFY(button.isBadgeVisible());
        QVERIFY(button.hasBadgeDot());
        QCOMPARE(button.badgeText(), QString());
        button.clearBadge();
        QVERIFY(!button.isBadgeVisible());
        button.setLabel(u"Open menu"_s);
        QCOMPARE(button.toolTip(), u"Open menu"_s);
        QCOMPARE(button.accessibleName(), u"Open menu"_s);
    }

    void progressIsClampedAndAnnouncedInWholePercent_data()
    {
        QTest::addColumn<double>("input");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<int>("percent");
        QTest::newRow("below zero") << -0.5 << 0.0 << 0;
        QTest::newRow("zero") << 0.0 << 0.0 << 0;
        QTest::newRow("rounds down") << 0.424 << 0.424 << 42;
        // 0.425 is 42.5 percent and goes up to 43, while 0.424 is 42.4 and goes down to 42. Only
        // the percentage is rounded; the fraction keeps its value, so 0.996 reads as 100 percent
        // without being full.
        QTest::newRow("rounds half up") << 0.425 << 0.425 << 43;
        QTest::newRow("almost full") << 0.996 << 0.996 << 100;
        QTest::newRow("full") << 1.0 << 1.0 << 100;
        QTest::newRow("above one") << 7.0 << 1.0 << 100;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0.0 << 0;
    }

    void progressIsClampedAndAnnouncedInWholePercent()
    {
        QFETCH(double, input);
        QFETCH(double, fraction);
        QFETCH(int, percent);
        ui::ProgressBar bar;
        // Starts from a value that no row expects, so an input that is ignored instead of clamped
        // is caught. For not-a-number the bar must drop to 0 and not stay at 0.5.
        bar.setFraction(0.5);
        bar.setFraction(input);
        QCOMPARE(bar.fraction(), fraction);
        QCOMPARE(bar.percent(), percent);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&bar);
        // Stops here if the bar offers no value interface, since the next lines dereference it.
        // The value is exposed on a scale of 0 to 100, and its text is the bare number, such as
        // "42", with no percent sign.
        QVERIFY(iface && iface->valueInterface());
        QCOMPARE(iface->valueInterface()->currentValue().toInt(), percent);
        QCOMPARE(iface->valueInterface()->maximumValue().toInt(), 100);
        QCOMPARE(iface->text(QAccessible::Value), QString::number(percent));
    }

    void tabsMoveWithTheArrowKeys_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expected");
        QTest::newRow("right") << 0 << int(Qt::Key_Right) << 1;
        // With three tabs the indexes run from 0 to 2 and wrap at both ends: right from 2 leads to
        // 0, and left from 0 leads to 2.
        QTest::newRow("right wraps") << 2 << int(Qt::Key_Right) << 0;
        QTest::newRow("left") << 2 << int(Qt::Key_Left) << 1;
        QTest::newRow("left wraps") << 0 << int(Qt::Key_Left) << 2;
        QTest::newRow("home") << 2 << int(Qt::Key_Home) << 0;
        QTest::newRow("end") << 0 << int(Qt::Key_End) << 2;
    }

    void tabsMoveWithTheArrowKeys()
    {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, expected);
        auto *tabs = new ui::Tabs;
        tabs->addTab(u"Details"_s, u"Details"_s);
        tabs->addTab(u"Chat"_s, u"Chat"_s);
        tabs->addTab(u"Quote"_s, u"Quote"_s);
        tabs->setCurrentIndex(start);
        const auto window = host(tabs);
        tabs->tabButton(start)->setFocus(Qt::TabFocusReason);
        // Created after the starting tab is set and focused, so it records only what the key press
        // causes. Exactly one signal is allowed, even though the key moves both the selection and
        // the focus.
        QSignalSpy changes(tabs, &ui::Tabs::currentChanged);

        QTest::keyClick(tabs->tabButton(start), Qt::Key(key));

        QCOMPARE(tabs->currentIndex(), expected);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.first().first().toInt(), expected);
        QVERIFY(tabs->tabButton(expected)->hasFocus());
        // The strip is a single Tab stop: the selected tab.
        for (int i = 0; i < tabs->count(); ++i) {
            QCOMPARE(tabs->tabButton(i)->isChecked(), i == expected);
            QCOMPARE(bool(tabs->tabButton(i)->focusPolicy() & Qt::TabFocus), i == expected);
        }
    }

    void tabsCarryCountDotAndTheirRole()
    {
        ui::Tabs tabs;
        tabs.addTab(u"Details"_s, u"Details"_s);
        tabs.addTab(u"Chat"_s, u"Chat"_s);
        // The first tab added becomes the current one without any call to select it.
        QCOMPARE(tabs.currentIndex(), 0);
        QCOMPARE(tabs.tabButton(1)->objectName(), u"tab-Chat"_s);
        tabs.setTabCount(1, 3);
        tabs.setTabDot(1, true);
        QCOMPARE(tabs.tabCount(1), 3);
        QVERIFY(tabs.tabDot(1));
        const QSize withBadges = tabs.tabButton(1)->sizeHint();
        tabs.setTabCount(1, 0);
        tabs.setTabDot(1, false);
        // Compares hints rather than sizes, because this strip is never shown. Clearing the count
        // and the dot must give back the width they took.
        QVERIFY(tabs.tabButton(1)->sizeHint().width() < withBadges.width());

        QAccessibleInterface *tab = QAccessible::queryAccessibleInterface(tabs.tabButton(0));
        QCOMPARE(tab->role(), QAccessible::PageTab);
        QCOMPARE(tab->text(QAccessible::Name), u"Details"_s);
        QVERIFY(tab->state().selected);
        QCOMPARE(QAccessible::queryAccessibleInterface(&tabs)->role(), QAccessible::PageTabList);

        // A click on the selected tab keeps it selected and reports nothing.
        QSignalSpy changes(&tabs, &ui::Tabs::currentChanged);
        QTest::mouseClick(tabs.tabButton(0), Qt::LeftButton);
        QVERIFY(tabs.tabButton(0)->isChecked());
        QCOMPARE(changes.count(), 0);
        QTest::mouseClick(tabs.tabButton(1), Qt::LeftButton);
        QCOMPARE(tabs.currentIndex(), 1);
        QCOMPARE(changes.count(), 1);
    }

    // Six tabs can't fit in 180 pixels, so the strip has to scroll. The check that the last tab
    // starts out of view keeps the later ones meaningful. Nothing waits after a key press, so
    // scrolling must be finished by the time the key has been handled.
    void narrowTabsScrollTheSelectedTabIntoView()
    {
        auto *tabs = new ui::Tabs;
        for (const QString &label :
             {u"Details"_s, u"Chat"_s, u"Quote"_s, u"Requests"_s, u"Delivery"_s, u"Timeline"_s})
            tabs->addTab(label, label);
        tabs->setFixedWidth(180);
        const auto window = host(tabs);
        const auto inView = [tabs](int index) {
            QAbstractButton *tab = tabs->tabButton(index);
            // Mapping to the strip takes scrolling into account: a tab scrolled off to the left
            // gets a negative position. QRect::right() is the last pixel inside the rectangle, so
            // it must be below the width; in a strip 180 wide, 179 is still in view.
            const QRect r(tab->mapTo(tabs, QPoint(0, 0)), tab->size());
            return r.left() >= 0 && r.right() < tabs->width();
        };
        QVERIFY(inView(0));
        QVERIFY(!inView(5));
        tabs->tabButton(0)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(tabs->tabButton(0), Qt::Key_End);
        QCOMPARE(tabs->currentIndex(), 5);
        QVERIFY(inView(5));
        QTest::keyClick(tabs->tabButton(5), Qt::Key_Right); // wraps to the first
        QCOMPARE(tabs->currentIndex(), 0);
        QVERIFY(inView(0));
    }

    // Unlike the tab rows above, these also cover the vertical arrows: down acts like right and up
    // acts like left.
    void segmentedControlMovesWithTheArrowKeys_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expected");
        QTest::newRow("right") << 0 << int(Qt::Key_Right) << 1;
        QTest::newRow("down") << 0 << int(Qt::Key_Down) << 1;
        QTest::newRow("left wraps") << 0 << int(Qt::Key_Left) << 2;
        QTest::newRow("up") << 2 << int(Qt::Key_Up) << 1;
        QTest::newRow("right wraps") << 2 << int(Qt::Key_Right) << 0;
        QTest::newRow("end") << 0 << int(Qt::Key_End) << 2;
    }

    void segmentedControlMovesWithTheArrowKeys()
    {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, expected);
        auto *control = new ui::SegmentedControl;
        control->addSegment(u"Car"_s, u"car"_s, u"car"_s);
        control->addSegment(u"Bike"_s, u"bike"_s);
        control->addSegment(u"Truck"_s, u"truck"_s);
        control->setCurrentIndex(start);
        const auto window = host(control);
        control->segmentButton(start)->setFocus(Qt::TabFocusReason);
        QSignalSpy changes(control, &ui::SegmentedControl::currentChanged);

        QTest::keyClick(control->segmentButton(start), Qt::Key(key));

        QCOMPARE(control->currentIndex(), expected);
        QCOMPARE(changes.count(), 1);
        QVERIFY(control->segmentButton(expected)->hasFocus());
        for (int i = 0; i < control->count(); ++i)
            QCOMPARE(control->segmentButton(i)->isChecked(), i == expected);
    }

    void segmentsAreRadioButtons()
    {
        ui::SegmentedControl control;
        control.addSegment(u"English"_s, u"en"_s);
        control.addSegment(u"Italiano"_s, u"it"_s);
        QAccessibleInterface *first =
            QAccessible::queryAccessibleInterface(control.segmentButton(0));
        QCOMPARE(first->role(), QAccessible::RadioButton);
        QCOMPARE(first->text(QAccessible::Name), u"English"_s);
        QVERIFY(first->state().checked);
        QSignalSpy changes(&control, &ui::SegmentedControl::currentChanged);
        // A lone checkable button would switch off when clicked again. A segment that is already
        // selected must stay on, and no change may be reported.
        QTest::mouseClick(control.segmentButton(0), Qt::LeftButton);
        QVERIFY(control.segmentButton(0)->isChecked());
        QCOMPARE(changes.count(), 0);
    }

    // The click turns each control on and the space key turns it off again, which makes the two
    // toggled signals. Both controls announce themselves as check boxes, the switch included. The
    // switch's second text must end up as its description and stay out of its name.
    void toggleAndCheckBoxToggleAnywhereOnTheirRow()
    {
        auto *column = new QWidget;
        auto *layout = new QVBoxLayout(column);
        auto *toggle = new ui::Toggle(u"Sound"_s, u"Play a short tone for new events."_s);
        auto *check = new ui::CheckBox(u"Keep me signed in"_s);
        layout->addWidget(toggle);
        layout->addWidget(check);
        const auto window = host(column);

        for (QAbstractButton *button :
             {static_cast<QAbstractButton *>(toggle), static_cast<QAbstractButton *>(check)}) {
            QSignalSpy toggled(button, &QAbstractButton::toggled);
            // On the text, far from the box or the switch.
            QTest::mouseClick(button, Qt::LeftButton, {},
                              QPoint(button->width() / 2, button->height() / 2));
            QVERIFY(button->isChecked());
            button->setFocus();
            QTest::keyClick(button, Qt::Key_Space);
            QVERIFY(!button->isChecked());
            QCOMPARE(toggled.count(), 2);
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(button);
            QCOMPARE(iface->role(), QAccessible::CheckBox);
        }
        QCOMPARE(QAccessible::queryAccessibleInterface(toggle)->text(QAccessible::Name),
                 u"Sound"_s);
        QCOMPARE(toggle->accessibleDescription(), u"Play a short tone for new events."_s);
    }

    // A card paints its large surface from a small patch: every pixel must come out as the
    // antialiased rounded rectangle it stands for, over any background, at ratios 1 and 2.
    void panelPaintsAsItsRoundedRectangle_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("radius");
        QTest::addColumn<QColor>("border");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<int>("dpr");

        const QColor line(0xd0, 0xd4, 0xdc);
        const QColor surface(0xff, 0xff, 0xff);
        QTest::newRow("large card") << QSize(640, 420) << 12 << line << surface << 1;
        QTest::newRow("large card, ratio 2") << QSize(640, 420) << 12 << line << surface << 2;
        QTest::newRow("small radius") << QSize(90, 31) << 4 << line << surface << 1;
        // With see-through colours, any pixel painted twice comes out denser than it should, which
        // opaque colours would hide.
        QTest::newRow("translucent colours")
            << QSize(300, 200) << 10 << QColor(0, 0, 0, 40) << QColor(20, 80, 200, 90) << 1;
        QTest::newRow("translucent colours, ratio 2")
            << QSize(300, 200) << 10 << QColor(0, 0, 0, 40) << QColor(20, 80, 200, 90) << 2;
        QTest::newRow("square corners") << QSize(120, 60) << 0 << line << surface << 1;
        // Two corners of radius 12 need 24 pixels, more than either side of this panel offers, so
        // the corners can't have their full radius.
        QTest::newRow("smaller than its corners") << QSize(20, 12) << 12 << line << surface << 1;
    }
    void panelPaintsAsItsRoundedRectangle()
    {
        QFETCH(QSize, size);
        QFETCH(int, radius);
        QFETCH(QColor, border);
        QFETCH(QColor, fill);
        QFETCH(int, dpr);

        const auto canvas = [&] {
            // The image is sized in device pixels while painting stays in logical ones: at ratio 2
            // a 640 by 420 card gets 1280 by 840 pixels. Both pictures start from the same fill,
            // so any difference comes from the painting.
            QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(dpr);
            image.fill(QColor(0x3a, 0x5f, 0x2e));
            return image;
        };
        QImage expected = canvas();
        {
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(border, 1));
            painter.setBrush(fill);
            // A pen of width 1 is centred on its path. Moving the path in by half a pixel makes
            // the left border cover exactly 0 to 1, and keeps the right one inside the panel.
            painter.drawRoundedRect(QRectF(QPoint(), size).adjusted(0.5, 0.5, -0.5, -0.5), radius,
                                    radius);
        }
        QImage painted = canvas();
        {
            QPainter painter(&painted);
            ui::paintPanel(painter, QRect(QPoint(), size), radius, border, fill);
        }
        // Blending in two steps may round a channel differently by one.
        int worst = 0;
        QPoint at;
        for (int y = 0; y < expected.height(); ++y) {
            for (int x = 0; x < expected.width(); ++x) {
                const QRgb a = expected.pixel(x, y);
                const QRgb b = painted.pixel(x, y);
                const int difference = std::max(
                    {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                // The strict comparison keeps the first pixel, row by row, that has the largest
                // difference. Its position is in device pixels, so at ratio 2 a reported (100, 40)
                // lies at (50, 20) in the panel's own coordinates.
                if (difference > worst) {
                    worst = difference;
                    at = QPoint(x, y);
                }
            }
        }
        QVERIFY2(worst <= 2, qPrintable(u"pixel (%1, %2) differs by %3"_s.arg(at.x())
                                            .arg(at.y())
                                            .arg(worst)));
    }

    // A kept line of text draws what QPainter::drawText draws for the same line, cut as
    // QFontMetrics::elidedText cuts it, whether its room is known at once or only later.
    void shapedTextDrawsAsDrawText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("room");
        QTest::addColumn<bool>("right");
        QTest::newRow("fits") << u"Officina Rossi · 04/03/25, 10:13"_s << 400 << false;
        QTest::newRow("fits, at the right") << u"✓✓ Letto"_s << 400 << true;
        QTest::newRow("cut") << u"Un nome di officina molto lungo · 04/03/25, 10:13"_s << 120
                             << false;
        QTest::newRow("cut, at the right") << u"Un nome di officina molto lungo"_s << 90 << true;
        QTest::newRow("no room") << u"Verifica"_s << 0 << false;
        // Tags and entities must appear letter by letter, as drawText shows them.
        QTest::newRow("markup stays text") << u"<b>Marco</b> &amp; co"_s << 400 << false;
    }
    void shapedTextDrawsAsDrawText()
    {
        QFETCH(QString, text);
        QFETCH(int, room);
        QFETCH(bool, right);
        const QFont font = theme::font(theme::kFontCaption, QFont::Medium);
        const QRectF rect(3, 2, room, 24);
        // Gives both ways of drawing the same font, colours and canvas. The widest room, 400 from
        // x = 3, ends at 403 and so fits in the 420 pixels.
        const auto draw = [&](const std::function<void(QPainter &)> &paint) {
            QImage image(QSize(420, 30), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::black);
            QPainter painter(&image);
            painter.setFont(font);
            painter.setPen(Qt::white);
            paint(painter);
            return image;
        };
        const QImage expected = draw([&](QPainter &painter) {
            painter.drawText(rect, int(right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                             QFontMetrics(font).elidedText(text, Qt::ElideRight, room));
        });
        ui::ShapedText once;
        once.set(text, font, room);
        // Images are compared exactly here, with no tolerance as there is for the panel.
        QCOMPARE(draw([&](QPainter &painter) { once.draw(painter, rect, right); }), expected);
        // Shaped before its room was known, then given it.
        ui::ShapedText early;
        early.set(text, font);
        early.set(text, font, room);
        QCOMPARE(draw([&](QPainter &painter) { early.draw(painter, rect, right); }), expected);
        // And back to more room than it needs: whole again.
        early.set(text, font, 1000);
        // In the rows that were cut before, a shortened line left over from the previous call
        // would be narrower than the full text.
        QCOMPARE(early.width(), QFontMetricsF(font).horizontalAdvance(text));
    }
};

// Provides main() with the application object and runs the class. Because the class is declared in
// a source file, its moc output has to be included below it.
QTEST_MAIN(ControlsTest)
#include "tst_shell_controls.moc"
