// The functions step and the summary panel over the request engine and a scripted server:
// placeholders, warnings, groups, keyboard, and the summary's lines by pricing mode.
#include "requests/widgets/functionspanel.h"
#include "requests/widgets/functiontile.h"
#include "requests/widgets/stepindicatorview.h"
#include "requests/widgets/summarypanel.h"
#include "shell/ui/button.h"
#include "tests/requests/wizardworld.h"
#include "tests/shell/uitest.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

using namespace orv;
using namespace orvtest;

namespace {

// The panel and the summary side by side in a window, over one engine.
struct Screen {
    // The engine is created in the initializer list because both panels take a reference to it in
    // the body. The given world has to outlive this object, since the engine runs on its services.
    explicit Screen(World &world, DraftFlow flow = DraftFlow::Tuning, ClientConfig config = {})
        : engine(world.engine(flow, makeMe(), config))
    {
        auto *layout = new QVBoxLayout(&window);
        functions = new FunctionsPanel(*engine, world.i18n, &window);
        // The summary's own lines come from this callback, which answers Brand/Audi whatever
        // vehicle the draft holds.
        summary = new SummaryPanel(
            *engine, world.i18n,
            [] {
                return QList<SummaryLine>{{u"Brand"_s, u"Audi"_s}};
            },
            &window);
        layout->addWidget(functions);
        layout->addWidget(summary);
        window.resize(900, 900);
        window.show();
    }

    // Declared before the window so that it is destroyed after it: the panels are children of the
    // window and still refer to the engine while they are torn down.
    std::unique_ptr<WizardEngine> engine;
    QWidget window;
    // Owned by the window through Qt's parent link, as is the summary, so neither is deleted here.
    FunctionsPanel *functions;
    SummaryPanel *summary;
};

} // namespace

// Qt Test runs the private slots in order of declaration. The engine tests each build a fresh
// World and Screen, so no draft or catalogue carries over from one to the next.
class TestWizardWidgets final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { orv::test::prepareUi(); }

    void groupsAndKeyboard()
    {
        World world;
        Screen screen(world);
        settleEngine(*screen.engine);
        // Real-time first (DPF), then remote (ST1 and immo-off without a mode).
        const QList<FunctionTile *> tiles = screen.functions->tiles();
        // The default price list has four operations, but 40 is inactive, so three tiles remain.
        // DPF leads although it is second in the list, because tiles follow the group order.
        QCOMPARE(tiles.size(), 3);
        QCOMPARE(tiles[0]->name(), u"Name DPF"_s);
        QVERIFY(screen.functions->findChild<QLabel *>() != nullptr);
        // Prices shown while pricing is immediate.
        QVERIFY(!tiles[0]->price().isEmpty());

        screen.window.activateWindow();
        // QApplication::focusWidget() is null without an active window, so the focus checks below
        // depend on this wait.
        QVERIFY(QTest::qWaitForWindowActive(&screen.window));
        tiles[0]->setFocus(Qt::TabFocusReason);
        QTest::keyClick(tiles[0], Qt::Key_Space);
        QCOMPARE(screen.engine->draft().operations.size(), 1);
        // The key goes to whatever holds the focus now, which also shows that toggling with Space
        // left the focus in the panel.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), tiles[1]);
        QTest::keyClick(tiles[1], Qt::Key_Return);
        QCOMPARE(screen.engine->draft().operations.size(), 2);
        QVERIFY(tiles[0]->isChecked() && tiles[1]->isChecked());
        // A price answer keeps the tiles (and the focus).
        settleEngine(*screen.engine);
        // Compares pointers, not contents: the same tile objects must survive the price answer.
        // Rebuilt tiles would lose the focus and leave the pointers in this list dangling.
        QCOMPARE(screen.functions->tiles(), tiles);
        QCOMPARE(QApplication::focusWidget(), tiles[1]);
    }

    void warnings_data()
    {
        // The flow travels through the data table as an int and is cast back to DraftFlow when the
        // screen is built.
        QTest::addColumn<int>("flow");
        QTest::addColumn<bool>("ecu");
        QTest::addColumn<QString>("warning");
        QTest::newRow("price list")
            << int(DraftFlow::Tuning) << false
            << u"No functions available for your price list. Contact support."_s;
        QTest::newRow("immobilizer") << int(DraftFlow::Immo) << false
                                     << u"No immobilizer functions configured in the price list "
                                        u"(codes starting with “IMMO”)."_s;
        QTest::newRow("ECU") << int(DraftFlow::Tuning) << true
                             << u"No function of this section is available for the selected ECU."_s;
    }
    void warnings()
    {
        QFETCH(int, flow);
        QFETCH(bool, ecu);
        QFETCH(QString, warning);
        World world;
        // Takes the place of World's general price list with a single inactive operation, so
        // neither flow has anything to offer. The first two rows differ only in flow, and so in
        // wording.
        world.backend->catalogs.insert({}, makeCatalog({{u"1"_s, u"OLD"_s, 1, false, {}}}));
        // Brand and ECU here must match what chooseVehicle sets below, Audi and X. The catalogue
        // is marked as matched yet holds no operations, which is the case the third row expects.
        world.backend->catalogs.insert(catalogqueries::ecuFilter(u"Audi"_s, u"X"_s),
                                       ecuCatalog({}, true));
        Screen screen(world, DraftFlow(flow));
        if (ecu)
            chooseVehicle(*screen.engine, u"X"_s);
        settleEngine(*screen.engine);
        QCOMPARE(screen.functions->warning(), warning);
        QVERIFY(screen.functions->tiles().isEmpty());
    }

    void summaryByPricingMode()
    {
        World world;
        // Set before the first price is asked for. It ignores which operations were chosen and
        // answers with fixed figures that agree with each other: 60 normal minus 10 saved gives
        // 50.
        world.backend->pricer = [](const QList<OperationId> &ids, const QString &) {
            PriceQuote quote;
            quote.price.units = 50;
            quote.price.normalUnits = 60;
            quote.price.savingUnits = 10;
            quote.price.pricingTierName = u"Listino base"_s;
            // One line covers all requested ids. With 10 (remote) and 20 (realtime) selected it
            // spans both modes, which the badge check further down relies on.
            quote.price.lines.append({u"PK"_s, u"Pack one"_s, 50, true, ids});
            quote.fingerprint = u"f"_s;
            return quote;
        };
        ClientConfig config;
        Screen screen(world, DraftFlow::Tuning, config);
        // Settled before any vehicle or operation is chosen, to capture the empty state first.
        settleEngine(*screen.engine);
        QStringList texts = screen.summary->shownTexts();
        QVERIFY(texts.contains(u"Nothing selected"_s));
        QVERIFY(texts.contains(u"—"_s)); // no total yet

        chooseVehicle(*screen.engine, u"X"_s);
        screen.engine->toggleOperation(OperationId::fromText(u"10"_s));
        screen.engine->toggleOperation(OperationId::fromText(u"20"_s));
        settleEngine(*screen.engine);
        QCoreApplication::processEvents(); // rows added to a shown panel show from the event loop
        texts = screen.summary->shownTexts();
        QVERIFY(texts.contains(u"Pack one"_s));
        QVERIFY(texts.contains(u"pack"_s));
        // Joined because contains() on a list matches whole entries, while this text is only the
        // beginning of a longer one.
        QVERIFY(texts.join(u'|').contains(u"Price tier: "_s));
        QVERIFY(texts.join(u'|').contains(u"Savings: "_s));
        QVERIFY(texts.contains(u"Submitting accepts this price. Your wallet is charged only when "
                               u"the delivery is published."_s));
        // Mixed modes on one line: no mode badge.
        QVERIFY(!texts.contains(u"Real-time"_s) && !texts.contains(u"Remote"_s));
        // Vehicle and operations are set by now but no file was added, so the file is what the
        // hint asks for and submitting stays disabled.
        QVERIFY(texts.join(u'|').contains(u"To submit, complete: at least one original file"_s));
        QVERIFY(!screen.summary->submitButton()->isEnabled());
    }

    void quoteModeShowsOnlyTheNotice()
    {
        World world;
        ClientConfig config;
        config.categories = {u"Auto"_s, u"Moto"_s};
        Screen screen(world, DraftFlow::Tuning, config);
        // A bike under these two categories puts the engine in quote mode. ECU X is passed because
        // World has a catalogue for it, and the tile check below needs at least one tile.
        chooseVehicle(*screen.engine, u"X"_s, VehicleType::Bike);
        screen.engine->toggleOperation(OperationId::fromText(u"10"_s));
        settleEngine(*screen.engine);
        QCoreApplication::processEvents();
        const QStringList texts = screen.summary->shownTexts();
        QVERIFY(texts.contains(u"You will receive a quote to accept before work begins. No "
                               u"initial payment."_s));
        QVERIFY(!texts.contains(u"Total"_s));
        QVERIFY(screen.functions->tiles()[0]->price().isEmpty());
        // An operation is selected, yet the backend must not have been asked for a price at all;
        // hiding the amount would not be enough.
        QVERIFY(world.backend->priced.isEmpty());
    }

    void stepIndicatorNarrowLine()
    {
        StepIndicatorView view;
        // Only the first step is flagged true, so the line shows the first one still false: the
        // second of three, hence 2/3.
        view.setSteps({{u"type"_s, u"Vehicle"_s, u"Car"_s, true},
                       {u"brand"_s, u"Brand"_s, {}, false},
                       {u"summary"_s, u"Submit"_s, {}, false}});
        QCOMPARE(view.summaryLine(), u"2/3 · Brand"_s);
    }
};

// Creates the application object and runs the slots. The moc file is included after it because a
// Q_OBJECT class defined in a .cpp needs its generated code in the same file.
QTEST_MAIN(TestWizardWidgets)
#include "tst_wizardwidgets.moc"
