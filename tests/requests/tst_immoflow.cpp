// The immobilizer flow end to end against the local server, in both languages: the vehicle step
// over the server's immobilizer menu, a request from a new draft to the new job's address with
// what the server stored, a draft seeded by another screen, what assistive tools hear, and
// pictures of the page, wide and narrow, for a person to look at
// (<build>/screenshots/immo/<state>-<lang>-<wide|narrow>.png).
#include "core/session/sessionprovider.h"
#include "requests/flows/immopage.h"
#include "requests/vehicles/immoselection.h"
#include "requests/widgets/filedroparea.h"
#include "requests/widgets/filesstep.h"
#include "requests/widgets/functionspanel.h"
#include "requests/widgets/functiontile.h"
#include "requests/widgets/stepcard.h"
#include "requests/widgets/summarypanel.h"
#include "requests/widgets/vehicletypetabs.h"
#include "requests/widgets/wizardpage.h"
#include "requests/wizard/wizardengine.h"
#include "shell/services/liveupdates.h"
#include "shell/ui/alertbox.h"
#include "shell/ui/button.h"
#include "shell/ui/listfield.h"
#include "tests/shell/uitest.h"
#include "tests/support/shellfixture.h"

#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>

using namespace Qt::StringLiterals;
using namespace orv;

namespace {

// The server's menu has to list kEcu under kBrand, or chooseVehicle() returns false. The brand
// also needs more than one ECU, because vehicleStepFollowsTheMenu() expects its ECU list to open.
const QString kBrand = u"Audi"_s;
const QString kEcu = u"Bosch EDC17C64"_s;

// The flow in a window as the main layout hosts screens: inside a scrolling area. A `seed` is
// laid over the user's draft before the page opens, as the dashboard does.
struct Flow {
    // The order is fixed: the seed is stored under the user's id, which exists only after the
    // sign-in, and it must be in the draft store before ImmoPage is built. The page is created
    // last, once language, draft and context are in place.
    Flow(const ServerProcess &server, const QString &lang, QSize size = {1360, 900},
         const QJsonObject &seed = {})
        : services(server, lang)
    {
        const auto done = orvtest::settle(
            services.session.signIn(seeded::kCredits, seeded::kCreditsPassword, false));
        // QVERIFY would only return from this constructor and let the test run on with a null
        // page, so a failed sign-in ends the whole program instead.
        if (done.failed())
            qFatal("sign-in failed");
        // Set again after the sign-in, so the page is built in the requested language even if
        // signing in changed it.
        services.i18n.setLang(lang);
        if (!seed.isEmpty())
            WizardEngine::seed(services.client.state.drafts(), DraftFlow::Immo,
                               services.session.me()->id, seed);
        context = std::make_unique<ScreenContext>(ScreenContext{services.context(), live});
        // The page then takes the width of the scroll area, which is how the window size passed in
        // reaches the page's own layout.
        window.setWidgetResizable(true);
        page = new ImmoPage(*context);
        // The scroll area takes ownership of the page here; nothing else may delete it.
        window.setWidget(page);
        window.resize(size);
        window.show();
    }

    [[nodiscard]] WizardEngine &engine() const { return page->engine(); }
    [[nodiscard]] ImmoSelection &selection() const { return page->selection(); }
    [[nodiscard]] bool locked() const { return page->page()->functionsCard()->isLocked(); }

    // True once the menu, the catalog and any running load of operations are done; false when
    // qWaitFor() gives up. Tests where the menu fails or comes back empty wait for their own
    // condition instead.
    bool ready()
    {
        return QTest::qWaitFor([this] {
            return selection().isLoaded() && engine().catalog().has_value()
                   && !engine().operationsLoading();
        });
    }

    // Brand and ECU as the user picks them in the two list fields.
    bool chooseVehicle(const QString &brand, const QString &ecu)
    {
        // The field's signal is emitted directly, so the page reacts as it would to a pick without
        // a popup having to be driven by mouse.
        Q_EMIT page->brandField()->valueChanged(brand);
        // A brand with several ECUs opens the ECU list by itself; it is shut here so that later
        // clicks meet the page and not an open list.
        if (page->ecuField()->isOpen())
            page->ecuField()->close();
        // An ECU the menu does not hold is refused before the signal goes out, so a wrong name
        // fails the test at once and not as a timeout.
        if (!selection().ecus().contains(ecu))
            return false;
        Q_EMIT page->ecuField()->valueChanged(ecu);
        // The functions of the new ECU come with a load that ends later. Without this wait tick()
        // could search an old or empty list.
        return QTest::qWaitFor(
            [this] { return engine().offer().ecuPriced && !engine().operationsLoading(); });
    }

    // Finds the function by its code, since tests know codes while tiles are looked up by
    // operation id, and clicks its tile. False means that the function is not on offer for the
    // chosen ECU or has no tile.
    bool tick(const QString &code)
    {
        for (const Operation &operation : engine().available()) {
            if (operation.code == code) {
                FunctionTile *tile = page->page()->functions()->tile(operation.id);
                if (!tile)
                    return false;
                QTest::mouseClick(tile, Qt::LeftButton);
                return true;
            }
        }
        return false;
    }

    // Writes a real file of `size` bytes into the temporary directory, because
    // LocalFile::fromPath() needs a path on disk. The directory is removed together with the Flow,
    // so the file must not be used after that.
    LocalFile file(const QString &name, qint64 size = 4096)
    {
        QFile out(dir.filePath(name));
        if (out.open(QIODevice::WriteOnly))
            out.write(QByteArray(size, 'E'));
        // Closing flushes the buffered bytes, so the LocalFile made on the next line sees the full
        // size.
        out.close();
        return LocalFile::fromPath(dir.filePath(name));
    }

    // Hands the files over through the drop area's own signal, which avoids a file dialog.
    void addFiles(const QList<LocalFile> &files)
    {
        Q_EMIT page->page()->files()->dropArea()->filesChosen(files);
    }

    // The order of these members matters. They are destroyed from the last to the first, so
    // `window` deletes the page while the context, the relay and the services it was built on
    // still exist.
    orvtest::ShellServices services;
    LiveUpdatesRelay live;
    std::unique_ptr<ScreenContext> context;
    QScrollArea window;
    // Not an owner: the page belongs to `window` after setWidget().
    ImmoPage *page = nullptr;
    QTemporaryDir dir;
};

// A widget without an accessible interface gives an empty string, so unnamedControls() reports it
// like one whose name is empty.
QString spokenName(QWidget *widget)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    return iface ? iface->text(QAccessible::Name) : QString();
}

// Walks up through the parents and puts each in front, so the path reads from the window down to
// the widget. A part is the object name, or the class name where none is set, as in
// /QScrollArea/.../immo-retry.
QString describe(const QWidget *widget)
{
    QString path;
    for (const QWidget *w = widget; w; w = w->parentWidget())
        path.prepend(u'/'
                     + (w->objectName().isEmpty() ? QString::fromUtf8(w->metaObject()->className())
                                                  : w->objectName()));
    return path;
}

// The visible, enabled Tab stops under `top` that assistive tools cannot name.
QStringList unnamedControls(QWidget *top)
{
    QStringList unnamed;
    const QList<QWidget *> all = top->findChildren<QWidget *>();
    for (QWidget *widget : all) {
        // The policy is a set of bits: Qt::StrongFocus contains the Tab bit and counts,
        // Qt::ClickFocus does not. A name made of blanks only is treated as no name.
        if (widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus)
            && spokenName(widget).trimmed().isEmpty())
            unnamed << describe(widget);
    }
    return unnamed;
}

// Reduces the steps to their keys in page order, so one comparison checks both which steps exist
// and how they follow each other.
QStringList stepKeys(const QList<WizardStep> &steps)
{
    QStringList keys;
    for (const WizardStep &step : steps)
        keys << step.key;
    return keys;
}

} // namespace

// One server process serves all tests of this class, and init() resets it before each test and
// each data row. Without that reset the second language row of submitsToTheServer() would find the
// first row's job as well as its own.
class TestImmoFlow final : public QObject {
    Q_OBJECT

private:
    ServerProcess m_server;
    // Built only after m_server has started, hence the pointer. It drives the server's /_dev
    // addresses (reset, faults, stored jobs) beside the client that the page uses.
    std::unique_ptr<ServerClient> m_control;

    // Saves one picture. A failed QVERIFY in here marks the test as failed but returns only from
    // this helper, so the caller still runs on to its next step.
    void shoot(QWidget &window, QWidget *page, const QString &name)
    {
        // Layouts settle over a few rounds (a tile's height follows its width).
        for (int round = 0; round < 10; ++round)
            QCoreApplication::processEvents();
        // The path is relative to the working directory. Saving does not create folders, so
        // initTestCase() makes this one beforehand.
        const QString file = u"screenshots/immo/"_s + name + u".png"_s;
        // A narrow window shows the summary under the steps: take the whole page then.
        QWidget *shown = window.width() < WizardPage::kTwoColumnsFrom ? page : &window;
        // grab() renders the whole widget, including the part of the page that is scrolled out of
        // view.
        QVERIFY(shown->grab().toImage().save(file));
    }

private Q_SLOTS:
    void initTestCase()
    {
        orv::test::prepareUi();
        // When this fails in initTestCase(), Qt Test runs none of the tests, and the server's own
        // error text is what gets printed.
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        m_control = std::make_unique<ServerClient>(m_server);
        QDir().mkpath(u"screenshots/immo"_s);
    }

    void init() { QCOMPARE(m_control->post(u"/_dev/reset"_s, {}).status, 204); }

    // One long session on a single draft: each block starts from the state the block before it
    // left, so they cannot be reordered or run alone.
    void vehicleStepFollowsTheMenu()
    {
        Flow flow(m_server, u"en"_s);
        QVERIFY(flow.ready());
        const ImmoSelection &selection = flow.selection();
        // A new draft: the first menu type, its brand count on the tab and in the subtitle.
        QCOMPARE(selection.types(), (QList<VehicleType>{VehicleType::Car, VehicleType::Bike}));
        VehicleTypeTabs *tabs = flow.page->typeTabs();
        QCOMPARE(tabs->current(), std::optional(VehicleType::Car));
        // counts() runs parallel to types(): index 0 is the car count and index 1 the bike count,
        // in the order checked above.
        QCOMPARE(tabs->badgeText(VehicleType::Bike), QString::number(selection.counts().at(1)));
        QCOMPARE(flow.page->vehicleCard()->subtitle(),
                 QString::number(selection.counts().at(0)) + u" available"_s);
        // Nothing is chosen yet, so the steps behind the brand are shut: the ECU field is disabled
        // and shows its prompt, and the functions card is locked.
        QVERIFY(flow.locked());
        QVERIFY(!flow.page->ecuField()->isEnabled());
        QCOMPARE(flow.page->ecuField()->shownText(), u"Select the ECU"_s);
        // The date of the server's last import of its price list.
        const QString footer = flow.page->page()->footerText();
        QVERIFY2(footer.startsWith(u"ECU price list updated on "_s) && footer.contains(u"2026"_s),
                 qPrintable(footer));
        // This flow goes from the brand straight to the ECU; it has no step for a model or an
        // engine.
        QCOMPARE(stepKeys(flow.page->steps()),
                 (QStringList{u"type"_s, u"brand"_s, u"ecu"_s, u"function"_s, u"files"_s,
                              u"summary"_s}));

        // A brand with several ECUs opens the ECU list.
        Q_EMIT flow.page->brandField()->valueChanged(kBrand);
        // No waiting is needed here, because the page fills and opens the ECU list while the
        // signal is still being delivered.
        QVERIFY(flow.page->ecuField()->isEnabled());
        QVERIFY(flow.page->ecuField()->isOpen());
        QVERIFY(!flow.page->ecuField()->options().first().hint.isEmpty());
        // Shut by hand, so the later check that a single-ECU brand opens nothing starts from a
        // closed list.
        flow.page->ecuField()->close();

        // The bike tab empties brand and ECU and opens the brand list.
        QTest::mouseClick(tabs->tab(VehicleType::Bike), Qt::LeftButton);
        QCOMPARE(flow.engine().draft().vehicle.type, std::optional(VehicleType::Bike));
        // The type changed, so the old brand and ECU must not survive in the draft. The brand list
        // opens because the brand is the next thing to pick.
        QVERIFY(!flow.engine().draft().vehicle.brand && !flow.engine().draft().vehicle.ecu);
        QVERIFY(flow.page->brandField()->isOpen());
        flow.page->brandField()->close();

        // A brand with a single ECU fills it and opens nothing; the functions unlock.
        QString single;
        // The brand is searched for and not written down, so the test does not depend on one name.
        // At least one brand with exactly one ECU must be on offer, or the check after the loop
        // stops the test.
        for (const QString &brand : selection.brands()) {
            if (selection.menu()->ecus(brand).size() == 1) {
                single = brand;
                break;
            }
        }
        QVERIFY(!single.isEmpty());
        Q_EMIT flow.page->brandField()->valueChanged(single);
        // Only the brand was emitted; the ECU in the draft was filled in by the page.
        QCOMPARE(flow.engine().draft().vehicle.ecu, selection.menu()->ecus(single).first());
        QVERIFY(!flow.page->ecuField()->isOpen());
        QCOMPARE(flow.page->ecuField()->value(), *flow.engine().draft().vehicle.ecu);
        // The ECU is in the draft at once, but the card may unlock a little later, so this polls.
        QTRY_VERIFY(!flow.locked());

        // The summary has a plate line only once a plate is typed.
        QCOMPARE(flow.page->summaryLines().size(), 3);
        flow.engine().setDetails({{"plate"_L1, u"AB123CD"_s}});
        const QList<SummaryLine> lines = flow.page->summaryLines();
        // The plate is added at the end: the summary grows from 3 lines to 4, and the vehicle type
        // stays first, shown by its label and not by its key.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.last().label, u"License plate"_s);
        QCOMPARE(lines.first().value, u"Bike & marine"_s);

        // Clearing the brand clears both and locks the functions again.
        Q_EMIT flow.page->brandField()->cleared();
        QVERIFY(!flow.engine().draft().vehicle.brand && !flow.engine().draft().vehicle.ecu);
        QTRY_VERIFY(flow.locked());
    }

    void failedMenuOffersRetry()
    {
        // The fault must be set before the Flow is built, since the page asks for the menu as it
        // opens. The count covers more than one request, so repeated attempts fail too until the
        // fault is deleted.
        QCOMPARE(m_control
                     ->post(u"/_dev/faults"_s, {{"method"_L1, u"GET"_s},
                                                {"path"_L1, u"/api/immo/ecus*"_s},
                                                {"status"_L1, 503},
                                                {"count"_L1, 10}})
                     .status,
                 201);
        Flow flow(m_server, u"it"_s);
        auto *retry = flow.page->findChild<ui::Button *>(u"immo-retry"_s);
        // The button exists from the start and is only hidden, so it can be looked up before the
        // failure shows. The long timeout below leaves time for the load to give up.
        QVERIFY(retry);
        QTRY_VERIFY_WITH_TIMEOUT(retry->isVisible(), 15000);
        QVERIFY(!flow.page->typeTabs()->isVisible());
        QVERIFY(flow.page->findChild<ui::AlertBox *>(u"immo-error"_s)->isVisible());
        // The fault has to go before the click, or the new attempt would run into the same 503.
        QVERIFY(m_control->send({"DELETE", u"/_dev/faults"_s, {}, {}}).status == 204);
        QTest::mouseClick(retry, Qt::LeftButton);
        QTRY_VERIFY(flow.selection().isLoaded());
        QVERIFY(!retry->isVisible());
        QVERIFY(flow.page->typeTabs()->isVisible());
        // A failed load and an empty menu are separate states: neither the failure nor the
        // recovery may bring up the empty notice.
        QVERIFY(!flow.page->emptyNotice()->isVisible());
    }

    void emptyMenuWarns()
    {
        // A price list without any immobilizer ECU.
        QCOMPARE(m_control
                     ->post(u"/_dev/faults"_s,
                            {{"method"_L1, u"GET"_s},
                             {"path"_L1, u"/api/immo/ecus*"_s},
                             {"status"_L1, 200},
                             {"body"_L1, QJsonObject{{"importedAt"_L1, u"2026-12-01T06:30:00Z"_s},
                                                     {"ecus"_L1, QJsonArray()}}},
                             {"count"_L1, 10}})
                     .status,
                 201);
        Flow flow(m_server, u"en"_s);
        QTRY_VERIFY_WITH_TIMEOUT(flow.selection().isLoaded(), 15000);
        QVERIFY(flow.page->emptyNotice()->isVisible());
        QVERIFY(!flow.page->typeTabs()->isVisible());
        QVERIFY(!flow.page->brandField()->isVisible());
        // With no type to count for, the subtitle is left empty and does not read "0 available".
        QVERIFY(flow.page->vehicleCard()->subtitle().isEmpty());
        QVERIFY(flow.locked());
    }

    // Opened from the dashboard with brand and ECU chosen (and no operations).
    void seededDraft_data()
    {
        // Both rows seed the same listed brand; only the ECU differs. The second row stands for a
        // draft that names an ECU the menu does not have.
        QTest::addColumn<QString>("ecu");
        QTest::addColumn<bool>("listed");
        QTest::newRow("both listed") << kEcu << true;
        QTest::newRow("ECU no longer listed") << u"Bosch EDC99"_s << false;
    }
    void seededDraft()
    {
        QFETCH(QString, ecu);
        QFETCH(bool, listed);
        // The seed uses plain keys, as another screen would hand them over, and the empty
        // operations array means that no function is ticked.
        Flow flow(m_server, u"en"_s, {1360, 900},
                  {{"type"_L1, u"car"_s},
                   {"brand"_L1, kBrand},
                   {"ecu"_L1, ecu},
                   {"operations"_L1, QJsonArray()}});
        QVERIFY(flow.ready());
        const VehicleSelection &vehicle = flow.engine().draft().vehicle;
        QCOMPARE(vehicle.brand, std::optional(kBrand));
        QCOMPARE(flow.page->brandField()->value(), kBrand);
        // Lists open only in answer to a pick on this page. Choosing kBrand by hand would open the
        // ECU list, while a seeded brand must leave both lists shut.
        QVERIFY(!flow.page->brandField()->isOpen() && !flow.page->ecuField()->isOpen());
        QVERIFY(flow.engine().operations().isEmpty());
        if (listed) {
            QCOMPARE(vehicle.ecu, std::optional(ecu));
            QCOMPARE(flow.page->ecuField()->value(), ecu);
            // An ECU that the menu confirms unlocks the functions without any action by the user.
            QTRY_VERIFY(!flow.locked());
            QTRY_VERIFY(!flow.engine().available().isEmpty());
            // Only the immobilizer functions of the price list.
            for (const Operation &operation : flow.engine().available())
                QVERIFY2(operation.code.startsWith(u"IMMO"_s, Qt::CaseInsensitive),
                         qPrintable(operation.code));
        } else {
            // Only the unknown ECU is dropped. The brand checked above stays, and the functions
            // remain locked until another ECU is chosen.
            QVERIFY(!vehicle.ecu);
            QVERIFY(flow.page->ecuField()->value().isEmpty());
            QVERIFY(flow.locked());
        }
    }

    void submitsToTheServer_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::newRow("it") << u"it"_s;
        QTest::newRow("en") << u"en"_s;
    }
    void submitsToTheServer()
    {
        QFETCH(QString, lang);
        // Goes from vehicle to function, price, file and submit, then compares what the server
        // stored with values noted before the submit.
        Flow flow(m_server, lang);
        QVERIFY(flow.ready());
        QVERIFY(flow.chooseVehicle(kBrand, kEcu));
        QVERIFY(!flow.locked());
        QVERIFY(flow.tick(u"IMMO-OFF"_s));
        // A quote may still be on show while a newer price is being fetched, so both conditions
        // are needed before it is copied.
        QTRY_VERIFY(flow.engine().shownQuote().has_value() && !flow.engine().priceFetching());
        // Kept as a copy, because it is compared with the stored job after the submit has ended
        // this draft.
        const PriceQuote quote = *flow.engine().shownQuote();
        QVERIFY(!quote.fingerprint.isEmpty());
        // A draft from an older version may still hold a model and an engine.
        VehicleSelection older = flow.engine().draft().vehicle;
        older.model = u"A4"_s;
        older.engine = u"2.0 TDI"_s;
        flow.engine().setVehicle(older);
        // Writing a model and an engine into the vehicle must not cost the ECU that was already
        // chosen.
        QCOMPARE(flow.engine().draft().vehicle.ecu, std::optional(kEcu));
        flow.addFiles({flow.file(u"immo-read.bin"_s)});
        QCOMPARE(flow.engine().files().size(), 1);
        // Read before the submit, since the draft is removed once the job exists.
        const QString key = flow.engine().draft().key;

        ui::Button *submit = flow.page->page()->summary()->submitButton();
        QTRY_VERIFY(submit->isEnabled());
        QTest::mouseClick(submit, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(flow.services.navigation.current().path.startsWith(u"/jobs/"_s),
                                 15000);
        // "/jobs/" has six characters, so the rest of the path is the id: "/jobs/42" would give
        // "42".
        const QString jobId = flow.services.navigation.current().path.mid(6);

        const QJsonArray jobs = m_control->get(u"/_dev/jobs?email="_s + seeded::kCredits).array();
        // Exactly one job: a single click must not send the request twice.
        QCOMPARE(jobs.size(), 1);
        const QJsonObject job = jobs.first().toObject();
        QCOMPARE(job.value("id"_L1).toString(), jobId);
        // The job carries the key of the draft it came from, which ties a repeated send of that
        // draft to the same request.
        QCOMPARE(job.value("idempotencyKey"_L1).toString(), key);
        const QJsonObject vehicle = job.value("vehicle"_L1).toObject();
        QCOMPARE(vehicle.value("brand"_L1).toString(), kBrand);
        QCOMPARE(vehicle.value("ecu"_L1).toString(), kEcu);
        // "A4" and "2.0 TDI" were in the draft but must not reach the job. toString() also gives
        // an empty string for a missing value, so leaving the fields out passes as well.
        QCOMPARE(vehicle.value("model"_L1).toString(), QString());
        QCOMPARE(vehicle.value("engine"_L1).toString(), QString());
        // The category is the same in both language rows: it is a stored value, not a translated
        // label.
        QCOMPARE(vehicle.value("category"_L1).toString(), u"Auto"_s);
        QStringList requested;
        for (const QJsonValue &operation : job.value("requested"_L1).toArray())
            requested << operation.toObject().value("code"_L1).toString();
        QCOMPARE(requested, QStringList{u"IMMO-OFF"_s});
        QCOMPARE(job.value("files"_L1).toArray().size(), 1);
        // The server takes the job only with the total and fingerprint it priced; the job keeps
        // that total as its accepted quote.
        QCOMPARE(job.value("priceUnits"_L1).toInteger(), quote.price.units);
        QCOMPARE(job.value("quoteState"_L1).toString(), u"accepted"_s);
        // After a successful submit the user's saved draft is gone, so the next visit starts
        // empty.
        QVERIFY(!flow.services.client.state.drafts().get(DraftFlow::Immo,
                                                         flow.services.session.me()->id));
    }

    void everyControlIsNamed()
    {
        Flow flow(m_server, u"it"_s);
        QVERIFY(flow.ready());
        // The page is filled first, so that the controls which appear only with a vehicle, a
        // ticked function or a file are checked too.
        QVERIFY(flow.chooseVehicle(kBrand, kEcu));
        QVERIFY(flow.tick(u"IMMO-OFF"_s));
        flow.addFiles({flow.file(u"immo-read.bin"_s)});
        QCoreApplication::processEvents();
        const QStringList unnamedIt = unnamedControls(flow.page);
        QVERIFY2(unnamedIt.isEmpty(), qPrintable(u"unnamed (it): "_s + unnamedIt.join(u", "_s)));
        // The language is switched on the open page, so this also proves that names are renewed
        // and not just set when the page is built.
        flow.services.i18n.setLang(u"en"_s);
        QCoreApplication::processEvents();
        const QStringList unnamedEn = unnamedControls(flow.page);
        QVERIFY2(unnamedEn.isEmpty(), qPrintable(u"unnamed (en): "_s + unnamedEn.join(u", "_s)));
        // The labels follow the language.
        QCOMPARE(flow.page->ecuField()->shownText(), kEcu);
        // findChild() returns the first label found inside the field, so a label placed before the
        // caption would break this check.
        QCOMPARE(flow.page->findChild<QWidget *>(u"vehicle-ecu-field"_s)
                     ->findChild<QLabel *>()
                     ->text()
                     .startsWith(u"ECU"_s),
                 true);
    }

    void screenshots_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("width");
        // Makes four rows: it-wide, it-narrow, en-wide and en-narrow. shoot() compares the width
        // with WizardPage::kTwoColumnsFrom, so a narrow size at or above that limit would picture
        // the window and not the whole page.
        for (const QString &lang : {u"it"_s, u"en"_s}) {
            QTest::addRow("%s-wide", qPrintable(lang)) << lang << QSize(1360, 1000) << u"wide"_s;
            QTest::addRow("%s-narrow", qPrintable(lang)) << lang << QSize(760, 1000) << u"narrow"_s;
        }
    }
    void screenshots()
    {
        QFETCH(QString, lang);
        QFETCH(QSize, size);
        QFETCH(QString, width);
        // For "it" and "wide" the first picture becomes screenshots/immo/empty-it-wide.png.
        // Nothing compares the pictures; the test fails only when a step or the saving fails.
        const QString suffix = u"-"_s + lang + u"-"_s + width;
        Flow flow(m_server, lang, size);
        QVERIFY(flow.ready());
        shoot(flow.window, flow.page, u"empty"_s + suffix);

        QVERIFY(flow.chooseVehicle(kBrand, kEcu));
        QVERIFY(flow.tick(u"IMMO-OFF"_s));
        QVERIFY(flow.tick(u"IMMO-PIN"_s));
        // Waits for the final price, so the picture does not catch the summary while it is still
        // loading.
        QTRY_VERIFY(flow.engine().shownQuote().has_value() && !flow.engine().priceFetching());
        flow.engine().setDetails({{"plate"_L1, u"AB123CD"_s}});
        flow.addFiles({flow.file(u"immo-read.bin"_s), flow.file(u"eeprom.bin"_s, 2048)});
        shoot(flow.window, flow.page, u"filled"_s + suffix);
    }
};

// Widgets need a QApplication, which this macro creates. The .moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestImmoFlow)
#include "tst_immoflow.moc"
