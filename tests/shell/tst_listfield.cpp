/*
 * Exercises ui::ListField, a field that opens a popup with a search box and a list, by sending it
 * key and mouse events and reading back what it shows. The Window helper puts a fresh field into
 * an active window for each test and finds the popup's parts by object name. A choice travels in
 * two steps: the field emits valueChanged, and its owner hands the value back through setValue().
 * The tests cover opening, filtering, moving the highlight, choosing, clearing and closing, and
 * the last one paints field and popup into one picture.
 */
#include "core/i18n/i18nprovider.h"
#include "core/storage/memorystore.h"
#include "core/storage/preferencestore.h"
#include "shell/ui/listfield.h"
#include "tests/shell/uitest.h"

#include <QtCore/QDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;
using namespace orv;

namespace {

// Each entry is value, label and hint; where the label is empty the value is shown. Tests depend
// on the order and the spelling: Citroën is expected at row 2, KIA at row 3, and the searches for
// "k", "c" and "s" on the matches found here. Adding or moving an entry can change those
// expectations.
QList<ListOption> brandOptions()
{
    return {
        {u"Audi"_s, {}, u"41"_s},
        {u"Bosch EDC17C46"_s, {}, {}},
        {u"Citroën"_s, {}, u"28"_s},
        {u"KIA"_s, {}, u"19"_s},
        {u"Mercedes"_s, {}, u"Kompressor"_s},
        {u"SIEMENS SID803A"_s, {}, {}},
        {u"Škoda"_s, {}, u"12"_s},
        {u"v-42"_s, u"<b>Opel</b>"_s, u"9"_s},
    };
}

// Values run from "option 0" to "option count-1", without label or hint; a count of 0 gives an
// empty list.
QList<ListOption> numberedOptions(int count)
{
    QList<ListOption> options;
    for (int i = 0; i < count; ++i)
        options.append({u"option %1"_s.arg(i), {}, {}});
    return options;
}

// A window holding one field and, at the bottom, a plain line edit: somewhere else to press.
struct Window {
    // The order of these members matters. Preferences need the store, the translations need the
    // preferences, and the field needs both translations and window. Destruction runs backwards,
    // so the window deletes its child widgets while the translations they use are still alive.
    MemoryStore store;
    PreferenceStore prefs{store, u"en"_s};
    I18nProvider i18n{prefs, QString::fromUtf8(ORV_TEST_I18N_DIR)};
    QWidget window;
    // Owned by the window through the parent argument, as is the line edit; neither is deleted by
    // hand.
    ui::ListField *field = new ui::ListField(i18n, &window);
    QLineEdit *other = new QLineEdit(&window);

    explicit Window(const QList<ListOption> &options)
    {
        auto *column = new QVBoxLayout(&window);
        column->addWidget(field);
        // Well below the field, out of the open list's way.
        column->addStretch();
        column->addWidget(other);
        field->setOptions(options);
        window.resize(420, 480);
        window.show();
        window.activateWindow();
        // Focus checks below need the window to be the active one.
        [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(&window);
    }

    // The popup is a window of its own but still a descendant of the field, so a search from the
    // field reaches its parts, also while it is closed.
    [[nodiscard]] QLineEdit *search() const
    {
        return field->findChild<QLineEdit *>(u"listFieldSearch"_s);
    }
    [[nodiscard]] QListView *list() const
    {
        return field->findChild<QListView *>(u"listFieldList"_s);
    }
    [[nodiscard]] QString label(const QString &name) const
    {
        return field->findChild<QLabel *>(name)->text();
    }
    // The display texts in the order of the model, which is the order the list shows; rows
    // scrolled out of view are included.
    [[nodiscard]] QStringList rows() const
    {
        QStringList texts;
        const QAbstractItemModel *model = list()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            texts.append(model->index(row, 0).data().toString());
        return texts;
    }
    // Types into the search box one character at a time; QTest::keyClicks takes ASCII only.
    void type(const QString &text) const
    {
        // The text of the event carries the character and the key code stays unknown. The loop
        // goes by UTF-16 units, so a letter such as Š is one event.
        for (QChar c : text) {
            QTest::sendKeyEvent(QTest::Press, search(), Qt::Key_unknown, QString(c), {});
            QTest::sendKeyEvent(QTest::Release, search(), Qt::Key_unknown, QString(c), {});
        }
    }
};

} // namespace

// No test leaves anything to the next: each one builds its own Window with its own store and
// field.
class ListFieldTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test::prepareUi(); }

    void closedFieldShowsTheChosenLabelAsPlainText()
    {
        Window w(brandOptions());
        QCOMPARE(w.field->shownText(), u"Select…"_s);
        w.field->setPlaceholder(u"Select the brand"_s);
        QCOMPARE(w.field->shownText(), u"Select the brand"_s);

        // The label is shown in place of the value "v-42". Plain text format matters because a
        // QLabel left to detect the format would take the tags as markup and show a bold "Opel".
        w.field->setValue(u"v-42"_s);
        QCOMPARE(w.field->shownText(), u"<b>Opel</b>"_s);
        QCOMPARE(w.field->findChild<QLabel *>(u"listFieldText"_s)->textFormat(), Qt::PlainText);

        // A value no option has reads as no choice.
        w.field->setValue(u"Lada"_s);
        QVERIFY(!w.field->hasSelection());
        QCOMPARE(w.field->shownText(), u"Select the brand"_s);
    }

    void searchFoldsAndMatchesEveryWord_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("rows");
        // Words are looked up separately and inside other words: "edc" and "17" are both found in
        // "Bosch EDC17C46", although it has no space between them.
        QTest::newRow("two words") << u"edc 17"_s << QStringList{u"Bosch EDC17C46"_s};
        QTest::newRow("words in any order") << u"17 edc"_s << QStringList{u"Bosch EDC17C46"_s};
        QTest::newRow("without accents") << u"citroen"_s << QStringList{u"Citroën"_s};
        QTest::newRow("lower case finds capitals")
            << u"siemens"_s << QStringList{u"SIEMENS SID803A"_s};
        QTest::newRow("accents and capitals in the search")
            << u"ŠKODA"_s << QStringList{u"Škoda"_s};
        QTest::newRow("the hint is searched") << u"kompressor"_s << QStringList{u"Mercedes"_s};
        QTest::newRow("label, not value") << u"opel"_s << QStringList{u"<b>Opel</b>"_s};
        QTest::newRow("no match") << u"zz"_s << QStringList{};
    }
    void searchFoldsAndMatchesEveryWord()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, rows);
        Window w(brandOptions());
        w.field->open();
        w.type(search);
        QCOMPARE(w.rows(), rows);
        // The count label is compared as text, "1" for a single match and "0" when nothing
        // matches.
        QCOMPARE(w.label(u"listFieldCount"_s), QString::number(rows.size()));
        // The first match is highlighted, ready for Enter; without a match there is no row, which
        // reads as -1.
        QCOMPARE(w.field->highlightedRow(), rows.isEmpty() ? -1 : 0);
        QCOMPARE(w.field->findChild<QLabel *>(u"listFieldEmpty"_s)->isVisible(), rows.isEmpty());
        if (rows.isEmpty())
            QCOMPARE(w.label(u"listFieldEmpty"_s), u"No results"_s);
    }

    void typingOnTheClosedFieldOpensItFiltered()
    {
        Window w(brandOptions());
        w.field->setValue(u"Mercedes"_s);
        w.field->setFocus();
        QVERIFY(!w.field->isOpen());

        // The key goes to the closed field, which must open and also keep the letter as the first
        // character of the search.
        QTest::keyClick(w.field, Qt::Key_K);
        QVERIFY(w.field->isOpen());
        QCOMPARE(w.search()->text(), u"k"_s);
        // Focus may reach the search box only once events have run, so it is polled for up to two
        // seconds.
        QTRY_VERIFY_WITH_TIMEOUT(w.search()->hasFocus(), 2000);
        // Name or hint holds a k; the first of them is highlighted, not the current value.
        QCOMPARE(w.rows(), (QStringList{u"KIA"_s, u"Mercedes"_s, u"Škoda"_s}));
        // The current value Mercedes is row 1 of these matches, so row 0 shows that typing takes
        // precedence over it.
        QCOMPARE(w.field->highlightedRow(), 0);
    }

    void commandKeysDoNotOpen_data()
    {
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        // Wrapped as KeyboardModifiers because QTest requires the type of the data to match the
        // column exactly; the bare enumerator has another type.
        QTest::newRow("Ctrl") << Qt::KeyboardModifiers(Qt::ControlModifier);
        QTest::newRow("Alt") << Qt::KeyboardModifiers(Qt::AltModifier);
        QTest::newRow("Meta") << Qt::KeyboardModifiers(Qt::MetaModifier);
    }
    void commandKeysDoNotOpen()
    {
        QFETCH(Qt::KeyboardModifiers, modifiers);
        Window w(brandOptions());
        w.field->setFocus();
        // The same letter opens the field when pressed alone. With one of these modifiers it
        // belongs to a shortcut and must be left alone.
        QTest::keyClick(w.field, Qt::Key_K, modifiers);
        QVERIFY(!w.field->isOpen());
    }

    void openingHighlightsTheCurrentValue_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Down") << int(Qt::Key_Down);
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void openingHighlightsTheCurrentValue()
    {
        QFETCH(int, key);
        Window w(brandOptions());
        w.field->setValue(u"Citroën"_s);
        w.field->setFocus();
        QTest::keyClick(w.field, Qt::Key(key));
        QVERIFY(w.field->isOpen());
        // The opening key must not end up in the search box. Space in particular would count as
        // typed text there.
        QCOMPARE(w.search()->text(), QString());
        QCOMPARE(w.field->rowCount(), brandOptions().size());
        // Citroën is the third option, counted from zero.
        QCOMPARE(w.field->highlightedRow(), 2);
    }

    void moreThanTheLimitShowsTheLimitAndTheFullCount()
    {
        // The number of options has to be above kRowLimit, otherwise nothing is cut and the two
        // counts would not differ.
        Window w(numberedOptions(1500));
        w.field->open();
        QCOMPARE(w.field->rowCount(), int(ListMatcher::kRowLimit));
        QCOMPARE(w.field->matchCount(), 1500);
        QCOMPARE(w.label(u"listFieldCount"_s), u"1500"_s);

        // Below the limit every match is a row again.
        w.type(u"option 1499"_s);
        QCOMPARE(w.rows(), QStringList{u"option 1499"_s});
        QCOMPARE(w.label(u"listFieldCount"_s), u"1"_s);
    }

    void keysMoveTheHighlightWithinTheMatches_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("row");
        // The rows start at 0 of 20 options and a page is 8 rows. Three Page Downs go 0, 8, 16 and
        // then stop at 19 instead of 24; Down, Down, Page Up goes 1, 2 and stops at 0 instead of
        // -6. The highlight does not wrap around.
        QTest::newRow("Down") << QList<int>{Qt::Key_Down} << 1;
        QTest::newRow("Down, Down, Up") << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Up} << 1;
        QTest::newRow("Up at the first row") << QList<int>{Qt::Key_Up} << 0;
        QTest::newRow("Page Down") << QList<int>{Qt::Key_PageDown} << 8;
        QTest::newRow("Page Down, Page Up") << QList<int>{Qt::Key_PageDown, Qt::Key_PageUp} << 0;
        QTest::newRow("Page Down stops at the last")
            << QList<int>{Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageDown} << 19;
        QTest::newRow("Page Up stops at the first")
            << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_PageUp} << 0;
    }
    void keysMoveTheHighlightWithinTheMatches()
    {
        QFETCH(QList<int>, keys);
        QFETCH(int, row);
        Window w(numberedOptions(20));
        w.field->open();
        QCOMPARE(w.field->highlightedRow(), 0);
        // The keys are sent to the search box, which has the focus while the popup is open; the
        // field has to turn them into moves of the list.
        for (int key : keys)
            QTest::keyClick(w.search(), Qt::Key(key));
        QCOMPARE(w.field->highlightedRow(), row);
        QVERIFY(w.field->isOpen());
    }

    void enterChoosesTheHighlightedRow()
    {
        Window w(brandOptions());
        QSignalSpy changed(w.field, &ui::ListField::valueChanged);
        w.field->setFocus();
        QTest::keyClick(w.field, Qt::Key_C);
        // The matches for "c" are Bosch EDC17C46, Citroën and Mercedes. One step down from row 0
        // therefore stands on Citroën.
        QTest::keyClick(w.search(), Qt::Key_Down);
        QTest::keyClick(w.search(), Qt::Key_Return);

        QVERIFY(!w.field->isOpen());
        QCOMPARE(changed.size(), 1);
        // "c" matches Bosch EDC17C46 first, then Citroën.
        QCOMPARE(changed.at(0).at(0).toString(), u"Citroën"_s);
        // Closing has to give the focus back to the field, so that the keyboard user goes on from
        // there.
        QTRY_VERIFY_WITH_TIMEOUT(w.field->hasFocus(), 2000);
        // The owner decides: the field shows the choice once it is given back.
        QCOMPARE(w.field->value(), QString());
        w.field->setValue(changed.at(0).at(0).toString());
        QCOMPARE(w.field->shownText(), u"Citroën"_s);
        // Closing cleared the search, so the next opening shows every option again.
        w.field->open();
        QCOMPARE(w.search()->text(), QString());
        QCOMPARE(w.field->rowCount(), brandOptions().size());
    }

    void clickingARowChoosesIt()
    {
        Window w(brandOptions());
        QSignalSpy changed(w.field, &ui::ListField::valueChanged);
        QTest::mouseClick(w.field, Qt::LeftButton);
        QVERIFY(w.field->isOpen());
        // Index 3 counts from zero: Audi, Bosch EDC17C46, Citroën, KIA.
        const QRect third = w.list()->visualRect(w.list()->model()->index(3, 0));
        // visualRect() is in viewport coordinates, and the viewport is the widget that receives
        // the mouse events of a list view.
        QTest::mouseClick(w.list()->viewport(), Qt::LeftButton, {}, third.center());
        QVERIFY(!w.field->isOpen());
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), u"KIA"_s);
    }

    void escapeAndTabCloseWithoutAChange_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Escape") << int(Qt::Key_Escape);
        QTest::newRow("Tab") << int(Qt::Key_Tab);
    }
    void escapeAndTabCloseWithoutAChange()
    {
        QFETCH(int, key);
        Window w(brandOptions());
        w.field->setValue(u"Audi"_s);
        QSignalSpy changed(w.field, &ui::ListField::valueChanged);
        QSignalSpy cleared(w.field, &ui::ListField::cleared);
        w.field->setFocus();
        // The matches for "s" do not include Audi, and Down moves on to Mercedes. If the key below
        // chose the highlighted row, the spy would record a value different from the current one.
        QTest::keyClick(w.field, Qt::Key_S);
        QTest::keyClick(w.search(), Qt::Key_Down);
        QTest::keyClick(w.search(), Qt::Key(key));

        QVERIFY(!w.field->isOpen());
        QTRY_VERIFY_WITH_TIMEOUT(w.field->hasFocus(), 2000);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(cleared.size(), 0);
        QCOMPARE(w.field->shownText(), u"Audi"_s);
        QCOMPARE(w.search()->text(), QString());
    }

    void aClickTogglesTheList()
    {
        Window w(brandOptions());
        QTest::mouseClick(w.field, Qt::LeftButton);
        QVERIFY(w.field->isOpen());
        // The closing goes through close() here. Afterwards a disabled field must refuse both ways
        // in, the click and a direct call of open().
        w.field->close();
        QVERIFY(!w.field->isOpen());

        w.field->setEnabled(false);
        QTest::mouseClick(w.field, Qt::LeftButton);
        w.field->open();
        QVERIFY(!w.field->isOpen());
    }

    void theClearControlClears()
    {
        Window w(brandOptions());
        auto *clear = w.field->findChild<QAbstractButton *>(u"listFieldClear"_s);
        QVERIFY(clear);
        QCOMPARE(clear->accessibleName(), u"Remove"_s);
        // The control has nothing to remove while no value is set, so it stays hidden until the
        // setValue() below.
        QVERIFY(!clear->isVisible());

        w.field->setValue(u"KIA"_s);
        QVERIFY(clear->isVisible());
        QSignalSpy changed(w.field, &ui::ListField::valueChanged);
        QSignalSpy cleared(w.field, &ui::ListField::cleared);
        QTest::mouseClick(clear, Qt::LeftButton);
        // Clearing has a signal of its own and must not also appear as a change of value. The
        // click must not pass through to the field either, which would open the list.
        QCOMPARE(cleared.size(), 1);
        QCOMPARE(changed.size(), 0);
        QVERIFY(!w.field->isOpen());

        w.field->setClearable(false);
        QVERIFY(!clear->isVisible());
        // Clearable is turned back on before the field is disabled. Otherwise the earlier
        // setClearable(false) would already hide the control and the disabled state would go
        // untested.
        w.field->setClearable(true);
        w.field->setEnabled(false);
        QVERIFY(!clear->isVisible());
    }

    void autoOpen_data()
    {
        QTest::addColumn<QList<ListOption>>("options");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("opens");
        // Opening by itself needs an empty value, more than one option and an enabled field. The
        // first row meets these conditions and each of the others breaks a single one.
        QTest::newRow("empty, several options") << brandOptions() << QString() << true << true;
        QTest::newRow("has a value") << brandOptions() << u"KIA"_s << true << false;
        QTest::newRow("a single option") << numberedOptions(1) << QString() << true << false;
        QTest::newRow("disabled") << brandOptions() << QString() << false << false;
    }
    void autoOpen()
    {
        QFETCH(QList<ListOption>, options);
        QFETCH(QString, value);
        QFETCH(bool, enabled);
        QFETCH(bool, opens);
        Window w(options);
        w.field->setValue(value);
        w.field->setEnabled(enabled);
        QVERIFY(!w.field->isOpen());
        // Switched on last, when options, value and enabled state are in place, so the result
        // depends on this call alone.
        w.field->setAutoOpen(true);
        QCOMPARE(w.field->isOpen(), opens);
    }

    void autoOpenRunsAgainWhenTheFieldChanges()
    {
        Window w(numberedOptions(1));
        w.field->setAutoOpen(true);
        QVERIFY(!w.field->isOpen());
        // More options arrive: the field now has a choice to make.
        w.field->setOptions(numberedOptions(3));
        QVERIFY(w.field->isOpen());
        // Closed by hand, so that the opening seen at the end can only come from enabling the
        // field again.
        w.field->close();

        w.field->setEnabled(false);
        QVERIFY(!w.field->isOpen());
        // Still three options and no value, so the conditions hold again as soon as the field is
        // enabled.
        w.field->setEnabled(true);
        QVERIFY(w.field->isOpen());
    }

    void aPressOutsideCloses()
    {
        Window w(brandOptions());
        QTest::mouseClick(w.field, Qt::LeftButton);
        QVERIFY(w.field->isOpen());
        // Through the window, as a real press arrives: the application routes it to the popup
        // first, which is what closes it.
        const QPoint outside = w.other->mapTo(&w.window, w.other->rect().center());
        // Sent to the native window and not to the line edit: a click given straight to the widget
        // would bypass the popup. The position is therefore in window coordinates.
        QTest::mouseClick(w.window.windowHandle(), Qt::LeftButton, {}, outside);
        QTRY_VERIFY_WITH_TIMEOUT(!w.field->isOpen(), 2000);
        // The press is used up by closing the popup and must not also move the focus to what lies
        // beneath it.
        QVERIFY(!w.other->hasFocus());
        QCOMPARE(w.search()->text(), QString());
    }

    void screenshotOfTheOpenField()
    {
        Window w(brandOptions());
        w.field->setIconName(u"car"_s);
        w.field->setValue(u"Citroën"_s);
        w.field->open();
        // Leaves several rows in the list, among them Citroën, the current value, and Mercedes,
        // which matches through its hint.
        w.type(u"o"_s);
        QVERIFY(w.field->isOpen());
        auto *popup = w.field->findChild<QWidget *>(u"listFieldPopup"_s);

        // The popup is a window of its own: draw the field and the popup under it on one picture.
        QImage picture(w.window.width(), w.field->height() + popup->height() + 24,
                       QImage::Format_ARGB32);
        // A new QImage holds undefined pixels, so it is filled before the first painting.
        picture.fill(theme::colour(theme::kBackground));
        QPainter painter(&picture);
        // The field keeps its position from the window, which gives the picture the same left and
        // top margin; the popup follows below it with a gap of kSpace1.
        const QPoint origin = w.field->mapTo(&w.window, QPoint(0, 0));
        w.field->render(&painter, origin);
        popup->render(&painter, origin + QPoint(0, w.field->height() + theme::kSpace1));
        // Painting is ended before the image is saved, so that the file holds the finished
        // picture.
        painter.end();
        QDir().mkpath(u"screenshots"_s);
        QVERIFY(picture.save(u"screenshots/listfield-open.png"_s));
    }
};

QTEST_MAIN(ListFieldTest)
#include "tst_listfield.moc"
