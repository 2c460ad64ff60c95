/*
 * Drives the main layout with clicks, keys, resizes, navigation and language changes, and reads
 * the outcome from its header, bottom bar, drawer and account menu. initTestCase starts one server
 * process that all tests share. Each test then builds its own Setup, which signs a seeded user in
 * and puts a MainLayout into a shown window. From there a test acts either on the widgets or on
 * the services behind them, and expects the layout to follow.
 */
#include "shell/layout/accountmenu.h"
#include "shell/layout/balancelink.h"
#include "shell/layout/drawer.h"
#include "shell/layout/mainlayout.h"
#include "shell/layout/navbutton.h"
#include "shell/layout/popuppanel.h"
#include "shell/ui/button.h"
#include "shell/ui/iconbutton.h"
#include "shell/ui/theme.h"
#include "tests/shell/uitest.h"
#include "tests/support/shellfixture.h"

#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

using namespace Qt::StringLiterals;
using namespace orv;

// The main layout around a signed-in user of the local server.
class LayoutTest : public QObject {
    Q_OBJECT

private:
    // Declared before the client made from it, so the client is destroyed first.
    ServerProcess m_server;
    std::unique_ptr<ServerClient> m_control;

    // A signed-in session with its own services, window and layout. Construction runs in a fixed
    // order: sign in, set the language, choose an address, build the layout, show the window and
    // add the content.
    struct Setup {
        Setup(const ServerProcess &server, const QString &email, const QString &password,
              const QString &lang)
            : services(server, lang)
            , context(services.context())
        {
            const auto signedIn = orvtest::settle(services.session.signIn(email, password, false));
            // QVERIFY would only return from the constructor and let the test go on with a
            // half-built Setup, so a failure ends the program.
            if (signedIn.failed())
                qFatal("sign-in failed");
            // The user's stored language was applied at sign-in; the test picks its own.
            services.i18n.setLang(lang);
            services.navigation.go(u"/dashboard"_s);
            layout = new MainLayout(context, &window);
            window.resize(1360, 880);
            // The layout is a plain child of the window and no QLayout manages it, so its size is
            // set by hand, here and in resize().
            layout->resize(window.size());
            window.show();
            auto *page = new QWidget;
            // Far taller than the window, so that the scroll area has something to scroll; the
            // drawer test depends on it.
            page->setMinimumHeight(3000);
            layout->setContent(page);
        }

        void resize(int width, int height = 880)
        {
            window.resize(width, height);
            layout->resize(width, height);
            // Handles queued layout requests, so that the checks after a resize see the new state.
            QCoreApplication::processEvents();
        }

        // Members are destroyed in reverse order: the window goes first and takes the layout with
        // it, while the context and services the layout was built on still exist.
        orvtest::ShellServices services;
        ShellContext context;
        QWidget window;
        MainLayout *layout = nullptr;
    };

    // A failed save marks the test as failed but returns only from this function, so the caller
    // goes on to its next picture.
    static void shoot(QWidget *widget, const QString &name)
    {
        QCoreApplication::processEvents();
        QDir().mkpath(u"screenshots/shell"_s);
        QVERIFY(widget->grab().save(u"screenshots/shell/"_s + name + u".png"_s));
    }

private Q_SLOTS:
    void initTestCase()
    {
        orv::test::prepareUi();
        // When a check fails in initTestCase, QtTest skips all the tests, so none runs without a
        // server.
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        m_control = std::make_unique<ServerClient>(m_server);
    }

    void walletLabelAndBalanceFollowTheUser_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("walletLabel");
        QTest::addColumn<bool>("negative");
        QTest::newRow("euro wallet, below zero")
            << seeded::kEuro << seeded::kEuroPassword << u"Top up balance"_s << true;
        QTest::newRow("credits wallet")
            << seeded::kCredits << seeded::kCreditsPassword << u"Buy credits"_s << false;
    }

    void walletLabelAndBalanceFollowTheUser()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, walletLabel);
        QFETCH(bool, negative);
        Setup s(m_server, email, password, u"en"_s);

        QCOMPARE(s.layout->walletButton()->label(), walletLabel);
        QCOMPARE(s.layout->accountMenu()->itemButtons().constFirst()->label(), walletLabel);
        // The wallet entry is found by position: first in the account menu, sixth in the drawer. A
        // new entry above it shifts these indexes.
        QCOMPARE(s.layout->drawer()->itemButtons().at(5)->label(), walletLabel);
        QCOMPARE(s.layout->balance()->isNegative(), negative);
        QCOMPARE(s.layout->balance()->amountColour(),
                 theme::colour(negative ? theme::kWarning : theme::kTextPrimary));
        QCOMPARE(s.layout->accountMenu()->accessibleName(), u"Account"_s);
    }

    void narrowBelowTheLargeWidth()
    {
        Setup s(m_server, seeded::kCredits, seeded::kCreditsPassword, u"it"_s);
        auto *menuButton = s.layout->findChild<ui::IconButton *>(u"menu-button"_s);
        // The switch is tested on both sides: 1024 is still wide, 1023 is narrow.
        s.resize(1024);
        QVERIFY(!s.layout->isNarrow());
        QVERIFY(s.layout->headerLinks().constFirst()->isVisible());
        QVERIFY(!s.layout->bottomBar()->isVisible());
        QVERIFY(!menuButton->isVisible());

        s.resize(1023);
        QVERIFY(s.layout->isNarrow());
        QVERIFY(!s.layout->headerLinks().constFirst()->isVisible());
        QVERIFY(s.layout->bottomBar()->isVisible());
        QVERIFY(menuButton->isVisible());
        QCOMPARE(menuButton->accessibleName(), u"Menu"_s);
        QCOMPARE(s.layout->bottomCells().size(), 6);
        QCOMPARE(s.layout->bottomCells().at(3)->label(), u"Pesanti"_s);
        // Narrow does not yet mean small: the caption outlasts the header links and goes only at
        // the next step down.
        QVERIFY(s.layout->balance()->isCaptionVisible());

        // Below the small width the caption goes and the account menu shows the balance.
        s.resize(639);
        QVERIFY(!s.layout->balance()->isCaptionVisible());
        QVERIFY(s.layout->accountMenu()->balanceLabel()->text().startsWith(u"Saldo: "_s));

        s.resize(1360);
        QVERIFY(!s.layout->bottomBar()->isVisible());
        // isVisible would also be false if just a parent were hidden, such as a closed panel.
        // isHidden asks about the label itself.
        QVERIFY(s.layout->accountMenu()->balanceLabel()->isHidden());
        // Nothing of the header spills over at any width down to the window's minimum.
        for (int width : {1360, 1100, 1024, 900, 640, 420, 380}) {
            s.resize(width);
            auto *account = s.layout->accountMenu();
            // Maps the point just past the menu's right edge into the layout, so a result equal to
            // the width still fits: at 380 it may be 380 but not 381.
            QVERIFY2(account->mapTo(s.layout, QPoint(account->width(), 0)).x() <= width,
                     qPrintable(QString::number(width)));
        }
    }

    void activeItemAndJobsMarker()
    {
        Setup s(m_server, seeded::kCredits, seeded::kCreditsPassword, u"it"_s);
        // An address below the jobs page must still mark the jobs item. The loops compare both
        // ways, so any other item that is active fails too.
        s.services.navigation.go(u"/jobs/42"_s);
        for (NavButton *link : s.layout->headerLinks())
            QCOMPARE(link->isActive(), link->objectName() == u"nav-jobs"_s);
        // The bottom bar's menu cell has no address and is never the current one.
        for (NavButton *cell : s.layout->bottomCells())
            QCOMPARE(cell->isActive(), cell->objectName() == u"tab-jobs"_s);
        s.layout->setJobsMarker(true);
        for (NavButton *link : s.layout->headerLinks())
            QCOMPARE(link->hasMarker(), link->objectName() == u"nav-jobs"_s);
        QVERIFY(s.layout->bottomCells().at(4)->hasMarker());
        s.layout->setJobsMarker(false);
        QVERIFY(!s.layout->bottomCells().at(4)->hasMarker());
    }

    void accountMenuOpensAndCloses()
    {
        Setup s(m_server, seeded::kCredits, seeded::kCreditsPassword, u"it"_s);
        // The clicks below need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        AccountMenu *menu = s.layout->accountMenu();
        PopupPanel *panel = menu->panel();
        QCOMPARE(menu->initialsText(), orv::initials(s.services.session.me()->name));

        QTest::mouseClick(menu, Qt::LeftButton);
        QVERIFY(panel->isOpen());
        // The key goes to whatever has the focus, as a real key press would, so this also checks
        // that Escape reaches the panel from there.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!panel->isOpen());

        QTest::mouseClick(menu, Qt::LeftButton);
        QVERIFY(panel->isOpen());
        // A click on the page content, away from the menu, has to close the panel.
        QTest::mouseClick(s.layout->scrollArea()->viewport(), Qt::LeftButton, {}, QPoint(50, 300));
        QVERIFY(!panel->isOpen());

        // The button toggles.
        QTest::mouseClick(menu, Qt::LeftButton);
        // The second click falls outside the panel but on its own button. If the press closed the
        // panel and the click then opened it again, the check below would fail.
        QTest::mouseClick(menu, Qt::LeftButton);
        QVERIFY(!panel->isOpen());

        QTest::mouseClick(menu, Qt::LeftButton);
        // Settings is expected to be the last entry; choosing it must both close the panel and
        // navigate.
        NavButton *settings = menu->itemButtons().constLast();
        QTest::mouseClick(settings, Qt::LeftButton);
        QVERIFY(!panel->isOpen());
        QCOMPARE(s.services.navigation.current().path, u"/settings"_s);
    }

    void drawerClosesOnNavigationAndBackdrop()
    {
        Setup s(m_server, seeded::kCredits, seeded::kCreditsPassword, u"en"_s);
        // The bottom bar and the menu button, which open the drawer here, are shown only when the
        // layout is narrow.
        s.resize(420, 800);
        QScrollBar *bar = s.layout->scrollArea()->verticalScrollBar();
        bar->setValue(600);
        // Makes sure the content did scroll; otherwise the later check for 0 would pass without
        // proving anything.
        QVERIFY(bar->value() > 0);

        Drawer *drawer = s.layout->drawer();
        QTest::mouseClick(s.layout->bottomCells().constLast(), Qt::LeftButton);
        QVERIFY(drawer->isOpen());
        // Ten pixels in from the drawer's right edge, where the click should meet the backdrop and
        // not the panel.
        QTest::mouseClick(drawer, Qt::LeftButton, {}, QPoint(drawer->width() - 10, 400));
        QVERIFY(!drawer->isOpen());

        QTest::mouseClick(s.layout->findChild<ui::IconButton *>(u"menu-button"_s), Qt::LeftButton);
        QVERIFY(drawer->isOpen());
        // Another address closes the drawer and scrolls the content back to the top.
        s.services.navigation.go(u"/wallet"_s);
        QVERIFY(!drawer->isOpen());
        QCOMPARE(bar->value(), 0);

        // A new query alone keeps the scroll position.
        bar->setValue(500);
        // The path stays /wallet and only the query differs, so the 500 set just before must
        // survive.
        s.services.navigation.go(u"/wallet?tab=2"_s);
        QCOMPARE(bar->value(), 500);
    }

    void redrawsOnLanguageChange()
    {
        Setup s(m_server, seeded::kCredits, seeded::kCreditsPassword, u"it"_s);
        QCOMPARE(s.layout->headerLinks().at(2)->label(), u"Lavorazioni"_s);
        s.services.i18n.setLang(u"en"_s);
        // The links are fetched again after the switch, so the check holds whether the layout
        // relabels its buttons or builds new ones.
        QCOMPARE(s.layout->headerLinks().at(2)->label(), u"Tuning"_s);
        QCOMPARE(s.layout->walletButton()->label(), u"Buy credits"_s);
    }

    void screenshots_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("it wide") << u"it"_s << 1360 << 880;
        QTest::newRow("en wide") << u"en"_s << 1360 << 880;
        QTest::newRow("it narrow") << u"it"_s << 420 << 800;
        QTest::newRow("en narrow") << u"en"_s << 420 << 800;
        // The narrowest width that still gets the wide layout, where the header has the least
        // room.
        QTest::newRow("en large") << u"en"_s << 1024 << 800;
    }

    void screenshots()
    {
        QFETCH(QString, lang);
        QFETCH(int, width);
        QFETCH(int, height);
        Setup s(m_server, seeded::kEuro, seeded::kEuroPassword, lang);
        s.resize(width, height);
        s.services.navigation.go(u"/jobs"_s);
        s.layout->setJobsMarker(true);
        // Language and width together name the files, so no two rows write to the same one; the
        // narrow Italian drawer becomes layout-it-420-drawer.png.
        const QString base = u"layout-%1-%2"_s.arg(lang).arg(width);
        shoot(&s.window, base);
        QTest::mouseClick(s.layout->accountMenu(), Qt::LeftButton);
        shoot(&s.window, base + u"-account-menu"_s);
        // Closed before the drawer opens, so that the next picture shows the drawer alone.
        s.layout->accountMenu()->panel()->close();
        if (s.layout->isNarrow()) {
            s.layout->drawer()->open();
            shoot(&s.window, base + u"-drawer"_s);
        }
    }
};

QTEST_MAIN(LayoutTest)
#include "tst_shell_layout.moc"
