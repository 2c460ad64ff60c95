/*
 * Drives the vehicle type tabs and the four dependent fields (brand, model, engine, ECU) with
 * simulated keys and clicks, and compares what they show, which are enabled and which list is
 * open. Most tests build a fresh screen on a small fixed data set, so no choice carries over from
 * one to the next. A choice goes from a widget into the cascade, whose change signal then
 * refreshes the tabs. Two tests use separate tabs instead, to show that the tabs only announce a
 * choice and leave it to their owner to make it current.
 */
#include "core/i18n/i18nprovider.h"
#include "core/storage/memorystore.h"
#include "requests/vehicles/vehiclecascade.h"
#include "requests/widgets/vehiclefields.h"
#include "requests/widgets/vehicletypetabs.h"
#include "shell/ui/field.h"
#include "shell/ui/listfield.h"
#include "tests/requests/jsontext.h"
#include "tests/shell/uitest.h"

#include <QtCore/QDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;
using namespace orv;

namespace {

// Audi has two models; Fiat one model with two engines; Lotus a single chain down to its ECU;
// bikes have one brand.
const QByteArray kFixture =
    jsonText("{'generated': '2026-01-02', 'ecus': ['E0', 'E1', 'E2', 'E3'],"
             " 'types': {"
             "   'car': [['Audi', [['A3', [['1.6 TDI', [0, 1]], ['2.0 TDI', [1]]]],"
             "                     ['A4', [['2.0 TFSI', [2]]]]]],"
             "           ['Fiat', [['Panda', [['1.2', [3]], ['1.3 JTD', [0, 3]]]]]],"
             "           ['Lotus', [['Elise', [['1.8', [2]]]]]]],"
             "   'bike': [['KTM', [['390 Duke', [['Petrol', [3]]]]]]],"
             "   'truck': [['DAF', [['XF', [['MX-13', [1, 2]]]]]]],"
             "   'bus': [],"
             "   'agriculture': [['Fendt', [['Vario', [['6.1L', [0]]]]]]],"
             "   'construction': []}}");

// The lists returned by shown(), enabled() and open() follow this order, and so must the expected
// lists in the tests.
constexpr std::array kLevels{CascadeLevel::Brand, CascadeLevel::Model, CascadeLevel::Engine,
                             CascadeLevel::Ecu};

// A tuning-flow screen: the type tabs over the four fields, bound to a loaded cascade the way a
// flow binds them.
struct Screen {
    // Members are built in the order of declaration, and later ones take references to earlier
    // ones, so the order matters. Destruction runs backwards: the window goes first, together with
    // the tabs and fields it owns, while the cascade and translations they refer to still exist.
    MemoryStore store;
    PreferenceStore prefs{store, u"en"_s};
    I18nProvider i18n{prefs, QString::fromUtf8(ORV_TEST_I18N_DIR)};
    VehicleCascade cascade{{lightVehicleTypes(), true}};
    QWidget window;
    VehicleTypeTabs *tabs = new VehicleTypeTabs(i18n, &window);
    // Stays null until the constructor body creates it, after the cascade has received its file.
    VehicleFields *fields = nullptr;

    Screen()
    {
        // Fixes the language, because the tests compare English texts.
        i18n.setLang(u"en"_s);
        // The fixture has to parse, as the result is dereferenced at once. Loading before the
        // fields and tabs are filled lets both start from complete data.
        cascade.setFile(std::make_shared<const VehicleFile>(*VehicleFile::parse(kFixture)));
        fields = new VehicleFields(cascade, i18n, &window);
        auto *column = new QVBoxLayout(&window);
        column->addWidget(tabs);
        column->addWidget(fields);
        column->addStretch();
        // The types are set before the current one, so that the tab to select already exists.
        const auto showTabs = [this] {
            tabs->setTypes(cascade.types(), cascade.counts());
            tabs->setCurrent(cascade.type());
        };
        // The file was set before the connection below existed, so the first fill has to be made
        // by hand.
        showTabs();
        QObject::connect(&cascade, &VehicleCascade::changed, tabs, showTabs);
        // Closes the loop: a click emits typeChosen, setType changes the cascade, and its changed
        // signal runs showTabs, which finally selects the clicked tab.
        QObject::connect(tabs, &VehicleTypeTabs::typeChosen, &cascade, &VehicleCascade::setType);
        // Wide enough for the four fields to stand in one row; narrowWindowsPutTheFieldsOnTwoRows
        // starts from this size.
        window.resize(980, 420);
        window.show();
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(&window);
    }

    [[nodiscard]] ui::ListField *field(CascadeLevel level) const { return fields->field(level); }

    // Chooses through the list as a user does: open, search, Enter.
    void choose(CascadeLevel level, const QString &search) const
    {
        // The list may be open already, because choosing one level can open the next, so it is
        // opened only when closed.
        ui::ListField *f = field(level);
        if (!f->isOpen())
            f->open();
        auto *box = f->findChild<QLineEdit *>(u"listFieldSearch"_s);
        // Each character goes as the text of a key event with an unknown key code, so digits and
        // dots, as in 1.6, need no key of their own. The search must narrow the list to the wanted
        // option before Return accepts it.
        for (QChar c : search) {
            QTest::sendKeyEvent(QTest::Press, box, Qt::Key_unknown, QString(c), {});
            QTest::sendKeyEvent(QTest::Release, box, Qt::Key_unknown, QString(c), {});
        }
        QTest::keyClick(box, Qt::Key_Return);
    }

    // A level without a choice shows its prompt, such as "Select the model", so one list covers
    // both filled and empty levels.
    [[nodiscard]] QStringList shown() const
    {
        QStringList texts;
        for (const CascadeLevel level : kLevels)
            texts.append(field(level)->shownText());
        return texts;
    }
    [[nodiscard]] QList<bool> enabled() const
    {
        QList<bool> flags;
        for (const CascadeLevel level : kLevels)
            flags.append(field(level)->isEnabled());
        return flags;
    }
    [[nodiscard]] QList<bool> open() const
    {
        QList<bool> flags;
        for (const CascadeLevel level : kLevels)
            flags.append(field(level)->isOpen());
        return flags;
    }
};

} // namespace

class VehicleFieldsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first Screen is built.
    void initTestCase() { test::prepareUi(); }

    void tabsShowTypesInOrderWithCountsAndEmitTheChoice()
    {
        Screen s;
        // These tabs are not connected to the cascade; the screen only lends its translations.
        // Nothing therefore answers their signal, which the last checks rely on.
        VehicleTypeTabs tabs(s.i18n);
        // Handed in out of order and with a zero count: type order, no badge for the zero.
        tabs.setTypes({VehicleType::Truck, VehicleType::Car, VehicleType::Bus}, {1, 3, 0});
        tabs.setCurrent(VehicleType::Car);
        tabs.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tabs));
        QCOMPARE(tabs.types(),
                 (QList<VehicleType>{VehicleType::Car, VehicleType::Truck, VehicleType::Bus}));
        QCOMPARE(tabs.badgeText(VehicleType::Car), u"3"_s);
        QCOMPARE(tabs.badgeText(VehicleType::Truck), u"1"_s);
        QCOMPARE(tabs.badgeText(VehicleType::Bus), QString());
        QCOMPARE(tabs.tab(VehicleType::Truck)->text(), u"Truck"_s);
        QVERIFY(tabs.tab(VehicleType::Car)->isChecked());

        QSignalSpy chosen(&tabs, &VehicleTypeTabs::typeChosen);
        QTest::mouseClick(tabs.tab(VehicleType::Bus), Qt::LeftButton);
        // One click must announce the type exactly once; the next line reads the first argument of
        // that single emission.
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.at(0).at(0).value<VehicleType>(), VehicleType::Bus);
        // Until the owner makes it current, the selected tab stays the current type's.
        QVERIFY(tabs.tab(VehicleType::Car)->isChecked());
        QVERIFY(!tabs.tab(VehicleType::Bus)->isChecked());
    }

    // The type tabs are one Tab stop; arrows choose the next type (wrapping), Home/End the ends,
    // and the owner's choice moves the selection.
    void arrowKeysChooseTypes()
    {
        Screen s;
        VehicleTypeTabs tabs(s.i18n);
        tabs.setTypes({VehicleType::Car, VehicleType::Truck, VehicleType::Bus}, {});
        tabs.setCurrent(VehicleType::Car);
        // Plays the owner's part: without it the arrow keys would announce types but the current
        // one would stay Car.
        QObject::connect(&tabs, &VehicleTypeTabs::typeChosen, &tabs,
                         [&tabs](VehicleType type) { tabs.setCurrent(type); });
        tabs.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tabs));
        tabs.tab(VehicleType::Car)->setFocus(Qt::TabFocusReason);
        // Only the Tab key flag is tested, so a tab that is not current may still take focus by a
        // click.
        QCOMPARE(tabs.tab(VehicleType::Truck)->focusPolicy() & Qt::TabFocus, 0);
        // Keys go to whichever widget has the focus, so the sequence also proves that focus
        // follows the choice: Right to Truck, End to Bus, Right wraps to Car, Left wraps back to
        // Bus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(tabs.current(), VehicleType::Truck);
        QVERIFY(tabs.tab(VehicleType::Truck)->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QCOMPARE(tabs.current(), VehicleType::Bus);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(tabs.current(), VehicleType::Car);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QCOMPARE(tabs.current(), VehicleType::Bus);
        QVERIFY(tabs.tab(VehicleType::Bus)->isChecked());
    }

    void choosingATabChangesTheTypeAndOpensTheBrand()
    {
        Screen s;
        // Badges count the brands of a type: Audi, Fiat and Lotus for cars, KTM alone for bikes.
        QCOMPARE(s.tabs->badgeText(VehicleType::Car), u"3"_s);
        QCOMPARE(s.tabs->badgeText(VehicleType::Bike), u"1"_s);
        // Lotus fills all four levels by itself, so the change of type has something to clear at
        // each of them.
        s.choose(CascadeLevel::Brand, u"lotus"_s);
        QTest::mouseClick(s.tabs->tab(VehicleType::Bike), Qt::LeftButton);
        QCOMPARE(s.cascade.type(), VehicleType::Bike);
        QVERIFY(s.tabs->tab(VehicleType::Bike)->isChecked());
        // KTM is the only bike brand, yet it is not filled in: the brand stays a choice for the
        // user.
        QCOMPARE(s.shown(), (QStringList{u"Select the brand"_s, u"Select the model"_s,
                                         u"Select the engine"_s, u"Select the ECU"_s}));
        // A single brand is no choice to open for.
        QCOMPARE(s.open(), (QList<bool>{false, false, false, false}));
    }

    void brandOptionsCarryTheirModelCount()
    {
        Screen s;
        const QList<ListOption> options = s.field(CascadeLevel::Brand)->options();
        QCOMPARE(options.size(), 3);
        QCOMPARE(options[0].value, u"Audi"_s);
        // Audi has the A3 and the A4, hence 2; the third option is Lotus, with the Elise alone.
        QCOMPARE(options[0].hint, u"2"_s);
        QCOMPARE(options[2].hint, u"1"_s);
    }

    void choosingDownTheCascade_data()
    {
        QTest::addColumn<QString>("brand");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QList<bool>>("enabled");
        QTest::addColumn<QList<bool>>("open");

        // Filling stops at the first level with more than one option. That level is enabled and
        // opened, and the levels below stay disabled because nothing is chosen above them.
        QTest::newRow("several models: the model list opens")
            << u"audi"_s
            << QStringList{u"Audi"_s, u"Select the model"_s, u"Select the engine"_s,
                           u"Select the ECU"_s}
            << QList<bool>{true, true, false, false} << QList<bool>{false, true, false, false};
        // The Panda is filled in as the only model, then the 1.2 and the 1.3 JTD leave a real
        // choice of engine.
        QTest::newRow("one model, several engines: the engine list opens")
            << u"fiat"_s
            << QStringList{u"Fiat"_s, u"Panda"_s, u"Select the engine"_s, u"Select the ECU"_s}
            << QList<bool>{true, true, true, false} << QList<bool>{false, false, true, false};
        // The engine's only ECU index is 2, which names E2 in the fixture's list. With every level
        // filled, no list is left to open.
        QTest::newRow("a single chain fills itself")
            << u"lotus"_s << QStringList{u"Lotus"_s, u"Elise"_s, u"1.8"_s, u"E2"_s}
            << QList<bool>{true, true, true, true} << QList<bool>{false, false, false, false};
    }

    void choosingDownTheCascade()
    {
        QFETCH(QString, brand);
        QFETCH(QStringList, shown);
        QFETCH(QList<bool>, enabled);
        QFETCH(QList<bool>, open);

        Screen s;
        // Loading the data alone must enable just the brand and open no list.
        QCOMPARE(s.enabled(), (QList<bool>{true, false, false, false}));
        QCOMPARE(s.open(), (QList<bool>{false, false, false, false}));
        s.choose(CascadeLevel::Brand, brand);
        QCOMPARE(s.shown(), shown);
        QCOMPARE(s.enabled(), enabled);
        QCOMPARE(s.open(), open);
    }

    void choosingTheSameBrandAgainOpensTheModelListAgain()
    {
        Screen s;
        s.choose(CascadeLevel::Brand, u"audi"_s);
        // Closed first, since a list still open from the first choice would let the final check
        // pass without a second opening.
        s.field(CascadeLevel::Model)->close();
        s.choose(CascadeLevel::Brand, u"audi"_s);
        QCOMPARE(s.open(), (QList<bool>{false, true, false, false}));
    }

    void clearingTheModelEmptiesBelowAndOpensNothing()
    {
        Screen s;
        s.choose(CascadeLevel::Brand, u"audi"_s);
        // The model list is already open after the choice of Audi, so here choose() goes straight
        // to typing.
        s.choose(CascadeLevel::Model, u"a3"_s);
        s.choose(CascadeLevel::Engine, u"1.6"_s);
        // The 1.6 TDI has two ECUs, 0 and 1, so the last level opens instead of filling itself.
        QVERIFY(s.field(CascadeLevel::Ecu)->isOpen());
        s.field(CascadeLevel::Ecu)->close();

        // The signal is emitted directly, in place of a user clearing the field.
        Q_EMIT s.field(CascadeLevel::Model)->cleared();
        QCOMPARE(s.cascade.current(CascadeLevel::Model), std::nullopt);
        QCOMPARE(s.shown(), (QStringList{u"Audi"_s, u"Select the model"_s, u"Select the engine"_s,
                                         u"Select the ECU"_s}));
        // The model stays enabled because Audi is still chosen; only the levels below it lose
        // their basis.
        QCOMPARE(s.enabled(), (QList<bool>{true, true, false, false}));
        QCOMPARE(s.open(), (QList<bool>{false, false, false, false}));
    }

    void languageSwitchRelabels()
    {
        Screen s;
        s.choose(CascadeLevel::Brand, u"audi"_s);
        // Closed beforehand so that the last check can tell whether the redraw opens it again.
        s.field(CascadeLevel::Model)->close();
        QVERIFY(s.fields->frame(CascadeLevel::Ecu)->isRequired());
        QCOMPARE(s.fields->frame(CascadeLevel::Ecu)->label(), u"ECU"_s);

        s.i18n.setLang(u"it"_s);
        QCOMPARE(s.fields->frame(CascadeLevel::Brand)->label(), u"Marca"_s);
        QCOMPARE(s.fields->frame(CascadeLevel::Ecu)->label(), u"Centralina (ECU)"_s);
        // The prompts are translated, while the chosen brand is data and keeps its text.
        QCOMPARE(s.shown(), (QStringList{u"Audi"_s, u"Seleziona il modello"_s,
                                         u"Seleziona il motore"_s, u"Seleziona la centralina"_s}));
        QCOMPARE(s.tabs->tab(VehicleType::Car)->text(), u"Auto"_s);
        // Drawing again for the language does not open the list that was closed.
        QCOMPARE(s.open(), (QList<bool>{false, false, false, false}));
    }

    void narrowWindowsPutTheFieldsOnTwoRows()
    {
        Screen s;
        // Positions are mapped to the window so that the frames can be compared in one coordinate
        // system, whatever their parent widgets are.
        const auto top = [&s](CascadeLevel level) {
            return s.fields->frame(level)->mapTo(&s.window, QPoint()).y();
        };
        QCOMPARE(top(CascadeLevel::Ecu), top(CascadeLevel::Brand));
        s.window.resize(520, 420);
        // The new layout may arrive only after further events, so the condition is polled for up
        // to two seconds. Once it holds, the remaining rows can be compared directly: brand and
        // model above, engine and ECU below.
        QTRY_VERIFY_WITH_TIMEOUT(top(CascadeLevel::Engine) > top(CascadeLevel::Brand), 2000);
        QCOMPARE(top(CascadeLevel::Model), top(CascadeLevel::Brand));
        QCOMPARE(top(CascadeLevel::Ecu), top(CascadeLevel::Engine));
    }

    void screenshot()
    {
        Screen s;
        s.choose(CascadeLevel::Brand, u"fiat"_s);
        // Choosing Fiat opens the engine list, which is closed to leave the plain fields in the
        // picture.
        s.field(CascadeLevel::Engine)->close();
        QImage picture(s.window.size(), QImage::Format_ARGB32);
        // A new QImage has uninitialised pixels, so it is filled before the window is drawn over
        // it.
        picture.fill(theme::colour(theme::kBackground));
        QPainter painter(&picture);
        s.window.render(&painter);
        // Painting has to end before the image is saved.
        painter.end();
        // The folder is relative to the working directory and must exist before saving; mkpath
        // also succeeds when it is already there. Only a failed save fails this test, as the
        // picture is not compared with anything.
        QDir().mkpath(u"screenshots"_s);
        QVERIFY(picture.save(u"screenshots/vehicle-fields.png"_s));
    }
};

// Widgets need a full QApplication, which this macro creates before the tests run.
QTEST_MAIN(VehicleFieldsTest)
#include "tst_vehiclefields.moc"
