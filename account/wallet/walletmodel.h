#pragma once

#include "account/wallet/walletrecords.h"
#include "core/i18n/errorinfo.h"
#include "core/i18n/formatting.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace orv {

class WalletBackend;

// What the wallet screen shows and does, without widgets. The screen feeds it the catalogue, the
// signed-in user's wallet kind, the offer it was opened with, the payment providers and the
// interface language; the user's edits come in through editAmount, pickPreset, chooseProvider
// and editPromoCode.
//
// The wallet kind is the offer's, else the catalogue's, else the user's. The amount field holds
// the offer's amount, or the catalogue's minimum, until the user changes it; after that nothing
// overwrites what was typed.
//
// Idempotency: one key per visit, sent with every calculation. A checkout with a key the server
// has seen answers with the purchase of that key, so once a request went out with the key, an
// edit that changes what would be bought (and so discards the summary) also makes a new key;
// repeating the same calculation keeps it. After I have completed payment the next calculation
// also uses a new key.
//
// UI thread only. `changed` fires after every change of what the getters return.
class WalletModel final : public QObject {
    Q_OBJECT

public:
    // The catalogue's fields the wallet reads.
    struct CatalogFacts {
        std::optional<WalletKind> walletKind;
        qint64 minimumPurchaseUnits = 0;
        qint64 centsPerCredit = 0;
    };

    using KeyMaker = std::function<QString()>;

    // Without a key maker, randomId.
    explicit WalletModel(std::shared_ptr<WalletBackend> backend, KeyMaker keys = {},
                         QObject *parent = nullptr);
    ~WalletModel() override;

    // Inputs.
    void setLanguage(Language language);
    // Nothing while the catalogue is not (or could not be) loaded.
    void setCatalog(const std::optional<CatalogFacts> &catalog);
    void setUserWalletKind(std::optional<WalletKind> kind);
    void setOffer(const std::optional<ShortfallOffer> &offer);
    // The server's `paymentProviders` (absent: not sent) and its address.
    void setProviderSources(const std::optional<QStringList> &configured,
                            const QString &serverBase);

    // The user's edits. Each one that changes something discards the summary.
    void editAmount(const QString &text);
    void pickPreset(qint64 units);
    void chooseProvider(const QString &provider);
    void editPromoCode(const QString &text);

    // Calculate summary: checks the amount and the provider, then asks the server. Ignored while
    // a calculation runs.
    void calculate();
    // I have completed payment: the next calculation uses a new key.
    void paymentCompleted();

    // State.
    [[nodiscard]] WalletKind walletKind() const;
    [[nodiscard]] const std::optional<ShortfallOffer> &offer() const { return m_offer; }
    [[nodiscard]] const std::optional<CatalogFacts> &catalog() const { return m_catalog; }
    [[nodiscard]] qint64 minimumUnits() const;
    [[nodiscard]] QList<qint64> presets() const;
    [[nodiscard]] QStringList providers() const;
    [[nodiscard]] std::optional<QString> effectiveProvider() const;
    [[nodiscard]] const QString &chosenProvider() const { return m_provider; }
    [[nodiscard]] const QString &amountText() const { return m_amountText; }
    [[nodiscard]] bool amountChanged() const { return m_amountChanged; }
    // The typed amount in minor units; nothing when it is not acceptable.
    [[nodiscard]] std::optional<qint64> parsedUnits() const;
    [[nodiscard]] const QString &promoCode() const { return m_promo; }
    [[nodiscard]] const QString &idempotencyKey() const { return m_key; }
    [[nodiscard]] bool isBusy() const { return m_busy; }
    // The error notice: a catalogue key of this screen, or a failure of the checkout.
    [[nodiscard]] const QString &errorKey() const { return m_errorKey; }
    [[nodiscard]] const std::optional<ErrorInfo> &error() const { return m_error; }
    [[nodiscard]] bool hasError() const { return !m_errorKey.isEmpty() || m_error.has_value(); }
    [[nodiscard]] const std::optional<CheckoutSummary> &summary() const { return m_summary; }
    // The body the next calculation sends (for a valid amount and an offered provider).
    [[nodiscard]] QJsonObject checkoutBody(qint64 units, const QString &provider) const;

Q_SIGNALS:
    void changed();

private:
    void discardSummary();
    void applyInitialAmount();

    std::shared_ptr<WalletBackend> m_backend;
    KeyMaker m_keys;
    Language m_language = Language::Italian;
    std::optional<CatalogFacts> m_catalog;
    std::optional<WalletKind> m_userKind;
    std::optional<ShortfallOffer> m_offer;
    std::optional<QStringList> m_configured;
    QString m_serverBase;
    QString m_amountText;
    bool m_amountChanged = false;
    QString m_provider = QStringLiteral("stripe");
    QString m_promo;
    QString m_key;
    // A request went out with m_key: the server may hold a purchase under it.
    bool m_keySent = false;
    bool m_busy = false;
    QString m_errorKey;
    std::optional<ErrorInfo> m_error;
    std::optional<CheckoutSummary> m_summary;
};

} // namespace orv
