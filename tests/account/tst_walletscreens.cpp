// The wallet, transactions and invoices screens against the local server: buying credits with
// the local payment provider, the balance and the lists that follow, the receipt and invoice
// downloads, the offer of a blocked delivery, and pictures of the screens for a person to look
// at (<build>/screenshots/wallet/<screen>-<lang>.png).
#include "account/accountqueries.h"
#include "account/history/historyrecords.h"
#include "account/history/invoicespage.h"
#include "account/history/transactionspage.h"
#include "account/wallet/walletmodel.h"
#include "account/wallet/walletpage.h"
#include "core/query/queryhandle.h"
#include "core/session/sessionprovider.h"
#include "shell/ui/alertbox.h"
#include "shell/ui/button.h"
#include "shell/ui/emptystate.h"
#include "shell/ui/queryview.h"
#include "tests/jobs/fakelive.h"
#include "tests/shell/uitest.h"
#include "tests/support/keyboardwalk.h"
#include "tests/support/plaintext.h"
#include "tests/support/shellfixture.h"

#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QUrl>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace orv;

namespace {

// Upper limit for the waits below, not a delay: the QTRY macros poll and go on as soon as the
// condition holds, so the full 15 seconds are spent only on a failing check.
constexpr int kWaitMs = 15000;
const QSize kWide{1360, 880};

// A signed-in client and a window that hosts one screen at a time, as the main layout does.
struct Client {
    // Signs in before any screen is built. A failed sign-in ends the whole program through qFatal,
    // as no later check would mean anything without a session.
    Client(const ServerProcess &server, const QString &lang, const QString &email,
           const QString &password)
        : services(server, lang)
    {
        const auto done = orvtest::settle(services.session.signIn(email, password, false));
        if (done.failed())
            qFatal("sign-in failed");
        // Set again after the sign-in: the account's data brings the account's own language, which
        // could otherwise replace the one this run asks for.
        services.i18n.setLang(lang);
        context = std::make_unique<ScreenContext>(ScreenContext{services.context(), live});
        window.setWidgetResizable(true);
        window.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        window.resize(kWide);
        window.show();
    }

    // Goes to the address, then builds the page inside a padded widget and hands that to the
    // window. The window owns both, so the returned pointer is valid only until the next open();
    // after that the page is deleted.
    template<typename Page>
    Page *open(const QString &address, const QVariantHash &state = {})
    {
        // Comes before the page is built, so that its constructor already finds the address and
        // the state. The notice checked right after opening `/wallet?payment=cancel` needs this
        // order.
        services.navigation.go(address, state);
        auto *padding = new QWidget;
        auto *box = new QVBoxLayout(padding);
        box->setContentsMargins(24, 24, 24, 24);
        auto *page = new Page(*context);
        box->addWidget(page);
        window.setWidget(padding); // deletes the screen shown before
        return page;
    }

    // Saves the whole screen, including what lies below the visible part. QVERIFY returns from
    // this method alone: a failed save marks the test as failed, yet the caller goes on.
    void shoot(const QString &name)
    {
        // Runs the queued layout and paint events first; the size hint read below could otherwise
        // be that of a page not yet laid out.
        for (int round = 0; round < 10; ++round)
            QCoreApplication::processEvents();
        QWidget *shown = window.widget();
        // Takes the larger of the visible height and the height the page wants. With a viewport
        // 880 high, a hint of 1400 gives a picture 1400 high, and a hint of 500 still gives 880.
        const QSize full(window.viewport()->width(),
                         qMax(window.viewport()->height(), shown->sizeHint().height()));
        shown->resize(full);
        for (int round = 0; round < 5; ++round)
            QCoreApplication::processEvents();
        QVERIFY(shown->grab().toImage().save(u"screenshots/wallet/"_s + name + u"-"_s
                                             + services.i18n.lang() + u".png"_s));
    }

    // The order matters: members are destroyed from the last to the first, so the window goes with
    // its page while the context, the live source and the services the page was built on still
    // exist.
    orvtest::ShellServices services;
    FakeLive live;
    std::unique_ptr<ScreenContext> context;
    QScrollArea window;
};

// Finds the named widgets below `root` that are not hidden. findChildren() also returns hidden
// ones, which would spoil the counts in the tests. isVisibleTo() asks whether a widget would show
// if `root` did, so the answer does not depend on the window being on screen.
template<typename T>
QList<T *> visible(QWidget *root, const QString &name)
{
    QList<T *> found;
    for (T *widget : root->findChildren<T *>(name)) {
        if (widget->isVisibleTo(root))
            found.append(widget);
    }
    return found;
}

} // namespace

class TstWalletScreens final : public QObject {
    Q_OBJECT

private:
    // One server process serves all tests of the class, and init() resets it between them. The
    // control client is null until initTestCase() has started the server, and is destroyed before
    // it.
    ServerProcess m_server;
    std::unique_ptr<ServerClient> m_control;

    // What the browser does on the local payment page.
    void payInBrowser(const QString &url, const QString &button = u"pay"_s)
    {
        // Adds the button's name to the path of the payment page: for an address ending in /pay/t
        // the post goes to /pay/t/pay. A status other than 200 ends this method, not the calling
        // test.
        const HttpResult result =
            m_control->send({.method = "POST",
                             .path = QUrl(url).path() + u"/"_s + button,
                             .body = "",
                             .wallets = {},
                             .contentType = "application/x-www-form-urlencoded"});
        QCOMPARE(result.status, 200);
    }

private Q_SLOTS:
    void initTestCase()
    {
        orv::test::prepareUi();
        QVERIFY2(m_server.start({u"--seed"_s, u"test"_s}), qPrintable(m_server.error()));
        m_control = std::make_unique<ServerClient>(m_server);
        // QImage::save() does not create missing folders, so this one must exist before the first
        // picture.
        QDir().mkpath(u"screenshots/wallet"_s);
    }

    // Runs before each test function and again before each data row. Without the reset the second
    // language would start from the 245 credits the first one leaves, not from the 125 it expects.
    void init() { QCOMPARE(m_control->post(u"/_dev/reset"_s, {}).status, 204); }

    void buyCreditsAndFollowThem_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::newRow("it") << u"it"_s;
        QTest::newRow("en") << u"en"_s;
    }
    // Follows one purchase through three screens with a single client: the wallet buys, the
    // transactions show the result and give the receipt, the invoices give the PDF. Each step
    // relies on the one before, down to the running count of saved files.
    void buyCreditsAndFollowThem()
    {
        QFETCH(QString, lang);
        const bool english = lang == u"en";
        Client client(m_server, lang, seeded::kCredits, seeded::kCreditsPassword);
        WalletPage *wallet = client.open<WalletPage>(u"/wallet"_s);
        // The catalogue arrives after the page is built. The plain comparisons below do not wait,
        // so the wait has to be here.
        QTRY_VERIFY_WITH_TIMEOUT(wallet->model().catalog().has_value(), kWaitMs);
        QCOMPARE(wallet->titleText(), english ? u"Buy credits"_s : u"Acquista crediti"_s);
        // The Italian form has a decimal comma and a no-break space before the euro sign; a common
        // space would make the comparison fail.
        QCOMPARE(wallet->subtitleText(), english ? u"1 credit = €1.50 including VAT"_s
                                                 : u"1 credito = 1,50\u00A0€ IVA inclusa"_s);
        QCOMPARE(wallet->amountEdit()->text(), u"10"_s);
        QStringList presets;
        for (ui::Button *button : wallet->presetButtons())
            presets << button->label();
        const QStringList expected =
            english
                ? QStringList{u"10 credits"_s, u"25 credits"_s, u"50 credits"_s, u"100 credits"_s}
                : QStringList{u"10 crediti"_s, u"25 crediti"_s, u"50 crediti"_s, u"100 crediti"_s};
        QCOMPARE(presets, expected);
        // The server lists only the local provider, and it runs on this machine.
        QCOMPARE(wallet->providerButtons().size(), 1);
        QCOMPARE(wallet->providerButtons().first()->objectName(), u"wallet-provider-mock"_s);
        QTRY_COMPARE_WITH_TIMEOUT(wallet->balanceLabel()->text(),
                                  english ? u"125 credits"_s : u"125 crediti"_s, kWaitMs);
        client.shoot(u"wallet-start"_s);

        // Typing keeps what was typed: the promotion code in capitals, the amount as written.
        wallet->amountEdit()->end(false);
        // The cursor stands at the end with nothing selected, so the key turns 10 into 100. With
        // the text selected it would replace it and leave 0.
        QTest::keyClicks(wallet->amountEdit(), u"0"_s);
        QCOMPARE(wallet->amountEdit()->text(), u"100"_s);
        QTest::keyClicks(wallet->promoEdit(), u"bonus20"_s);
        QCOMPARE(wallet->promoEdit()->text(), u"BONUS20"_s);
        wallet->calculateButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(wallet->summaryCard()->isVisibleTo(wallet), kWaitMs);
        const QList<QPair<QString, QString>> rows = wallet->summaryRows();
        // The rows are checked by position: second the credits bought, third the bonus, last the
        // price. The bonus is not charged: 100 credits at €1.50 make €150.00, and the 20 extra
        // leave the total as it is.
        QCOMPARE(rows.size(), 4); // no discount row
        QCOMPARE(rows.at(1).second, english ? u"100 credits"_s : u"100 crediti"_s);
        QCOMPARE(rows.at(2).second, english ? u"+ 20 credits"_s : u"+ 20 crediti"_s);
        QCOMPARE(rows.last().second, english ? u"€150.00"_s : u"150,00\u00A0€"_s);
        QVERIFY(wallet->payButton()->isEnabled());
        client.shoot(u"wallet-summary"_s);
        ORV_VERIFY_KEYBOARD_WALK(client.window.widget());

        // The address is in the `opened` list as soon as the click returns, so no wait is needed.
        // The click pays nothing; payInBrowser() does that part.
        wallet->payButton()->click();
        QCOMPARE(client.services.desktop.opened.size(), 1);
        payInBrowser(client.services.desktop.opened.first());

        wallet->paidButton()->click();
        QCOMPARE(client.services.navigation.current().path, u"/transactions"_s);
        // The balance counts half credits: 125 credits are 250 units, and the 120 bought add 240,
        // which makes 490.
        QTRY_COMPARE_WITH_TIMEOUT(client.services.session.me()->balanceUnits, 490, kWaitMs);
        // A new /me brings the account's own language (Italian); the pictures keep the run's.
        client.services.i18n.setLang(lang);

        // This deletes the wallet page, so `wallet` must not be used from here on.
        auto *transactions = client.open<TransactionsPage>(u"/transactions"_s);
        QTRY_COMPARE_WITH_TIMEOUT(visible<QFrame>(transactions, u"tx-purchase"_s).size(), 1,
                                  kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(visible<QFrame>(transactions, u"tx-movement"_s).size(), 1,
                                  kWaitMs);
        const QList<QLabel *> amounts = visible<QLabel>(transactions, u"tx-movement-amount"_s);
        // The movement shows one sum, 100 + 20 = 120, while the purchase checked below keeps
        // bought credits and bonus apart.
        QCOMPARE(amounts.first()->text(), english ? u"+120 credits"_s : u"+120 crediti"_s);
        const QString meta = visible<QLabel>(transactions, u"tx-movement-meta"_s).first()->text();
        // Only the end is compared, as this test does not fix what comes before it. The English
        // run expects the label for the kind, the Italian one a text with the purchase number,
        // which the Italian label "Acquisto" does not have.
        QVERIFY2(meta.endsWith(english ? u" · Purchase"_s : u" · Acquisto crediti P-00001"_s),
                 qPrintable(meta));
        QCOMPARE(visible<QLabel>(transactions, u"tx-purchase-units"_s).first()->text(),
                 english ? u"100 credits + 20 credits"_s : u"100 crediti + 20 crediti"_s);
        // A paid purchase has nothing left to pay, so it offers a receipt and no way back to the
        // payment.
        QVERIFY(visible<ui::Button>(transactions, u"tx-resume"_s).isEmpty());
        const QList<ui::Button *> receipts = visible<ui::Button>(transactions, u"tx-receipt"_s);
        QCOMPARE(receipts.size(), 1);
        client.shoot(u"transactions"_s);
        ORV_VERIFY_KEYBOARD_WALK(client.window.widget());
        receipts.first()->click();
        QTRY_COMPARE_WITH_TIMEOUT(client.services.saves.calls, 1, kWaitMs);
        QCOMPARE(client.services.saves.fileNameHeader, "Orvanta-receipt-P-00001.txt");
        QVERIFY(client.services.saves.payload.contains("P-00001"));

        auto *invoices = client.open<InvoicesPage>(u"/invoices"_s);
        QTRY_VERIFY_WITH_TIMEOUT(invoices->invoices()->hasData(), kWaitMs);
        // The invoice is issued a moment after the payment; the events would say so.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const QList<Invoice> list = invoices->invoices()->value<QList<Invoice>>();
                const bool issued = !list.isEmpty() && list.first().state == u"issued";
                // The macro runs the lambda again at each poll. Invalidating only while no request
                // is under way lets a running fetch finish before the list is asked for again.
                if (!issued && !invoices->invoices()->isFetching())
                    client.services.cache.invalidate(accountqueries::invoices());
                return issued;
            }(),
            kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(visible<ui::Button>(invoices, u"inv-download"_s).size(), 1,
                                  kWaitMs);
        const QString number = visible<QLabel>(invoices, u"inv-number"_s).first()->text();
        QVERIFY(number.contains(u'/'));
        client.shoot(u"invoices"_s);
        ORV_VERIFY_KEYBOARD_WALK(client.window.widget());
        visible<ui::Button>(invoices, u"inv-download"_s).first()->click();
        QTRY_COMPARE_WITH_TIMEOUT(client.services.saves.calls, 2, kWaitMs);
        // An invoice number has a slash, which cannot stand in a file name: 2026/0042 becomes
        // Orvanta-2026-0042.pdf. The copy is needed because replace() changes the string it is
        // called on.
        QCOMPARE(QString::fromUtf8(client.services.saves.fileNameHeader),
                 u"Orvanta-"_s + QString(number).replace(u'/', u'-') + u".pdf"_s);
        QVERIFY(client.services.saves.payload.startsWith("%PDF"));
    }

    void offerFromABlockedDelivery_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::newRow("it") << u"it"_s;
        QTest::newRow("en") << u"en"_s;
    }
    void offerFromABlockedDelivery()
    {
        QFETCH(QString, lang);
        Client client(m_server, lang, seeded::kEuro, seeded::kEuroPassword);
        const QJsonObject offer{{u"id"_s, u"sf-test"_s},
                                {u"units"_s, 751},
                                {u"walletKind"_s, u"eur"_s},
                                {u"expiresAt"_s, u"2026-12-31T18:30:00Z"_s}};
        // The offer travels in the navigation state, not in the address; the same page then shows
        // a fixed payment in place of a free purchase.
        WalletPage *wallet =
            client.open<WalletPage>(u"/wallet"_s, {{u"shortfallOffer"_s, QVariant(offer)}});
        QTRY_VERIFY_WITH_TIMEOUT(wallet->model().catalog().has_value(), kWaitMs);
        QCOMPARE(wallet->titleText(), lang == u"en" ? u"Complete delivery payment"_s
                                                    : u"Completa il pagamento della consegna"_s);
        // For a euro wallet one unit is one cent, so 751 units read 7.51, with a comma in Italian.
        QCOMPARE(wallet->amountEdit()->text(), lang == u"en" ? u"7.51"_s : u"7,51"_s);
        // The offer fixes the amount, so whatever could change it is locked or hidden: the field,
        // the presets and the promotion code.
        QVERIFY(wallet->amountEdit()->isReadOnly());
        QVERIFY(!wallet->presetsBox()->isVisibleTo(wallet));
        QVERIFY(!wallet->promoField()->isVisibleTo(wallet));
        // The balance below zero shows in the error tone.
        QTRY_VERIFY_WITH_TIMEOUT(wallet->balanceLabel()->text().contains(u"45"_s), kWaitMs);
        QCOMPARE(wallet->balanceLabel()->palette().color(QPalette::WindowText),
                 theme::colour(theme::kDanger));
        wallet->calculateButton()->click();
        // The server knows no such offer: its refusal shows in the card.
        QTRY_VERIFY_WITH_TIMEOUT(wallet->errorBox()->isVisibleTo(wallet), kWaitMs);
        // The code is compared rather than the message, since the English text is the same for
        // shortfall_changed and shortfall_expired.
        QCOMPARE(wallet->model().error()->code, u"shortfall_changed"_s);
        client.shoot(u"wallet-offer"_s);
    }

    // What the server writes in the lists and in a refusal reads as sent, tags and all: states
    // and kinds the client has no words for show the server's own text. `shown` is how many
    // widgets at least must show the hostile text, so each of those texts is seen reaching the
    // screen.
    void serverTextShownLiterally_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QJsonArray>("answers");
        QTest::addColumn<int>("shown");
        // Put in front of a text, it brings tags to the screen and also keeps a state or kind from
        // matching a known word, which makes the client fall back to the server's text.
        const QString m = orvtest::kMarkup;
        const auto answer = [](const QString &method, const QString &path, int status,
                               const QJsonValue &body) {
            return QJsonObject{{u"method"_s, method},
                               {u"path"_s, path},
                               {u"status"_s, status},
                               {u"body"_s, body},
                               {u"count"_s, 20}};
        };
        const QJsonArray ledger{QJsonObject{{u"id"_s, u"L-1"_s},
                                            {u"kind"_s, m + u"rettifica"_s},
                                            {u"units"_s, -4},
                                            {u"walletKind"_s, u"credits"_s},
                                            {u"balanceAfter"_s, 10},
                                            {u"at"_s, u"2026-12-01T08:00:00Z"_s},
                                            {u"reason"_s, m + u"Rettifica"_s}}};
        const QJsonArray purchases{QJsonObject{{u"id"_s, m + u"P-1"_s},
                                               {u"state"_s, m + u"sospeso"_s},
                                               {u"finalCents"_s, 1500},
                                               {u"units"_s, 20},
                                               {u"bonusUnits"_s, 0},
                                               {u"walletKind"_s, u"credits"_s}}};
        // Movement kind and reason, purchase id and state.
        for (const QString &lang : {u"it"_s, u"en"_s})
            QTest::addRow("transactions, %s", qPrintable(lang))
                << u"/transactions"_s << lang
                << QJsonArray{answer(u"GET"_s, u"/api/ledger"_s, 200, ledger),
                              answer(u"GET"_s, u"/api/purchases"_s, 200, purchases)}
                << 4;
        const QJsonArray invoices{
            QJsonObject{{u"id"_s, u"I-1"_s},
                        {u"number"_s, m + u"2026/1"_s},
                        {u"state"_s, m + u"emessa"_s},
                        {u"billing"_s, QJsonObject{{u"name"_s, m + u"Officina"_s}}},
                        {u"at"_s, u"2026-12-01T08:00:00Z"_s},
                        {u"grossCents"_s, 1830},
                        {u"vatCents"_s, 330}}};
        // Number, state and billing name.
        QTest::newRow("invoices") << u"/invoices"_s << u"en"_s
                                  << QJsonArray{answer(u"GET"_s, u"/api/invoices"_s, 200, invoices)}
                                  << 3;
        // In Italian a refusal shows the server's own message.
        QTest::newRow("wallet, refused checkout")
            << u"/wallet"_s << u"it"_s
            << QJsonArray{answer(u"POST"_s, u"/api/checkout"_s, 409,
                                 QJsonObject{{u"code"_s, u"refused"_s},
                                             {u"message"_s, m + u"Codice non valido"_s}})}
            << 1;
    }
    void serverTextShownLiterally()
    {
        QFETCH(QString, address);
        QFETCH(QString, lang);
        QFETCH(QJsonArray, answers);
        QFETCH(int, shown);
        // The rules go in before the client exists, so that they are in place when the page makes
        // its first request.
        for (const QJsonValue &rule : std::as_const(answers))
            QCOMPARE(m_control->post(u"/_dev/faults"_s, rule.toObject()).status, 201);
        Client client(m_server, lang, seeded::kCredits, seeded::kCreditsPassword);
        if (address == u"/transactions") {
            client.open<TransactionsPage>(address);
        } else if (address == u"/invoices") {
            client.open<InvoicesPage>(address);
        } else {
            WalletPage *wallet = client.open<WalletPage>(address);
            QTRY_VERIFY_WITH_TIMEOUT(wallet->model().catalog().has_value(), kWaitMs);
            wallet->calculateButton()->click();
            QTRY_VERIFY_WITH_TIMEOUT(wallet->errorBox()->isVisibleTo(wallet), kWaitMs);
        }
        QWidget *root = client.window.widget();
        // At least, not exactly, since one text may stand in more than one widget. This also gives
        // the next check its meaning: a screen that lacks the text would have no markup rendered
        // either.
        QTRY_VERIFY_WITH_TIMEOUT(orvtest::markupShownLiterally(root) >= shown, kWaitMs);
        const QStringList rendered = orvtest::markupRendered(root);
        QVERIFY2(rendered.isEmpty(), qPrintable(rendered.join(u'\n')));
    }

    void paymentReturnAndPagesThatCannotBeMade()
    {
        // With `pages` off the summary comes without a payment page, which leaves the purchase in
        // `creating` for the second half of the test.
        QCOMPARE(m_control
                     ->send({.method = "PUT",
                             .path = u"/_dev/wallet"_s,
                             .body = json({{u"pages"_s, false}})})
                     .status,
                 204);
        Client client(m_server, u"en"_s, seeded::kEuro, seeded::kEuroPassword);
        WalletPage *wallet = client.open<WalletPage>(u"/wallet?payment=cancel"_s);
        QVERIFY(wallet->paymentNotice()->isVisibleTo(wallet));
        QCOMPARE(wallet->paymentNotice()->text(),
                 u"Checkout interrupted. Nothing has been charged."_s);
        QTRY_VERIFY_WITH_TIMEOUT(wallet->model().catalog().has_value(), kWaitMs);
        QCOMPARE(wallet->amountEdit()->text(), u"10.00"_s);
        wallet->calculateButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(wallet->summaryCard()->isVisibleTo(wallet), kWaitMs);
        // No page came with the summary: nothing to open.
        QVERIFY(!wallet->payButton()->isEnabled());
        // Changes the address under the open page, which takes up the new query without being
        // rebuilt: the next line still checks the same `wallet`.
        client.services.navigation.replace(u"/wallet?payment=return"_s);
        QCOMPARE(wallet->paymentNotice()->tone(), ui::AlertBox::Tone::Success);

        // The purchase waits in `creating`: Retry checkout creation makes its page.
        QCOMPARE(m_control
                     ->send({.method = "PUT",
                             .path = u"/_dev/wallet"_s,
                             .body = json({{u"pages"_s, true}})})
                     .status,
                 204);
        auto *transactions = client.open<TransactionsPage>(u"/transactions"_s);
        // The purchase in this row comes from the click on the calculate button above; the pay
        // button was disabled and had no part in it.
        QTRY_COMPARE_WITH_TIMEOUT(visible<ui::Button>(transactions, u"tx-retry"_s).size(), 1,
                                  kWaitMs);
        QVERIFY(visible<ui::Button>(transactions, u"tx-receipt"_s).isEmpty());
        visible<ui::Button>(transactions, u"tx-retry"_s).first()->click();
        // Nothing was opened earlier in this test, so the one address can only come from the
        // retry.
        QTRY_COMPARE_WITH_TIMEOUT(client.services.desktop.opened.size(), 1, kWaitMs);
        QVERIFY(client.services.desktop.opened.first().contains(u"/pay/"_s));
        QTRY_COMPARE_WITH_TIMEOUT(visible<ui::Button>(transactions, u"tx-resume"_s).size(), 1,
                                  kWaitMs);
    }
};

QTEST_MAIN(TstWalletScreens)
#include "tst_walletscreens.moc"
