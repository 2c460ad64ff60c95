/*
 * Builds the details and files steps in a window laid out like the wizard page, checks that the
 * widgets fit, and saves a picture of each case. One table crosses state, language and size, and a
 * single test sets up the window for its row. The order matters: content is set, the window is
 * shown and grown to the height it needs, hover and focus are settled, and only then are the fit
 * check and the picture made.
 */
#include "core/i18n/i18nprovider.h"
#include "requests/widgets/detailsstep.h"
#include "requests/widgets/filedroparea.h"
#include "requests/widgets/filesstep.h"
#include "requests/widgets/stepcard.h"
#include "shell/ui/theme.h"
#include "tests/requests/widgetfixture.h"
#include "tests/shell/uitest.h"

#include <QtCore/QDir>
#include <QtCore/QMimeData>
#include <QtGui/QDragEnterEvent>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

using namespace Qt::StringLiterals;
using namespace orv;
using orvtest::WidgetServices;

namespace {

// progress runs from 0 to 1. The key is the name itself, so names must differ within one list. The
// path is made up and the size comes from the caller, since nothing is opened here.
FileEntry entry(const QString &name, qint64 size, double progress, bool uploaded,
                const QString &error = {})
{
    FileEntry e;
    e.key = name;
    e.file = {u"/reads/"_s + name, name, size, 1};
    e.progress = progress;
    if (uploaded)
        e.uploaded = FileRef{u"f-"_s + name, name, size, {}};
    e.error = error;
    return e;
}

} // namespace

// Pictures of the details and files steps, wide (the main column of the wizard page) and narrow,
// in both languages, for a person to look at: <build>/screenshots/requests/<state>-<lang>-
// <wide|narrow>.png. The checks make sure nothing is cut off or squeezed.
class RequestScreenshotsTest : public QObject {
    Q_OBJECT

private:
    // Everything inside the window, no input or button squeezed, no label shorter than its text
    // needs (file names elide on purpose).
    static void checkFits(QWidget *window)
    {
        // A failed QVERIFY2 marks the test as failed but returns only from this function, so the
        // caller still goes on and saves the picture that shows what went wrong.
        for (QWidget *child : window->findChildren<QWidget *>()) {
            if (!child->isVisibleTo(window) || child->width() == 0)
                continue;
            const QString name = child->objectName() + u" of "_s
                                 + QString::fromLatin1(child->metaObject()->className());
            // The point at x = width lies one past the child's last pixel, so a child that ends
            // exactly at the window's edge still passes.
            const QPoint right = child->mapTo(window, QPoint(child->width(), 0));
            QVERIFY2(right.x() <= window->width(), qPrintable(name));
            if (qobject_cast<QLineEdit *>(child) || qobject_cast<QAbstractButton *>(child))
                QVERIFY2(child->height() >= child->minimumSizeHint().height(), qPrintable(name));
            auto *label = qobject_cast<QLabel *>(child);
            if (!label || label->text().isEmpty() || label->objectName() == u"file-name"_s)
                continue;
            // The height of a wrapped label depends on the width it was given, so its sizeHint
            // would not do. Only labels without wrapping are also held to their natural width.
            const int needed = label->wordWrap() ? label->heightForWidth(label->width())
                                                 : label->sizeHint().height();
            QVERIFY2(label->height() >= needed, qPrintable(label->text()));
            if (!label->wordWrap())
                QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        orv::test::prepareUi();
        // Creates the folder under the working directory, because QImage::save does not create
        // missing folders.
        QDir().mkpath(u"screenshots/requests"_s);
    }

    void steps_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QSize>("size");
        // Three states, two languages and two sizes make 12 rows, and a row's name matches the
        // name of its picture.
        for (const QString &state : {u"filled"_s, u"empty"_s, u"locked"_s}) {
            for (const QString &lang : {u"it"_s, u"en"_s}) {
                QTest::addRow("%s-%s-wide", qPrintable(state), qPrintable(lang))
                    << state << lang << QSize(1360, 880);
                QTest::addRow("%s-%s-narrow", qPrintable(state), qPrintable(lang))
                    << state << lang << QSize(420, 800);
            }
        }
    }

    void steps()
    {
        QFETCH(QString, state);
        QFETCH(QString, lang);
        QFETCH(QSize, size);
        const bool wide = size.width() > 1000;
        WidgetServices services(lang);
        I18nProvider &i18n = services.i18n;

        QWidget window;
        window.setAutoFillBackground(true);
        auto *page = new QHBoxLayout(&window);
        page->setContentsMargins(wide ? theme::kSpace8 : theme::kSpace4, theme::kSpace6,
                                 wide ? theme::kSpace8 : theme::kSpace4, theme::kSpace6);
        auto *main = new QWidget;
        // The wizard's main column beside its summary panel.
        if (wide)
            main->setFixedWidth(880);
        auto *column = new QVBoxLayout(main);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(theme::kSpace5);
        // Wide, the column keeps its fixed 880 and the stretch added next takes the rest, where
        // the summary panel would be. Narrow, the column takes the full width. Top alignment keeps
        // short content from being spread over the window's height.
        page->addWidget(main, wide ? 0 : 1, Qt::AlignTop);
        if (wide)
            page->addStretch(1);

        // The empty state uses the flow with fewer fields, so the pictures cover both field sets.
        const DraftFlow flow = state == u"empty"_s ? DraftFlow::Immo : DraftFlow::Tuning;
        auto *details = new DetailsStep(services.context, flow);
        auto *files = new FilesStep(services.context);
        if (state == u"locked"_s) {
            auto *functions = new StepCard(2);
            functions->setTitle(i18n.t(u"wiz.functionsTitle"_s));
            functions->setSubtitle(i18n.t(u"wiz.functionsHint"_s));
            for (int i = 0; i < 3; ++i) {
                auto *placeholder = new QLineEdit;
                placeholder->setAccessibleName(u"placeholder"_s);
                functions->contentLayout()->addWidget(placeholder);
            }
            functions->setLocked(true, i18n.t(u"wiz.functionsLocked"_s));
            column->addWidget(functions);
            auto *compact = new FileDropArea(services.context);
            compact->setCompact(true);
            compact->setTitle(i18n.t(u"job.addOriginal"_s));
            compact->setEntries({entry(u"foto-centralina.jpg"_s, 240'000, 0, false),
                                 entry(u"log-diagnosi.txt"_s, 5'300, 1, true)});
            files->card()->contentLayout()->addWidget(compact);
        }
        if (state == u"filled"_s) {
            details->setItems({{u"tool"_s, u"Kess V2"_s, true},
                               {u"tool"_s, u"Autotuner"_s, true},
                               {u"method"_s, u"OBD"_s, true},
                               {u"method"_s, u"Bench"_s, true}});
            details->setRequired({u"year"_s, u"power"_s, u"plate"_s});
            RequestDetails d;
            d.tool = u"Kess V2"_s;
            d.method = u"OBD"_s;
            d.plate = u"AB 123 CD"_s;
            d.vin = u"WVWZZZ1KZ6W386752"_s;
            d.year = u"2015"_s;
            d.power = u"110,5"_s;
            d.powerUnit = u"kW"_s;
            d.notes = u"Stage 1, EGR off.\nRead with the bench after two failed OBD attempts."_s;
            details->setDetails(d);
            const QString cancelled =
                i18n.error(ErrorInfo::api(u"cancelled"_s, u"Trasferimento annullato."_s));
            // One row per state: uploaded, failed with its error, 45 percent sent, and waiting.
            // The long name is there to be elided.
            files->dropArea()->setEntries(
                {entry(u"edc17c46_original_read.bin"_s, 4'194'304, 1, true),
                 entry(u"eeprom_95320.bin"_s, 4096, 0, false, cancelled),
                 entry(u"full_backup_bench_read_with_a_rather_long_name_2024-11-03.zip"_s,
                       22'020'096, 0.45, false),
                 entry(u"tprot.ori"_s, 2'097'152, 0, false)});
        }
        column->addWidget(details);
        column->addWidget(files);

        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The page scrolls in the program: the picture shows all of it.
        const int needed = std::max(window.layout()->totalHeightForWidth(size.width()),
                                    window.layout()->totalMinimumSize().height());
        // The layout's height for this width covers wrapped text, which the plain minimum can
        // miss, so the larger of the two is used. The window only grows and its width stays, since
        // the width picks the columns.
        if (needed > size.height())
            window.resize(size.width(), needed);
        if (state == u"empty"_s) {
            // Files hovering over the area.
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(u"/reads/dump.bin"_s)});
            // The event is sent by hand and no leave or drop follows, so the area is still
            // highlighted when the picture is taken.
            QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton,
                                  Qt::NoModifier);
            QApplication::sendEvent(files->dropArea(), &enter);
            QVERIFY(files->dropArea()->isHighlighted());
        }
        // No focus ring in the picture.
        if (QWidget *focus = QApplication::focusWidget())
            focus->clearFocus();
        // Lets the layout and repaint work queued by the resize, hover and focus changes run
        // before positions are measured.
        QCoreApplication::processEvents();
        QCOMPARE(details->isTwoColumns(), wide);

        checkFits(&window);
        const QImage frame = window.grab().toImage();
        // QImage counts device pixels, so this holds only with a device pixel ratio of 1.
        QCOMPARE(frame.width(), size.width());
        const QString file =
            u"screenshots/requests/%1-%2-%3.png"_s.arg(state, lang, wide ? u"wide"_s : u"narrow"_s);
        QVERIFY(frame.save(file));
    }
};

QTEST_MAIN(RequestScreenshotsTest)
#include "tst_requestscreenshots.moc"
