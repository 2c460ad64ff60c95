#pragma once

#include "core/text/listmatch.h"
#include "requests/vehicles/vehiclefile.h"
#include "requests/vehicles/vehicletype.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <array>
#include <memory>
#include <optional>

namespace orv {

// The four levels below the type, top to bottom.
enum class CascadeLevel : quint8 { Brand, Model, Engine, Ecu };

// The vehicle part of a request draft. Brand, model, engine and ECU are names as listed, or as
// typed while `manual` is on.
struct VehicleSelection {
    std::optional<VehicleType> type;
    std::optional<QString> brand;
    std::optional<QString> model;
    std::optional<QString> engine;
    std::optional<QString> ecu;
    bool manual = false;

    friend bool operator==(const VehicleSelection &, const VehicleSelection &) = default;
};

// The cascade of the tuning and heavy-vehicle flows: from the vehicle file, the flow's allowed
// types and the stored selection it derives the lists and current values of the five levels,
// fills levels that have a single choice, and names the list that should open by itself next.
//
// The selection belongs to the flow's draft: the flow hands it in with setSelection() and writes
// it back to the draft whenever selectionStored() fires. The cascade stores a selection itself
// on a choice, a type change, a manual-entry change, and when the rules below rewrite it:
//   - initial type: with the file loaded, no current type and some type available, the
//     selection becomes the first available type with nothing chosen and manual entry off;
//   - clean-up: with the file loaded, a current type and manual entry off, stored values that
//     are not in their lists (exact text) become none, together with everything below them.
// While manual entry is on, the lists are empty and the stored names are taken as they stand.
//
// Signals: selectionStored() after the cascade changed the selection (never for a selection
// handed in unchanged); changed() after anything it derives may have changed. UI thread.
class VehicleCascade final : public QObject {
    Q_OBJECT
public:
    struct Options {
        QList<VehicleType> allowedTypes = allVehicleTypes();
        // Open the brand list after a type change (tuning flow); the heavy-vehicle flow doesn't.
        bool openBrandOnType = true;
    };

    explicit VehicleCascade(Options options, QObject *parent = nullptr);

    // The loaded vehicle file, or null while it loads or when loading failed.
    void setFile(std::shared_ptr<const VehicleFile> file);
    [[nodiscard]] bool isLoaded() const { return m_file != nullptr; }
    // The selection as the draft holds it (on opening a flow, after a reset of the draft).
    void setSelection(const VehicleSelection &selection);
    [[nodiscard]] const VehicleSelection &selection() const { return m_selection; }

    // Chooses a value (none: the field was cleared) at a level; the levels below are emptied
    // and then filled for as long as their list has a single entry. The first level below with
    // several entries becomes the opened level. Does nothing without the file, without a current
    // type, or in manual entry.
    void select(CascadeLevel level, const std::optional<QString> &value);
    // Stores the type with nothing chosen below it (manual entry unchanged). Opens the brand
    // list when the flow asks for it and manual entry is off.
    void setType(VehicleType type);
    // Turns manual entry on or off; brand, model, engine and ECU are emptied either way.
    void setManual(bool manual);
    // A text field of manual entry: stores the text as typed. Ignored while manual entry is off.
    void setManualText(CascadeLevel level, const QString &text);

    [[nodiscard]] const QList<VehicleType> &types() const { return m_types; }
    // The number of brands of each available type, in the order of types().
    [[nodiscard]] const QList<qsizetype> &counts() const { return m_counts; }
    [[nodiscard]] std::optional<VehicleType> type() const { return m_type; }
    [[nodiscard]] bool manual() const { return m_selection.manual; }
    [[nodiscard]] std::optional<QString> current(CascadeLevel level) const;
    [[nodiscard]] QStringList list(CascadeLevel level) const;
    // The brand list as options whose hint is the brand's number of models.
    [[nodiscard]] QList<ListOption> brandOptions() const;
    // The level whose list should open by itself next. Screen state: none when the cascade is
    // made, never stored in the draft.
    [[nodiscard]] std::optional<CascadeLevel> opened() const { return m_opened; }

Q_SIGNALS:
    void selectionStored();
    void changed();

private:
    static constexpr int kLevels = 4;

    using Values = std::array<std::optional<QString>, kLevels>;

    // Stores the selection and the opened level, applies the rules and derives the view again;
    // selectionStored() fires when the result differs from what the draft holds.
    void commit(const VehicleSelection &selection, std::optional<CascadeLevel> opened,
                VehicleSelection draftHolds);
    void derive();
    [[nodiscard]] bool applyRules();
    // The list of a level given the values above it; empty when one of them is none.
    [[nodiscard]] QStringList listFor(int level, const Values &values) const;

    Options m_options;
    std::shared_ptr<const VehicleFile> m_file;
    VehicleSelection m_selection;
    std::optional<CascadeLevel> m_opened;

    QList<VehicleType> m_types;
    QList<qsizetype> m_counts;
    std::optional<VehicleType> m_type;
    std::array<QStringList, kLevels> m_lists;
    Values m_current;
};

} // namespace orv
