/*
 * Holds the state of a wallet purchase and decides when a calculated summary still matches it.
 * Setters bring in outside facts and refill an untouched amount field, while user edits go through
 * discardSummary when they alter the request. calculate turns the state into a checkout body,
 * sends it through the backend and stores the answer if the key has not moved on meanwhile. State
 * changes are announced through one signal, from which the screen redraws itself.
 */
#include "account/wallet/walletmodel.h"

#include "account/wallet/walletbackend.h"
#include "account/wallet/walletrules.h"
#include "core/async/detached.h"
#include "core/storage/randomid.h"

#include <QtCore/QJsonObject>

using namespace Qt::StringLiterals;

namespace orv {

// The first key is drawn here, so checkoutBody has one before any edit takes place.
WalletModel::WalletModel(std::shared_ptr<WalletBackend> backend, KeyMaker keys, QObject *parent)
    : QObject(parent)
    , m_backend(std::move(backend))
    , m_keys(keys ? std::move(keys) : KeyMaker([] { return randomId(); }))
    , m_key(m_keys())
{
}

WalletModel::~WalletModel() = default;

void WalletModel::setLanguage(Language language)
{
    if (language == m_language)
        return;
    m_language = language;
    applyInitialAmount();
    Q_EMIT changed();
}

void WalletModel::setCatalog(const std::optional<CatalogFacts> &catalog)
{
    // CatalogFacts is compared field by field; a new field must be added here or its changes go
    // unnoticed. Two absent catalogues count as the same before either is dereferenced.
    const bool same = catalog.has_value() == m_catalog.has_value()
                      && (!catalog
                          || (catalog->walletKind == m_catalog->walletKind
                              && catalog->minimumPurchaseUnits == m_catalog->minimumPurchaseUnits
                              && catalog->centsPerCredit == m_catalog->centsPerCredit));
    if (same)
        return;
    m_catalog = catalog;
    applyInitialAmount();
    Q_EMIT changed();
}

void WalletModel::setUserWalletKind(std::optional<WalletKind> kind)
{
    if (kind == m_userKind)
        return;
    m_userKind = kind;
    applyInitialAmount();
    Q_EMIT changed();
}

void WalletModel::setOffer(const std::optional<ShortfallOffer> &offer)
{
    if (offer == m_offer)
        return;
    m_offer = offer;
    applyInitialAmount();
    Q_EMIT changed();
}

void WalletModel::setProviderSources(const std::optional<QStringList> &configured,
                                     const QString &serverBase)
{
    if (configured == m_configured && serverBase == m_serverBase)
        return;
    m_configured = configured;
    m_serverBase = serverBase;
    Q_EMIT changed();
}

WalletKind WalletModel::walletKind() const
{
    if (m_offer)
        return m_offer->walletKind;
    if (m_catalog && m_catalog->walletKind)
        return *m_catalog->walletKind;
    return m_userKind.value_or(WalletKind::Credits);
}

qint64 WalletModel::minimumUnits() const
{
    return m_catalog ? std::max<qint64>(0, m_catalog->minimumPurchaseUnits) : 0;
}

QList<qint64> WalletModel::presets() const
{
    if (m_offer)
        return {};
    return walletrules::presets(walletKind(), minimumUnits());
}

QStringList WalletModel::providers() const
{
    return walletrules::offeredProviders(m_configured, m_serverBase);
}

std::optional<QString> WalletModel::effectiveProvider() const
{
    return walletrules::effectiveProvider(m_provider, providers());
}

std::optional<qint64> WalletModel::parsedUnits() const
{
    return walletrules::parseAmount(m_amountText, walletKind());
}

// Called by the setters that can alter the amount, its kind or its format. Zero units leave the
// field empty instead of showing a zero.
void WalletModel::applyInitialAmount()
{
    if (m_amountChanged)
        return;
    const qint64 units = m_offer ? m_offer->units : minimumUnits();
    m_amountText =
        units > 0 ? walletrules::fieldFormat(units, walletKind(), m_language) : QString();
}

void WalletModel::discardSummary()
{
    m_summary.reset();
    // A key that was never sent has no purchase behind it and is kept. Replacing a sent one also
    // makes calculate drop the answer still on its way for it.
    if (m_keySent) {
        m_key = m_keys();
        m_keySent = false;
    }
}

void WalletModel::editAmount(const QString &text)
{
    // An offer fixes the amount.
    if (m_offer)
        return;
    m_amountChanged = true;
    if (text == m_amountText)
        return;
    m_amountText = text;
    discardSummary();
    Q_EMIT changed();
}

void WalletModel::pickPreset(qint64 units)
{
    if (m_offer)
        return;
    // Set before the comparison, so picking the preset that equals the prefilled minimum still
    // pins the amount: a later catalogue with another minimum no longer replaces it.
    m_amountChanged = true;
    const QString text = walletrules::fieldFormat(units, walletKind(), m_language);
    if (text == m_amountText)
        return;
    m_amountText = text;
    discardSummary();
    Q_EMIT changed();
}

void WalletModel::chooseProvider(const QString &provider)
{
    // The provider in effect is compared, not the stored choice, so clicking the one already in
    // effect keeps the summary and the key.
    const std::optional<QString> before = effectiveProvider();
    m_provider = provider;
    if (effectiveProvider() != before)
        discardSummary();
    Q_EMIT changed();
}

void WalletModel::editPromoCode(const QString &text)
{
    if (m_offer)
        return;
    const QString code = walletrules::normalizedPromoCode(text);
    if (code == m_promo)
        return;
    // checkoutBody trims the code, so a change in the outer spaces is stored for the field but
    // asks for the same purchase.
    const bool sameRequest = code.trimmed() == m_promo.trimmed();
    m_promo = code;
    if (!sameRequest)
        discardSummary();
    Q_EMIT changed();
}

QJsonObject WalletModel::checkoutBody(qint64 units, const QString &provider) const
{
    const QString code = m_promo.trimmed();
    // Absent values go out as explicit nulls. With an offer the promo code is null even if one was
    // typed before.
    return {
        {u"units"_s, units},
        {u"provider"_s, provider},
        {u"promoCode"_s,
         m_offer || code.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(code)},
        {u"shortfallId"_s, m_offer ? QJsonValue(m_offer->id) : QJsonValue(QJsonValue::Null)},
        {u"idempotencyKey"_s, m_key},
        {u"walletKind"_s, walletKindCode(walletKind())},
    };
}

void WalletModel::calculate()
{
    if (m_busy)
        return;
    const std::optional<qint64> units = parsedUnits();
    if (!units) {
        m_errorKey = u"wallet.invalidAmount"_s;
        m_error.reset();
        Q_EMIT changed();
        return;
    }
    const std::optional<QString> provider = effectiveProvider();
    if (!provider) {
        m_errorKey = u"wallet.noProviders"_s;
        m_error.reset();
        Q_EMIT changed();
        return;
    }
    m_busy = true;
    m_errorKey.clear();
    m_error.reset();
    m_keySent = true;
    // The edit methods keep working during the request and may replace m_key, so the answer is
    // matched against this copy.
    const QString sentKey = m_key;
    Q_EMIT changed();
    runDetached(
        m_backend->checkout(checkoutBody(*units, *provider)), this,
        [this, sentKey](CheckoutSummary summary) {
            m_busy = false;
            // An answer for a key an edit has meanwhile replaced describes a purchase the user
            // no longer asks for.
            if (sentKey == m_key)
                m_summary = std::move(summary);
            Q_EMIT changed();
        },
        [this](std::exception_ptr failure) {
            // m_keySent stays true: the server may have recorded the purchase before the failure,
            // so an unchanged retry repeats the key.
            m_busy = false;
            m_error = ErrorInfo::from(failure);
            Q_EMIT changed();
        });
}

void WalletModel::paymentCompleted()
{
    m_key = m_keys();
    m_keySent = false;
    Q_EMIT changed();
}

} // namespace orv
