/*
 * Builds the account screens for seven states, in two languages and two window sizes, and saves a
 * picture of each. A state becomes a navigation address with an optional record, an AccountArea is
 * mounted for it in a bare window, sample text is typed, and checkFits() measures the result
 * before the picture is written. The rows share one server process, whose data init() resets,
 * while services and window are built afresh for a row. The window has to be exposed before typing
 * and measuring start.
 */
#include "shell/routes.h"
#include "shell/signin/accountarea.h"
#include "shell/signin/accountpage.h"
#include "shell/ui/alertbox.h"
#include "shell/ui/button.h"
#include "shell/ui/theme.h"
#include "tests/shell/uitest.h"
#include "tests/support/shellfixture.h"

#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

using namespace Qt::StringLiterals;
using namespace orv;

// Pictures of every account screen, wide and narrow, in both languages, for a person to look at:
// <build>/screenshots/account/<state>-<lang>-<wide|narrow>.png. The checks make sure nothing is
// cut off or pushed out of the window.
class AccountScreenshotsTest : public QObject {
    Q_OBJECT

private:
    // Declared before the client that talks to it, so the client is destroyed first and the
    // process last.
    ServerProcess m_server;
    std::unique_ptr<ServerClient> m_control;

    // Everything visible inside the window, no input or button squeezed, and no label shorter
    // than its text needs.
    static void checkFits(QWidget *window)
    {
        for (QWidget *child : window->findChildren<QWidget *>()) {
            // Widgets hidden by the page itself are skipped, and so are those without width, which
            // have nothing to cut off.
            if (!child->isVisibleTo(window) || child->width() == 0)
                continue;
            const QString name = child->objectName() + u" of "_s
                                 + QString::fromLatin1(child->metaObject()->className());
            // The right edge in window coordinates: a child at x 300 with width 130 ends at 430
            // and fails in a window 420 wide.
            const QPoint right = child->mapTo(window, QPoint(child->width(), 0));
            QVERIFY2(right.x() <= window->width(), qPrintable(name));
            if (qobject_cast<QLineEdit *>(child) || qobject_cast<QAbstractButton *>(child))
                QVERIFY2(child->height() >= child->minimumSizeHint().height(), qPrintable(name));
            if (auto *label = qobject_cast<QLabel *>(child); label && !label->text().isEmpty()) {
                // The height of a wrapped label depends on the width it was given, so it is asked
                // for that width. A label without wrapping cannot break its text and is also
                // checked for width below.
                const int needed = label->wordWrap() ? label->heightForWidth(label->width())
                                                     : label->sizeHint().height();
                QVERIFY2(label->height() >= needed, qPrintable(label->text()));
                if (!label->wordWrap())
                    QVERIFY2(label->width() >= label->sizeHint().width(),
                             qPrintable(label->text()));
            }
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        orv::test::prepareUi();
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        m_control = std::make_unique<ServerClient>(m_server);
        // The path is relative to the working directory. QImage::save() does not create folders,
        // so this one must exist before the first row.
        QDir().mkpath(u"screenshots/account"_s);
    }
    void init() { QCOMPARE(m_control->post(u"/_dev/reset"_s, {}).status, 204); }

    void screen_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QSize>("size");
        const QStringList states{u"signin-notice"_s, u"signin-error"_s, u"register"_s, u"verify"_s,
                                 u"invite"_s,        u"recover"_s,      u"reset"_s};
        // 7 states x 2 languages x 2 sizes give 28 rows, with names such as "verify-it-narrow".
        for (const QString &state : states) {
            for (const QString &lang : {u"it"_s, u"en"_s}) {
                QTest::addRow("%s-%s-wide", qPrintable(state), qPrintable(lang))
                    << state << lang << QSize(1360, 880);
                QTest::addRow("%s-%s-narrow", qPrintable(state), qPrintable(lang))
                    << state << lang << QSize(420, 800);
            }
        }
    }

    void screen()
    {
        QFETCH(QString, state);
        QFETCH(QString, lang);
        QFETCH(QSize, size);
        orvtest::ShellServices services(m_server, lang);
        ShellContext context = services.context();
        Navigation &navigation = services.navigation;
        QVariantHash record;
        QString address;
        if (state == u"signin-notice") {
            address = u"/signin"_s;
            record = {{u"notice"_s, u"auth.completed"_s}};
        } else if (state == u"signin-error") {
            // The record stays empty here: the error comes from a real sign-in attempt further
            // down.
            address = u"/signin"_s;
        } else if (state == u"register") {
            address = u"/signup"_s;
        } else if (state == u"verify") {
            address = u"/verify"_s;
            record = {{u"notice"_s, u"auth.checkEmail"_s},
                      {u"email"_s, u"officina.rossi@example.it"_s}};
        } else if (state == u"invite") {
            address = u"/verify?kind=invite&token=K7QH2M9X"_s;
        } else if (state == u"recover") {
            address = u"/recover"_s;
            record = {{u"email"_s, u"officina.rossi@example.it"_s}};
        } else {
            // Reached by "reset" and by any state without a branch above, so a new state needs its
            // own.
            address = u"/reset"_s;
            record = {{u"notice"_s, u"auth.recoverySent"_s}};
        }
        // Set before the AccountArea exists, because the screen to show is resolved from the
        // current navigation entry.
        navigation.replace(address, record);

        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *area = new AccountArea(context, &window);
        layout->addWidget(area);
        area->showScreen(resolveRoute(navigation.current().path).screen);
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        AccountPage *page = area->page();
        const auto typeInto = [page](const QString &name, const QString &text) {
            QTest::keyClicks(page->findChild<QLineEdit *>(name), text);
        };

        // The verify and recover states type nothing; their address comes from the record.
        if (state == u"signin-notice") {
            typeInto(u"email"_s, u"officina.rossi@example.it"_s);
        } else if (state == u"signin-error") {
            typeInto(u"email"_s, seeded::kCredits);
            typeInto(u"password"_s, u"not-the-password"_s);
            page->submitButton()->click();
            // The refusal arrives through the event loop, so the check is repeated while events
            // run.
            QTRY_VERIFY(page->errorBox()->isVisible());
        } else if (state == u"register") {
            typeInto(u"name"_s, u"Officina Rossi S.r.l."_s);
            typeInto(u"email"_s, u"officina.rossi@example.it"_s);
            typeInto(u"password"_s, u"Officina-2024"_s);
        } else if (state == u"invite") {
            typeInto(u"password"_s, u"Invited-Pass-2024"_s);
        } else if (state == u"reset") {
            typeInto(u"code"_s, u"K7QH2M9X"_s);
            typeInto(u"password"_s, u"officinarossi"_s);
        }
        QCoreApplication::processEvents();

        checkFits(&window);
        const QImage frame = window.grab().toImage();
        // A layout that needs more room can make the window grow past the requested size.
        // checkFits() measures against the actual window and would accept that; this comparison
        // does not.
        QCOMPARE(frame.size(), size);
        QCOMPARE(frame.pixel(size.width() - 3, size.height() - 3), theme::kBackground);
        // The suffix comes from the width, not from the row name. The two sizes must lie on
        // different sides of kWidthLarge, or the second picture of a state would overwrite the
        // first.
        const QString file = u"screenshots/account/%1-%2-%3.png"_s.arg(
            state, lang, size.width() < theme::kWidthLarge ? u"narrow"_s : u"wide"_s);
        QVERIFY(frame.save(file));
    }
};

QTEST_MAIN(AccountScreenshotsTest)
#include "tst_account_screenshots.moc"
