/*
 * Drives the details step, the drop area and the step card as a user would, with sent keys, clicks
 * and drops, and checks both what they show and what they signal. Each test builds its own
 * services and widgets, and a small log object connected to the signals collects what was handed
 * out. The temporary folder with the written files is shared between tests. Where layout,
 * visibility or focus matters, the widget is shown first. The last test compares accessible names
 * with the program's own catalogue files in both languages.
 */
#include "requests/widgets/detailsstep.h"
#include "requests/widgets/filedroparea.h"
#include "requests/widgets/filerow.h"
#include "requests/widgets/filesstep.h"
#include "requests/widgets/stepcard.h"
#include "shell/ui/button.h"
#include "shell/ui/field.h"
#include "shell/ui/listfield.h"
#include "shell/ui/progressbar.h"
#include "shell/ui/segmentedcontrol.h"
#include "shell/ui/theme.h"
#include "tests/requests/widgetfixture.h"
#include "tests/shell/uitest.h"
#include "tests/support/keyboardwalk.h"

#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QMimeData>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAccessible>
#include <QtGui/QTextDocumentFragment>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>

using namespace Qt::StringLiterals;
using namespace orv;
using orvtest::WidgetServices;

namespace {

// Everything the details step said, merged, and how often it spoke.
struct EditLog {
    explicit EditLog(DetailsStep *step)
    {
        // The lambda holds this object's address, so the log must stay in place while the step can
        // still emit: a copy would not be filled. The step itself is the connection's context, so
        // the connection ends with it.
        QObject::connect(step, &DetailsStep::detailsEdited, step, [this](const QJsonObject &c) {
            ++count;
            last = c;
            // A later value replaces an earlier one for the same key, so merged ends up as the
            // state a listener would hold after applying each change in turn.
            for (auto it = c.begin(); it != c.end(); ++it)
                merged.insert(it.key(), it.value());
        });
    }
    int count = 0;
    QJsonObject last;
    QJsonObject merged;
};

// Everything a drop area handed over.
struct ChosenLog {
    explicit ChosenLog(FileDropArea *area)
    {
        // Each signal adds one batch, even if its list were empty, so a test can tell one drop of
        // two files from two signals and can catch an empty hand-over.
        QObject::connect(area, &FileDropArea::filesChosen, area,
                         [this](const QList<LocalFile> &files) { batches.append(files); });
        QObject::connect(area, &FileDropArea::removeRequested, area,
                         [this](const QString &key) { removed.append(key); });
    }
    [[nodiscard]] QStringList names() const
    {
        QStringList list;
        for (const QList<LocalFile> &batch : batches) {
            for (const LocalFile &file : batch)
                list << file.name;
        }
        return list;
    }
    QList<QList<LocalFile>> batches;
    QStringList removed;
};

// Key and name are separate arguments, because rows are told apart and removed by key. The path
// leads nowhere: rows are drawn from the entry, not from the disk.
FileEntry entry(const QString &key, const QString &name, qint64 size, double progress = 0,
                bool uploaded = false, const QString &error = {})
{
    FileEntry e;
    e.key = key;
    e.file = {u"/nowhere/"_s + name, name, size, 1};
    e.progress = progress;
    if (uploaded)
        e.uploaded = FileRef{u"f-"_s + key, name, size, {}};
    e.error = error;
    return e;
}

// Sends enter and then drop without looking at the answer to the first. A real drag would not
// deliver a drop after a refused enter, so this also tests that the drop itself is refused. The
// answer to the enter event goes to entered when a pointer is given.
void sendDrop(QWidget *target, const QList<QUrl> &urls, bool *entered = nullptr)
{
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (entered)
        *entered = enter.isAccepted();
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

// The flat texts of a catalogue file of the tree.
QHash<QString, QString> catalogue(const QString &lang)
{
    QFile file(QString::fromUtf8(ORV_TEST_I18N_DIR) + u'/' + lang + u".json"_s);
    // qFatal ends the whole run. QVERIFY cannot be used here, since on failure it returns without
    // a value and this function must return a hash.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no catalogue");
    QHash<QString, QString> texts;
    const QJsonObject all = QJsonDocument::fromJson(file.readAll()).object();
    // A member that is not text comes out as an empty string, so this suits only a flat catalogue
    // of key and text.
    for (auto it = all.begin(); it != all.end(); ++it)
        texts.insert(it.key(), it.value().toString());
    return texts;
}

// The Tab stops under `top` that are shown and enabled, with what a screen reader names them.
QHash<QWidget *, QString> tabStopNames(QWidget *top)
{
    QHash<QWidget *, QString> names;
    for (QWidget *widget : top->findChildren<QWidget *>()) {
        // The mask tests the Tab bit, so StrongFocus and WheelFocus, which include it, also count,
        // while ClickFocus does not. A widget inside a hidden parent is not visible and is left
        // out.
        if (widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus))
            names.insert(widget, orvtest::spokenText(widget, QAccessible::Name));
    }
    return names;
}

} // namespace

// The details and files steps of the request wizard as the user meets them: typing rules,
// lists, the power unit, columns; the drop area's chooser, drops, rows and disabled state; the
// step card's lock; and what assistive tools hear of all of them.
class RequestWidgetsTest : public QObject {
    Q_OBJECT

private:
    // One folder for the whole run, removed together with this object. A file name used twice is
    // overwritten, so tests that need files side by side give them different names.
    QTemporaryDir m_dir;

    QString writeFile(const QString &name, const QByteArray &bytes = "data")
    {
        // The QFile closes when the function returns, which flushes the bytes, so the size is
        // already right when a drop area looks at the path.
        QFile file(m_dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write the test file");
        file.write(bytes);
        return file.fileName();
    }

private Q_SLOTS:
    void initTestCase()
    {
        orv::test::prepareUi();
        QVERIFY(m_dir.isValid());
    }

    void detailsTypingRules_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("kept");
        QTest::newRow("plate to upper case") << u"plate"_s << u"ab 123 cd"_s << u"AB 123 CD"_s;
        QTest::newRow("vin to upper case") << u"vin"_s << u"wvwzzz1kz"_s << u"WVWZZZ1KZ"_s;
        QTest::newRow("year keeps four digits") << u"year"_s << u"2a0b1c5d9"_s << u"2015"_s;
        // Only the letters go: 1a2,5.0kW keeps 1 2 , 5 . 0, which is six characters, just the
        // limit. The rule filters characters and does not check that the result is a number.
        QTest::newRow("power keeps comma and point") << u"power"_s << u"1a2,5.0kW"_s << u"12,5.0"_s;
        QTest::newRow("power stops at 6") << u"power"_s << u"1234567"_s << u"123456"_s;
        QTest::newRow("plate stops at 20")
            << u"plate"_s << u"x"_s.repeated(24) << u"X"_s.repeated(20);
        QTest::newRow("displacement as typed")
            << u"displacement"_s << u" 1998 cc"_s << u" 1998 cc"_s;
        QTest::newRow("tool as text without tools in the catalogue")
            << u"tool"_s << u"Kess V2 "_s << u"Kess V2 "_s;
    }
    void detailsTypingRules()
    {
        QFETCH(QString, field);
        QFETCH(QString, keys);
        QFETCH(QString, kept);
        WidgetServices services(u"en"_s);
        DetailsStep step(services.context, DraftFlow::Tuning);
        step.resize(900, 600);
        step.show();
        EditLog log(&step);
        auto *edit = qobject_cast<QLineEdit *>(step.control(field));
        QVERIFY(edit);
        // Keys arrive one by one, so the filter runs on each step of the text, unlike the paste in
        // notesStopAtTheirLimit.
        QTest::keyClicks(edit, keys);
        QCOMPARE(edit->text(), kept);
        // The same value must be in three places: on screen, in the signals merged together, and
        // in the step's own details.
        QCOMPARE(log.merged.value(field).toString(), kept);
        QCOMPARE(step.details().value(field), kept);
        // Every event carried only the field typed in.
        QCOMPARE(log.last.keys(), QStringList{field});
    }

    void typingInsideKeepsTheCursor()
    {
        WidgetServices services(u"en"_s);
        DetailsStep step(services.context, DraftFlow::Tuning);
        step.show();
        auto *plate = qobject_cast<QLineEdit *>(step.control(u"plate"_s));
        QTest::keyClicks(plate, u"ab12"_s);
        plate->setCursorPosition(2);
        QTest::keyClicks(plate, u"c"_s);
        // The text was AB12 with the cursor after AB. Typing c gives ABC12 and the cursor moves to
        // 3. The text has to be rewritten in upper case, and a plain setText would send the cursor
        // to the end, at 5.
        QCOMPARE(plate->text(), u"ABC12"_s);
        QCOMPARE(plate->cursorPosition(), 3);

        auto *year = qobject_cast<QLineEdit *>(step.control(u"year"_s));
        QTest::keyClicks(year, u"2015"_s);
        year->setCursorPosition(1);
        QTest::keyClicks(year, u"x"_s);
        // The x is refused, so the cursor must be back at 1, where it was before the key, and not
        // stay at 2 or jump to the end.
        QCOMPARE(year->text(), u"2015"_s);
        QCOMPARE(year->cursorPosition(), 1);
    }

    void notesStopAtTheirLimit()
    {
        WidgetServices services(u"en"_s);
        DetailsStep step(services.context, DraftFlow::Immo);
        step.show();
        EditLog log(&step);
        auto *notes = qobject_cast<QPlainTextEdit *>(step.control(u"notes"_s));
        QVERIFY(notes);
        // Pasted at once, as a long text arrives.
        notes->textCursor().insertText(u"  EGR off\n"_s + u"n"_s.repeated(4100));
        // The pasted text has 10 characters before the 4100 letters, 4110 in all, so the last 110
        // are cut and the start, with its spaces and line break, is untouched.
        QCOMPARE(notes->toPlainText().size(), 4000);
        QVERIFY(notes->toPlainText().startsWith(u"  EGR off\n"_s));
        QCOMPARE(log.merged.value(u"notes"_s).toString(), notes->toPlainText());
    }

    void setDetailsShowsWithoutEmitting()
    {
        WidgetServices services(u"en"_s);
        DetailsStep step(services.context, DraftFlow::Tuning);
        EditLog log(&step);
        RequestDetails details;
        details.tool = u"Flex"_s;
        details.method = u"Bench"_s;
        details.plate = u"ab123"_s; // stored by an older version: shown as it is
        details.powerUnit = u"kW"_s;
        details.notes = u"Stage 1"_s;
        step.setDetails(details);
        // Loading details is not an edit. If it emitted, a listener that stores edits would be
        // told to save what had just been loaded.
        QCOMPARE(log.count, 0);
        QCOMPARE(qobject_cast<QLineEdit *>(step.control(u"plate"_s))->text(), u"ab123"_s);
        // Segment 0 is HP and segment 1 is kW.
        QCOMPARE(step.powerUnitControl()->currentIndex(), 1);
        QCOMPARE(qobject_cast<QPlainTextEdit *>(step.control(u"notes"_s))->toPlainText(),
                 u"Stage 1"_s);
        // A method that the catalogue no longer offers is still shown.
        QCOMPARE(qobject_cast<ui::ListField *>(step.control(u"method"_s))->shownText(), u"Bench"_s);
        // The round trip through the widgets must not alter a value, not even the lower-case
        // plate, which typing would have changed.
        QVERIFY(step.details() == details);
    }

    void fieldsPerFlowAndRequirement_data()
    {
        QTest::addColumn<int>("flow");
        QTest::addColumn<QStringList>("required");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("immo") << int(DraftFlow::Immo) << QStringList{u"plate"_s}
                              << QStringList{u"tool"_s, u"method"_s, u"plate"_s, u"vin"_s,
                                             u"notes"_s}
                              << QStringList{u"Reading tool"_s, u"Reading method"_s,
                                             u"License plate"_s, u"VIN / chassis"_s, u"Notes"_s};
        QTest::newRow("immo, year required")
            << int(DraftFlow::Immo) << QStringList{u"year"_s}
            << QStringList{u"tool"_s, u"method"_s, u"plate"_s, u"vin"_s, u"year"_s, u"notes"_s}
            << QStringList{u"Reading tool"_s,  u"Reading method"_s, u"License plate"_s,
                           u"VIN / chassis"_s, u"Year"_s,           u"Notes"_s};
        QTest::newRow("heavy") << int(DraftFlow::Heavy) << QStringList{u"power"_s, u"tool"_s}
                               << QStringList{u"tool"_s, u"method"_s, u"plate"_s,        u"vin"_s,
                                              u"year"_s, u"power"_s,  u"displacement"_s, u"notes"_s}
                               << QStringList{u"Reading tool"_s,  u"Reading method"_s,
                                              u"License plate"_s, u"VIN / chassis"_s,
                                              u"Year"_s,          u"Power"_s,
                                              u"Displacement"_s,  u"Notes"_s};
    }
    void fieldsPerFlowAndRequirement()
    {
        QFETCH(int, flow);
        QFETCH(QStringList, required);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, labels);
        WidgetServices services(u"en"_s);
        DetailsStep step(services.context, DraftFlow(flow));
        // Marks the required fields and, in the immo flow, also brings in a field such as year
        // that the flow does not show by itself.
        step.setRequired(QSet<QString>(required.cbegin(), required.cend()));
        step.resize(900, 700);
        step.show();
        QCOMPARE(step.shownFields(), shown);
        QStringList seen;
        for (int i = 0; i < shown.size(); ++i) {
            const QString &field = shown.at(i);
            ui::Field *frame = step.frame(field);
            QVERIFY(frame->isVisible());
            seen << frame->label();
            QCOMPARE(frame->isRequired(), required.contains(field));
            QCOMPARE(step.control(field)->accessibleName(), labels.at(i));
            if (i > 0) {
                // Reading order: each field is below or to the right of the one before.
                const QPoint before = step.frame(shown.at(i - 1))->mapTo(&step, QPoint());
                const QPoint here = frame->mapTo(&step, QPoint());
                // Positions are compared in the step's coordinates, first by y and then by x, so
                // fields in the same row must share exactly the same top.
                QVERIFY(here.y() > before.y() || (here.y() == before.y() && here.x() > before.x()));
            }
        }
        QCOMPARE(seen, labels);
        // frame() gives a widget for a field that is not shown too: such fields exist and are only
        // invisible.
        for (const QString &field : detailFieldOrder()) {
            if (!shown.contains(field))
                QVERIFY(!step.frame(field)->isVisible());
        }
        QCOMPARE(step.powerUnitControl()->isVisible(), shown.contains(u"power"_s));
    }

    void listsFromTheCatalogue()
    {
        WidgetServices services(u"en"_s);
        DetailsStep step(services.context, DraftFlow::Tuning);
        step.resize(900, 700);
        step.show();
        EditLog log(&step);
        auto *methods = qobject_cast<ui::ListField *>(step.control(u"method"_s));
        // Before a catalogue arrives the method list offers the three defaults and the tool is
        // free text, since there is no default list of tools.
        QCOMPARE(methods->options(), plainOptions({u"OBD"_s, u"Bench"_s, u"Boot"_s}));
        QVERIFY(qobject_cast<QLineEdit *>(step.control(u"tool"_s)));

        step.setItems({{u"tool"_s, u"Kess"_s, true},
                       {u"tool"_s, u"Flex"_s, true},
                       {u"method"_s, u"JTAG"_s, true},
                       {u"method"_s, u"BDM"_s, true}});
        // With tools in the catalogue, control() returns a different widget, so ask for it again
        // after setItems. The text input is kept but hidden. The method list stays the same
        // object, so the pointer from before the call still serves.
        auto *tools = qobject_cast<ui::ListField *>(step.control(u"tool"_s));
        QVERIFY(tools);
        QVERIFY(tools->isVisible());
        QVERIFY(!step.findChild<QLineEdit *>(u"details-tool-text"_s)->isVisible());
        QCOMPARE(tools->options(), plainOptions({u"Kess"_s, u"Flex"_s}));
        QCOMPARE(methods->options(), plainOptions({u"JTAG"_s, u"BDM"_s}));
        QCOMPARE(tools->accessibleName(), u"Reading tool"_s);
        QCOMPARE(log.count, 0);

        // The list's signals are emitted directly, which stands for picking an entry without
        // opening the list.
        Q_EMIT tools->valueChanged(u"Flex"_s);
        QCOMPARE(log.last, (QJsonObject{{u"tool"_s, u"Flex"_s}}));
        QCOMPARE(tools->shownText(), u"Flex"_s);
        Q_EMIT tools->cleared();
        // Clearing sends the key with an empty text rather than leaving the key out, since a
        // listener that merges changes would otherwise keep Flex.
        QCOMPARE(log.last, (QJsonObject{{u"tool"_s, u""_s}}));
        QCOMPARE(step.details().tool, QString());

        QTest::mouseClick(step.powerUnitControl()->segmentButton(1), Qt::LeftButton);
        QCOMPARE(log.last, (QJsonObject{{u"powerUnit"_s, u"kW"_s}}));
        QTest::mouseClick(step.powerUnitControl()->segmentButton(0), Qt::LeftButton);
        QCOMPARE(log.last, (QJsonObject{{u"powerUnit"_s, u"HP"_s}}));
    }

    void columnsFollowTheWidth()
    {
        WidgetServices services(u"en"_s);
        DetailsStep step(services.context, DraftFlow::Tuning);
        step.resize(900, 700);
        step.show();
        QVERIFY(QTest::qWaitForWindowExposed(&step));
        // Maps into the step's coordinates, because a frame's own y is relative to its parent,
        // which may not be the step.
        const auto top = [&step](const QString &field) {
            return step.frame(field)->mapTo(&step, QPoint()).y();
        };
        QVERIFY(step.isTwoColumns());
        // The QTRY form waits, because layout changes can be applied later through the event loop.
        QTRY_COMPARE(top(u"vin"_s), top(u"plate"_s));
        // Notes span both columns. Being more than one and a half times as wide as the plate
        // proves that without depending on the exact gap between the columns.
        QVERIFY(step.frame(u"notes"_s)->width() > step.frame(u"plate"_s)->width() * 3 / 2);

        // At 400 the fields stack in one column, so vin moves below plate and notes become exactly
        // as wide as plate.
        step.resize(400, 1200);
        QTRY_VERIFY(!step.isTwoColumns());
        QTRY_VERIFY(top(u"vin"_s) > top(u"plate"_s));
        QCOMPARE(step.frame(u"notes"_s)->width(), step.frame(u"plate"_s)->width());
    }

    void chooserOpensOnClickAndKeys_data()
    {
        QTest::addColumn<int>("how"); // 0 click, otherwise a key
        QTest::newRow("click") << 0;
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void chooserOpensOnClickAndKeys()
    {
        QFETCH(int, how);
        WidgetServices services(u"en"_s);
        FileDropArea area(services.context);
        area.resize(600, 400);
        area.show();
        ChosenLog log(&area);
        const QString first = writeFile(u"first.bin"_s, "12345");
        const QString second = writeFile(u"second.ori"_s);
        int asked = 0;
        QStringList answer{first, second};
        // Takes the place of the file dialog, which would block the test. The lambda reads answer
        // by reference, so changing the variable later changes what the next opening returns.
        area.setChooser([&] {
            ++asked;
            return answer;
        });
        const auto open = [&] {
            if (how == 0) {
                QTest::mouseClick(area.zone(), Qt::LeftButton);
            } else {
                area.zone()->setFocus();
                QTest::keyClick(area.zone(), Qt::Key(how));
            }
        };
        open();
        QCOMPARE(asked, 1);
        QCOMPARE(log.names(), (QStringList{u"first.bin"_s, u"second.ori"_s}));
        const LocalFile chosen = log.batches.first().first();
        // The bytes 12345 were written to this file, so size 5 shows that the area looks at the
        // file itself, since the chooser gives only paths.
        QCOMPARE(chosen.size, 5);
        QVERIFY(chosen.modifiedMs > 0);

        // Cancelled: nothing handed over; the same files may be chosen again later.
        answer.clear();
        // An empty list counts as cancelled: the chooser was asked a second time but no second
        // batch appeared. After that first.bin is accepted again, so the area does not filter out
        // repeats itself.
        open();
        QCOMPARE(asked, 2);
        QCOMPARE(log.batches.size(), 1);
        answer = {first};
        open();
        QCOMPARE(log.batches.size(), 2);
    }

    void dropsTakeLocalFilesOnly()
    {
        WidgetServices services(u"en"_s);
        FileDropArea area(services.context);
        area.resize(600, 400);
        area.show();
        ChosenLog log(&area);
        const QString file = writeFile(u"dump.bin"_s);
        const QString other = writeFile(u"eeprom.ori"_s);
        QVERIFY(QDir(m_dir.path()).mkpath(u"reads"_s));
        const QString folder = m_dir.filePath(u"reads"_s);

        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file)});
        // Enter and leave are sent by hand here, because sendDrop goes straight on to a drop.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(&area, &enter);
        QVERIFY(enter.isAccepted());
        QVERIFY(area.isHighlighted());
        QDragLeaveEvent leave;
        QApplication::sendEvent(&area, &leave);
        QVERIFY(!area.isHighlighted());

        // Of the four items, the two local files arrive in one batch and in their order. The
        // folder and the web link each give one toast, and refusing them does not stop the files
        // around them.
        sendDrop(&area, {QUrl::fromLocalFile(file), QUrl::fromLocalFile(folder),
                         QUrl(u"https://files.example.com/share/remote.bin?token=x"_s),
                         QUrl::fromLocalFile(other)});
        QVERIFY(!area.isHighlighted());
        QCOMPARE(log.batches.size(), 1);
        QCOMPARE(log.names(), (QStringList{u"dump.bin"_s, u"eeprom.ori"_s}));
        const QList<Toast> &toasts = services.feedback.toasts();
        QCOMPARE(toasts.size(), 2);
        QCOMPARE(toasts.at(0).tone, Toast::Tone::Error);
        QCOMPARE(toasts.at(0).title, u"reads"_s);
        QCOMPARE(toasts.at(0).body, u"Folders cannot be added: choose the files inside them."_s);
        // The title is only the last part of the link's path, so the query with its token is not
        // put on screen.
        QCOMPARE(toasts.at(1).title, u"remote.bin"_s);
        QCOMPARE(toasts.at(1).body, u"Only files on this computer can be added."_s);

        // Only refused items: nothing handed over.
        sendDrop(&area, {QUrl::fromLocalFile(folder)});
        QCOMPARE(log.batches.size(), 1);
        QCOMPARE(services.feedback.toasts().size(), 3);
    }

    void disabledAreaTakesNothing()
    {
        WidgetServices services(u"en"_s);
        FileDropArea area(services.context);
        area.resize(600, 500);
        area.show();
        ChosenLog log(&area);
        int asked = 0;
        const QString file = writeFile(u"late.bin"_s);
        area.setChooser([&] {
            ++asked;
            return QStringList{file};
        });
        area.setEntries({entry(u"a"_s, u"a.bin"_s, 10), entry(u"b"_s, u"b.bin"_s, 10, 0.5)});
        area.setDisabled(true);

        // The ways in are tried in turn: mouse, both keys, the choose() call and a drop. asked
        // counts chooser openings, so a 0 shows that none got through.
        QTest::mouseClick(area.zone(), Qt::LeftButton);
        QTest::keyClick(area.zone(), Qt::Key_Space);
        QTest::keyClick(area.zone(), Qt::Key_Return);
        area.choose();
        // Starts as true, so that a false can only come from the refused enter event.
        bool entered = true;
        sendDrop(&area, {QUrl::fromLocalFile(file)}, &entered);
        QVERIFY(!entered);
        QVERIFY(!area.isHighlighted());
        ui::Button *remove = area.rows().first()->removeButton();
        QVERIFY(!remove->isEnabled());
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(asked, 0);
        QVERIFY(log.batches.isEmpty());
        QVERIFY(log.removed.isEmpty());
        // The list stays readable while its files are sent.
        QVERIFY(area.rows().at(1)->progressBar()->isVisible());
        QVERIFY(area.rows().at(1)->nameLabel()->isEnabled());

        area.setDisabled(false);
        QTest::mouseClick(area.zone(), Qt::LeftButton);
        QCOMPARE(asked, 1);
        // remove is the button fetched while the area was disabled, so the rows must survive the
        // change and not be rebuilt.
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(log.removed, QStringList{u"a"_s});
    }

    void rowsShowEachState()
    {
        WidgetServices services(u"en"_s);
        FileDropArea area(services.context);
        area.resize(600, 600);
        area.show();
        QVERIFY(!area.findChild<QWidget *>(u"file-list"_s)->isVisible());
        // The entries stand for uploaded, failed, sending and waiting, in that order, and the
        // checks below go by these positions.
        area.setEntries({entry(u"u"_s, u"uploaded.bin"_s, 1536, 1, true),
                         entry(u"e"_s, u"failed.bin"_s, 3, 0, false, u"Transfer cancelled."_s),
                         entry(u"p"_s, u"sending.bin"_s, 2 * 1048576, 0.4),
                         entry(u"w"_s, u"waiting.bin"_s, 0)});
        const QList<FileRow *> rows = area.rows();
        QCOMPARE(rows.size(), 4);
        // 1536 bytes are 1.5 times 1024. Uploaded and failed files get their state after the dot,
        // a file being sent shows its bar instead, and a waiting one has only its size.
        QCOMPARE(rows.at(0)->meta(), u"1.5 KiB · Uploaded"_s);
        QCOMPARE(rows.at(0)->iconName(), u"check-circle"_s);
        QCOMPARE(rows.at(1)->meta(), u"3 B · Transfer cancelled."_s);
        QCOMPARE(rows.at(1)->iconName(), u"file"_s);
        QCOMPARE(rows.at(2)->meta(), u"2 MiB"_s);
        QCOMPARE(rows.at(3)->meta(), u"0 B"_s);
        const QList<bool> bars{false, false, true, false};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(rows.at(i)->progressBar()->isVisible(), bars.at(i));
            QCOMPARE(rows.at(i)->removeButton()->label(), u"Remove"_s);
            QVERIFY(rows.at(i)->removeButton()->isEnabled());
        }
        QCOMPARE(rows.at(2)->progressBar()->percent(), 40);

        // A progress report redraws the rows in place; the language changes their words.
        area.setEntries({entry(u"u"_s, u"uploaded.bin"_s, 1536, 1, true),
                         entry(u"p"_s, u"sending.bin"_s, 2 * 1048576, 1, true)});
        // Rows are matched by key: u and p keep their widgets, while e and w are gone. From here
        // on only rows.at(0) and rows.at(2) of the saved list may be used.
        QCOMPARE(area.rows(), (QList<FileRow *>{rows.at(0), rows.at(2)}));
        QVERIFY(!rows.at(2)->progressBar()->isVisible());
        services.i18n.setLang(u"it"_s);
        QCOMPARE(rows.at(0)->meta(), u"1,5 KiB · Caricato"_s);
        QCOMPARE(rows.at(0)->removeButton()->label(), u"Rimuovi"_s);

        // Compact mode swaps the plain file icon for a paperclip but leaves the check mark of an
        // uploaded file.
        area.setCompact(true);
        QCOMPARE(area.rows().at(0)->iconName(), u"check-circle"_s);
        area.setEntries({entry(u"c"_s, u"chat.jpg"_s, 10)});
        QCOMPARE(area.rows().at(0)->iconName(), u"paperclip"_s);
        area.setEntries({});
        QVERIFY(area.rows().isEmpty());
        QVERIFY(!area.findChild<QWidget *>(u"file-list"_s)->isVisible());
    }

    void longNamesAreElidedWithTheirTooltip()
    {
        WidgetServices services(u"en"_s);
        FileDropArea area(services.context);
        area.resize(360, 400);
        area.show();
        const QString name =
            u"<b>very</b>-long-original-read-"_s + u"x"_s.repeated(120) + u".bin"_s;
        area.setEntries({entry(u"l"_s, name, 10)});
        QLabel *label = area.rows().first()->nameLabel();
        // The text is shortened once the row has its width, which may come with a later layout
        // pass, hence the wait. The plain text format keeps the label from reading the tags in the
        // name as markup.
        QTRY_VERIFY(label->text().size() < name.size());
        QCOMPARE(label->textFormat(), Qt::PlainText);
        // The tool tip reads the name literally: its tags are text, not bold.
        QCOMPARE(QTextDocumentFragment::fromHtml(label->toolTip()).toPlainText(), name);
        QVERIFY(label->text().startsWith(u"<b>very</b>"_s));
        // However long the name, it must give way to the button: in an area 360 wide the button's
        // right edge stays inside.
        QVERIFY(area.rows().first()->removeButton()->mapTo(&area, QPoint()).x()
                    + area.rows().first()->removeButton()->width()
                <= area.width());
    }

    void removingTheFocusedRowKeepsTheFocusNearby()
    {
        WidgetServices services(u"en"_s);
        FileDropArea area(services.context);
        area.resize(600, 500);
        area.show();
        area.activateWindow();
        // Without an active window QApplication::focusWidget() is null, and the keys below would
        // have no target.
        QVERIFY(QTest::qWaitForWindowActive(&area));
        QList<FileEntry> list{entry(u"a"_s, u"a.bin"_s, 1), entry(u"b"_s, u"b.bin"_s, 1),
                              entry(u"c"_s, u"c.bin"_s, 1)};
        area.setEntries(list);
        // The area only asks for a removal. This handler plays the owner: it drops the key from
        // its list and hands the list back, all inside the button's own signal, so the row goes
        // while its click is still being handled.
        QObject::connect(&area, &FileDropArea::removeRequested, &area, [&](const QString &key) {
            list.removeIf([&key](const FileEntry &e) { return e.key == key; });
            area.setEntries(list);
        });
        // From a, b, c the focused b goes and the focus moves to c, now at index 1. Removing c
        // leaves no later row, so a at index 0 gets the focus. Once a goes too, the zone takes it.
        area.rows().at(1)->removeButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(area.rows().size(), 2);
        QCOMPARE(QApplication::focusWidget(), area.rows().at(1)->removeButton());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), area.rows().at(0)->removeButton());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(area.rows().isEmpty());
        QCOMPARE(QApplication::focusWidget(), area.zone());
    }

    void ownTitleAndDefaults()
    {
        WidgetServices services(u"en"_s);
        FilesStep step(services.context);
        FileDropArea *area = step.dropArea();
        QCOMPARE(step.card()->number(), 4);
        QCOMPARE(step.card()->title(), u"Original files"_s);
        QCOMPARE(area->titleLabel()->text(), u"Drop the original files here"_s);
        QCOMPARE(area->zone()->accessibleDescription(),
                 u"or click to choose them from your device"_s);
        QVERIFY(area->rulesLabel()->text().startsWith(u"Up to 16 MiB: any extension."_s));
        // The widgets already built must take up the new language, as nothing is created again
        // here.
        services.i18n.setLang(u"it"_s);
        QCOMPARE(step.card()->title(), u"File originali"_s);
        QCOMPARE(area->zone()->text(), u"Trascina qui i file originali"_s);
        QVERIFY(area->rulesLabel()->text().startsWith(u"Fino a 16 MiB"_s));

        // The job detail gives its own words and keeps them.
        area->setTitle(u"Aggiungi originali"_s);
        // A title set from outside replaces the translated one and stays through a language
        // change, while the rules, which were not set, still follow the language. An empty hint
        // hides its label.
        area->setHint(QString());
        services.i18n.setLang(u"en"_s);
        QCOMPARE(area->titleLabel()->text(), u"Aggiungi originali"_s);
        // isHidden is asked because the step was never shown: isVisible would be false here
        // whatever the hint.
        QVERIFY(area->hintLabel()->isHidden());
        QVERIFY(area->rulesLabel()->text().startsWith(u"Up to 16 MiB"_s));
    }

    void lockedStepTakesNoInput()
    {
        WidgetServices services(u"en"_s);
        StepCard card(2);
        auto *edit = new QLineEdit;
        // This input is disabled on its own account, not by the lock, so unlocking must leave it
        // disabled. Qt keeps that apart when a parent is disabled and enabled; enabling each child
        // in turn would break it.
        auto *ownDisabled = new QLineEdit;
        ownDisabled->setEnabled(false);
        card.contentLayout()->addWidget(edit);
        card.contentLayout()->addWidget(ownDisabled);
        card.resize(500, 300);
        card.show();
        card.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&card));
        edit->setFocus();
        QVERIFY(edit->hasFocus());

        card.setLocked(true, u"Complete the vehicle selection to see the functions."_s);
        QVERIFY(card.isLocked());
        QVERIFY(!edit->isEnabled());
        QVERIFY(!edit->hasFocus());
        QVERIFY(card.lockLabel()->isVisible());
        QCOMPARE(card.lockLabel()->textFormat(), Qt::PlainText);
        // The events go straight to the input, past the focus and the lock lying above it, so the
        // empty text shows that the input itself takes nothing.
        QTest::keyClicks(edit, u"x"_s);
        QTest::mouseClick(edit, Qt::LeftButton);
        QVERIFY(edit->text().isEmpty());
        // The lock lies over the content, centred.
        const QRect lock(card.lockLabel()->mapTo(&card, QPoint()), card.lockLabel()->size());
        const QRect content(card.content()->mapTo(&card, QPoint()), card.content()->size());
        QVERIFY(content.contains(lock.center()));
        // One pixel of slack, since centring an odd width in an even one cannot be exact.
        QVERIFY(qAbs(lock.center().x() - content.center().x()) <= 1);

        card.setLocked(false);
        QVERIFY(edit->isEnabled());
        QVERIFY(!ownDisabled->isEnabled());
        QVERIFY(!card.lockLabel()->isVisible());
        QTest::keyClicks(edit, u"x"_s);
        QCOMPARE(edit->text(), u"x"_s);
    }

    // Locked, the content shows through at a third of its strength over the card's surface, and
    // in full once unlocked.
    void lockedStepDimsItsContent()
    {
        WidgetServices services(u"en"_s);
        StepCard card(2);
        auto *block = new QWidget;
        // Without this the block would not paint its Window colour, and the probe would read the
        // card behind it.
        block->setAutoFillBackground(true);
        QPalette palette = block->palette();
        palette.setColor(QPalette::Window, Qt::white);
        block->setPalette(palette);
        block->setFixedHeight(200);
        card.contentLayout()->addWidget(block);
        card.resize(500, 320);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        // Near the block's corner, away from the lock's note in the middle.
        const QPoint probe = block->mapTo(&card, QPoint(4, 4));
        // Each call draws the card anew, so the same probe can be read before, during and after
        // the lock. The probe is in logical pixels and pixelColor in device pixels, which agree at
        // a ratio of 1.
        const auto shown = [&card, probe] { return card.grab().toImage().pixelColor(probe); };
        QCOMPARE(shown(), QColor(Qt::white));

        card.setLocked(true, u"Complete the vehicle selection to see the functions."_s);
        const QColor surface = theme::colour(theme::kSurface);
        // For a surface channel of 20, white content would give 0.3 * 255 + 0.7 * 20 = 90.5, so 89
        // to 92 would pass. The slack of 2 covers rounding in the painting.
        const auto blend = [](int content, int under) { return 0.3 * content + 0.7 * under; };
        const QColor dimmed = shown();
        QVERIFY2(qAbs(dimmed.red() - blend(255, surface.red())) <= 2, qPrintable(dimmed.name()));
        QVERIFY2(qAbs(dimmed.green() - blend(255, surface.green())) <= 2,
                 qPrintable(dimmed.name()));
        QVERIFY2(qAbs(dimmed.blue() - blend(255, surface.blue())) <= 2, qPrintable(dimmed.name()));

        card.setLocked(false);
        QCOMPARE(shown(), QColor(Qt::white));
    }

    // Every control of both steps, in both of their shapes, has a name in the language of the
    // moment.
    void everyControlIsNamedInBothLanguages()
    {
        WidgetServices services(u"it"_s);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *withLists = new DetailsStep(services.context, DraftFlow::Tuning);
        // With items the tool is a list; the second step below gets none and shows it as text. In
        // the same way one drop area is full size and one compact.
        withLists->setItems({{u"tool"_s, u"Kess"_s, true}, {u"method"_s, u"OBD"_s, true}});
        RequestDetails details;
        details.tool = u"Kess"_s;
        details.method = u"OBD"_s;
        withLists->setDetails(details);
        withLists->setRequired({u"plate"_s});
        column->addWidget(withLists);
        column->addWidget(new DetailsStep(services.context, DraftFlow::Immo));
        auto *files = new FilesStep(services.context);
        files->dropArea()->setEntries(
            {entry(u"a"_s, u"a.bin"_s, 10, 1, true), entry(u"b"_s, u"b.bin"_s, 10, 0.3)});
        column->addWidget(files);
        auto *compact = new FileDropArea(services.context);
        compact->setCompact(true);
        compact->setEntries({entry(u"c"_s, u"c.jpg"_s, 10)});
        column->addWidget(compact);
        window.resize(1000, 2400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const QHash<QString, QString> italian = catalogue(u"it"_s);
        const QHash<QString, QString> english = catalogue(u"en"_s);
        QSet<QString> englishOnly;
        // Collects the English texts whose Italian text for the same key differs, such as Remove
        // against Rimuovi. A text that is the same for its key in both languages is no sign of a
        // missed translation.
        for (auto it = english.cbegin(); it != english.cend(); ++it) {
            if (italian.value(it.key()) != it.value())
                englishOnly.insert(it.value());
        }
        const QHash<QWidget *, QString> before = tabStopNames(&window);
        // A walk that finds nothing would pass the loops below, so a minimum number of Tab stops
        // is asked for first.
        QVERIFY(before.size() > 15);
        QStringList wrong;
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            // Offenders are collected instead of stopping at the first, so the message lists them
            // together.
            if (it->trimmed().isEmpty() || englishOnly.contains(*it))
                wrong << orvtest::describeWidget(it.key()) + u" \""_s + *it + u'"';
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(u"in Italian: "_s + wrong.join(u", "_s)));

        services.i18n.setLang(u"en"_s);
        const QList<QString> italianTexts = italian.values();
        const QSet<QString> translated(italianTexts.cbegin(), italianTexts.cend());
        const QHash<QWidget *, QString> after = tabStopNames(&window);
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            // A name is stale if it is an Italian text, has not changed since the switch, and is
            // not an English text as well. A name with the same wording in both catalogues is
            // therefore let through.
            const bool stale = translated.contains(*it) && before.value(it.key()) == *it
                               && !english.values().contains(*it);
            if (it->trimmed().isEmpty() || stale)
                wrong << orvtest::describeWidget(it.key()) + u" \""_s + *it + u'"';
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(u"in English: "_s + wrong.join(u", "_s)));
        // Exact names for a few controls, since the loop above finds leftover Italian but not a
        // wrong English text.
        QCOMPARE(withLists->control(u"plate"_s)->accessibleName(), u"License plate"_s);
        QCOMPARE(withLists->powerUnitControl()->accessibleName(), u"Power unit"_s);
        QCOMPARE(files->dropArea()->zone()->accessibleName(), u"Drop the original files here"_s);
    }
};

QTEST_MAIN(RequestWidgetsTest)
#include "tst_requestwidgets.moc"
