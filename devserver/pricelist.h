#pragma once

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <variant>

namespace orvdev {

// Prices of one thing for every price tier and wallet kind it is sold at. Units are the wallet's
// minor units: half-credits for "credits", cents for "eur". A missing entry means "not sold at
// that tier in that wallet kind".
class PriceTable final {
public:
    [[nodiscard]] std::optional<qint64> get(const QString &tierId, const QString &walletKind) const;
    void set(const QString &tierId, const QString &walletKind, std::optional<qint64> units);

private:
    QHash<QString, qint64> m_units; // "tier/walletKind" -> units
};

struct PriceTier {
    QString id;
    QString name;
    qint64 centsPerCredit = 0; // what one credit costs this tier, VAT included
};

struct Operation {
    qint64 id = 0;
    QString code;
    QString name;
    QString mode; // "realtime" or "remote"
    bool active = true;
    PriceTable prices; // the operation ordered alone
};

// Several operations billed together for less than their single prices.
struct Pack {
    QString code;
    QString name;
    QList<qint64> operations;
    bool active = true;
    PriceTable prices;
};

// What the price list holds for one ECU of some brands: only these operations are sold for it,
// some at a price of their own, some with a note for the workshop.
struct EcuOffer {
    struct Entry {
        qint64 operation = 0;
        std::optional<PriceTable> prices; // none: the general price
        QString note;
    };
    QStringList brands;
    QString ecu;
    QList<Entry> entries;

    [[nodiscard]] const Entry *entry(qint64 operation) const;
    [[nodiscard]] Entry *entry(qint64 operation);
};

struct CatalogItem {
    QString kind; // "tool" or "method"
    QString name;
    bool active = true;
};

// Brand and ECU of the vehicle a price is asked for; both empty when there is none.
struct EcuFilter {
    QString brand;
    QString ecu;

    [[nodiscard]] bool isSet() const { return !brand.isEmpty() && !ecu.isEmpty(); }
};

// One billed line of a price: a single operation or a pack.
struct PriceLine {
    QString code;
    QString name;
    qint64 units = 0;
    bool isGroup = false;
    QList<qint64> operations; // in catalogue order
};

struct PriceBreakdown {
    qint64 units = 0;
    qint64 normalUnits = 0; // every operation at its single price
    QList<PriceLine> lines; // in catalogue order of their first operation
};

// The offer one caller sees: the priced operations in display order (inactive ones included,
// marked so) with the price each costs alone.
struct Offer {
    struct Entry {
        const Operation *operation = nullptr;
        qint64 units = 0;
    };
    QList<Entry> entries;
    bool ecuMatched = false;
    QHash<qint64, QString> notes; // operation id -> note of the matched ECU
};

// The whole price list: tiers, the general catalogue with its packs and ECU offers, the quote
// catalogue of heavy-vehicle work (never priced up front), reading tools and methods, and the
// fields each catalogue requires. Every change raises `version`, which quote fingerprints carry.
// A plain value: copying it is how /_dev/reset restores the seeded list.
class PriceList final {
public:
    static constexpr qsizetype kMaxOperations = 32; // more in one price request is refused

    // Error codes a price request can meet, in the order they are looked for.
    enum class Refusal { Operations, EcuUnavailable, PriceUnavailable };

    void addTier(PriceTier tier);
    void addOperation(Operation operation);
    void addQuoteOperation(Operation operation);
    void addPack(Pack pack);
    void addEcuOffer(EcuOffer offer);
    void addItem(CatalogItem item);

    [[nodiscard]] qint64 version() const { return m_version; }
    [[nodiscard]] const QList<PriceTier> &tiers() const { return m_tiers; }
    // A tier by id or by name.
    [[nodiscard]] const PriceTier *tier(const QString &idOrName) const;
    [[nodiscard]] const QList<Operation> &operations() const { return m_operations; }
    [[nodiscard]] const QList<Operation> &quoteOperations() const { return m_quoteOperations; }
    [[nodiscard]] const QList<Pack> &packs() const { return m_packs; }
    [[nodiscard]] const QList<CatalogItem> &items() const { return m_items; }
    [[nodiscard]] const Operation *operation(qint64 id) const;
    [[nodiscard]] const Operation *quoteOperation(qint64 id) const;
    // The offer for the filter's brand and ECU, when the price list has one.
    [[nodiscard]] const EcuOffer *ecuOffer(const EcuFilter &filter) const;

    [[nodiscard]] const QStringList &requiredFields() const { return m_requiredFields; }
    [[nodiscard]] const QStringList &quoteRequiredFields() const { return m_quoteRequiredFields; }
    [[nodiscard]] qint64 minimumPurchaseUnits(const QString &walletKind) const;
    void setMinimumPurchaseUnits(const QString &walletKind, qint64 units);

    // The general catalogue for a tier and wallet kind, narrowed to the ECU's offer when the
    // filter names an ECU the price list knows. Operations without a price are left out.
    [[nodiscard]] Offer offer(const QString &tierId, const QString &walletKind,
                              const EcuFilter &filter) const;

    // What the operation costs alone for this tier, wallet kind and ECU.
    [[nodiscard]] std::optional<qint64> unitPrice(qint64 operation, const QString &tierId,
                                                  const QString &walletKind,
                                                  const EcuFilter &filter) const;

    // The cheapest combination of single operations and packs that covers exactly the chosen
    // operations (no pack bringing in anything that was not chosen). Repeated ids count once.
    [[nodiscard]] std::variant<PriceBreakdown, Refusal> price(const QList<qint64> &ids,
                                                              const QString &tierId,
                                                              const QString &walletKind,
                                                              const EcuFilter &filter) const;

    // Changes. Each one raises the version; false when the target does not exist.
    bool setOperationActive(qint64 id, bool active);
    bool setPackActive(const QString &code, bool active);
    // A price for one tier, or for every tier when `tierId` is empty; no units removes it.
    bool setOperationPrice(qint64 id, const QString &tierId, const QString &walletKind,
                           std::optional<qint64> units);
    bool setPackPrice(const QString &code, const QString &tierId, const QString &walletKind,
                      std::optional<qint64> units);
    // The ECU-specific price of an operation the ECU's offer sells.
    bool setEcuPrice(const EcuFilter &filter, qint64 id, const QString &tierId,
                     const QString &walletKind, std::optional<qint64> units);
    void setRequiredFields(const QStringList &fields);
    void setQuoteRequiredFields(const QStringList &fields);

    // Keys under which brands and ECUs are compared: letters without accents in capitals;
    // brands keep only letters, digits and "+", ECUs drop blanks, hyphens and underscores.
    [[nodiscard]] static QString brandKey(const QString &brand);
    [[nodiscard]] static QString ecuKey(const QString &ecu);

private:
    [[nodiscard]] qsizetype indexOf(qint64 id) const;
    [[nodiscard]] Pack *pack(const QString &code);
    [[nodiscard]] QList<QString> tierIds(const QString &tierId) const;
    void changed() { ++m_version; }

    qint64 m_version = 1;
    QList<PriceTier> m_tiers;
    QList<Operation> m_operations;
    QList<Operation> m_quoteOperations;
    QList<Pack> m_packs;
    QList<EcuOffer> m_ecuOffers;
    QHash<QString, qsizetype> m_ecuIndex; // brandKey + "\n" + ecuKey -> m_ecuOffers index
    QList<CatalogItem> m_items;
    QStringList m_requiredFields;
    QStringList m_quoteRequiredFields;
    QHash<QString, qint64> m_minimumPurchase; // wallet kind -> units
};

} // namespace orvdev
