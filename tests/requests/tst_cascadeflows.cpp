// The tuning and heavy-vehicle flows end to end against the local server, in both languages: from
// a new draft to the new job's address, checking what the server stored; the heavy flow's manual
// entry; and pictures of the pages, wide and narrow, for a person to look at
// (<build>/screenshots/<tuning|heavy>/<state>-<lang>-<wide|narrow>.png).
#include "core/session/sessionprovider.h"
#include "requests/flows/cascadeflowpage.h"
#include "requests/vehicles/vehiclecascade.h"
#include "requests/widgets/cascadevehiclestep.h"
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
#include "shell/ui/button.h"
#include "shell/ui/toggle.h"
#include "tests/shell/uitest.h"
#include "tests/support/shellfixture.h"

#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>

using namespace Qt::StringLiterals;
using namespace orv;

namespace {

// Brand and ECU that several tests choose together. screenshots() also sends the same pair with
// its price change, so the new price applies to the vehicle on the page; change them together, and
// only to a pair the server's catalogue offers.
const QString kBrand = u"Audi"_s;
const QString kEcu = u"Bosch EDC17C64"_s;

// The flow in a window as the main layout hosts screens: inside a scrolling area.
struct Flow {
    // Signs in, sets the language and builds the context before the page, because the page takes
    // the context by reference in its constructor. The size comes before the kind, so a heavy flow
    // has to spell out a size as well.
    Flow(const ServerProcess &server, const QString &lang, QSize size = {1360, 900},
         DraftFlow kind = DraftFlow::Tuning)
        : services(server, lang)
    {
        const auto done = orvtest::settle(
            services.session.signIn(seeded::kCredits, seeded::kCreditsPassword, false));
        // Ends the whole run. A constructor has no result to hand back, and the steps after it
        // need a signed-in session.
        if (done.failed())
            qFatal("sign-in failed");
        services.i18n.setLang(lang);
        context = std::make_unique<ScreenContext>(ScreenContext{services.context(), live});
        // Makes the page follow the width of the viewport. Without it the page would keep its own
        // size and the narrow window would merely scroll across the wide layout.
        window.setWidgetResizable(true);
        page = new CascadeFlowPage(*context, kind);
        // The scroll area takes ownership of the page, so the raw pointer kept in the struct is
        // never deleted here.
        window.setWidget(page);
        window.resize(size);
        window.show();
    }

    [[nodiscard]] WizardEngine &engine() const { return page->engine(); }
    [[nodiscard]] VehicleCascade &cascade() const { return page->cascade(); }

    // Runs the event loop until the vehicle lists and the catalogue are there and no operations
    // are loading. It gives false when the default wait of qWaitFor runs out, so callers wrap it
    // in QVERIFY; call it before reading lists or counts.
    bool ready()
    {
        return QTest::qWaitFor([this] {
            return cascade().isLoaded() && engine().catalog().has_value()
                   && !engine().operationsLoading();
        });
    }

    // Brand, then the first model and engine that offer the ECU.
    bool chooseVehicle(const QString &brand, const QString &ecu)
    {
        // Each list is read straight after the select above it, with no wait in between. That
        // relies on the cascade being loaded already, hence ready() first.
        cascade().select(CascadeLevel::Brand, brand);
        for (const QString &model : cascade().list(CascadeLevel::Model)) {
            cascade().select(CascadeLevel::Model, model);
            for (const QString &engineName : cascade().list(CascadeLevel::Engine)) {
                cascade().select(CascadeLevel::Engine, engineName);
                if (cascade().list(CascadeLevel::Ecu).contains(ecu)) {
                    cascade().select(CascadeLevel::Ecu, ecu);
                    // The ECU is the last choice, and only then is there something to wait for:
                    // the offer priced for this ECU and the operations settled. tick() reads those
                    // operations, so returning earlier could make it search a list that is about
                    // to change.
                    return QTest::qWaitFor([this] {
                        return engine().offer().ecuPriced && !engine().operationsLoading();
                    });
                }
            }
        }
        // No engine of the brand offers the ECU. The last model and engine tried stay selected in
        // the cascade.
        return false;
    }

    // Goes from the code to the operation's id, and from the id to its tile, then clicks the tile
    // as a user would. False means that the code is not on offer for the current vehicle or that
    // it has no tile.
    bool tick(const QString &code)
    {
        for (const Operation &operation : engine().available()) {
            if (operation.code == code) {
                FunctionTile *tile = page->page()->functions()->tile(operation.id);
                if (!tile)
                    return false;
                // True reports only that the click was sent. Tests confirm the effect through the
                // quote or the stored job.
                QTest::mouseClick(tile, Qt::LeftButton);
                return true;
            }
        }
        return false;
    }

    // Writes a real file of `size` equal bytes, since the upload reads from disk. A repeated name
    // overwrites the earlier file in the same directory.
    LocalFile file(const QString &name, qint64 size = 4096)
    {
        QFile out(dir.filePath(name));
        if (out.open(QIODevice::WriteOnly))
            out.write(QByteArray(size, 'E'));
        // Closing flushes the buffered bytes, so the LocalFile made next describes the complete
        // file.
        out.close();
        return LocalFile::fromPath(dir.filePath(name));
    }

    // Emits the drop area's own signal in place of a drag or a file dialog, neither of which a
    // test can drive easily. Everything connected behind the signal runs as it would for a user's
    // choice.
    void addFiles(const QList<LocalFile> &files)
    {
        Q_EMIT page->page()->files()->dropArea()->filesChosen(files);
    }

    // Finds the label by object name at any depth below the page. A missing label gives an empty
    // string, which is why the submitting test checks for empty as well as for the dash.
    [[nodiscard]] QString total() const
    {
        auto *label = page->findChild<QLabel *>(u"wizard-total"_s);
        return label ? label->text() : QString();
    }

    // The order of these members matters, as they are destroyed from the last to the first: the
    // window deletes the page while the context, the relay and the services it refers to still
    // exist. Keep `window` below those three.
    orvtest::ShellServices services;
    LiveUpdatesRelay live;
    std::unique_ptr<ScreenContext> context;
    QScrollArea window;
    CascadeFlowPage *page = nullptr;
    QTemporaryDir dir;
};

// Every visible, enabled control the keyboard reaches, without a name for assistive technology.
QStringList unnamedControls(QWidget *top)
{
    QStringList unnamed;
    for (QWidget *widget : top->findChildren<QWidget *>()) {
        // TabFocus is one bit of the policy, so StrongFocus and WheelFocus match too, while a
        // widget that takes focus by click alone is skipped. isVisible() is also false for a child
        // of a hidden parent.
        if (!widget->isVisible() || !widget->isEnabled() || !(widget->focusPolicy() & Qt::TabFocus))
            continue;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
        // A control without an accessible interface counts as unnamed, and so does a name made of
        // spaces. Entries read like "QLineEdit#plate", so that the failure message points at the
        // widget.
        if (!iface || iface->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << QString::fromLatin1(widget->metaObject()->className()) + u'#'
                           + widget->objectName();
    }
    return unnamed;
}

} // namespace

// One server process serves all the tests, and each test builds its own Flow with a fresh sign-in.
// What ties them together is the server's data, which init() puts back before every run.
class TestCascadeFlows final : public QObject {
    Q_OBJECT

private:
    ServerProcess m_server;
    // A second client beside the flow's own, for the server's development addresses: resetting,
    // reading stored jobs, delaying requests and changing prices. It is created in initTestCase(),
    // once the server has started.
    std::unique_ptr<ServerClient> m_control;

    // The QVERIFY inside returns from this helper only: a failed save marks the test as failed,
    // but the caller carries on with its next steps.
    void shoot(QWidget &window, QWidget *page, const QString &name)
    {
        // Layouts settle over a few rounds (a tile's height follows its width).
        for (int round = 0; round < 10; ++round)
            QCoreApplication::processEvents();
        // Relative to the working directory. Saving an image does not create folders, so a new
        // subfolder in `name` also needs a mkpath in initTestCase().
        const QString file = u"screenshots/"_s + name + u".png"_s;
        // A narrow window shows the summary under the steps: take the whole page then.
        QWidget *shown = window.width() < WizardPage::kTwoColumnsFrom ? page : &window;
        QVERIFY(shown->grab().toImage().save(file));
    }

private Q_SLOTS:
    void initTestCase()
    {
        orv::test::prepareUi();
        // A failure here makes Qt Test skip every test function, so none of them runs against a
        // server that is not there.
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        m_control = std::make_unique<ServerClient>(m_server);
        QDir().mkpath(u"screenshots/tuning"_s);
        QDir().mkpath(u"screenshots/heavy"_s);
    }

    // Qt Test calls this before each test function and again before each data row. The tests that
    // expect exactly one job depend on it, and so do the later rows of screenshots(), which would
    // otherwise start with the price changed by the row before.
    void init() { QCOMPARE(m_control->post(u"/_dev/reset"_s, {}).status, 204); }

    void newDraftShowsCarsFirst()
    {
        Flow flow(m_server, u"en"_s);
        QVERIFY(flow.ready());
        VehicleTypeTabs *tabs = flow.page->typeTabs();
        QCOMPARE(tabs->current(), std::optional(VehicleType::Car));
        // The shipped file's brand counts: on the tabs and in the step's subtitle.
        const QList<qsizetype> counts = flow.cascade().counts();
        // Fixes the order the checks below rely on: counts[0] belongs to cars and counts[1] to
        // bikes.
        QCOMPARE(flow.cascade().types(), (QList<VehicleType>{VehicleType::Car, VehicleType::Bike}));
        // value() gives 0 for a missing index, so this line also makes sure that the plain [0] and
        // [1] further down stay within the list.
        QVERIFY(counts.value(0) > 0 && counts.value(1) > 0);
        QCOMPARE(tabs->badgeText(VehicleType::Car), QString::number(counts[0]));
        QCOMPARE(tabs->badgeText(VehicleType::Bike), QString::number(counts[1]));
        StepCard *card = flow.page->vehicleStep()->card();
        QCOMPARE(card->subtitle(), QString::number(counts[0]) + u" available"_s);
        QVERIFY(flow.page->page()->functionsCard()->isLocked());
    }

    // Fills in a vehicle, a function and a file first, because the check sees only controls that
    // are visible and enabled, and an empty draft keeps its functions locked.
    void everyControlIsNamed()
    {
        Flow flow(m_server, u"it"_s);
        QVERIFY(flow.ready());
        QVERIFY(flow.chooseVehicle(kBrand, kEcu));
        QVERIFY(flow.tick(u"STAGE1"_s));
        flow.addFiles({flow.file(u"ori.bin"_s)});
        QTRY_VERIFY(!flow.engine().priceFetching());
        QCoreApplication::processEvents();
        QStringList unnamed = unnamedControls(&flow.window);
        QVERIFY2(unnamed.isEmpty(), qPrintable(u"it: "_s + unnamed.join(u", "_s)));
        const QString tileName = flow.page->page()->functions()->tiles().value(0)->accessibleName();
        // Switches the language on the open page, not on a new one, so the names have to be
        // updated in place.
        flow.services.i18n.setLang(u"en"_s);
        QCoreApplication::processEvents();
        unnamed = unnamedControls(&flow.window);
        QVERIFY2(unnamed.isEmpty(), qPrintable(u"en: "_s + unnamed.join(u", "_s)));
        // Tiles are named after the function and its price in the current language.
        QVERIFY(flow.page->page()->functions()->tiles().value(0)->accessibleName() != tileName);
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
        Flow flow(m_server, lang);
        QVERIFY(flow.ready());
        QVERIFY(flow.chooseVehicle(kBrand, kEcu));
        QVERIFY(!flow.page->page()->functionsCard()->isLocked());
        QVERIFY(flow.tick(u"EGR-OFF"_s));
        QVERIFY(flow.tick(u"DPF-OFF"_s));
        QVERIFY(flow.tick(u"STAGE1"_s));
        // Both halves are needed: while a fetch is running, a quote on show may still belong to
        // the functions ticked earlier.
        QTRY_VERIFY(flow.engine().shownQuote().has_value() && !flow.engine().priceFetching());
        // Stage 1 + DPF + EGR come as one pack.
        QCOMPARE(flow.engine().shownQuote()->price.lines.size(), 1);
        // The dash stands in the label when there is no total, so a text other than empty is not
        // enough.
        QVERIFY(!flow.total().isEmpty() && flow.total() != u"—"_s);
        flow.engine().setDetails({{"plate"_L1, u"AB123CD"_s}});
        flow.addFiles({flow.file(u"ori-1.bin"_s), flow.file(u"ori-2.bin"_s, 8192)});
        QCOMPARE(flow.engine().files().size(), 2);
        // Read before submitting, because a successful submit removes the draft and its key with
        // it. The stored job must carry the same key.
        const QString key = flow.engine().draft().key;

        ui::Button *submit = flow.page->page()->summary()->submitButton();
        QTRY_VERIFY(submit->isEnabled());
        QTest::mouseClick(submit, Qt::LeftButton);
        // Both uploads and the creation of the job have to finish before the address changes, so
        // the wait is longer than the default of QTRY_VERIFY.
        QTRY_VERIFY_WITH_TIMEOUT(flow.services.navigation.current().path.startsWith(u"/jobs/"_s),
                                 15000);
        // Drops the six characters of "/jobs/", so "/jobs/abc" leaves "abc".
        const QString jobId = flow.services.navigation.current().path.mid(6);

        const QJsonArray jobs = m_control->get(u"/_dev/jobs?email="_s + seeded::kCredits).array();
        QCOMPARE(jobs.size(), 1);
        const QJsonObject job = jobs.first().toObject();
        QCOMPARE(job.value("id"_L1).toString(), jobId);
        QCOMPARE(job.value("idempotencyKey"_L1).toString(), key);
        const QJsonObject vehicle = job.value("vehicle"_L1).toObject();
        QCOMPARE(vehicle.value("brand"_L1).toString(), kBrand);
        QCOMPARE(vehicle.value("ecu"_L1).toString(), kEcu);
        // Expected in the English row too: the category is stored as one fixed word, whatever the
        // language of the page.
        QCOMPARE(vehicle.value("category"_L1).toString(), u"Auto"_s);
        QCOMPARE(vehicle.value("plate"_L1).toString(), u"AB123CD"_s);
        QCOMPARE(vehicle.value("powerUnit"_L1).toString(), u"HP"_s);
        // The test ticked EGR-OFF, DPF-OFF and then STAGE1, exactly the reverse of the list
        // expected below, so sending in the order of the clicks would fail here.
        QStringList requested;
        for (const QJsonValue &operation : job.value("requested"_L1).toArray())
            requested << operation.toObject().value("code"_L1).toString();
        // Sent sorted by id: 101, 110, 111.
        QCOMPARE(requested, (QStringList{u"STAGE1"_s, u"DPF-OFF"_s, u"EGR-OFF"_s}));
        QCOMPARE(job.value("files"_L1).toArray().size(), 2);
        QCOMPARE(job.value("priceUnits"_L1).toInteger(), 110);
        // The draft is gone: the flow opens with a new one.
        QVERIFY(!flow.services.client.state.drafts().get(DraftFlow::Tuning,
                                                         flow.services.session.me()->id));
    }

    // Typing a heavy vehicle by hand: what completes it, what empties it, what is trimmed.
    void heavyManualEntry()
    {
        Flow flow(m_server, u"en"_s, {1360, 900}, DraftFlow::Heavy);
        QVERIFY(flow.ready());
        VehicleCascade &cascade = flow.cascade();
        QCOMPARE(cascade.type(), std::optional(VehicleType::Truck));
        QVERIFY(!cascade.opened()); // a new draft opens nothing
        VehicleTypeTabs *tabs = flow.page->typeTabs();
        QVERIFY(!tabs->badgeText(VehicleType::Truck).isEmpty());

        // Chosen from the lists first, then switched to typing: everything is emptied.
        cascade.select(CascadeLevel::Brand, cascade.list(CascadeLevel::Brand).value(0));
        // Proves that a brand was set, so that finding it gone after the switch means something.
        QVERIFY(flow.engine().draft().vehicle.brand);
        CascadeVehicleStep *step = flow.page->vehicleStep();
        QTest::mouseClick(step->manualSwitch(), Qt::LeftButton);
        QVERIFY(cascade.manual());
        QVERIFY(!flow.engine().draft().vehicle.brand.has_value()
                || flow.engine().draft().vehicle.brand->isEmpty());
        QVERIFY(tabs->badgeText(VehicleType::Truck).isEmpty()); // no counts while typing
        QVERIFY(flow.page->vehicleStep()->card()->subtitle().isEmpty());

        // Clears the field, then sends real key events, so the edit's signals fire for each
        // character as they do for a user. Without clear() a second call would add to the old
        // text.
        const auto type = [step](CascadeLevel level, const QString &text) {
            QLineEdit *edit = step->manualEdit(level);
            edit->clear();
            QTest::keyClicks(edit, text);
        };
        type(CascadeLevel::Brand, u"  Scania "_s);
        type(CascadeLevel::Ecu, u"Bosch EDC17CV56"_s);
        // Brand and ECU are typed but the model is not, so the vehicle as a whole is still
        // reported missing, ahead of anything else.
        QVERIFY(!flow.engine().vehicleComplete());
        QCOMPARE(flow.engine().missing().value(0), u"wiz.vehicle"_s);
        type(CascadeLevel::Model, u"R 450"_s);
        QVERIFY(flow.engine().vehicleComplete()); // the engine is optional when typed
        // Typed above as "  Scania " with spaces on both sides; the engine's vehicle and the
        // summary line both hold the trimmed text.
        QCOMPARE(flow.engine().vehicle().value(u"brand"_s), u"Scania"_s);
        QCOMPARE(flow.page->summaryLines().value(1).value, u"Scania"_s);
        // While typing, the steps go from the model straight to the ECU, with no step for the
        // optional engine.
        QStringList keys;
        for (const WizardStep &s : flow.page->steps())
            keys << s.key;
        QCOMPARE(keys, (QStringList{u"type"_s, u"brand"_s, u"model"_s, u"ecu"_s, u"functions"_s,
                                    u"files"_s, u"summary"_s}));
        QCOMPARE(flow.page->steps().last().label, u"Quote"_s);
        QCOMPARE(flow.engine().vehicle().value(u"category"_s), u"Camion"_s);
        QVERIFY(!flow.engine().immediate());

        // A type change keeps typing on and empties the typed values.
        QTest::mouseClick(tabs->tab(VehicleType::Bus), Qt::LeftButton);
        // Typing mode belongs to the flow and outlives the change of type; the values belong to
        // the old type and do not. With the model gone, the vehicle is incomplete again.
        QVERIFY(cascade.manual());
        QVERIFY(step->manualEdit(CascadeLevel::Brand)->text().isEmpty());
        QVERIFY(!flow.engine().vehicleComplete());
    }

    void heavySubmitsAQuoteRequest()
    {
        Flow flow(m_server, u"it"_s, {1360, 900}, DraftFlow::Heavy);
        QVERIFY(flow.ready());
        CascadeVehicleStep *step = flow.page->vehicleStep();
        QTest::mouseClick(step->manualSwitch(), Qt::LeftButton);
        QTest::keyClicks(step->manualEdit(CascadeLevel::Brand), u"Scania"_s);
        QTest::keyClicks(step->manualEdit(CascadeLevel::Model), u"R 450"_s);
        QTest::keyClicks(step->manualEdit(CascadeLevel::Ecu), u"Bosch EDC17CV56"_s);
        // Typing has no counterpart to the wait in chooseVehicle(), so the operations are awaited
        // here. tick() looks only once and would return false if it ran too early.
        QTRY_VERIFY(!flow.engine().available().isEmpty());
        QVERIFY(flow.tick(u"HD-STAGE1"_s));
        // The quote catalogue requires the year.
        QVERIFY(flow.engine().missing().contains(u"field.year"_s));
        flow.engine().setDetails({{"year"_L1, u"2018"_s}});
        flow.addFiles({flow.file(u"truck.bin"_s)});
        const QString key = flow.engine().draft().key;
        ui::Button *submit = flow.page->page()->summary()->submitButton();
        QTRY_VERIFY(submit->isEnabled());
        shoot(flow.window, flow.page, u"heavy/manual-it-wide"_s);
        QTest::mouseClick(submit, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(flow.services.navigation.current().path.startsWith(u"/jobs/"_s),
                                 15000);
        const QJsonArray jobs = m_control->get(u"/_dev/jobs?email="_s + seeded::kCredits).array();
        QCOMPARE(jobs.size(), 1);
        const QJsonObject job = jobs.first().toObject();
        QCOMPARE(job.value("idempotencyKey"_L1).toString(), key);
        QCOMPARE(job.value("quoteState"_L1).toString(), u"pending"_s);
        // A quote request is stored without a price: the state is pending and the units are 0,
        // unlike the tuning job, which stores its price at once.
        QCOMPARE(job.value("priceUnits"_L1).toInteger(), 0);
        const QJsonObject vehicle = job.value("vehicle"_L1).toObject();
        QCOMPARE(vehicle.value("brand"_L1).toString(), u"Scania"_s);
        QCOMPARE(vehicle.value("model"_L1).toString(), u"R 450"_s);
        // The engine was left blank. toString() gives an empty string for a missing key as well,
        // so this holds whether the server stores an empty value or none.
        QCOMPARE(vehicle.value("engine"_L1).toString(), QString());
        QCOMPARE(vehicle.value("category"_L1).toString(), u"Camion"_s);
        QCOMPARE(vehicle.value("year"_L1).toString(), u"2018"_s);
    }

    // Qt Test finds rows by the name of the test plus "_data", so this forwards to the rows of
    // screenshots() to give both flows the same languages and widths.
    void heavyScreenshots_data() { screenshots_data(); }
    void heavyScreenshots()
    {
        QFETCH(QString, lang);
        QFETCH(QSize, size);
        QFETCH(QString, width);
        Flow flow(m_server, lang, size, DraftFlow::Heavy);
        QVERIFY(flow.ready());
        QTRY_VERIFY(!flow.engine().operationsLoading());
        shoot(flow.window, flow.page, u"heavy/empty-"_s + lang + u"-"_s + width);
    }

    // Two languages by two widths make four rows. The sizes lie on either side of the page's
    // two-column limit, and the "width" column serves only to name the picture.
    void screenshots_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("width");
        for (const QString &lang : {u"it"_s, u"en"_s}) {
            QTest::addRow("%s-wide", qPrintable(lang)) << lang << QSize(1360, 1000) << u"wide"_s;
            QTest::addRow("%s-narrow", qPrintable(lang)) << lang << QSize(760, 1000) << u"narrow"_s;
        }
    }
    // Takes one flow through four states in a row: empty, filled, uploading and price changed. The
    // steps build on each other, so a new one has to leave the draft ready to submit.
    void screenshots()
    {
        QFETCH(QString, lang);
        QFETCH(QSize, size);
        QFETCH(QString, width);
        const QString suffix = u"-"_s + lang + u"-"_s + width;
        Flow flow(m_server, lang, size);
        QVERIFY(flow.ready());
        shoot(flow.window, flow.page, u"tuning/empty"_s + suffix);

        QVERIFY(flow.chooseVehicle(kBrand, kEcu));
        QVERIFY(flow.tick(u"STAGE1"_s));
        QVERIFY(flow.tick(u"DPF-OFF"_s));
        QVERIFY(flow.tick(u"ADBLUE-OFF"_s));
        QTRY_VERIFY(flow.engine().shownQuote().has_value() && !flow.engine().priceFetching());
        flow.engine().setDetails({{"plate"_L1, u"AB123CD"_s}, {"year"_L1, u"2019"_s}});
        flow.addFiles({flow.file(u"original-read.bin"_s), flow.file(u"eeprom.bin"_s, 2048)});
        shoot(flow.window, flow.page, u"tuning/filled"_s + suffix);

        // Uploading: the server holds the first upload a moment; the picture is taken then.
        m_control->post(u"/_dev/faults"_s, {{"method"_L1, u"POST"_s},
                                            {"path"_L1, u"/api/files*"_s},
                                            {"delayMs"_L1, 2000},
                                            {"count"_L1, 1}});
        QTest::mouseClick(flow.page->page()->summary()->submitButton(), Qt::LeftButton);
        // The two-second delay leaves time to see this phase and take the picture; without it the
        // upload could be over before the first look.
        QTRY_COMPARE(flow.engine().phase(), WizardPhase::Uploading);
        shoot(flow.window, flow.page, u"tuning/uploading"_s + suffix);
        // Cancelling has to bring the engine back to Idle without a problem text. The next wait
        // looks for a problem to appear, so one left over from here would end it too soon.
        flow.engine().cancel();
        QTRY_COMPARE(flow.engine().phase(), WizardPhase::Idle);
        QVERIFY(flow.engine().problem().isEmpty());

        // The price moves between showing and submitting.
        QCOMPARE(m_control
                     ->send({"PUT", u"/_dev/pricing/operations/101"_s,
                             json({{"units"_L1, 70},
                                   {"walletKind"_L1, u"credits"_s},
                                   {"brand"_L1, kBrand},
                                   {"ecu"_L1, kEcu}})})
                     .status,
                 204);
        // The page still shows the total from before the change. Submitting with it has to end in
        // a problem on the page, not in a job at a price the user has not seen.
        QTest::mouseClick(flow.page->page()->summary()->submitButton(), Qt::LeftButton);
        // The server answers the held upload it was cancelled from first.
        QTRY_VERIFY2_WITH_TIMEOUT(
            !flow.engine().problem().isEmpty(),
            qPrintable(u"phase %1, job %2, total %3"_s.arg(int(flow.engine().phase()))
                           .arg(flow.engine().createdJobId(), flow.total())),
            15000);
        // The engine is ready for another try while the problem stays on show, which is the state
        // to picture.
        QTRY_COMPARE(flow.engine().phase(), WizardPhase::Idle);
        shoot(flow.window, flow.page, u"tuning/price-changed"_s + suffix);
    }
};

// Creates a full QApplication, which the widgets need. The .moc include belongs with it because
// the class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestCascadeFlows)
#include "tst_cascadeflows.moc"
