/*
 * Runs the list kit's model, list view and table view through real windows, key presses and mouse
 * clicks. Rows come from one generator whose content follows from the row number, so a test can
 * name an expected id, plate or amount without storing it. A scene object joins one model to
 * either a list or a table, and most tests run once per form through a boolean data column. Rows
 * are put into the model first, input is then sent to the view or its viewport, and results are
 * read back through indexes, signal spies, accessibility interfaces or grabbed images. The last
 * test saves pictures to disk instead of judging how they look.
 */
#include "shell/ui/emptystate.h"
#include "shell/ui/listdelegate.h"
#include "shell/ui/listmodel.h"
#include "shell/ui/listtable.h"
#include "shell/ui/listview.h"
#include "shell/ui/theme.h"
#include "tests/shell/uitest.h"

#include <QtCore/QDir>
#include <QtGui/QAccessible>
#include <QtGui/QPainter>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolTip>

#include <memory>

using namespace Qt::StringLiterals;
using namespace orv;
using orv::ui::ListColumn;
using orv::ui::ListRow;

namespace {

// Rows "r0", "r1", ... with a badge on every third and an unread marker on every fifth; the rows
// listed in `disabled` cannot be opened.
QList<ListRow> makeRows(int count, const QList<int> &disabled = {})
{
    static const QList<theme::Tone> tones{theme::Tone::Cyan, theme::Tone::Amber,
                                          theme::Tone::Emerald, theme::Tone::Rose};
    QList<ListRow> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        ListRow row;
        row.id = u"r%1"_s.arg(i);
        row.title = u"Job %1 · Bosch EDC17C%2"_s.arg(i).arg(i % 90);
        // The number stays within 100 to 999, so each plate has the same length. Row 900 gets
        // AB100CD again, the same as row 0; tests therefore identify rows by id, which is unique.
        row.subtitle = u"AB%1CD · Stage 1"_s.arg(100 + i % 900);
        row.meta = u"12/03/2026"_s;
        if (i % 3 == 0) {
            row.badge = u"In progress"_s;
            // As i is a multiple of 3 here, i / 3 counts the badges given so far. Rows 0, 3, 6 and
            // 9 get Cyan, Amber, Emerald and Rose, and row 12 starts over at Cyan.
            row.badgeTone = tones.at(i / 3 % tones.size());
        }
        row.unread = i % 5 == 0;
        row.iconName = u"car"_s;
        // The order matters: a Content::Cell column in jobColumns() picks its text from this list
        // by position, 0 for the plate and 1 for the amount.
        row.cells = {row.subtitle, u"€ %1,00"_s.arg(i)};
        row.enabled = !disabled.contains(i);
        rows.append(row);
    }
    return rows;
}

// For a Cell column the first number is the position in ListRow::cells, and the last number is the
// width. The tableColumns test depends on these values: section 1 must measure 150, and column 2
// of row 3 must read "€ 3,00".
QList<ListColumn> jobColumns()
{
    using Content = ListColumn::Content;
    return {{u"Job"_s, Content::Title, 0, 0},
            {u"Plate"_s, Content::Cell, 0, 150},
            {u"Amount"_s, Content::Cell, 1, 110},
            {u"State"_s, Content::Badge, 0, 130},
            {u"Date"_s, Content::Meta, 0, 110}};
}

// A list or a table over one model, shown in a window of its own.
struct Scene {
    // Builds the chosen view, shows it and returns once its window is active, so a test can send
    // input at once. The model has its columns before the view attaches, but no rows yet; each
    // test adds its own.
    explicit Scene(bool table, QSize size = {640, 480})
    {
        model.setColumns(jobColumns());
        if (table) {
            auto *t = new ui::ListTable(&window);
            t->setModel(&model);
            view = t;
        } else {
            auto *l = new ui::ListView(&window);
            l->setModel(&model);
            view = l;
        }
        view->setAccessibleName(u"Jobs"_s);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        window.resize(size);
        window.show();
        window.activateWindow();
        // Focus and key tests need an active window. A QVERIFY here would merely return from the
        // constructor and let the test go on with a half-ready scene, so a failure ends the whole
        // run.
        if (!QTest::qWaitForWindowActive(&window))
            qFatal("the list was not shown");
    }

    // QAbstractItemView has no rowActivated signal, so the concrete type has to be recovered
    // first. The static_cast holds because the constructor makes either a ListTable or a ListView.
    // A spy records from its creation on, so call this before the input under test.
    [[nodiscard]] QSignalSpy activations() const
    {
        if (auto *t = qobject_cast<ui::ListTable *>(view))
            return QSignalSpy(t, &ui::ListTable::rowActivated);
        return QSignalSpy(static_cast<ui::ListView *>(view), &ui::ListView::rowActivated);
    }
    // The two view classes share no base that offers setEmptyState, hence the same cast as in
    // activations(). The state ends up as a child of the view, where placeholderRows finds it
    // again with findChild.
    void setEmptyState(ui::EmptyState *state) const
    {
        if (auto *t = qobject_cast<ui::ListTable *>(view))
            t->setEmptyState(state);
        else
            static_cast<ui::ListView *>(view)->setEmptyState(state);
    }
    // The view's index of a row (the list shows the model through a one-column proxy).
    [[nodiscard]] QModelIndex at(int row) const { return view->model()->index(row, 0); }
    // The point is in viewport coordinates, so events that use it must go to view->viewport() and
    // not to the view itself.
    [[nodiscard]] QPoint centreOf(int row) const { return view->visualRect(at(row)).center(); }

    // Members are destroyed in reverse order: the window goes first and takes its child view with
    // it, and the model goes last. The view thus has its model for its whole life; keep the model
    // declared ahead of the window.
    ui::ListModel model;
    QWidget window;
    QAbstractItemView *view = nullptr;
};

// Values are streamed into a data row in column order, so a _data function calls this before
// adding its own columns and starts each row with the boolean. The column name must match
// QFETCH(bool, table).
void addFormColumn()
{
    QTest::addColumn<bool>("table");
}

} // namespace

// The list kit: model, list and table driven by keyboard and mouse, and pictures of them.
class ListsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once ahead of the test functions, so the UI is prepared before the first
    // widget is made.
    void initTestCase() { test::prepareUi(); }

    void tenThousandRows_data()
    {
        addFormColumn();
        QTest::newRow("list") << false;
        QTest::newRow("table") << true;
    }
    // Counts child widgets before and after the rows arrive; a view that built a widget per row
    // would raise the count by thousands. It then scrolls to the last row to show that geometry
    // and hit testing still agree at the far end.
    void tenThousandRows()
    {
        QFETCH(bool, table);
        Scene s(table);
        const qsizetype widgetsBefore = s.view->findChildren<QWidget *>().size();
        // The spy must exist before setRows. Exactly one reset shows that the rows are replaced as
        // a whole and not announced one at a time.
        QSignalSpy resets(&s.model, &QAbstractItemModel::modelReset);
        s.model.setRows(makeRows(10'000));
        QCOMPARE(resets.size(), 1);
        QCOMPARE(s.model.rowCount(), 10'000);
        QCoreApplication::processEvents();

        // Rows are painted, never built: no widget came with them.
        QCOMPARE(s.view->findChildren<QWidget *>().size(), widgetsBefore);
        QCOMPARE(s.view->visualRect(s.at(9'999)).height(), s.view->visualRect(s.at(0)).height());

        const QModelIndex last = s.at(9'999);
        s.view->scrollTo(last);
        QCoreApplication::processEvents();
        QVERIFY(s.view->viewport()->rect().contains(s.view->visualRect(last)));
        // With the last row in view the scroll bar must also be at its end, so no blank stretch
        // remains below row 9,999.
        QCOMPARE(s.view->verticalScrollBar()->value(), s.view->verticalScrollBar()->maximum());
        QCOMPARE(s.view->indexAt(s.view->visualRect(last).center()), last);

        // A second full replacement lands on new rows, still without widgets.
        s.model.setRows(makeRows(10'000).mid(5'000));
        // mid(5'000) drops the first half, leaving ids r5000 to r9999.
        QCOMPARE(s.model.rowCount(), 5'000);
        QCOMPARE(s.view->findChildren<QWidget *>().size(), widgetsBefore);
    }

    // Rows from a source are made as they are shown: painting and scrolling a list of 10,000
    // makes a screenful or two, and whatever asks for every row gets them all, each made once.
    void rowsFromASourceAreMadeWhenShown_data()
    {
        addFormColumn();
        QTest::newRow("list") << false;
        QTest::newRow("table") << true;
    }
    // The source callback counts its calls in `made`. The early checks put an upper limit on that
    // count after painting and scrolling, and the last ones ask for the whole list and expect
    // exactly one call per row.
    void rowsFromASourceAreMadeWhenShown()
    {
        QFETCH(bool, table);
        Scene s(table);
        // Row 3 is disabled so that its flags can be told apart from the default later. The
        // finished list is also what rows() is compared with at the end.
        const QList<ListRow> source = makeRows(10'000, {3});
        int made = 0;
        s.model.setRowSource(int(source.size()), [&source, &made](int i) {
            ++made;
            return source.at(i);
        });
        QCOMPARE(s.model.rowCount(), 10'000);
        QCoreApplication::processEvents();
        // repaint() draws before it returns, whereas update() would only schedule it. The count
        // read next therefore includes this paint.
        s.view->viewport()->repaint();
        // Without this lower bound the limit below would also pass if nothing had been painted at
        // all.
        QVERIFY(made > 0);
        QVERIFY2(made < 200, QByteArray::number(made).constData());
        const QModelIndex last = s.at(9'999);
        s.view->scrollTo(last);
        QCoreApplication::processEvents();
        s.view->viewport()->repaint();
        // The limit grows by about one more screen, not by the distance scrolled: jumping from row
        // 0 to row 9,999 must not make the rows in between. QVERIFY2 prints the real count when
        // the limit is broken.
        QVERIFY2(made < 400, QByteArray::number(made).constData());
        QCOMPARE(s.view->model()->data(last, ui::ListModel::IdRole).toString(), u"r9999"_s);
        // What the source says about a row holds before it was ever painted.
        QVERIFY(!(s.model.flags(s.model.index(3, 0)) & Qt::ItemIsEnabled));
        // Looking up an id in the middle of the list has to work although that row was never
        // scrolled into view.
        QCOMPARE(s.model.indexOf(u"r5000"_s), 5'000);
        QCOMPARE(s.model.rows(), source);
        // Some rows were made earlier by painting, scrolling and lookups. Had rows() made those
        // again, the count would be above 10,000.
        QCOMPARE(made, 10'000);
        QCOMPARE(s.model.madeRows(), 10'000);
    }

    void activation_data()
    {
        addFormColumn();
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("key"); // 0: a click
        // An empty string means that no row may open.
        QTest::addColumn<QString>("opened");
        for (const bool table : {false, true}) {
            // The prefix keeps data row names distinct, since the same cases are added once for
            // the list and once for the table.
            const QByteArray form = table ? "table: " : "list: ";
            QTest::newRow(form + "enter") << table << 4 << int(Qt::Key_Enter) << u"r4"_s;
            QTest::newRow(form + "return") << table << 0 << int(Qt::Key_Return) << u"r0"_s;
            QTest::newRow(form + "click") << table << 6 << 0 << u"r6"_s;
            QTest::newRow(form + "click disabled") << table << 2 << 0 << QString();
            QTest::newRow(form + "enter on disabled")
                << table << 2 << int(Qt::Key_Return) << QString();
            QTest::newRow(form + "space does not open")
                << table << 4 << int(Qt::Key_Space) << QString();
        }
    }
    // Makes the row current, sends one click or key press, and compares the recorded activations
    // with the expected id. A key of 0 selects the mouse path.
    void activation()
    {
        QFETCH(bool, table);
        QFETCH(int, row);
        QFETCH(int, key);
        QFETCH(QString, opened);
        Scene s(table);
        s.model.setRows(makeRows(10, {2}));
        // Created before the current row changes, so an activation caused by merely moving to a
        // row would be counted too and fail the test.
        QSignalSpy spy = s.activations();
        s.view->setFocus();
        s.view->setCurrentIndex(s.at(row));
        if (key == 0)
            QTest::mouseClick(s.view->viewport(), Qt::LeftButton, {}, s.centreOf(row));
        else
            QTest::keyClick(s.view, Qt::Key(key));
        if (opened.isEmpty()) {
            QCOMPARE(spy.size(), 0);
        } else {
            // Exactly one emission is required, so a press and a release that each opened the row
            // would be caught.
            QCOMPARE(spy.size(), 1);
            QCOMPARE(spy.at(0).at(0).toString(), opened);
        }
    }

    void keyboardMovesOverEnabledRows_data()
    {
        addFormColumn();
        QTest::addColumn<int>("from");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("to");
        // Rows 0, 3, 4 and 49 of 50 are disabled.
        for (const bool table : {false, true}) {
            const QByteArray form = table ? "table: " : "list: ";
            QTest::newRow(form + "down") << table << 1 << QList<int>{Qt::Key_Down} << 2;
            // Rows 3 and 4 are both disabled, so one Down from row 2 has to pass two rows and land
            // on 5. The case after it takes the same way back.
            QTest::newRow(form + "down skips disabled")
                << table << 2 << QList<int>{Qt::Key_Down} << 5;
            QTest::newRow(form + "up skips disabled") << table << 5 << QList<int>{Qt::Key_Up} << 2;
            QTest::newRow(form + "up at the first enabled stays")
                << table << 1 << QList<int>{Qt::Key_Up} << 1;
            QTest::newRow(form + "home") << table << 20 << QList<int>{Qt::Key_Home} << 1;
            // Row 49 is the last but disabled, so End stops at 48. For the same reason Home stops
            // at 1 and not at 0.
            QTest::newRow(form + "end") << table << 20 << QList<int>{Qt::Key_End} << 48;
            QTest::newRow(form + "end then down stays")
                << table << 20 << QList<int>{Qt::Key_End, Qt::Key_Down} << 48;
            QTest::newRow(form + "left and right stay")
                << table << 7 << QList<int>{Qt::Key_Left, Qt::Key_Right} << 7;
        }
    }
    void keyboardMovesOverEnabledRows()
    {
        QFETCH(bool, table);
        QFETCH(int, from);
        QFETCH(QList<int>, keys);
        QFETCH(int, to);
        Scene s(table);
        s.model.setRows(makeRows(50, {0, 3, 4, 49}));
        s.view->setFocus();
        s.view->setCurrentIndex(s.at(from));
        for (const int key : keys)
            QTest::keyClick(s.view, Qt::Key(key));
        QCOMPARE(s.view->currentIndex().row(), to);
        // The selection has to follow the current row. Checking the current index alone would miss
        // a highlight left behind on the starting row.
        QVERIFY(s.view->selectionModel()->isRowSelected(to, {}));
    }

    void pagesMoveByAScreenful_data()
    {
        addFormColumn();
        QTest::newRow("list") << false;
        QTest::newRow("table") << true;
    }
    void pagesMoveByAScreenful()
    {
        QFETCH(bool, table);
        Scene s(table);
        s.model.setRows(makeRows(200));
        s.view->setFocus();
        s.view->setCurrentIndex(s.at(3));
        // Integer division drops a partly visible row. With 64-pixel rows, for example, a
        // 480-pixel viewport gives 7, so Page Down goes from 3 to 10, the first Page Up returns to
        // 3 and the second stops at 0.
        const int page = s.view->viewport()->height() / s.view->visualRect(s.at(0)).height();
        // The second Page Up starts at row 3 and must run past the top to show that it is held at
        // row 0. With a page of exactly 3 it would land there without being held.
        QVERIFY(page > 3);
        QTest::keyClick(s.view, Qt::Key_PageDown);
        QCOMPARE(s.view->currentIndex().row(), 3 + page);
        QTest::keyClick(s.view, Qt::Key_PageUp);
        QTest::keyClick(s.view, Qt::Key_PageUp);
        QCOMPARE(s.view->currentIndex().row(), 0);
        // The current row is always on screen.
        QTest::keyClick(s.view, Qt::Key_End);
        // Intersecting is enough here: a row cut off at the edge still counts as on screen.
        QVERIFY(s.view->viewport()->rect().intersects(s.view->visualRect(s.view->currentIndex())));
    }

    // The first Tab into the list lands on a row a screen reader can name; a second Tab leaves.
    void oneTabStopWithNamedRows_data()
    {
        addFormColumn();
        QTest::newRow("list") << false;
        QTest::newRow("table") << true;
    }
    // Puts a focusable widget on either side of the view and walks through with Tab. Before that,
    // it reads each row's name through the accessibility interface, as a screen reader would.
    void oneTabStopWithNamedRows()
    {
        QFETCH(bool, table);
        Scene s(table);
        auto *before = new QWidget(&s.window);
        auto *after = new QWidget(&s.window);
        for (QWidget *w : {before, after}) {
            // A plain QWidget takes no focus by default, and Tab passes over widgets that are not
            // visible. Both the policy and the show() are needed for these two to act as tab
            // stops.
            w->setFocusPolicy(Qt::StrongFocus);
            s.window.layout()->addWidget(w);
            w->show();
        }
        // The view was created before these two widgets, so creation order would put it first. The
        // two calls chain before, view, after.
        QWidget::setTabOrder(before, s.view);
        QWidget::setTabOrder(s.view, after);
        QList<ListRow> rows = makeRows(3);
        // An explicit accessible name replaces the composed one entirely: row 0 is also unread and
        // has a badge, yet neither is added to the expected text. Rows 1 and 2 are composed from
        // title and subtitle, and row 2 adds the unread label.
        rows[0].accessibleName = u"Job 0, waiting for the file"_s;
        rows[1].badge.clear();
        rows[2].unread = true;
        s.model.setUnreadLabel(u"unread"_s);
        s.model.setRows(rows);

        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(s.view);
        QVERIFY(list);
        QCOMPARE(list->text(QAccessible::Name), u"Jobs"_s);
        const QStringList expected{
            u"Job 0, waiting for the file"_s,
            u"Job 1 · Bosch EDC17C1, AB101CD · Stage 1"_s,
            u"Job 2 · Bosch EDC17C2, AB102CD · Stage 1, unread"_s,
        };
        for (int row = 0; row < rows.size(); ++row) {
            // A table exposes its rows through the table interface, where column 0 holds the title
            // cell; a list exposes each row as a direct child.
            QAccessibleInterface *cell =
                table ? list->tableInterface()->cellAt(row, 0) : list->child(row);
            QVERIFY(cell);
            QCOMPARE(cell->text(QAccessible::Name), expected.at(row));
        }

        before->setFocus();
        QVERIFY(before->hasFocus());
        QTest::keyClick(before, Qt::Key_Tab);
        QVERIFY(s.view->hasFocus());
        QVERIFY(s.view->currentIndex().isValid());
        // QTableView by default uses Tab to walk from cell to cell. Here one press must leave the
        // view, whichever form it has.
        QTest::keyClick(s.view, Qt::Key_Tab);
        QVERIFY(after->hasFocus());
    }

    void placeholderRows_data()
    {
        addFormColumn();
        QTest::newRow("list") << false;
        QTest::newRow("table") << true;
    }
    void placeholderRows()
    {
        QFETCH(bool, table);
        Scene s(table);
        s.setEmptyState(new ui::EmptyState(u"No jobs"_s));
        QSignalSpy spy = s.activations();
        s.model.setPlaceholder(6);
        QVERIFY(s.model.isPlaceholder());
        QCOMPARE(s.model.rowCount(), 6);
        QVERIFY(s.model.index(2, 0).data(ui::ListModel::PlaceholderRole).toBool());
        QVERIFY(!s.view->findChild<ui::EmptyState *>()->isVisible());

        // Loading shapes, not rows: nothing to open or select.
        QTest::mouseClick(s.view->viewport(), Qt::LeftButton, {}, s.centreOf(1));
        s.view->setCurrentIndex(s.at(1));
        QTest::keyClick(s.view, Qt::Key_Return);
        QCOMPARE(spy.size(), 0);
        QVERIFY(!s.view->selectionModel()->hasSelection());
        // The stand-in rows are painted as loading shapes.
        const QImage frame = s.view->viewport()->grab(s.view->visualRect(s.at(0))).toImage();
        // Counts pixels of exactly the skeleton colour in the first row. The threshold below asks
        // for an area, so a few matching pixels from an edge or a letter are not enough.
        int shapePixels = 0;
        for (int y = 0; y < frame.height(); ++y) {
            for (int x = 0; x < frame.width(); ++x)
                shapePixels += frame.pixel(x, y) == theme::kSkeleton ? 1 : 0;
        }
        QVERIFY(shapePixels > 100);
        // A sheen moves over them while they wait.
        QTRY_VERIFY(s.view->viewport()->grab(s.view->visualRect(s.at(0))).toImage() != frame);

        // Real rows end the placeholder state by themselves; no setPlaceholder(0) is needed first.
        s.model.setRows(makeRows(2));
        QVERIFY(!s.model.isPlaceholder());
        QCOMPARE(s.model.rowCount(), 2);
        QVERIFY(!s.model.index(1, 0).data(ui::ListModel::PlaceholderRole).toBool());
    }

    void emptyStateFollowsTheRows_data()
    {
        addFormColumn();
        QTest::newRow("list") << false;
        QTest::newRow("table") << true;
    }
    // Takes the model through no rows, three rows, none, four placeholders and none again,
    // checking after each step whether the empty state shows.
    void emptyStateFollowsTheRows()
    {
        QFETCH(bool, table);
        Scene s(table);
        auto *empty = new ui::EmptyState(u"No jobs yet"_s, u"Your jobs appear here."_s);
        s.setEmptyState(empty);
        // The model has no rows yet, so the state shows as soon as it is set, without waiting for
        // a model change.
        QVERIFY(empty->isVisible());
        QCOMPARE(empty->geometry(), s.view->rect());
        // With nothing to move to, the view stops being a tab stop. It becomes one again when rows
        // arrive.
        QCOMPARE(s.view->focusPolicy(), Qt::NoFocus);

        s.model.setRows(makeRows(3));
        QVERIFY(!empty->isVisible());
        QCOMPARE(s.view->focusPolicy(), Qt::StrongFocus);

        s.model.setRows({});
        QVERIFY(empty->isVisible());
        s.model.setPlaceholder(4);
        QVERIFY(!empty->isVisible());
        // Dropping the placeholders without giving rows leaves the model empty, which is what a
        // finished load with no result looks like.
        s.model.setPlaceholder(0);
        QVERIFY(empty->isVisible());

        // It covers the view at every size.
        s.window.resize(900, 300);
        // A new window size reaches the layout through the event loop, so the comparison is
        // retried until it holds.
        QTRY_COMPARE(empty->geometry(), s.view->rect());
    }

    void hoverTextIsTheToolTip()
    {
        Scene s(false);
        QList<ListRow> rows = makeRows(3);
        rows[1].hoverText = u"Sent on 12 March <b>2026</b>"_s;
        s.model.setRows(rows);
        QCOMPARE(s.model.index(1, 0).data(Qt::ToolTipRole).toString(), rows[1].hoverText);
        // A row without hover text gives an invalid variant, not an empty string, so there is no
        // tool tip to show.
        QVERIFY(!s.model.index(0, 0).data(Qt::ToolTipRole).isValid());

        const QPoint at = s.centreOf(1);
        // A tool tip request carries the same point twice, local to the viewport and on the
        // screen. Sending it directly avoids waiting for the mouse to rest.
        QHelpEvent help(QEvent::ToolTip, at, s.view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(s.view->viewport(), &help);
        QTRY_COMPARE(QToolTip::text(), rows[1].hoverText);
        // The tool tip is shared by the whole application, so it is hidden before another test
        // runs.
        QToolTip::hideText();
    }

    void tableColumns()
    {
        Scene s(true);
        auto *table = static_cast<ui::ListTable *>(s.view);
        s.model.setRows(makeRows(5));
        QCOMPARE(s.model.columnCount(), 5);
        QCOMPARE(s.model.headerData(1, Qt::Horizontal).toString(), u"Plate"_s);
        QCOMPARE(s.model.index(3, 2).data().toString(), u"€ 3,00"_s);
        // Row 3 is a multiple of 3 and therefore has a badge; row 4, for example, would have none.
        QCOMPARE(s.model.index(3, 3).data().toString(), u"In progress"_s);
        QCOMPARE(table->horizontalHeader()->sectionSize(1), 150);

        // A column left out on medium widths stays out through new rows and new labels.
        table->setColumnShown(2, false);
        QVERIFY(table->isColumnHidden(2));
        // This replaces all rows, and setColumns below replaces all columns. Either could make a
        // header rebuild its sections, so the hidden column is checked after both and the width
        // after the second.
        s.model.setRows(makeRows(7));
        QVERIFY(table->isColumnHidden(2));
        QList<ListColumn> italian = jobColumns();
        italian[1].header = u"Targa"_s;
        s.model.setColumns(italian);
        QVERIFY(table->isColumnHidden(2));
        QCOMPARE(s.model.headerData(1, Qt::Horizontal).toString(), u"Targa"_s);
        QCOMPARE(table->horizontalHeader()->sectionSize(1), 150);

        // Keys and clicks work on the remaining columns; a click on any cell opens the row.
        QSignalSpy spy(table, &ui::ListTable::rowActivated);
        // Model indexes can be passed straight to the table, which shows the model without a
        // proxy. Column 4 is the date, so the click lands far from the title and beyond the hidden
        // column.
        const QRect cell = table->visualRect(s.model.index(4, 4));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), u"r4"_s);

        table->setColumnShown(2, true);
        QVERIFY(!table->isColumnHidden(2));
    }

    // Pictures of the list and the table for a person to look at, under screenshots/.
    void screenshots_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("name");
        QTest::newRow("wide") << 1100 << u"wide"_s;
        QTest::newRow("narrow") << 400 << u"narrow"_s;
    }
    // Lays out a list, a loading list and a table on one page, grabs it and saves it as an image.
    // Only the saving and the width are checked.
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(QString, name);
        // Row 4 is disabled, and the edits below add the awkward cases: markup and overlong text
        // in a title, a line break in a subtitle, a long badge, a row without an icon, and an
        // amount in place of the date.
        QList<ListRow> rows = makeRows(7, {4});
        rows[1].title = u"<b>Not bold</b> — a server title long enough to be cut at the end of "
                        "any window this list is shown in"_s;
        rows[1].subtitle = u"line one\nline two"_s;
        rows[2].badge = u"Waiting for payment of the quote"_s;
        rows[2].badgeTone = theme::Tone::Violet;
        rows[5].iconName.clear();
        rows[6].meta = u"€ 1.250,00"_s;

        QWidget page;
        page.setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(&page);
        layout->setContentsMargins(theme::kSpace4, theme::kSpace4, theme::kSpace4, theme::kSpace4);
        layout->setSpacing(theme::kSpace4);
        ui::ListModel listModel;
        listModel.setRows(rows);
        auto *list = new ui::ListView(&page);
        list->setModel(&listModel);
        // Tall enough for all seven rows, so none is hidden behind a scroll bar. The 7 here and in
        // the table's height must follow the count given to makeRows, and the 3 below the count
        // given to setPlaceholder.
        list->setFixedHeight(7 * ui::ListDelegate::kRowHeight);
        ui::ListModel loadingModel;
        loadingModel.setPlaceholder(3);
        auto *loading = new ui::ListView(&page);
        loading->setModel(&loadingModel);
        loading->setFixedHeight(3 * ui::ListDelegate::kRowHeight);
        ui::ListModel tableModel;
        tableModel.setColumns(jobColumns());
        tableModel.setRows(rows);
        auto *table = new ui::ListTable(&page);
        table->setModel(&tableModel);
        // Narrow windows keep the title and the date.
        if (width < theme::kWidthMedium) {
            // These are Plate, Amount and State; columns 0 and 4 remain.
            for (const int column : {1, 2, 3})
                table->setColumnShown(column, false);
        }
        table->setFixedHeight(40 + 7 * ui::ListDelegate::kCellRowHeight);
        for (QWidget *w : {static_cast<QWidget *>(list), static_cast<QWidget *>(loading),
                           static_cast<QWidget *>(table)})
            layout->addWidget(w);
        layout->addStretch(1);

        // The height comes from the layout's hint, so it has to be read after all widgets are
        // added and their heights fixed.
        page.resize(width, page.sizeHint().height());
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The keyboard focus ring on the current row of the list and of the table.
        page.setAttribute(Qt::WA_KeyboardFocusChange);
        list->setFocus();
        // The list shows the model through a proxy, so the index must come from list->model(). The
        // table takes one from tableModel directly.
        list->setCurrentIndex(list->model()->index(3, 0));
        table->setCurrentIndex(tableModel.index(5, 0));
        QCoreApplication::processEvents();
        // Only one widget can hold the focus, so a single grab cannot show both focus rings. The
        // page is grabbed with the list focused, then the table is focused, grabbed alone and
        // drawn over its own place in the first image.
        QImage frame = page.grab().toImage();
        table->setFocus();
        QCoreApplication::processEvents();
        const QImage tableFrame = table->grab().toImage();
        QPainter painter(&frame);
        painter.drawImage(table->geometry().topLeft(), tableFrame);
        painter.end();
        // Saving an image does not create folders. The path is relative to the working directory,
        // and mkpath also succeeds when the folder exists.
        QDir().mkpath(u"screenshots"_s);
        QVERIFY(frame.save(u"screenshots/list-kit-%1.png"_s.arg(name)));
        // A layout can hold a window at its minimum width, so this fails if the contents do not
        // fit into the requested width.
        QCOMPARE(frame.width(), width);
    }
};

// Supplies main() with a QApplication. The .moc include after it is needed because the Q_OBJECT
// class is defined in a .cpp file.
QTEST_MAIN(ListsTest)
#include "tst_shell_lists.moc"
