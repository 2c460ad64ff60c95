/*
 * Holds the catalogue and works out what a set of operations costs. A price request names
 * operations, a tier, a wallet kind and possibly a brand and ECU; unitPrice() settles the price of
 * a single operation, and price() adds the packs and leaves the cheapest combination to
 * cheapestCover(). ECU offers are found through m_ecuIndex, whose normalized keys make spelling
 * variants meet. The setters for prices and active flags end in changed(), which raises the
 * version.
 */
#include "pricelist.h"

#include "pricesearch.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace orvdev {

namespace {

QString priceKey(const QString &tierId, const QString &walletKind)
{
    return tierId + u'/' + walletKind;
}

// The line feed cannot occur in either key, since brandKey() and ecuKey() both drop it, so two
// different pairs never join into the same text.
QString ecuIndexKey(const EcuFilter &filter)
{
    return PriceList::brandKey(filter.brand) + u'\n' + PriceList::ecuKey(filter.ecu);
}

// Decomposed, without combining marks, in capitals: "Škoda" and "skoda" compare equal.
QString foldedUpper(const QString &text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            folded.append(c.toUpper());
    }
    return folded;
}

} // namespace

std::optional<qint64> PriceTable::get(const QString &tierId, const QString &walletKind) const
{
    const auto it = m_units.constFind(priceKey(tierId, walletKind));
    return it == m_units.cend() ? std::nullopt : std::optional<qint64>(*it);
}

// Setting no units removes the entry, which get() then reports as not sold. Zero is stored like
// any other price and stays distinct from that.
void PriceTable::set(const QString &tierId, const QString &walletKind, std::optional<qint64> units)
{
    if (units)
        m_units.insert(priceKey(tierId, walletKind), *units);
    else
        m_units.remove(priceKey(tierId, walletKind));
}

// Null when the ECU's offer does not list the operation. The pointer goes into `entries` and is
// valid only until that list changes.
const EcuOffer::Entry *EcuOffer::entry(qint64 operation) const
{
    const auto it = std::find_if(entries.cbegin(), entries.cend(),
                                 [&](const Entry &e) { return e.operation == operation; });
    return it == entries.cend() ? nullptr : &*it;
}

EcuOffer::Entry *EcuOffer::entry(qint64 operation)
{
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [&](const Entry &e) { return e.operation == operation; });
    return it == entries.end() ? nullptr : &*it;
}

void PriceList::addTier(PriceTier tier)
{
    m_tiers.append(std::move(tier));
}

void PriceList::addOperation(Operation operation)
{
    m_operations.append(std::move(operation));
}

void PriceList::addQuoteOperation(Operation operation)
{
    m_quoteOperations.append(std::move(operation));
}

void PriceList::addPack(Pack pack)
{
    m_packs.append(std::move(pack));
}

// Indexes the offer under each of its brands, all pointing at one position. The position is read
// before the append and the offer is moved only after the loop has used its brands. If a brand and
// ECU are added twice, the later offer replaces the earlier one in the index. Positions stay right
// because offers are only ever appended.
void PriceList::addEcuOffer(EcuOffer offer)
{
    const qsizetype index = m_ecuOffers.size();
    for (const QString &brand : offer.brands)
        m_ecuIndex.insert(ecuIndexKey({brand, offer.ecu}), index);
    m_ecuOffers.append(std::move(offer));
}

void PriceList::addItem(CatalogItem item)
{
    m_items.append(std::move(item));
}

const PriceTier *PriceList::tier(const QString &idOrName) const
{
    for (const PriceTier &tier : m_tiers) {
        if (tier.id == idOrName || tier.name == idOrName)
            return &tier;
    }
    return nullptr;
}

// The position doubles as the catalogue order that price() sorts by; -1 means the id is not in the
// general catalogue. Quote operations are not searched.
qsizetype PriceList::indexOf(qint64 id) const
{
    for (qsizetype i = 0; i < m_operations.size(); ++i) {
        if (m_operations[i].id == id)
            return i;
    }
    return -1;
}

const Operation *PriceList::operation(qint64 id) const
{
    const qsizetype index = indexOf(id);
    return index < 0 ? nullptr : &m_operations[index];
}

const Operation *PriceList::quoteOperation(qint64 id) const
{
    for (const Operation &operation : m_quoteOperations) {
        if (operation.id == id)
            return &operation;
    }
    return nullptr;
}

Pack *PriceList::pack(const QString &code)
{
    for (Pack &pack : m_packs) {
        if (pack.code.compare(code, Qt::CaseInsensitive) == 0)
            return &pack;
    }
    return nullptr;
}

// Null both for an incomplete filter and for an ECU without an offer. Callers treat the two alike
// and fall back to the general catalogue.
const EcuOffer *PriceList::ecuOffer(const EcuFilter &filter) const
{
    if (!filter.isSet())
        return nullptr;
    const auto it = m_ecuIndex.constFind(ecuIndexKey(filter));
    return it == m_ecuIndex.cend() ? nullptr : &m_ecuOffers[*it];
}

qint64 PriceList::minimumPurchaseUnits(const QString &walletKind) const
{
    return m_minimumPurchase.value(walletKind, 0);
}

void PriceList::setMinimumPurchaseUnits(const QString &walletKind, qint64 units)
{
    m_minimumPurchase.insert(walletKind, units);
}

// Without an ECU offer the general price applies. With one, an operation it does not list has no
// price at all, and a listed one uses its own table if it has one. That table is final: a tier
// missing from it is not looked up in the general prices.
std::optional<qint64> PriceList::unitPrice(qint64 id, const QString &tierId,
                                           const QString &walletKind, const EcuFilter &filter) const
{
    const Operation *op = operation(id);
    if (!op)
        return std::nullopt;
    if (const EcuOffer *offer = ecuOffer(filter)) {
        const EcuOffer::Entry *entry = offer->entry(id);
        if (!entry)
            return std::nullopt;
        if (entry->prices)
            return entry->prices->get(tierId, walletKind);
    }
    return op->prices.get(tierId, walletKind);
}

// Does not filter on `active`, so inactive operations appear with their price. The entries point
// into m_operations and must not outlive a change to that list.
Offer PriceList::offer(const QString &tierId, const QString &walletKind,
                       const EcuFilter &filter) const
{
    Offer result;
    const EcuOffer *ecu = ecuOffer(filter);
    result.ecuMatched = ecu != nullptr;
    for (const Operation &op : m_operations) {
        if (ecu && !ecu->entry(op.id))
            continue;
        if (const std::optional<qint64> units = unitPrice(op.id, tierId, walletKind, filter))
            result.entries.append({&op, *units});
    }
    if (ecu) {
        for (const EcuOffer::Entry &entry : ecu->entries) {
            if (!entry.note.isEmpty())
                result.notes.insert(entry.operation, entry.note);
        }
    }
    return result;
}

// Gives each chosen operation a bit, turns single operations and usable packs into pieces with a
// bit mask and a price, and asks for the cheapest set that covers all bits. With A at 100, B at
// 80, C at 50 and a pack of A and B at 150, the masks are 001, 010, 100 and 011; the pack plus C
// wins at 200, while normalUnits is 230.
std::variant<PriceBreakdown, PriceList::Refusal> PriceList::price(const QList<qint64> &ids,
                                                                  const QString &tierId,
                                                                  const QString &walletKind,
                                                                  const EcuFilter &filter) const
{
    // The chosen operations in catalogue order; bit i of a mask is chosen[i].
    QList<qsizetype> chosen;
    for (const qint64 id : ids) {
        const qsizetype index = indexOf(id);
        if (index < 0 || !m_operations[index].active)
            return Refusal::Operations;
        // Repeated ids are dropped before the size check, so 40 ids naming 10 operations are
        // accepted.
        if (!chosen.contains(index))
            chosen.append(index);
    }
    if (chosen.isEmpty() || chosen.size() > kMaxOperations)
        return Refusal::Operations;
    // Bits follow catalogue order, not request order: operations at positions 4 and 1 become {1,
    // 4}, and position 1 gets bit 0. The order of the billed lines rests on this.
    std::sort(chosen.begin(), chosen.end());

    // Checked for the whole choice before any price is read, so EcuUnavailable takes precedence
    // over PriceUnavailable.
    if (const EcuOffer *ecu = ecuOffer(filter)) {
        for (const qsizetype index : chosen) {
            if (!ecu->entry(m_operations[index].id))
                return Refusal::EcuUnavailable;
        }
    }

    QList<CoverPiece> pieces;
    QList<PriceLine> lines; // the line each piece bills, same index
    qint64 normalUnits = 0;
    for (qsizetype bit = 0; bit < chosen.size(); ++bit) {
        const Operation &op = m_operations[chosen[bit]];
        const std::optional<qint64> units = unitPrice(op.id, tierId, walletKind, filter);
        if (!units)
            return Refusal::PriceUnavailable;
        normalUnits += *units;
        // `pieces` and `lines` must grow together, here and for packs, because the cover names its
        // pieces by index and the same index picks the line.
        pieces.append({quint64(1) << bit, *units});
        lines.append({op.code, op.name, *units, false, {op.id}});
    }
    for (const Pack &pack : m_packs) {
        // A pack's price depends on tier and wallet kind only; the ECU filter has no effect on it.
        // A pack that is inactive, unpriced or has fewer than two operations is passed over
        // without refusing the request.
        const std::optional<qint64> units = pack.prices.get(tierId, walletKind);
        if (!pack.active || !units || pack.operations.size() < 2)
            continue;
        quint64 covers = 0;
        QList<qint64> operations;
        for (qsizetype bit = 0; bit < chosen.size(); ++bit) {
            const qint64 id = m_operations[chosen[bit]].id;
            if (pack.operations.contains(id)) {
                covers |= quint64(1) << bit;
                operations.append(id);
            }
        }
        // A pack that holds an operation nobody chose is not a valid way to bill the choice.
        if (operations.size() != pack.operations.size())
            continue;
        pieces.append({covers, *units});
        lines.append({pack.code, pack.name, *units, true, operations});
    }

    // One bit for each chosen operation: three give (1 << 3) - 1 = 7, binary 111. Shifting a
    // 64-bit value by 64 is undefined, hence the separate case.
    const quint64 wanted = chosen.size() == 64 ? ~quint64(0) : (quint64(1) << chosen.size()) - 1;
    const std::optional<Cover> cover = cheapestCover(pieces, wanted);
    // The single operations alone always cover the choice.
    Q_ASSERT(cover);
    PriceBreakdown breakdown;
    breakdown.units = cover->units;
    breakdown.normalUnits = normalUnits;
    // Pieces arrive ordered by the lowest bit each one covers, which puts the lines in catalogue
    // order.
    for (const qsizetype piece : cover->pieces)
        breakdown.lines.append(lines[piece]);
    return breakdown;
}

// Looks in the general catalogue first and in the quote catalogue only when the id is not there.
// The version goes up even if the flag already had that value.
bool PriceList::setOperationActive(qint64 id, bool active)
{
    const qsizetype index = indexOf(id);
    Operation *op = index >= 0 ? &m_operations[index] : nullptr;
    if (!op) {
        for (Operation &quoted : m_quoteOperations) {
            if (quoted.id == id)
                op = &quoted;
        }
    }
    if (!op)
        return false;
    op->active = active;
    changed();
    return true;
}

bool PriceList::setPackActive(const QString &code, bool active)
{
    Pack *found = pack(code);
    if (!found)
        return false;
    found->active = active;
    changed();
    return true;
}

// Expands an empty id to all tiers. A given id is returned without a lookup in m_tiers.
QList<QString> PriceList::tierIds(const QString &tierId) const
{
    if (!tierId.isEmpty())
        return {tierId};
    QList<QString> ids;
    for (const PriceTier &tier : m_tiers)
        ids.append(tier.id);
    return ids;
}

// Reaches the general catalogue only, so the id of a quote operation returns false. ECU entries
// with a table of their own are not affected.
bool PriceList::setOperationPrice(qint64 id, const QString &tierId, const QString &walletKind,
                                  std::optional<qint64> units)
{
    const qsizetype index = indexOf(id);
    if (index < 0)
        return false;
    for (const QString &tier : tierIds(tierId))
        m_operations[index].prices.set(tier, walletKind, units);
    changed();
    return true;
}

bool PriceList::setPackPrice(const QString &code, const QString &tierId, const QString &walletKind,
                             std::optional<qint64> units)
{
    Pack *found = pack(code);
    if (!found)
        return false;
    for (const QString &tier : tierIds(tierId))
        found->prices.set(tier, walletKind, units);
    changed();
    return true;
}

// Fails unless the ECU has an offer, the offer lists the operation and the general catalogue knows
// it. The first own price copies the general table: with tiers a and b at 100, setting a to 80
// stores a 80 and b 100. From then on the entry is detached, and a later general price of 120 for
// b does not reach it.
bool PriceList::setEcuPrice(const EcuFilter &filter, qint64 id, const QString &tierId,
                            const QString &walletKind, std::optional<qint64> units)
{
    const auto it = m_ecuIndex.constFind(ecuIndexKey(filter));
    if (!filter.isSet() || it == m_ecuIndex.cend())
        return false;
    EcuOffer::Entry *entry = m_ecuOffers[*it].entry(id);
    const Operation *op = operation(id);
    if (!entry || !op)
        return false;
    // The first own price of an entry starts from the general ones, so the tiers and wallet
    // kinds not named keep what they cost before.
    if (!entry->prices)
        entry->prices = op->prices;
    for (const QString &tier : tierIds(tierId))
        entry->prices->set(tier, walletKind, units);
    changed();
    return true;
}

void PriceList::setRequiredFields(const QStringList &fields)
{
    m_requiredFields = fields;
}

void PriceList::setQuoteRequiredFields(const QStringList &fields)
{
    m_quoteRequiredFields = fields;
}

// Keeps only A-Z, 0-9 and "+" after folding, so "Ab-c 1+" and "ABC1+" share a key.
QString PriceList::brandKey(const QString &brand)
{
    QString key;
    for (const QChar c : foldedUpper(brand)) {
        if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'+')
            key.append(c);
    }
    return key;
}

// Keeps other punctuation, unlike brandKey(): "ab_1-2.3" becomes "AB12.3", which differs from
// "AB123".
QString PriceList::ecuKey(const QString &ecu)
{
    QString key;
    for (const QChar c : foldedUpper(ecu)) {
        if (!c.isSpace() && c != u'-' && c != u'_')
            key.append(c);
    }
    return key;
}

} // namespace orvdev
