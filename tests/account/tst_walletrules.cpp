// The wallet's rules on their own: reading typed amounts, the amount field's format, the quick
// picks, the payment providers, and what the history shows for a movement, a purchase and an
// invoice.
#include "account/history/historyrules.h"
#include "account/wallet/walletrules.h"
#include "core/i18n/i18nprovider.h"
#include "core/storage/memorystore.h"
#include "core/storage/preferencestore.h"

#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using namespace orv;

namespace {

using Units = std::optional<qint64>;

} // namespace

// Throughout these tables a unit is one cent in a euro wallet and half a credit in a credit
// wallet.
class TstWalletRules final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Units() stands for a refusal. It is not the same as zero units: a typed zero is itself
    // refused.
    void typedAmounts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<WalletKind>("kind");
        QTest::addColumn<Units>("units");
        const auto eur = WalletKind::Eur;
        const auto credits = WalletKind::Credits;
        QTest::newRow("euro comma") << u"12,34"_s << eur << Units(1234);
        QTest::newRow("euro point") << u"12.34"_s << eur << Units(1234);
        // A third decimal after the comma is refused, not rounded or cut off.
        QTest::newRow("euro comma, three decimals") << u"12,345"_s << eur << Units();
        QTest::newRow("euro whole") << u"50"_s << eur << Units(5000);
        // Here the point groups instead of starting the decimals: 1.000 is read as 1000 euros,
        // which makes 100000 cents, not as one euro.
        QTest::newRow("point and three zeros is a thousand") << u"1.000"_s << eur << Units(100000);
        // With both signs present the point groups and the comma starts the decimals, so this is
        // 1234.50 euros or 123450 cents.
        QTest::newRow("grouped with decimals") << u"1.234,50"_s << eur << Units(123450);
        QTest::newRow("credits half, comma") << u"12,5"_s << credits << Units(25);
        QTest::newRow("credits half, point") << u"12.5"_s << credits << Units(25);
        QTest::newRow("credits a tenth") << u"12.3"_s << credits << Units();
        QTest::newRow("credits zero") << u"0"_s << credits << Units();
        QTest::newRow("euro zero") << u"0,00"_s << eur << Units();
        QTest::newRow("negative") << u"-5"_s << eur << Units();
        QTest::newRow("empty") << QString() << eur << Units();
        QTest::newRow("words") << u"dieci"_s << credits << Units();
        QTest::newRow("spaces around") << u"  10 "_s << credits << Units(20);
    }
    void typedAmounts()
    {
        QFETCH(QString, text);
        QFETCH(WalletKind, kind);
        QFETCH(Units, units);
        // No language is passed in, so a text reads the same whatever language the screen is in.
        QCOMPARE(walletrules::parseAmount(text, kind), units);
    }

    void fieldFormatReadsBack_data()
    {
        QTest::addColumn<qint64>("units");
        QTest::addColumn<WalletKind>("kind");
        QTest::addColumn<Language>("language");
        QTest::addColumn<QString>("text");
        // No thousands sign is written, which leaves a single separator for parseAmount to take as
        // the decimal sign.
        QTest::newRow("euro, English")
            << qint64(123456) << WalletKind::Eur << Language::English << u"1234.56"_s;
        QTest::newRow("euro, Italian")
            << qint64(2000) << WalletKind::Eur << Language::Italian << u"20,00"_s;
        // Cents are padded to two digits behind a leading zero: 5 cents become 0,05, where 0,5
        // would read back as 50.
        QTest::newRow("euro cents")
            << qint64(5) << WalletKind::Eur << Language::Italian << u"0,05"_s;
        // Credits get a decimal only for a half: 20 units are shown as 10, and 25 units as 12,5.
        QTest::newRow("whole credits")
            << qint64(20) << WalletKind::Credits << Language::English << u"10"_s;
        QTest::newRow("half credit, Italian")
            << qint64(25) << WalletKind::Credits << Language::Italian << u"12,5"_s;
    }
    void fieldFormatReadsBack()
    {
        QFETCH(qint64, units);
        QFETCH(WalletKind, kind);
        QFETCH(Language, language);
        QFETCH(QString, text);
        QCOMPARE(walletrules::fieldFormat(units, kind, language), text);
        // What the field shows must read back as the same amount, or the initial amount and the
        // presets would be refused by Calculate summary.
        QCOMPARE(walletrules::parseAmount(text, kind), Units(units));
    }

    // The rows follow one pattern. The first preset is the larger of the minimum and a fixed
    // lowest pick, 5000 cents or 20 half credits; after it come the fixed picks that are larger
    // still, in rising order.
    void presets_data()
    {
        QTest::addColumn<WalletKind>("kind");
        QTest::addColumn<qint64>("minimum");
        QTest::addColumn<QList<qint64>>("presets");
        // The minimum of 2000 is not offered itself, because it lies below the lowest pick of
        // 5000.
        QTest::newRow("euro, low minimum")
            << WalletKind::Eur << qint64(2000) << QList<qint64>{5000, 10000, 25000, 50000};
        // 7500 takes the place of 5000, which would fall short of the minimum.
        QTest::newRow("euro, minimum 75")
            << WalletKind::Eur << qint64(7500) << QList<qint64>{7500, 10000, 25000, 50000};
        // EUR 100 is below the minimum: offering it would only earn a refusal.
        QTest::newRow("euro, minimum 150")
            << WalletKind::Eur << qint64(15000) << QList<qint64>{15000, 25000, 50000};
        QTest::newRow("euro, minimum 100 not twice")
            << WalletKind::Eur << qint64(10000) << QList<qint64>{10000, 25000, 50000};
        // A minimum of 0 is what the model reports without a catalogue, and it leaves the fixed
        // picks as they are.
        QTest::newRow("euro, no catalogue")
            << WalletKind::Eur << qint64(0) << QList<qint64>{5000, 10000, 25000, 50000};
        QTest::newRow("credits, minimum 25")
            << WalletKind::Credits << qint64(50) << QList<qint64>{50, 100, 200};
        QTest::newRow("credits, minimum 10")
            << WalletKind::Credits << qint64(20) << QList<qint64>{20, 50, 100, 200};
        // 30 units, or 15 credits, is no fixed pick. It replaces 20, and the larger picks follow
        // unchanged.
        QTest::newRow("credits, odd minimum")
            << WalletKind::Credits << qint64(30) << QList<qint64>{30, 50, 100, 200};
        QTest::newRow("credits, no catalogue")
            << WalletKind::Credits << qint64(0) << QList<qint64>{20, 50, 100, 200};
    }
    void presets()
    {
        QFETCH(WalletKind, kind);
        QFETCH(qint64, minimum);
        QFETCH(QList<qint64>, presets);
        QCOMPARE(walletrules::presets(kind, minimum), presets);
    }

    void providers_data()
    {
        using List = std::optional<QStringList>;
        // The optional keeps two cases apart: no list at all, and a list that is empty. The first
        // two rows differ in nothing else, yet one offers stripe and paypal and the other offers
        // nothing.
        QTest::addColumn<List>("configured");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QStringList>("offered");
        QTest::newRow("no list, remote")
            << List() << u"https://api.example.test"_s << QStringList{u"stripe"_s, u"paypal"_s};
        QTest::newRow("empty list, remote")
            << List(QStringList()) << u"https://api.example.test"_s << QStringList();
        QTest::newRow("paypal only, localhost")
            << List(QStringList{u"paypal"_s}) << u"http://localhost:5080"_s
            << QStringList{u"paypal"_s, u"mock"_s};
        // The result has an order of its own, and that order matters: effectiveProvider() falls
        // back on the first entry.
        QTest::newRow("listed order is not ours")
            << List(QStringList{u"paypal"_s, u"stripe"_s}) << u"https://api.example.test"_s
            << QStringList{u"stripe"_s, u"paypal"_s};
        // The server's address decides about mock, not the list: it is left out here though
        // listed, and offered on localhost above though not listed.
        QTest::newRow("mock listed but remote")
            << List(QStringList{u"mock"_s}) << u"https://api.example.test"_s << QStringList();
        QTest::newRow("loopback address")
            << List(QStringList()) << u"http://127.0.0.1:9000"_s << QStringList{u"mock"_s};
        // An IPv6 host stands in square brackets in the address and must still be recognised as
        // loopback.
        QTest::newRow("IPv6 loopback")
            << List(QStringList()) << u"http://[::1]:9000"_s << QStringList{u"mock"_s};
        // The host has to match as a whole. A test on the start of the name would take this remote
        // server for a local one and offer mock.
        QTest::newRow("a name that only starts like it")
            << List(QStringList()) << u"https://localhost.example.test"_s << QStringList();
    }
    void providers()
    {
        QFETCH(std::optional<QStringList>, configured);
        QFETCH(QString, server);
        QFETCH(QStringList, offered);
        QCOMPARE(walletrules::offeredProviders(configured, server), offered);
    }

    // A choice that is offered stands. Otherwise the first offered provider takes over, and with
    // none offered the result is empty, the case in which the wallet model refuses with
    // wallet.noProviders.
    void effectiveProvider()
    {
        const QStringList offered{u"paypal"_s, u"mock"_s};
        QCOMPARE(walletrules::effectiveProvider(u"mock"_s, offered), std::optional(u"mock"_s));
        QCOMPARE(walletrules::effectiveProvider(u"stripe"_s, offered), std::optional(u"paypal"_s));
        QCOMPARE(walletrules::effectiveProvider(u"stripe"_s, {}), std::nullopt);
    }

    void promoCodes()
    {
        QCOMPARE(walletrules::normalizedPromoCode(u"welcome10"_s), u"WELCOME10"_s);
        // Long codes are cut and not refused: 70 letters come back as 64 capitals.
        QCOMPARE(walletrules::normalizedPromoCode(QString(70, u'a')), QString(64, u'A'));
    }

    // The test gives each entry the same reason, Rettifica, so the expected description tells
    // whether that reason or a translated label was used. Amounts are halved for display: -10
    // units are -5 credits.
    void movements_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("units");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("incoming");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("description");
        QTest::newRow("zero counts as incoming")
            << u"adjustment"_s << qint64(0) << u"en"_s << true << u"+0 credits"_s << u"Rettifica"_s;
        QTest::newRow("debit keeps its own sign")
            << u"settlement"_s << qint64(-10) << u"en"_s << false << u"-5 credits"_s
            << u"Delivery debit"_s;
        // The Italian screen shows the reason even for a settlement, which gets a label of its own
        // in English.
        QTest::newRow("settlement, Italian: the server's reason")
            << u"settlement"_s << qint64(-10) << u"it"_s << false << u"-5 crediti"_s
            << u"Rettifica"_s;
        QTest::newRow("purchase, English: the kind's label")
            << u"purchase"_s << qint64(40) << u"en"_s << true << u"+20 credits"_s << u"Purchase"_s;
        // A refund keeps its reason in English too, unlike the purchase and the settlement above.
        QTest::newRow("refund, English: the reason as sent")
            << u"refund"_s << qint64(4) << u"en"_s << true << u"+2 credits"_s << u"Rettifica"_s;
    }
    void movements()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, units);
        QFETCH(QString, lang);
        QFETCH(bool, incoming);
        QFETCH(QString, amount);
        QFETCH(QString, description);
        // Each of these objects is built on the one before it, so they must be declared in this
        // order; they are destroyed in reverse.
        MemoryStore store;
        PreferenceStore prefs(store, lang);
        I18nProvider i18n(prefs, QString::fromUtf8(ORV_TEST_I18N_DIR));
        i18n.setLang(lang);
        LedgerEntry entry;
        entry.kind = kind;
        entry.units = units;
        entry.reason = u"Rettifica"_s;
        QCOMPARE(historyrules::isIncoming(entry), incoming);
        QCOMPARE(historyrules::movementAmount(entry, i18n.language()), amount);
        QCOMPARE(historyrules::movementDescription(entry, i18n), description);
    }

    // The first flag goes with a page on a purchase that is creating or pending, the second with a
    // creating purchase that has no page yet, and the third with a paid one. Actions{} means that
    // nothing is offered.
    void purchaseActions_data()
    {
        using Actions = historyrules::PurchaseActions;
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("hasUrl");
        QTest::addColumn<Actions>("actions");
        QTest::newRow("creating with a page")
            << u"creating"_s << true << Actions{true, false, false};
        QTest::newRow("creating without a page")
            << u"creating"_s << false << Actions{false, true, false};
        QTest::newRow("pending with a page") << u"pending"_s << true << Actions{true, false, false};
        // Creating and pending part ways here: without a page, a pending purchase offers nothing.
        QTest::newRow("pending without a page") << u"pending"_s << false << Actions{};
        QTest::newRow("paid") << u"paid"_s << false << Actions{false, false, true};
        // The state comes before the page: once paid, a page that is still on record is no longer
        // offered.
        QTest::newRow("paid, stale page") << u"paid"_s << true << Actions{false, false, true};
        QTest::newRow("failed with a page") << u"failed"_s << true << Actions{};
        QTest::newRow("capturing") << u"capturing"_s << true << Actions{};
    }
    void purchaseActions()
    {
        QFETCH(QString, state);
        QFETCH(bool, hasUrl);
        QFETCH(historyrules::PurchaseActions, actions);
        Purchase purchase;
        purchase.state = state;
        // Without a page url stays unset, which is not the same as an empty string.
        if (hasUrl)
            purchase.url = u"https://pay.example.test/p/1"_s;
        QCOMPARE(historyrules::purchaseActions(purchase), actions);
    }

    // Purchases and invoices have separate functions because their good states have different
    // names, paid and issued. Failed is rose in both.
    void tones()
    {
        QCOMPARE(historyrules::purchaseTone(u"paid"_s), theme::Tone::Emerald);
        QCOMPARE(historyrules::purchaseTone(u"expired"_s), theme::Tone::Rose);
        QCOMPARE(historyrules::purchaseTone(u"failed"_s), theme::Tone::Rose);
        QCOMPARE(historyrules::purchaseTone(u"partial-refund"_s), theme::Tone::Amber);
        QCOMPARE(historyrules::invoiceTone(u"issued"_s), theme::Tone::Emerald);
        QCOMPARE(historyrules::invoiceTone(u"failed"_s), theme::Tone::Rose);
        QCOMPARE(historyrules::invoiceTone(u"pending"_s), theme::Tone::Amber);
    }

    void invoiceFiles()
    {
        // Slashes and backslashes become hyphens, so a number such as 2026/0042 cannot be taken
        // for a folder and a file.
        QCOMPARE(historyrules::invoiceFileName(u"2026/0042"_s), u"Orvanta-2026-0042.pdf"_s);
        QCOMPARE(historyrules::invoiceFileName(u"A\\7/B"_s), u"Orvanta-A-7-B.pdf"_s);
        QCOMPARE(historyrules::receiptFileName(u"P-00001"_s), u"Orvanta-receipt-P-00001.txt"_s);
        Invoice invoice;
        invoice.state = u"issued"_s;
        // Two conditions must hold together, the issued state and a file id. Here the state is
        // right but the id is missing.
        QVERIFY(!historyrules::isDownloadable(invoice));
        invoice.fileId = u"f1"_s;
        QVERIFY(historyrules::isDownloadable(invoice));
        invoice.state = u"pending"_s;
        // The file id is still set, so the state alone turns the answer back to no.
        QVERIFY(!historyrules::isDownloadable(invoice));
    }
};

// None of these tests needs a window, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TstWalletRules)
#include "tst_walletrules.moc"
