// Buying credits end to end, as a user does it: the wallet screen inside the signed-in layout
// with the realtime service running, the local payment page opened and paid in a real headless
// Chromium, the header's balance following the event feed without a refresh, then the receipt
// and the invoice downloaded, verified and saved, and the saved PDF's text read back.
#include "account/accountqueries.h"
#include "account/history/invoicespage.h"
#include "account/history/transactionspage.h"
#include "account/wallet/walletmodel.h"
#include "account/wallet/walletpage.h"
#include "core/query/queryhandle.h"
#include "realtime/feed/realtimeprovider.h"
#include "realtime/realtimesession.h"
#include "shell/layout/balancelink.h"
#include "shell/layout/mainlayout.h"
#include "shell/ui/button.h"
#include "shell/ui/emptystate.h"
#include "tests/shell/uitest.h"
#include "tests/support/shellfixture.h"

#include <QtCore/QDir>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using namespace orv;

namespace {

constexpr int kWaitMs = 20000;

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

class TstWalletBrowser final : public QObject {
    Q_OBJECT

private:
    ServerProcess m_server;

    // Runs the browser script; its one line of JSON.
    QJsonObject browse(const QString &address, const QString &action, const QString &picture)
    {
        QProcess node;
        node.start(QString::fromUtf8(ORV_TEST_NODE),
                   {QString::fromUtf8(ORV_TEST_PAYPAGE_JS), address, action, picture});
        if (!node.waitForFinished(60000) || node.exitCode() != 0) {
            qWarning("%s", node.readAllStandardError().constData());
            return {};
        }
        return QJsonDocument::fromJson(node.readAllStandardOutput().trimmed()).object();
    }

private Q_SLOTS:
    void initTestCase()
    {
        orv::test::prepareUi();
        QVERIFY2(m_server.start({u"--seed"_s, u"test"_s}), qPrintable(m_server.error()));
        QDir().mkpath(u"screenshots/wallet"_s);
    }

    void buyCreditsInTheBrowser()
    {
        orvtest::ShellServices services(m_server, u"en"_s);
        QVERIFY(!orvtest::settle(
                     services.session.signIn(seeded::kCredits, seeded::kCreditsPassword, false))
                     .failed());
        services.i18n.setLang(u"en"_s);
        services.navigation.go(u"/wallet"_s);
        ShellContext shell = services.context();
        QWidget window;
        auto *layout = new MainLayout(shell, &window);
        window.resize(1360, 880);
        layout->resize(window.size());
        window.show();
        RealtimeSession realtime(shell, *layout);
        ScreenContext context{shell, realtime.provider()};

        auto *wallet = new WalletPage(context);
        layout->setContent(wallet);
        // The interface follows the account's own language once /me arrives: compare numbers.
        QTRY_VERIFY_WITH_TIMEOUT(layout->balance()->amountText().startsWith(u"125 "_s), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(wallet->model().catalog().has_value(), kWaitMs);
        wallet->calculateButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(
            wallet->payButton()->isVisible() && wallet->payButton()->isEnabled(), kWaitMs);
        wallet->payButton()->click();
        QCOMPARE(services.desktop.opened.size(), 1);

        // The user pays in the browser.
        const QJsonObject outcome = browse(services.desktop.opened.first(), u"pay"_s,
                                           u"screenshots/wallet/payment-page-browser.png"_s);
        QVERIFY2(outcome.value("url"_L1).toString().endsWith(u"/pay/result/return"_s),
                 QJsonDocument(outcome).toJson().constData());
        QVERIFY(outcome.value("text"_L1).toString().contains(u"Pagamento completato"_s));

        // No refresh: the event feed brings the new balance to the header.
        QTRY_VERIFY_WITH_TIMEOUT(layout->balance()->amountText().startsWith(u"135 "_s), kWaitMs);

        wallet->paidButton()->click();
        auto *transactions = new TransactionsPage(context);
        layout->setContent(transactions);
        QTRY_COMPARE_WITH_TIMEOUT(visible<ui::Button>(transactions, u"tx-receipt"_s).size(), 1,
                                  kWaitMs);
        visible<ui::Button>(transactions, u"tx-receipt"_s).first()->click();
        QTRY_COMPARE_WITH_TIMEOUT(services.saves.calls, 1, kWaitMs);
        QVERIFY(services.saves.payload.contains("Ricevuta di pagamento"));

        auto *invoices = new InvoicesPage(context);
        layout->setContent(invoices);
        // The invoice is issued by itself shortly after the payment; its event refreshes the list.
        QTRY_COMPARE_WITH_TIMEOUT(visible<ui::Button>(invoices, u"inv-download"_s).size(), 1,
                                  kWaitMs);
        visible<ui::Button>(invoices, u"inv-download"_s).first()->click();
        QTRY_COMPARE_WITH_TIMEOUT(services.saves.calls, 2, kWaitMs);
        const QString saved = QString::fromUtf8(services.saves.fileNameHeader);
        QVERIFY2(QRegularExpression(u"^Orvanta-\\d{4}-\\d{4}\\.pdf$"_s).match(saved).hasMatch(),
                 qPrintable(saved));

        // The saved document is a PDF whose text holds the number and the total.
        QTemporaryDir folder;
        QFile file(folder.filePath(saved));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(services.saves.payload);
        file.close();
        QProcess text;
        text.start(QString::fromUtf8(ORV_TEST_PDFTOTEXT), {file.fileName(), u"-"_s});
        QVERIFY(text.waitForFinished(30000));
        const QString content = QString::fromUtf8(text.readAllStandardOutput());
        const QString number = saved.mid(8, 9).replace(u'-', u'/');
        QVERIFY2(content.contains(u"Fattura n. "_s + number), qPrintable(content));
        QVERIFY2(content.contains(u"15,00 EUR"_s), qPrintable(content));
    }
};

QTEST_MAIN(TstWalletBrowser)
#include "tst_walletbrowser.moc"
