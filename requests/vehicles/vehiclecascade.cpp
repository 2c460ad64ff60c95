/*
 * Keeps a vehicle choice consistent with the loaded vehicle file. Every change builds a complete
 * new selection and hands it to commit(), which stores it, derives types, lists and current values
 * from it, and lets the rules correct what does not fit. The owner of the draft is told to store
 * only when the outcome differs from what the draft holds.
 */
#include "requests/vehicles/vehiclecascade.h"

namespace orv {

namespace {

using Values = std::array<std::optional<QString>, 4>;

// The order is that of CascadeLevel, so int(level) indexes these values as well as the lists.
Values storedValues(const VehicleSelection &selection)
{
    return {selection.brand, selection.model, selection.engine, selection.ecu};
}

void storeValues(VehicleSelection &selection, const Values &values)
{
    selection.brand = values[0];
    selection.model = values[1];
    selection.engine = values[2];
    selection.ecu = values[3];
}

} // namespace

VehicleCascade::VehicleCascade(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    // Without a file this only sets up empty lists, and no signal is sent.
    derive();
}

// Keeps the opened level, and passes the present selection as the draft's, so selectionStored()
// fires only if the rules rewrite it. A null file empties the lists but leaves the selection
// alone, so choices outlast a reload.
void VehicleCascade::setFile(std::shared_ptr<const VehicleFile> file)
{
    m_file = std::move(file);
    const VehicleSelection unchanged = m_selection;
    commit(unchanged, m_opened, unchanged);
}

void VehicleCascade::setSelection(const VehicleSelection &selection)
{
    if (selection == m_selection)
        return;
    // A selection from outside (the draft opened or reset) is no choice made in these fields,
    // so nothing opens for it.
    commit(selection, std::nullopt, selection);
}

// For a brand with one model that has three engines, the model is filled in, the engine list opens
// and the ECU stays none. The value itself is not checked here; one missing from its list is
// removed by the rules in commit().
void VehicleCascade::select(CascadeLevel level, const std::optional<QString> &value)
{
    if (!m_file || !m_type || m_selection.manual)
        return;
    const int chosen = int(level);
    Values values = m_current;
    values[chosen] = value;
    for (int below = chosen + 1; below < kLevels; ++below)
        values[below].reset();

    std::optional<CascadeLevel> opened;
    if (value) {
        for (int below = chosen + 1; below < kLevels; ++below) {
            const QStringList list = listFor(below, values);
            // Nothing to choose from: the filling ends and no list opens.
            if (list.isEmpty())
                break;
            if (list.size() > 1) {
                opened = CascadeLevel(below);
                break;
            }
            values[below] = list.first();
        }
    }
    VehicleSelection next = m_selection;
    storeValues(next, values);
    commit(next, opened, m_selection);
}

// Choosing the current type again also clears the names. A type the file does not offer is
// replaced by the first available one in commit().
void VehicleCascade::setType(VehicleType type)
{
    VehicleSelection next = m_selection;
    next.type = type;
    storeValues(next, {});
    std::optional<CascadeLevel> opened;
    if (m_options.openBrandOnType && !next.manual)
        opened = CascadeLevel::Brand;
    commit(next, opened, m_selection);
}

void VehicleCascade::setManual(bool manual)
{
    VehicleSelection next = m_selection;
    next.manual = manual;
    storeValues(next, {});
    commit(next, std::nullopt, m_selection);
}

// Changes one level and leaves those below it, unlike select(). An emptied field is stored as an
// empty text, not as none.
void VehicleCascade::setManualText(CascadeLevel level, const QString &text)
{
    if (!m_selection.manual)
        return;
    VehicleSelection next = m_selection;
    Values values = storedValues(next);
    values[int(level)] = text;
    storeValues(next, values);
    commit(next, m_opened, m_selection);
}

std::optional<QString> VehicleCascade::current(CascadeLevel level) const
{
    return m_current[int(level)];
}

QStringList VehicleCascade::list(CascadeLevel level) const
{
    return m_lists[int(level)];
}

QList<ListOption> VehicleCascade::brandOptions() const
{
    const QStringList &brands = m_lists[int(CascadeLevel::Brand)];
    // A brand list with entries exists only with a file and a current type, so both can be
    // dereferenced below.
    if (brands.isEmpty())
        return {};
    const QList<qsizetype> modelCounts = m_file->modelCounts(*m_type);
    QList<ListOption> options;
    options.reserve(brands.size());
    for (qsizetype i = 0; i < brands.size(); ++i)
        options.append(ListOption{brands.at(i), {}, QString::number(modelCounts.value(i))});
    return options;
}

// `draftHolds` is taken by value because callers pass m_selection, which is overwritten here; a
// reference would compare the new selection with itself. The signals come last, so listeners see
// the settled state.
void VehicleCascade::commit(const VehicleSelection &selection, std::optional<CascadeLevel> opened,
                            VehicleSelection draftHolds)
{
    m_selection = selection;
    m_opened = opened;
    derive();
    // Each rule leaves a selection the other accepts, so this settles at once; the bound only
    // guards against a rule change that would break that.
    for (int round = 0; round < 3 && applyRules(); ++round)
        derive();
    if (m_selection != draftHolds)
        Q_EMIT selectionStored();
    Q_EMIT changed();
}

// Works from the top down, since each list depends on the current values found above it in the
// same pass. If the file lacks the stored brand, the brand has no current value, the model list
// stays empty, and so on down to the ECU.
void VehicleCascade::derive()
{
    m_types = m_file ? m_file->types(m_options.allowedTypes) : QList<VehicleType>();
    m_counts.clear();
    for (const VehicleType type : std::as_const(m_types))
        m_counts.append(m_file->brandCount(type));
    m_type.reset();
    if (m_selection.type && m_types.contains(*m_selection.type))
        m_type = m_selection.type;

    const Values stored = storedValues(m_selection);
    for (int level = 0; level < kLevels; ++level) {
        if (m_selection.manual) {
            m_lists[level].clear();
            m_current[level] = stored[level];
            continue;
        }
        const bool higherChosen = level == 0 || m_current[level - 1].has_value();
        m_lists[level] = m_type && higherChosen ? listFor(level, m_current) : QStringList();
        m_current[level].reset();
        if (stored[level] && m_lists[level].contains(*stored[level]))
            m_current[level] = stored[level];
    }
}

// True means the selection was rewritten and derive() must run again. Without a file it changes
// nothing, as missing lists do not prove a stored name wrong.
bool VehicleCascade::applyRules()
{
    if (!m_file)
        return false;
    if (!m_type) {
        if (m_types.isEmpty())
            return false;
        m_selection = VehicleSelection{m_types.first(), {}, {}, {}, {}, false};
        return true;
    }
    // Typed names need not occur in any list, so manual entry is exempt from the clean-up.
    if (m_selection.manual || storedValues(m_selection) == m_current)
        return false;
    storeValues(m_selection, m_current);
    return true;
}

// Takes the values as an argument because select() asks for lists below choices that are not
// stored yet.
QStringList VehicleCascade::listFor(int level, const Values &values) const
{
    if (!m_file || !m_type)
        return {};
    // Also guards the dereferences below: the engine list, for example, needs both brand and
    // model.
    for (int above = 0; above < level; ++above) {
        if (!values[above])
            return {};
    }
    const VehicleType type = *m_type;
    switch (CascadeLevel(level)) {
    case CascadeLevel::Brand:
        return m_file->brands(type);
    case CascadeLevel::Model:
        return m_file->models(type, *values[0]);
    case CascadeLevel::Engine:
        return m_file->engines(type, *values[0], *values[1]);
    case CascadeLevel::Ecu:
        return m_file->ecus(type, *values[0], *values[1], *values[2]);
    }
    return {};
}

} // namespace orv
