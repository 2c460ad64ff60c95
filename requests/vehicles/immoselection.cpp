/*
 * Keeps a choice of type, brand and ECU consistent with a menu that may arrive late or be
 * replaced. The stored selection is the raw choice; derive() works out which parts of it the menu
 * supports, and applyRules() writes that result back when the two differ. The setters end in
 * commit(), which settles the state before it emits any signal.
 */
#include "requests/vehicles/immoselection.h"

using namespace Qt::StringLiterals;

namespace orv {

ImmoSelection::ImmoSelection(QObject *parent)
    : QObject(parent)
{
    derive();
}

// The selection is offered again as it stands, so it is reported as stored only if the new menu
// forces a correction.
void ImmoSelection::setMenu(std::optional<ImmoMenu> menu)
{
    m_menu = std::move(menu);
    const VehicleSelection unchanged = m_selection;
    commit(unchanged, m_opened, unchanged);
}

void ImmoSelection::setSelection(const VehicleSelection &selection)
{
    if (selection == m_selection)
        return;
    // A selection from outside (the draft opened, reset or seeded) is no choice made here, so
    // nothing opens for it.
    commit(selection, std::nullopt, selection);
}

void ImmoSelection::setType(VehicleType type)
{
    VehicleSelection next = m_selection;
    next.type = type;
    next.brand.reset();
    next.ecu.reset();
    commit(next, CascadeLevel::Brand, m_selection);
}

void ImmoSelection::selectBrand(const std::optional<QString> &brand)
{
    if (!m_menu || !m_type)
        return;
    VehicleSelection next = m_selection;
    next.brand = brand;
    next.ecu.reset();
    std::optional<CascadeLevel> opened;
    if (brand) {
        const QStringList ecus = m_menu->ecus(*brand);
        // A single ECU leaves nothing to choose and is taken at once; with two or more, the ECU
        // list opens instead.
        if (ecus.size() == 1)
            next.ecu = ecus.first();
        else if (ecus.size() > 1)
            opened = CascadeLevel::Ecu;
    }
    commit(next, opened, m_selection);
}

void ImmoSelection::selectEcu(const std::optional<QString> &ecu)
{
    if (!m_menu || !m_brand)
        return;
    VehicleSelection next = m_selection;
    next.ecu = ecu;
    commit(next, std::nullopt, m_selection);
}

QList<ListOption> ImmoSelection::brandOptions() const
{
    QList<ListOption> options;
    if (!m_menu)
        return options;
    options.reserve(m_brands.size());
    for (const QString &brand : m_brands)
        options.append(
            ListOption{brand, {}, QString::number(m_menu->ecus(brand).size()) + u" ECU"_s});
    return options;
}

QList<ListOption> ImmoSelection::ecuOptions() const
{
    if (!m_menu || !m_brand)
        return {};
    return m_menu->options(*m_brand);
}

// draftHolds is taken by value because callers pass m_selection itself, which the first assignment
// overwrites.
void ImmoSelection::commit(const VehicleSelection &selection, std::optional<CascadeLevel> opened,
                           VehicleSelection draftHolds)
{
    m_selection = selection;
    m_opened = opened;
    derive();
    // The first rule leaves a selection the second accepts; the bound only guards a change of
    // the rules that would break that.
    for (int round = 0; round < 3 && applyRules(); ++round)
        derive();
    // Only a selection that differs from the draft's is reported for storing, whereas changed()
    // goes out after each commit.
    if (m_selection != draftHolds)
        Q_EMIT selectionStored();
    Q_EMIT changed();
}

// Each level builds on the one above, so an unsupported type empties the brands and ECUs too.
// Without a menu m_types is empty and m_type stays unset, which keeps the later uses of m_menu
// from reaching an empty optional.
void ImmoSelection::derive()
{
    m_types = m_menu ? m_menu->types() : QList<VehicleType>();
    m_counts.clear();
    for (const VehicleType type : std::as_const(m_types))
        m_counts.append(m_menu->brands(type).size());
    m_type.reset();
    if (m_selection.type && m_types.contains(*m_selection.type))
        m_type = m_selection.type;

    m_brands = m_type ? m_menu->brands(*m_type) : QStringList();
    m_brand.reset();
    if (m_selection.brand && m_brands.contains(*m_selection.brand))
        m_brand = m_selection.brand;

    m_ecus = m_brand ? m_menu->ecus(*m_brand) : QStringList();
    m_ecu.reset();
    if (m_selection.ecu && m_ecus.contains(*m_selection.ecu))
        m_ecu = m_selection.ecu;
}

bool ImmoSelection::applyRules()
{
    // Without a menu nothing can be judged, so a selection from the draft is kept until one
    // arrives.
    if (!m_menu)
        return false;
    if (!m_type) {
        if (m_types.isEmpty())
            return false;
        m_selection.type = m_types.first();
        m_selection.brand.reset();
        m_selection.ecu.reset();
        return true;
    }
    const bool staleBrand = m_selection.brand && m_selection.brand != m_brand;
    const bool staleEcu = m_selection.ecu && m_selection.ecu != m_ecu;
    if (!staleBrand && !staleEcu)
        return false;
    // An ECU is derived only under a supported brand, so dropping a stale brand clears its ECU as
    // well.
    m_selection.brand = m_brand;
    m_selection.ecu = m_ecu;
    return true;
}

} // namespace orv
