// The wallet screen's model over a scripted checkout: which wallet kind and amount it starts
// with, what it sends, when it makes a new idempotency key, and how refusals and edits treat the
// summary.
#include "account/wallet/walletbackend.h"
#include "account/wallet/walletmodel.h"
#include "core/api/apierror.h"

#include <QtCore/QJsonObject>
#include <QtCore/QTimer>
#include <QtTest/QTest>

#include <deque>

#include <qcoro/qcorosignal.h>

using namespace Qt::StringLiterals;
using namespace orv;

namespace {

// Fires `opened` once released, from the event loop. (QTimer's timeout is a private signal, which
// QCoro's signal awaiter passes on as a null reference.)
class Gate final : public QObject {
    Q_OBJECT

public:
    // The emission waits for the next pass of the event loop, so release() returns first and the
    // held checkout resumes while the test is inside qWaitFor. A direct emit would run the rest of
    // the checkout within the caller's own call.
    void release()
    {
        QTimer::singleShot(0, this, [this] { Q_EMIT opened(); });
    }

Q_SIGNALS:
    void opened();
};

// Answers each checkout with the next scripted outcome (a summary, or an error code to throw),
// and can hold the answers back until released.
class ScriptedCheckout final : public WalletBackend {
public:
    // Each request is noted before it waits or fails, so held and refused checkouts count too. An
    // empty list proves that nothing reached the backend.
    QList<QJsonObject> bodies;
    // Used up from the front, one for each checkout. When it is empty the answer is the default
    // summary, so a test queues only what differs from that.
    std::deque<std::variant<CheckoutSummary, QString>> outcomes;
    // While set, answers wait for the gate to fire (release()).
    bool hold = false;
    // A signal is not remembered: an emission reaches only the checkouts already waiting at that
    // moment.
    Gate gate;

    void release() { gate.release(); }

    // A QCoro task starts running at once, so the body is on record and hold has been read before
    // the caller gets the task back. Clearing hold later does not free a checkout that already
    // waits.
    QCoro::Task<CheckoutSummary> checkout(QJsonObject body) override
    {
        bodies.append(body);
        if (hold) {
            co_await qCoro(&gate, &Gate::opened);
        }
        // The outcome is chosen after the wait, and copied out because pop_front() destroys the
        // element that front() refers to.
        auto outcome =
            outcomes.empty() ? std::variant<CheckoutSummary, QString>(summary()) : outcomes.front();
        if (!outcomes.empty())
            outcomes.pop_front();
        if (const QString *code = std::get_if<QString>(&outcome))
            throw ApiError(*code, u"rifiutato"_s, 400);
        co_return std::get<CheckoutSummary>(outcome);
    }
    QCoro::Task<QString> resume(QString) override { co_return QString(); }
    QCoro::Task<bool> download(QString, QString) override { co_return true; }

    // With no discount the two prices agree: 20 units at 75 cents give 1500. The units come from
    // the argument and not from the request, so the default answer says 20 whatever amount was
    // asked for.
    static CheckoutSummary summary(qint64 units = 20)
    {
        CheckoutSummary s;
        s.normalCents = units * 75;
        s.finalCents = units * 75;
        s.units = units;
        s.url = u"http://127.0.0.1:1/pay/x"_s;
        return s;
    }
};

// Members are built in the order they are declared. The model takes the backend and a key maker
// that counts in keys, so both must stand before it.
struct Fixture {
    std::shared_ptr<ScriptedCheckout> backend = std::make_shared<ScriptedCheckout>();
    int keys = 0;
    WalletModel model{backend, [this] { return u"key-%1"_s.arg(++keys); }};

    // The defaults leave a model ready to calculate: the minimum of 20 units fills the amount
    // field as 10 credits, and mock is offered because the server is a loopback address.
    explicit Fixture(WalletKind kind = WalletKind::Credits, qint64 minimum = 20)
    {
        model.setLanguage(Language::English);
        model.setCatalog(WalletModel::CatalogFacts{kind, minimum, 150});
        model.setProviderSources(QStringList{u"mock"_s}, u"http://127.0.0.1:5080"_s);
    }

    // Calculates and waits until the answer arrived.
    bool calculate()
    {
        model.calculate();
        // True means only that the model is no longer busy, so a refused calculation returns true
        // as well and the caller must look at the error or the summary. False means the five
        // seconds ran out.
        return QTest::qWaitFor([this] { return !model.isBusy(); }, 5000);
    }
    [[nodiscard]] QJsonObject lastBody() const { return backend->bodies.last(); }
};

ShortfallOffer offer(qint64 units = 7, WalletKind kind = WalletKind::Eur)
{
    return ShortfallOffer{u"sf-1"_s, units, kind, u"2026-12-16T12:00:00Z"_s};
}

} // namespace

class TstWalletModel final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The order is offer, catalogue, user. Each new source differs from the kind in effect, so a
    // changed answer can only come from the step just made.
    void walletKindPrecedence()
    {
        Fixture f;
        f.model.setUserWalletKind(WalletKind::Eur);
        QCOMPARE(f.model.walletKind(), WalletKind::Credits); // the catalogue's
        f.model.setCatalog(WalletModel::CatalogFacts{std::nullopt, 0, 0});
        QCOMPARE(f.model.walletKind(), WalletKind::Eur); // then Me's
        f.model.setOffer(offer(7, WalletKind::Credits));
        QCOMPARE(f.model.walletKind(), WalletKind::Credits); // the offer's first
    }

    // The minimum of 2000 cents fills the field as 20.00, and the separator follows the language
    // until an edit makes the text the user's own.
    void initialAmountFollowsUntilTheUserTypes()
    {
        Fixture f(WalletKind::Eur, 2000);
        QCOMPARE(f.model.amountText(), u"20.00"_s);
        f.model.setLanguage(Language::Italian);
        QCOMPARE(f.model.amountText(), u"20,00"_s);
        f.model.editAmount(u"33,3"_s);
        // Neither new catalogue data nor a language change overwrites what was typed.
        f.model.setCatalog(WalletModel::CatalogFacts{WalletKind::Eur, 5000, 0});
        f.model.setLanguage(Language::English);
        QCOMPARE(f.model.amountText(), u"33,3"_s);
        // A single decimal counts as tenths, so 33,3 is 3330 cents, and the comma is accepted
        // although the language is English by now.
        QCOMPARE(f.model.parsedUnits(), std::optional<qint64>(3330));
    }

    // The fixture has already set a catalogue, so this also checks that taking it away empties the
    // untouched amount and drops the minimum to 0.
    void noCatalogueStartsEmpty()
    {
        Fixture f;
        f.model.setCatalog(std::nullopt);
        QCOMPARE(f.model.minimumUnits(), 0);
        QCOMPARE(f.model.amountText(), QString());
        QVERIFY(f.calculate());
        QCOMPARE(f.model.errorKey(), u"wallet.invalidAmount"_s);
        QVERIFY(f.backend->bodies.isEmpty());
    }

    void invalidInputSendsNothing_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("providers");
        QTest::addColumn<QString>("error");
        // A unit is half a credit, so 12.3 credits would be 24.6 units, which is refused rather
        // than rounded.
        QTest::newRow("a tenth of a credit") << u"12.3"_s << true << u"wallet.invalidAmount"_s;
        QTest::newRow("zero") << u"0"_s << true << u"wallet.invalidAmount"_s;
        QTest::newRow("no provider") << u"10"_s << false << u"wallet.noProviders"_s;
    }
    void invalidInputSendsNothing()
    {
        QFETCH(QString, amount);
        QFETCH(bool, providers);
        QFETCH(QString, error);
        Fixture f;
        // The server has to be remote as well as the list empty, because on a local address mock
        // would still be offered.
        if (!providers)
            f.model.setProviderSources(QStringList(), u"https://api.example.test"_s);
        f.model.editAmount(amount);
        QVERIFY(f.calculate());
        QCOMPARE(f.model.errorKey(), error);
        QVERIFY(f.backend->bodies.isEmpty());
    }

    void checkoutBody()
    {
        Fixture f;
        f.model.editAmount(u"12.5"_s);
        f.model.editPromoCode(u" bonus20 "_s);
        QVERIFY(f.calculate());
        const QJsonObject body = f.lastBody();
        QCOMPARE(body.value(u"units"_s).toInteger(), 25);
        QCOMPARE(body.value(u"provider"_s).toString(), u"mock"_s);
        QCOMPARE(body.value(u"promoCode"_s).toString(), u"BONUS20"_s);
        // isNull() is false for a key that is missing, so the body must carry the key with an
        // explicit null.
        QVERIFY(body.value(u"shortfallId"_s).isNull());
        QCOMPARE(body.value(u"walletKind"_s).toString(), u"credits"_s);
        QCOMPARE(body.value(u"idempotencyKey"_s).toString(), u"key-1"_s);
        QVERIFY(f.model.summary());
        f.model.editPromoCode(QString());
        QVERIFY(f.calculate());
        QVERIFY(f.lastBody().value(u"promoCode"_s).isNull());
    }

    void sendsTheProviderInEffect()
    {
        // The chosen provider starts as the card, which this server does not offer: the request
        // must name the provider the screen shows as chosen, not the card.
        Fixture f;
        f.model.setProviderSources(QStringList{u"paypal"_s}, u"http://localhost:5080"_s);
        QCOMPARE(f.model.chosenProvider(), u"stripe"_s);
        QCOMPARE(f.model.effectiveProvider(), std::optional(u"paypal"_s));
        QVERIFY(f.calculate());
        QCOMPARE(f.lastBody().value(u"provider"_s).toString(), u"paypal"_s);
        f.model.chooseProvider(u"mock"_s);
        QVERIFY(f.calculate());
        QCOMPARE(f.lastBody().value(u"provider"_s).toString(), u"mock"_s);
    }

    void idempotencyKeys_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("newKey");
        QTest::newRow("the same calculation again") << QString() << false;
        QTest::newRow("another amount") << u"amount"_s << true;
        QTest::newRow("a preset") << u"preset"_s << true;
        QTest::newRow("another provider") << u"provider"_s << true;
        QTest::newRow("a promotion code") << u"promo"_s << true;
        // The choice moves from stripe to paypal, but paypal was already in effect, so the request
        // would not differ and the key stays.
        QTest::newRow("the provider already in effect") << u"same provider"_s << false;
        QTest::newRow("I have completed payment") << u"paid"_s << true;
    }
    void idempotencyKeys()
    {
        QFETCH(QString, edit);
        QFETCH(bool, newKey);
        Fixture f;
        f.model.setProviderSources(QStringList{u"paypal"_s}, u"http://localhost:5080"_s);
        QVERIFY(f.calculate());
        const QString first = f.lastBody().value(u"idempotencyKey"_s).toString();
        // The start is 20 units. The 30 credits typed here make 60 and the preset is 100, so both
        // really change the amount.
        if (edit == u"amount")
            f.model.editAmount(u"30"_s);
        else if (edit == u"preset")
            f.model.pickPreset(100);
        else if (edit == u"provider")
            f.model.chooseProvider(u"mock"_s);
        else if (edit == u"promo")
            f.model.editPromoCode(u"WELCOME10"_s);
        else if (edit == u"same provider")
            f.model.chooseProvider(u"paypal"_s);
        else if (edit == u"paid")
            f.model.paymentCompleted();
        // An edit that changes the request drops the summary at once. After payment the summary
        // stays, even though the next calculation gets a new key.
        QCOMPARE(f.model.summary().has_value(),
                 edit.isEmpty() || edit == u"same provider" || edit == u"paid");
        QVERIFY(f.calculate());
        const QString second = f.lastBody().value(u"idempotencyKey"_s).toString();
        QCOMPARE(second != first, newKey);
    }

    void editBeforeTheFirstRequestKeepsTheKey()
    {
        Fixture f;
        f.model.editAmount(u"30"_s);
        f.model.editPromoCode(u"X"_s);
        QVERIFY(f.calculate());
        QCOMPARE(f.lastBody().value(u"idempotencyKey"_s).toString(), u"key-1"_s);
        // One key covers construction, two edits and a request: editing does not use up a key that
        // was never sent.
        QCOMPARE(f.keys, 1);
    }

    void refusalKeepsThePreviousSummary()
    {
        Fixture f;
        QVERIFY(f.calculate());
        const std::optional<CheckoutSummary> before = f.model.summary();
        QVERIFY(before);
        // Queued after the first calculation, which therefore succeeds and leaves a summary to
        // keep.
        f.backend->outcomes.push_back(u"promotion"_s);
        QVERIFY(f.calculate());
        QVERIFY(f.model.error());
        QCOMPARE(f.model.error()->code, u"promotion"_s);
        QCOMPARE(f.model.summary(), before);
        // The error stays until the next calculation, which clears it.
        QVERIFY(f.calculate());
        QVERIFY(!f.model.hasError());
    }

    void answerOfADiscardedRequestIsDropped()
    {
        Fixture f;
        QVERIFY(f.calculate());
        // A second request goes out, and the user edits the amount while it is on its way.
        f.backend->hold = true;
        f.model.editAmount(u"11"_s);
        // The model is called directly because the fixture's calculate() would wait for an answer
        // that is being held back.
        f.model.calculate();
        QVERIFY(f.model.isBusy());
        f.model.editAmount(u"12"_s);
        f.backend->release();
        QVERIFY(QTest::qWaitFor([&f] { return !f.model.isBusy(); }, 5000));
        // The edit to 11 had dropped the first summary, and the late answer must not fill the gap,
        // since it belongs to 11 and not to 12.
        QVERIFY(!f.model.summary());
        // The next calculation is for the amount now typed, under a key of its own.
        f.backend->hold = false;
        QVERIFY(f.calculate());
        QCOMPARE(f.lastBody().value(u"units"_s).toInteger(), 24);
        // Body 0 is the first calculation and body 1 the discarded one, whose key must not serve a
        // different amount.
        QVERIFY(f.lastBody().value(u"idempotencyKey"_s)
                != f.backend->bodies.at(1).value(u"idempotencyKey"_s));
        QVERIFY(f.model.summary());
    }

    // The offer fixes what is paid: 751 units show as 7.51 euros, although the catalogue is in
    // credits.
    void offerMode()
    {
        Fixture f;
        f.model.setOffer(offer(751, WalletKind::Eur));
        QCOMPARE(f.model.walletKind(), WalletKind::Eur);
        QCOMPARE(f.model.amountText(), u"7.51"_s);
        QVERIFY(f.model.presets().isEmpty());
        // With an offer set, typing, presets and codes have no effect; the checks below find none
        // of these three edits in the field or in the request.
        f.model.editAmount(u"100"_s);
        f.model.pickPreset(5000);
        f.model.editPromoCode(u"WELCOME10"_s);
        QCOMPARE(f.model.amountText(), u"7.51"_s);
        QVERIFY(f.calculate());
        const QJsonObject body = f.lastBody();
        QCOMPARE(body.value(u"units"_s).toInteger(), 751);
        QCOMPARE(body.value(u"shortfallId"_s).toString(), u"sf-1"_s);
        QVERIFY(body.value(u"promoCode"_s).isNull());
        QCOMPARE(body.value(u"walletKind"_s).toString(), u"eur"_s);
    }
};

// A core application is enough: it supplies the event loop that the gate's timer and qWaitFor
// need, without a display.
QTEST_GUILESS_MAIN(TstWalletModel)
#include "tst_walletmodel.moc"
