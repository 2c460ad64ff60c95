// Reading the wallet's records from the server: the checkout summary, the shortfall offer as the
// navigation hands it over, movements, purchases and invoices. Unknown fields are ignored and
// fields of the wrong type count as absent; nothing the server sends makes a reader fail.
#include "account/history/historyrecords.h"
#include "account/wallet/walletrecords.h"
#include "tests/account/walletsamples.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QVariantMap>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using namespace orv;

namespace {

// Text that is not a JSON object gives an empty object here, without an error, so a broken sample
// shows up as default values in the checks.
QJsonValue parse(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace

class TstWalletRecords final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The discount comes off the price, 2000 - 200 = 1800 cents, while the bonus is counted apart,
    // in units.
    void summary()
    {
        const CheckoutSummary s = CheckoutSummary::fromJson(parse(walletsamples::kSample0));
        QCOMPARE(s.normalCents, 2000);
        QCOMPARE(s.discountCents, 200);
        QCOMPARE(s.finalCents, 1800);
        QCOMPARE(s.bonusUnits, 100);
        QCOMPARE(s.walletKind, WalletKind::Eur);
        QCOMPARE(s.url, std::optional(u"http://127.0.0.1/pay/t"_s));
    }

    // The whole record is compared with a default one, so a value taken over from a field of the
    // wrong type would show. An array in place of the object gives the same default record.
    void summaryWithWrongTypes()
    {
        const CheckoutSummary s = CheckoutSummary::fromJson(parse(walletsamples::kSample1));
        QCOMPARE(s, CheckoutSummary());
        QCOMPARE(CheckoutSummary::fromJson(QJsonArray{1, 2}), CheckoutSummary());
    }

    void offers_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("read");
        // The checks do not look at jobId; it is there as an extra field that must not stop the
        // offer from being read.
        const QJsonObject good{{u"id"_s, u"sf-9"_s},
                               {u"units"_s, 751},
                               {u"walletKind"_s, u"eur"_s},
                               {u"expiresAt"_s, u"2026-12-16T12:00:00Z"_s},
                               {u"jobId"_s, u"J-1"_s}};
        QTest::newRow("JSON object") << QVariant(good) << true;
        QTest::newRow("variant map") << QVariant(good.toVariantMap()) << true;
        QTest::newRow("variant hash") << QVariant(good.toVariantHash()) << true;
        QTest::newRow("JSON text")
            << QVariant(QString::fromUtf8(QJsonDocument(good).toJson())) << true;
        // A variant that already holds the record must be accepted too. The row is made with
        // fromJson, so good has to be readable before the table can be built.
        QTest::newRow("the record itself")
            << QVariant::fromValue(*ShortfallOffer::fromJson(good)) << true;
        // Each spoiled copy differs from good in one field, so a refusal points to that field.
        // QJsonObject copies on write, which leaves good untouched.
        QJsonObject noId = good;
        noId.remove(u"id"_s);
        QTest::newRow("without id") << QVariant(noId) << false;
        // Text is not turned into a number, so 751 in quotes counts as no units.
        QJsonObject textUnits = good;
        textUnits.insert(u"units"_s, u"751"_s);
        QTest::newRow("units as text") << QVariant(textUnits) << false;
        QJsonObject zero = good;
        zero.insert(u"units"_s, 0);
        QTest::newRow("nothing to pay") << QVariant(zero) << false;
        // An unknown kind refuses the whole offer, since 751 units mean 7.51 euros in one wallet
        // and 375.5 credits in the other.
        QJsonObject kind = good;
        kind.insert(u"walletKind"_s, u"gold"_s);
        QTest::newRow("unknown wallet kind") << QVariant(kind) << false;
        QTest::newRow("nothing") << QVariant() << false;
        QTest::newRow("a number") << QVariant(42) << false;
        QTest::newRow("broken text") << QVariant(u"{\"id\":"_s) << false;
    }
    void offers()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, read);
        const std::optional<ShortfallOffer> offer = ShortfallOffer::fromVariant(value);
        QCOMPARE(offer.has_value(), read);
        // Reading through an empty optional is undefined, so the fields are checked only for rows
        // that expect an offer.
        if (read) {
            QCOMPARE(offer->id, u"sf-9"_s);
            QCOMPARE(offer->units, 751);
            QCOMPARE(offer->walletKind, WalletKind::Eur);
            QCOMPARE(offer->expiresAt, u"2026-12-16T12:00:00Z"_s);
        }
    }

    void ledger()
    {
        // array() gives an empty array for text that is not a JSON array, which the size check
        // would catch.
        const QList<LedgerEntry> entries =
            LedgerEntry::listFromJson(QJsonDocument::fromJson(walletsamples::kSample2).array());
        QCOMPARE(entries.size(), 2);
        // Debits and negative balances keep their minus sign.
        QCOMPARE(entries.at(0).units, -30);
        QCOMPARE(entries.at(0).balanceAfter, -10);
        QCOMPARE(entries.at(0).reason, u"Consegna J-1"_s);
        QCOMPARE(entries.at(1).units, 0);
        QCOMPARE(entries.at(1).walletKind, WalletKind::Credits);
        // An object in place of the array gives an empty list, not a failure.
        QVERIFY(LedgerEntry::listFromJson(QJsonObject{{u"items"_s, QJsonArray()}}).isEmpty());
    }

    void purchases()
    {
        const QList<Purchase> purchases =
            Purchase::listFromJson(QJsonDocument::fromJson(walletsamples::kSample3).array());
        QCOMPARE(purchases.size(), 3);
        // A purchase without a page has an empty optional, not an empty string; the history's
        // purchase actions depend on whether url is set.
        QVERIFY(!purchases.at(0).url);
        QCOMPARE(purchases.at(1).url, std::optional(u"http://127.0.0.1/pay/t"_s));
        QCOMPARE(purchases.at(1).walletKind, WalletKind::Eur);
        QCOMPARE(purchases.at(1).bonusUnits, 100);
        QVERIFY(!purchases.at(2).url);
    }

    void invoices()
    {
        const QList<Invoice> invoices =
            Invoice::listFromJson(QJsonDocument::fromJson(walletsamples::kSample4).array());
        QCOMPARE(invoices.size(), 2);
        QCOMPARE(invoices.at(0).billingName, u"Officina"_s);
        // The two absences look different: the number is empty text, the file id an empty
        // optional.
        QVERIFY(invoices.at(0).number.isEmpty());
        QVERIFY(!invoices.at(0).fileId);
        // QString treats null and empty as equal, so either would pass here.
        QCOMPARE(invoices.at(1).billingName, QString());
        QCOMPARE(invoices.at(1).fileId, std::optional(u"f-1"_s));
        QCOMPARE(invoices.at(1).vatCents, 220);
    }
};

QTEST_GUILESS_MAIN(TstWalletRecords)
#include "tst_walletrecords.moc"
