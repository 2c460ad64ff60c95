#pragma once

#include "core/money/walletkind.h"

#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <compare>
#include <optional>

// The records of the server's price catalogue and of its price quotes. Every reader here is
// tolerant: unknown members are ignored, a missing or wrongly typed member counts as absent, and
// nothing the server sends can make them throw.
namespace orv {

// An operation's identifier as the server sent it (a number or a text). It is sent back exactly
// as received and compared by its text form, so 12 and "12" name the same operation.
class OperationId final {
public:
    OperationId() = default;
    // Nothing for anything but a non-empty text or a finite number.
    [[nodiscard]] static std::optional<OperationId> fromJson(const QJsonValue &value);
    [[nodiscard]] static OperationId fromText(const QString &text);

    [[nodiscard]] const QString &text() const { return m_text; }
    [[nodiscard]] QJsonValue toJson() const { return m_value; }
    [[nodiscard]] bool isEmpty() const { return m_text.isEmpty(); }

    friend bool operator==(const OperationId &a, const OperationId &b)
    {
        return a.m_text == b.m_text;
    }
    friend std::strong_ordering operator<=>(const OperationId &a, const OperationId &b)
    {
        const int c = QString::compare(a.m_text, b.m_text);
        return c < 0 ? std::strong_ordering::less
                     : (c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
    }

private:
    QJsonValue m_value;
    QString m_text;
};

[[nodiscard]] inline size_t qHash(const OperationId &id, size_t seed = 0)
{
    return qHash(id.text(), seed);
}

// Reads an array of identifiers, skipping entries that are not identifiers.
[[nodiscard]] QList<OperationId> operationIdsFromJson(const QJsonValue &value);
[[nodiscard]] QJsonArray operationIdsToJson(const QList<OperationId> &ids);

// One function a workshop can order.
struct Operation {
    OperationId id;
    QString code;
    QString name;
    qint64 units = 0; // price ordered alone, minor units of the catalogue's wallet kind
    bool active = false;

    // Nothing when the entry has no usable id.
    [[nodiscard]] static std::optional<Operation> fromJson(const QJsonValue &value);
};

enum class WorkMode : quint8 { Realtime, Remote };

// A reading tool or reading method offered for the details of a request.
struct CatalogItem {
    QString kind; // "tool" or "method"
    QString name;
    bool active = false;
};

// The answer of the catalogue endpoints.
struct Catalog {
    WalletKind walletKind = WalletKind::Credits;
    bool hasWalletKind = false; // false when the server sent none
    QString pricingTierId;      // empty when absent
    QList<Operation> operations;
    QHash<OperationId, WorkMode> modes;
    QList<CatalogItem> items;
    QStringList requiredFields; // first letters lower-cased
    // Only in the catalogue of one ECU.
    bool hasEcu = false;
    bool ecuMatched = false;
    QHash<OperationId, QString> notes;
    qint64 minimumPurchaseUnits = 0;
    qint64 centsPerCredit = 0;

    [[nodiscard]] static Catalog fromJson(const QJsonValue &value);
    // An operation without a mode counts as remote.
    [[nodiscard]] WorkMode modeOf(const OperationId &id) const
    {
        return modes.value(id, WorkMode::Remote);
    }
};

// A billed line of a price: one operation, or a pack of several billed together.
struct PriceLine {
    QString code;
    QString name;
    qint64 units = 0;
    bool isGroup = false;
    QList<OperationId> operations;
};

struct PriceBreakdown {
    qint64 units = 0;
    qint64 normalUnits = 0;
    qint64 savingUnits = 0;
    WalletKind walletKind = WalletKind::Credits;
    bool hasWalletKind = false; // false when the server sent none
    QString pricingTierName;
    QList<PriceLine> lines;

    [[nodiscard]] static PriceBreakdown fromJson(const QJsonValue &value);
};

// The answer of the price endpoint: the breakdown and the opaque text naming this exact quote.
struct PriceQuote {
    PriceBreakdown price;
    QString fingerprint;

    [[nodiscard]] static PriceQuote fromJson(const QJsonValue &value);
};

// The mode shared by every operation the line covers; nothing when they differ or none has one.
[[nodiscard]] std::optional<WorkMode> lineMode(const PriceLine &line,
                                               const QHash<OperationId, WorkMode> &modes);

} // namespace orv

Q_DECLARE_METATYPE(orv::Catalog)
Q_DECLARE_METATYPE(orv::PriceQuote)
